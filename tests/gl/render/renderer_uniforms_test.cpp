// The uniforms a draw receives: the renderer's own matrices, the camera's and the bound
// stores', read back from the program or the pixels.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include "gl/backends/opengl/extensions.h"
#include "gl/render/camera.h"
#include "gl/render/renderer.h"
#include "math/matrix.h"
#include "tests/gl/render/renderer_helpers.h"
#include "tests/gl/support/module_program.h"

namespace {
namespace renderer_uniforms_test {

namespace GL = Qel::GL;
using QelTest::Pixel;
using QelTest::Target;

namespace {

// The 16 floats of a model matrix as passed to GL::Matrix, and the 9 floats the normal-matrix
// uniform must hold after a draw with it.
struct NormalMatrixCase {
  float model[16];
  float normal[9];
};

// By tests/gl/render/renderer_reference.py: numpy's inverse-transpose of random blocks.
const NormalMatrixCase normal_matrix_cases[] = {
    {{-1.66529071, 0.464638263, 1.00611985, 0, 0.111479826, -2.48327756, -2.22856927, 0, -2.52207613, -0.268263131, 2.55822277, 0, 8.63208389, -0.508655787, 4.23417044, 1},
     {-0.900057733, 0.690901816, -0.814890206, -0.188872635, -0.223074466, -0.209596217, 0.189447999, -0.4660528, 0.528795838}},
    {{-2.13914585, -0.686106026, -1.73955059, 0, -1.95958352, 1.94104779, 0.979068577, 0, 1.61441827, 2.66519976, 1.09067726, 0, 6.52737474, -7.77789688, -9.50116539, 1},
     {-0.0377613679, 0.285144866, -0.640891135, -0.298185349, 0.0364489518, 0.352306008, 0.207445502, 0.422066092, -0.421567678}},
    {{-1.26166785, 2.72136045, -2.81387353, 0, 0.718599021, -1.36171293, -0.35082528, 0, 2.70874858, -2.75618315, 0.783271074, 0, -6.63353491, -8.88608837, -7.87617207, 1},
     {0.319830269, 0.237986699, -0.268623292, -0.884531975, -1.04336119, -0.612456918, 0.752799034, 0.387639701, 0.0373595282}},
    {{-2.45934796, -1.6495949, 1.12634885, 0, 0.269649327, -1.01907492, -0.968634307, 0, 2.92126322, 2.00502467, 1.45228064, 0, 5.00704384, -6.48986483, -7.13447714, 1},
     {0.0567808487, -0.395767003, 0.432182848, 0.571801841, -0.843079388, 0.0137792267, 0.33733964, -0.255366564, 0.362573445}},
    {{-0.615021825, 2.17499757, -2.78872991, 0, -0.102230772, 2.81464291, -0.388239205, 0, -1.3739872, -2.8853128, 1.88666809, 0, -4.41269684, 4.14919758, 5.21824503, 1},
     {-0.3324247, -0.0576223694, -0.330214858, -0.312809289, 0.396045208, 0.377871633, -0.555735052, -0.00367470225, 0.119694881}},
    {{1.32873368, 2.88493848, -2.22518349, 0, -2.44457078, 1.68130338, 0.175906345, 0, -1.72553194, 1.35655046, -1.27413714, 0, 7.34930992, -8.41911125, 5.26979542, 1},
     {0.196740642, 0.282467395, 0.034296941, -0.0543105491, 0.45718801, 0.560311079, -0.35109064, -0.430188775, -0.767385781}},
};

// Tags of the uniform names the renderer and the test programs share. uniform_of looks locations
// up by them.
const GL::Tag world_obj_matrix("world_obj_matrix");
const GL::Tag world_obj_normal_matrix("world_obj_normal_matrix");
const GL::Tag tint("tint");

// The vertex stage uses both renderer matrices so that both stay active uniforms of the program,
// and the fragment colour shows the transformed normal.
const char *const transforming_program =
    "#version 450\n"
    "#pragma QEL stage(vertex)\n"
    "layout(location = 0) in vec2 position;\n"
    "uniform mat4 world_obj_matrix;\n"
    "uniform mat3 world_obj_normal_matrix;\n"
    "out vec3 normal;\n"
    "void main() {\n"
    "  gl_Position = world_obj_matrix * vec4(position, 0.0, 1.0);\n"
    "  normal = world_obj_normal_matrix * vec3(position, 1.0);\n"
    "}\n"
    "#pragma QEL stage(fragment)\n"
    "in vec3 normal;\n"
    "out vec4 color;\n"
    "void main() { color = vec4(normal, 1.0); }\n";

class RendererUniforms: public QelTest::RendererTest {
protected:
  // The frame begins here and ends in TearDown, so each test body runs inside one frame on a 1x1
  // target.
  RendererUniforms() {
    renderer.begin();
    renderer.set_framebuffer(&target.framebuffer);
  }
  // The frame ends before the base teardown. A test that ends a frame itself must begin another
  // before returning.
  void TearDown() override {
    renderer.end();
    QelTest::RendererTest::TearDown();
  }

  // What the program holds of a uniform of the default block.
  template<unsigned N>
  std::array<float, N> uniform_of(const GL::Program &program, GL::Tag tag) {
    // Reads what the program holds for the uniform after the last draw. N is its float count: 16
    // for a mat4, 9 for a mat3.
    std::array<float, N> values{};
    GL::glGetUniformfv(program.get_id(), program.get_uniform_location(tag), values.data());
    return values;
  }

  // Draws the full-screen quad into the 1x1 target and returns its only pixel.
  Pixel draw() {
    quad->draw(renderer);
    return target.read_color()[0];
  }

  GL::Renderer renderer;
  Target target{1, 1};
  std::unique_ptr<GL::Mesh> quad = QelTest::fullscreen_quad();
};

TEST_F(RendererUniforms, TheNormalMatrixIsTheInverseTransposeOfTheModelBlock) {
  auto program = QelTest::program_from(transforming_program);
  renderer.set_shader_program(program.get());
  for (const NormalMatrixCase &c: normal_matrix_cases) {
    // Each case sets the model matrix, draws, then reads both uniforms back. The model must arrive
    // exactly, and the normal within 1e-5 of the reference.
    renderer.set_matrix(GL::Matrix(c.model));
    draw();
    const auto model = uniform_of<16>(*program, world_obj_matrix);
    for (unsigned i = 0; i < 16; ++i)
      EXPECT_EQ(model[i], c.model[i]) << "element " << i;
    const auto normal = uniform_of<9>(*program, world_obj_normal_matrix);
    for (unsigned i = 0; i < 9; ++i)
      EXPECT_NEAR(normal[i], c.normal[i], 1e-5) << "element " << i;
  }
}

TEST_F(RendererUniforms, ASingularBlockFailsEveryDrawUntilTheMatrixIsMended) {
  auto program = QelTest::program_from(transforming_program);
  renderer.set_shader_program(program.get());
  // Zeroing the upper-left 3x3 of a translation leaves only the translation column. The block then
  // has no inverse, so no normal matrix exists.
  GL::Matrix flat = GL::Matrix::translation({1, 2, 3});
  for (unsigned i: {0u, 1u, 2u, 4u, 5u, 6u, 8u, 9u, 10u})
    flat[i] = 0;
  renderer.set_matrix(flat);
  // The failure repeats on every draw rather than once. Each time, the renderer's own store still
  // holds the singular matrix exactly as set.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW(draw(), Qel::LinAl::not_invertible);
    const GL::ProgramData &own = renderer.get_standard_data();
    const GL::ProgramData::TaggedUniform *stored = own.find_uniform(world_obj_matrix);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::memcmp(own.get_data(*stored), flat.data(), sizeof(float) * 16), 0);
  }
  // An invertible matrix mends the state: scaling by 2, 4 and 8 gives a normal diagonal of 1/2,
  // 1/4 and 1/8.
  renderer.set_matrix(GL::Matrix::scaling({2, 4, 8}));
  draw();
  const auto normal = uniform_of<9>(*program, world_obj_normal_matrix);
  // The inverse of a scaling is its reciprocal, its own transpose.
  EXPECT_EQ(normal, (std::array<float, 9>{0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f}));
}

TEST_F(RendererUniforms, ANewFrameDrawsWithTheIdentityRatherThanTheLastMatrix) {
  auto program = QelTest::program_from(transforming_program);
  renderer.set_shader_program(program.get());
  renderer.set_matrix(GL::Matrix::scaling({2, 2, 2}));
  draw();
  // After end and begin, no matrix is set, yet the uniform reads back as the identity rather than
  // the earlier scaling by 2.
  renderer.end();
  renderer.begin();
  // The new frame keeps neither framebuffer nor program, so both are set again.
  renderer.set_framebuffer(&target.framebuffer);
  renderer.set_shader_program(program.get());
  draw();
  const auto model = uniform_of<16>(*program, world_obj_matrix);
  EXPECT_EQ(GL::Matrix(model.data()), GL::Matrix());
}

TEST_F(RendererUniforms, SettingACameraResetsTheModelMatrixAndItsUniformsComeBeforeTheStores) {
  // The colour is eye_world_matrix's column 3, its translation. A camera at (-0.2, -0.4, -0.6)
  // gives 0.2, 0.4 and 0.6 there.
  auto program = QelTest::quad_program("color = eye_world_matrix[3];", "uniform mat4 eye_world_matrix;\n");
  renderer.set_shader_program(program.get());
  renderer.set_matrix(GL::Matrix::translation({5, 6, 7}));
  GL::Camera camera;
  // Looking down -z with y up, the view matrix moves the world by minus the position.
  camera.set_position({-0.2f, -0.4f, -0.6f});
  renderer.set_camera(&camera);
  // set_camera dropped the translation to (5, 6, 7) set just before.
  EXPECT_EQ(renderer.get_state().model_matrix, GL::Matrix());
  // 0.2, 0.4 and 0.6 of 255.
  EXPECT_EQ(draw(), (Pixel{51, 102, 153, 255}));

  // A store added later with its own eye_world_matrix wins over the camera's value, so the pixel
  // reads 0.6, 0.4 and 0.2 as 153, 102 and 51.
  GL::ProgramData overriding;
  overriding.uniform("eye_world_matrix", GL::Matrix::translation({0.6f, 0.4f, 0.2f}));
  renderer.add_shader_data(overriding);
  EXPECT_EQ(draw(), (Pixel{153, 102, 51, 255}));
}

TEST_F(RendererUniforms, StateSetInTheOrderOfARenderMethodIsTheStateShown) {
  auto program = QelTest::quad_program("color = tint * texture(tex, vec2(0.5));",
                                       "uniform vec4 tint;\nuniform sampler2D tex;\n");
  auto white = QelTest::one_color_texture({255, 255, 255, 255});
  GL::Sampler sampler;
  GL::ProgramData method, material;
  method.uniform(tint, GL::Color(1, 0, 0, 1));
  material.uniform(tint, GL::Color(0, 0, 1, 1));
  GL::Blend blend(GL::SRC_ALPHA, GL::ONE_MINUS_SRC_ALPHA);

  // Each setter shows in get_state: one texture, the program with its method store, a material
  // store making two stores, front culling and the blend.
  renderer.set_texture("tex", white.get(), &sampler);
  renderer.set_shader_program(program.get(), &method);
  renderer.add_shader_data(material);
  renderer.set_face_cull(GL::CULL_FRONT);
  renderer.set_blend(&blend);

  const GL::Renderer::State &state = renderer.get_state();
  EXPECT_EQ(state.texture_count, 1u);
  EXPECT_EQ(state.shader_program, program.get());
  EXPECT_EQ(state.shader_data_count, 2u);
  EXPECT_EQ(state.face_cull, GL::CULL_FRONT);
  EXPECT_EQ(state.blend, &blend);
  // The quad faces the viewer, so culling front faces would hide it.
  renderer.set_face_cull(GL::CULL_BACK);
  // The later store wins.
  EXPECT_EQ(draw(), (Pixel{0, 0, 255, 255}));
  // After the draw, the pipeline state's blend compares equal by value to the one set.
  EXPECT_EQ(renderer.get_pipeline_state().get_blend(), blend);
}

// A bound store is read at each draw, so changing it between draws changes the pixel. A store
// added after a push wins until the pop, then the green comes back.
TEST_F(RendererUniforms, AChangedStoreReachesTheNextDraw) {
  auto program = QelTest::quad_program("color = tint;", "uniform vec4 tint;\n");
  GL::ProgramData data;
  data.uniform(tint, GL::Color(1, 0, 0, 1));
  renderer.set_shader_program(program.get(), &data);
  EXPECT_EQ(draw(), (Pixel{255, 0, 0, 255}));
  data.uniform(tint, GL::Color(0, 1, 0, 1));
  EXPECT_EQ(draw(), (Pixel{0, 255, 0, 255}));
  renderer.push_state();
  GL::ProgramData blue;
  blue.uniform(tint, GL::Color(0, 0, 1, 1));
  renderer.add_shader_data(blue);
  EXPECT_EQ(draw(), (Pixel{0, 0, 255, 255}));
  renderer.pop_state();
  EXPECT_EQ(draw(), (Pixel{0, 255, 0, 255}));
}

TEST_F(RendererUniforms, AStoreMayGoWithThePoppedStateThatBoundIt) {
  auto program = QelTest::quad_program("color = tint;", "uniform vec4 tint;\n");
  GL::ProgramData red;
  red.uniform(tint, GL::Color(1, 0, 0, 1));
  renderer.set_shader_program(program.get(), &red);
  {
    renderer.push_state();
    // The green store is freed at the end of this block, after the pop that unbinds it. The red
    // draw afterwards must not depend on it.
    auto green = std::make_unique<GL::ProgramData>();
    green->uniform(tint, GL::Color(0, 1, 0, 1));
    renderer.add_shader_data(*green);
    EXPECT_EQ(draw(), (Pixel{0, 255, 0, 255}));
    renderer.pop_state();
  }
  EXPECT_EQ(draw(), (Pixel{255, 0, 0, 255}));
}

// The default block takes its values from one store, the renderer's own; other stores
// feed named blocks.
TEST_F(RendererUniforms, TheRenderersMatricesAndAStoreFeedOneProgram) {
  // The tint lives in a std140 named block fed by the store, while world_obj_matrix in the default
  // block comes from the renderer.
  auto program = QelTest::program_from("#version 450\n"
                                       "#pragma QEL stage(vertex)\n"
                                       "layout(location = 0) in vec2 position;\n"
                                       "uniform mat4 world_obj_matrix;\n"
                                       "void main() { gl_Position = world_obj_matrix * vec4(position, 0.0, 1.0); }\n"
                                       "#pragma QEL stage(fragment)\n"
                                       "layout(std140) uniform Material { vec4 tint; };\n"
                                       "out vec4 color;\n"
                                       "void main() { color = tint; }\n");
  GL::ProgramData data;
  data.uniform(tint, GL::Color(0, 1, 0, 1));
  renderer.set_shader_program(program.get(), &data);
  renderer.set_matrix(GL::Matrix::scaling({2, 2, 1}));
  EXPECT_EQ(draw(), (Pixel{0, 255, 0, 255}));
  const auto model = uniform_of<16>(*program, world_obj_matrix);
  // A model[0] of 2 shows the scaling reached the default block, and the green pixel shows the
  // store filled Material.
  EXPECT_EQ(model[0], 2.0f);
}

}  // namespace

TEST_F(RendererUniforms, TheRendererTheCameraAndAStoreFeedOneDefaultBlockTogether) {
  // Here the tint shares the default block with the renderer's and camera's matrices, so all three
  // sources must merge into one block.
  auto program = QelTest::program_from("#version 450\n"
                                       "#pragma QEL stage(vertex)\n"
                                       "layout(location = 0) in vec2 position;\n"
                                       "uniform mat4 world_obj_matrix;\n"
                                       "void main() { gl_Position = world_obj_matrix * vec4(position, 0.0, 1.0); }\n"
                                       "#pragma QEL stage(fragment)\n"
                                       "uniform mat4 eye_world_matrix;\n"
                                       "uniform vec4 tint;\n"
                                       "out vec4 color;\n"
                                       "void main() { color = vec4(tint.r, eye_world_matrix[3].y, 0.0, 1.0); }\n");
  GL::ProgramData material;
  material.uniform(tint, GL::Color(1, 0, 0, 1));
  GL::Camera camera;
  // A camera at y = -0.4 puts 0.4 in the view translation's y, read as green 102.
  camera.set_position({0, -0.4f, 0});
  renderer.set_camera(&camera);
  renderer.set_shader_program(program.get(), &material);
  // A store without the model matrix must not zero it: the quad would collapse to a point.
  EXPECT_EQ(draw(), (Pixel{255, 102, 0, 255}));
  // Changing only the store turns red into 0.2 × 255 = 51, while green keeps 102 from the camera.
  material.uniform(tint, GL::Color(0.2f, 0, 0, 1));
  EXPECT_EQ(draw(), (Pixel{51, 102, 0, 255}));
}

}  // namespace renderer_uniforms_test
}  // namespace
