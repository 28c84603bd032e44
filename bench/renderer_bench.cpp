// One frame of 1,000 draws of one mesh, each with its own model matrix, through the
// renderer beside the bare GL calls that do the same on the same objects: per draw the
// two matrix uploads (the normal matrix computed alike) and the draw. Counter:
// allocations per frame after the first (must be 0). Needs an X display with OpenGL 4.5
// (make bench runs it under Xvfb).
#include <benchmark/benchmark.h>

#include "bench/support/allocation_count.h"
#include "bench/support/gl_context.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <memory>
#include <string>

#include "datafile/parser.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/framebuffer.h"
#include "gl/core/mesh.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "io/memory.h"

namespace GL = Qel::GL;

namespace {

// The number of draws in each frame, on both sides.
constexpr int draws = 1000;

// The bare side writes the two matrix uniforms through locations it looks up from this program,
// and it binds the "tex" sampler's unit by hand.
const char *const module_text =
    "#version 450\n"
    "#pragma QEL stage(vertex)\n"
    "layout(location = 0) in vec2 position;\n"
    "uniform mat4 world_obj_matrix;\n"
    "uniform mat3 world_obj_normal_matrix;\n"
    "out vec3 normal;\n"
    "void main() {\n"
    "  gl_Position = world_obj_matrix * vec4(position, 0.0, 1.0);\n"
    "  normal = world_obj_normal_matrix * vec3(0.0, 0.0, 1.0);\n"
    "}\n"
    "#pragma QEL stage(fragment)\n"
    "uniform sampler2D tex;\n"
    "in vec3 normal;\n"
    "out vec4 color;\n"
    "void main() { color = texture(tex, normal.xy); }\n";

// There are four 2D corners and one strip batch of indices 0 to 3, which is why the bare side's
// draw uses a count of 4.
const char *const quad_text = "vertices VERTEX2 { vertex -1 1; vertex -1 -1; vertex 1 1; vertex 1 -1; };\n"
                              "batch TRIANGLE_STRIP { indices 0 1 2 3; };\n";

// Both sides build the same matrices. For i = 500, f = 0.5, which gives a translation of 0.5 along
// x combined with an x scale of 1.5.
GL::Matrix model_matrix(int i) {
  const float f = 0.001f * static_cast<float>(i);
  return GL::Matrix::translation({f, 0, 0}).scale({1 + f, 1, 1});
}

// What both sides draw with: a one-pixel target, a texture and the quad mesh.
struct Scene {
  QelBench::GLContext &context = QelBench::gl_context();
  GL::Resources resources{true};
  // A 1 x 1 colour attachment keeps the fragment work to a single pixel, so the frame time is
  // mostly the per-draw work.
  GL::Texture2D colour;
  GL::Framebuffer framebuffer{GL::COLOR_ATTACHMENT};
  GL::Texture2D texture;
  std::unique_ptr<GL::Program> program;
  GL::Mesh quad;
  std::unique_ptr<GL::Renderer> renderer;

  Scene() {
    colour.storage(GL::RGBA8, 1, 1, 1);
    framebuffer.attach(GL::COLOR_ATTACHMENT, colour);
    texture.storage(GL::RGBA8, 1, 1, 1);
    resources.add("_placeholder.png", new GL::Texture2D);
    // The bare side takes this sampler back by name and binds it next to the texture.
    resources.add("_linear_clamp.samp", new GL::Sampler);
    GL::GlslModule module;
    module.set_source(module_text);
    program = std::make_unique<GL::Program>(module, GL::Program::SpecializationValues{});
    Qel::IO::Memory io(quad_text, std::char_traits<char>::length(quad_text));
    Qel::DataFile::Parser parser(io, "quad.mesh");
    GL::Mesh::Loader(quad).load(parser);
    renderer = std::make_unique<GL::Renderer>();
    // The buffers get their data, and the driver its variant of the program.
    render_frame();
  }

  // All state is set once per frame, and only the model matrix changes between draws.
  void render_frame() {
    renderer->begin();
    renderer->set_framebuffer(&framebuffer);
    renderer->set_texture("tex", &texture);
    renderer->set_shader_program(program.get());
    for (int i = 0; i < draws; ++i) {
      renderer->set_matrix(model_matrix(i));
      quad.draw(*renderer);
    }
    renderer->end();
  }
};

Scene &scene() {
  static Scene s;
  return s;
}

void BM_Draws_Renderer(benchmark::State &bench) {
  Scene &s = scene();
  // The constructor has already drawn a first frame, so this count covers only later frames. Any
  // allocation fails the run.
  const long before = QelBench::allocations;
  for (auto _: bench)
    s.render_frame();
  glFinish();
  const long after = QelBench::allocations;
  bench.counters["allocations"] = static_cast<double>(after - before);
  if (after != before)
    bench.SkipWithError("allocated after the first frame");
}

void BM_Draws_BareGL(benchmark::State &bench) {
  Scene &s = scene();
  const GLuint program = s.program->get_id();
  // Locations, the texture unit, the sampler and the batch are looked up before the timed loop, so
  // that loop holds only GL calls.
  const GLint model_location = s.program->get_uniform_location(GL::Tag("world_obj_matrix"));
  const GLint normal_location = s.program->get_uniform_location(GL::Tag("world_obj_normal_matrix"));
  const GLint unit = s.program->get_uniform_binding(GL::Tag("tex"));
  const GL::Sampler &sampler = s.resources.get<GL::Sampler>("_linear_clamp.samp");
  const GL::Batch &batch = s.quad.get_batches().front();
  for (auto _: bench) {
    GL::glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer.get_id());
    glViewport(0, 0, 1, 1);
    GL::glUseProgram(program);
    GL::glBindVertexArray(s.quad.get_vertex_setup().get_id());
    GL::glBindTextureUnit(static_cast<GLuint>(unit), s.texture.get_id());
    GL::glBindSampler(static_cast<GLuint>(unit), sampler.get_id());
    for (int i = 0; i < draws; ++i) {
      const GL::Matrix model = model_matrix(i);
      // The normal matrix is the transpose of the inverse of the upper 3 x 3. Here the x scale is
      // 1 + f, with f ≥ 0, so the inverse exists and its (0,0) entry is 1 / (1 + f).
      Qel::LinAl::Matrix<float, 3, 3> upper;
      for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 3; ++c)
          upper(r, c) = model(r, c);
      const auto normal = Qel::LinAl::transpose(Qel::LinAl::inverse(upper));
      GL::glUniformMatrix4fv(model_location, 1, GL_FALSE, model.data());
      GL::glUniformMatrix3fv(normal_location, 1, GL_FALSE, normal.data());
      // The indices come from the index buffer bound with the quad's vertex array, starting at
      // offset zero.
      glDrawElements(batch.get_gl_primitive(), 4, batch.get_gl_index_type(), nullptr);
    }
    GL::glUseProgram(0);
    GL::glBindVertexArray(0);
  }
  glFinish();
}

}  // namespace

BENCHMARK(BM_Draws_Renderer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draws_BareGL)->Unit(benchmark::kMillisecond);
