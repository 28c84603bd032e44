// The renderer's frame and state stack, its draws read back from render targets, and its
// texture bindings.
#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>
#include <string>
#include "gl/core/query_pool.h"
#include "gl/except.h"
#include "gl/render/renderer.h"
#include "io/memory.h"
#include "tests/gl/render/renderer_helpers.h"
#include "tests/gl/support/expect_exception.h"

namespace {
namespace renderer_test {

namespace GL = Qel::GL;
using QelTest::Pixel;
using QelTest::Target;

namespace {

// One fixture provides the global resources that every renderer needs. The other lacks them, to
// show construction failing.
class RendererFrame: public QelTest::RendererTest { };
class RendererWithoutResources: public QelTest::GLTest { };

// Each case runs in a frame begun for it, except where it ends the frame itself.
struct FrameErrorCase {
  // The label SCOPED_TRACE shows when this case fails.
  const char *name;
  std::function<void(GL::Renderer &)> run;
  // The text expect_exception is given for the error, naming the method that refuses.
  const char *message;
};

// Each case breaks a frame rule: begin inside a frame, end with a pushed state or outside a frame,
// push outside a frame, draw without a program, or resolve without a framebuffer. A draw without a
// program is refused when the renderer applies its state.
const FrameErrorCase invalid_operation_cases[] = {
  {"second begin", [](GL::Renderer &r) { r.begin(); }, "Renderer::begin"},
  {"end with a state pushed", [](GL::Renderer &r) { r.push_state(); r.end(); }, "Renderer::end"},
  {"end twice", [](GL::Renderer &r) { r.end(); r.end(); }, "Renderer::end"},
  {"push after the end", [](GL::Renderer &r) { r.end(); r.push_state(); }, "Renderer::push_state"},
  {"draw without program", [](GL::Renderer &r) { GL::Batch b(GL::TRIANGLES); r.draw(b); }, "Renderer::apply_state"},
  {"resolve without framebuffer", [](GL::Renderer &r) { r.resolve_multisample(); }, "Renderer::resolve_multisample"},
};

TEST_F(RendererFrame, OperationsOutOfTheirPlaceThrow) {
  for (const FrameErrorCase &c: invalid_operation_cases) {
    SCOPED_TRACE(c.name);
    // A fresh renderer per case, since cases end the frame or leave states pushed; one case's
    // leftovers cannot reach the next.
    GL::Renderer renderer;
    renderer.begin();
    QelTest::expect_exception<GL::invalid_operation>([&] { c.run(renderer); }, c.message);
  }
}

// The base state cannot be popped. After the failed pop the stack still works, as the push, pop
// and end that follow show.
TEST_F(RendererFrame, PoppingTheBaseStateUnderflows) {
  GL::Renderer renderer;
  renderer.begin();
  QelTest::expect_exception<GL::stack_underflow>([&] { renderer.pop_state(); }, "Renderer::pop_state");
  renderer.push_state();
  renderer.pop_state();
  renderer.end();
}

// An empty frame is allowed, and the renderer can begin again after it ends.
TEST_F(RendererFrame, EndRightAfterBeginSucceedsAndAFrameFollows) {
  GL::Renderer renderer;
  renderer.begin();
  renderer.end();
  renderer.begin();
  renderer.end();
}

// Without the fixture's Resources, building a renderer throws.
TEST_F(RendererWithoutResources, ThereIsNoRenderer) {
  QelTest::expect_exception<GL::invalid_operation>([] { GL::Renderer renderer; }, "no global resources");
}

TEST_F(RendererFrame, PushCopiesTheStateAndPopRestoresIt) {
  GL::Renderer renderer;
  renderer.begin();
  GL::CullMode cull = GL::CULL_BACK;
  renderer.set_face_cull(cull);
  renderer.set_object_key(7);
  // The push copies the current state, so the cull and key set before it still show. The front
  // cull and level of detail 2 set afterwards vanish on pop, leaving object_lod at its earlier 0.
  renderer.push_state();
  EXPECT_EQ(renderer.get_state().face_cull, GL::CULL_BACK);
  EXPECT_EQ(renderer.get_state().object_key, 7u);
  renderer.set_face_cull(GL::CULL_FRONT);
  renderer.set_level_of_detail(2);
  renderer.pop_state();
  EXPECT_EQ(renderer.get_state().face_cull, GL::CULL_BACK);
  EXPECT_EQ(renderer.get_state().object_lod, 0);
  renderer.end();
}

// State from one frame does not carry into the next: begin resets the key, matrix, program and
// texture count.
TEST_F(RendererFrame, ANewFrameStartsFromTheDefaultState) {
  GL::Renderer renderer;
  renderer.begin();
  renderer.set_object_key(3);
  renderer.set_matrix(GL::Matrix::translation({1, 2, 3}));
  renderer.end();
  renderer.begin();
  const GL::Renderer::State &state = renderer.get_state();
  EXPECT_EQ(state.object_key, 0u);
  EXPECT_EQ(state.model_matrix, GL::Matrix());
  EXPECT_EQ(state.shader_program, nullptr);
  EXPECT_EQ(state.texture_count, 0u);
  renderer.end();
}

// Each draw runs a whole frame. It first clears the target to transparent black, so pixels not
// drawn read back as 0, 0, 0, 0.
class RendererDraw: public QelTest::RendererTest {
protected:
  void draw(GL::Mesh &mesh, Target &target, const GL::Program &program) {
    renderer.begin();
    renderer.set_framebuffer(&target.framebuffer);
    const GL::ClearValue black(GL::Color(0, 0, 0, 0));
    renderer.clear(&black);
    // The program is set inside a push so that the stack is back at its base when end runs, which
    // end requires.
    renderer.push_state();
    renderer.set_shader_program(&program);
    mesh.draw(renderer);
    renderer.pop_state();
    renderer.end();
  }

  GL::Renderer renderer;
};

TEST_F(RendererDraw, AFlatQuadReadsBackExactly) {
  Target target(64, 64);
  auto program = QelTest::flat_program(0.2f, 0.4f, 0.6f);
  // Triangles 0-1-2 and 2-1-3 share the diagonal from (1, -1) to (-1, 1) and together cover every
  // pixel.
  auto quad = QelTest::mesh_from("vertices VERTEX2 { vertex -1 -1; vertex 1 -1; vertex -1 1; vertex 1 1; };\n"
                                 "batch TRIANGLES { indices 0 1 2; indices 2 1 3; };\n");
  draw(*quad, target, *program);
  // 0.2, 0.4 and 0.6 of 255.
  for (const Pixel &p: target.read_color())
    ASSERT_EQ(p, (Pixel{51, 102, 153, 255}));
}

TEST_F(RendererDraw, TheFullScreenQuadFillsItsTarget) {
  Target target(16, 16);
  auto program = QelTest::flat_program(1, 1, 1);
  auto quad = QelTest::fullscreen_quad();
  draw(*quad, target, *program);
  for (const Pixel &p: target.read_color())
    ASSERT_EQ(p, (Pixel{255, 255, 255, 255}));
}

// A mesh with vertices but no batch must draw nothing, leaving the cleared black.
TEST_F(RendererDraw, AMeshWithoutBatchesOrStillLoadingDrawsNothing) {
  Target target(4, 4);
  auto program = QelTest::flat_program(1, 1, 1);
  auto without_batches = QelTest::mesh_from("vertices VERTEX2 { vertex -1 1; vertex -1 -1; vertex 1 1; };\n");
  draw(*without_batches, target, *program);
  for (const Pixel &p: target.read_color())
    ASSERT_EQ(p, (Pixel{0, 0, 0, 0}));

  auto loading = std::make_unique<GL::Mesh>();
  const std::string text = "vertices VERTEX2 { vertex -1 1; vertex -1 -1; vertex 1 1; };\n"
                           "batch TRIANGLES { indices 0 1 2; };\n";
  Qel::IO::Memory io(text.data(), text.size());
  // The mesh is drawn while its loader still holds it, the still-loading case, and must also leave
  // the target black.
  GL::Mesh::AsyncLoader loader(*loading, io);
  draw(*loading, target, *program);
  for (const Pixel &p: target.read_color())
    ASSERT_EQ(p, (Pixel{0, 0, 0, 0}));
}

TEST_F(RendererDraw, MeshDrawsRefuseForeignSetupsAndIndicesPastTheVertices) {
  auto quad = QelTest::fullscreen_quad();
  auto other = QelTest::fullscreen_quad();
  auto program = QelTest::flat_program(1, 1, 1);
  renderer.begin();
  renderer.set_shader_program(program.get());
  // Instancing with another mesh's vertex setup is refused with invalid_argument, even though both
  // quads are alike.
  QelTest::expect_exception<std::invalid_argument>(
      [&] { quad->draw_instanced(renderer, other->get_vertex_setup(), 2); }, "Mesh::draw_instanced");
  GL::Batch beyond(GL::TRIANGLES);
  // Index 4 is past the quad's vertices 0 to 3, so every later draw of the mesh, plain or
  // instanced, throws out_of_range.
  beyond.append({0, 1, 4});
  quad->add_batch(std::move(beyond));
  QelTest::expect_exception<std::out_of_range>([&] { quad->draw(renderer); }, "Mesh::draw");
  QelTest::expect_exception<std::out_of_range>(
      [&] { quad->draw_instanced(renderer, quad->get_vertex_setup(), 2); }, "Mesh::draw");
  renderer.end();
}

TEST_F(RendererDraw, InstancesOfAMeshDrawWithTheGivenSetup) {
  Target target(8, 8);
  auto program = QelTest::quad_program("color = vec4(0.0, 1.0, 0.0, 1.0);");
  auto quad = QelTest::fullscreen_quad();
  renderer.begin();
  renderer.set_framebuffer(&target.framebuffer);
  renderer.set_shader_program(program.get());
  // Three instances of the one full-screen quad all draw green. The renderer's state keeps the
  // setup passed in.
  quad->draw_instanced(renderer, quad->get_vertex_setup(), 3);
  EXPECT_EQ(renderer.get_state().vertex_setup, &quad->get_vertex_setup());
  renderer.end();
  for (const Pixel &p: target.read_color())
    ASSERT_EQ(p, (Pixel{0, 255, 0, 255}));
}

}  // namespace

}  // namespace renderer_test
}  // namespace
