// Ambient occlusion: its sample kernel, the shared rotation texture, its template's sizes,
// and the pictures it draws.
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include "datafile/parser.h"
#include "gl/core/mesh.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/core/texture_2d.h"
#include "gl/except.h"
#include "gl/render/camera.h"
#include "gl/effects/ambient_occlusion.h"
#include "gl/effects/bloom.h"
#include "gl/render/renderable.h"
#include "gl/render/sequence.h"
#include "io/memory.h"
#include "tests/gl/effects/post_processor_helpers.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/support/data_file_text.h"

namespace {
namespace ambient_occlusion_test {

namespace GL = Qel::GL;

namespace {

using QelTest::Pixel;

class AmbientOcclusionTest: public QelTest::PostProcessorTest { };

std::vector<float> sample_points(const GL::AmbientOcclusion &ao) {
  return QelTest::stored_floats(ao.get_shader_data(), "sample_points");
}

TEST_F(AmbientOcclusionTest, OneSampleIsTheNearPointAboveTheSurface) {
  GL::AmbientOcclusion ao(16, 16);
  ao.set_n_samples(1);
  EXPECT_EQ(QelTest::stored_int(ao.get_shader_data(), "n_samples"), 1);
  const std::vector<float> points = sample_points(ao);
  ASSERT_GE(points.size(), 3u);
  EXPECT_EQ(points[0], 0.0f);
  EXPECT_EQ(points[1], 0.0f);
  EXPECT_FLOAT_EQ(points[2], 0.1f);
}

// Point 1 of 16: t = 1/16, u = 0.5 (bit 0 reversed into bit 7), d = 0.9 u^2 + 0.1 = 0.325.
TEST_F(AmbientOcclusionTest, SixteenSamplesSpreadOverTheHemisphere) {
  GL::AmbientOcclusion ao(16, 16);
  EXPECT_EQ(QelTest::stored_int(ao.get_shader_data(), "n_samples"), 16);
  const std::vector<float> points = sample_points(ao);
  ASSERT_EQ(points.size(), 16u * 3u);
  EXPECT_NEAR(points[3], 0.0625 * std::cos(std::numbers::pi) * 0.325, 1e-6);
  EXPECT_NEAR(points[4], 0.0625 * std::sin(std::numbers::pi) * 0.325, 1e-6);
  EXPECT_NEAR(points[5], std::sqrt(1 - 0.0625 * 0.0625) * 0.325, 1e-6);
  EXPECT_NEAR(points[5], 0.998 * 0.325, 1e-3);
  for (unsigned i = 0; i < 16; ++i) {
    const double length = std::hypot(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
    EXPECT_GE(points[3 * i + 2], 0.0f) << i;
    EXPECT_GE(length, 0.1 - 1e-6) << i;
    EXPECT_LE(length, 1.0 + 1e-6) << i;
  }
}

TEST_F(AmbientOcclusionTest, FromOneToAHundredAndTwentyEightSamplesAreAccepted) {
  GL::AmbientOcclusion ao(16, 16);
  ao.set_n_samples(128);
  EXPECT_EQ(QelTest::stored_int(ao.get_shader_data(), "n_samples"), 128);
  EXPECT_EQ(sample_points(ao).size(), 128u * 3u);
  ao.set_n_samples(7);
  for (unsigned count: {0u, 129u})
    QelTest::expect_exception<std::out_of_range>([&] { ao.set_n_samples(count); }, "AmbientOcclusion::set_n_samples");
  EXPECT_EQ(QelTest::stored_int(ao.get_shader_data(), "n_samples"), 7);
}

TEST_F(AmbientOcclusionTest, TheOtherSettersSetTheirUniforms) {
  GL::AmbientOcclusion ao(16, 16);
  EXPECT_EQ(QelTest::stored_floats(ao.get_shader_data(), "occlusion_radius"), std::vector<float>{0.5f});
  EXPECT_EQ(QelTest::stored_floats(ao.get_shader_data(), "darkness"), std::vector<float>{1.0f});
  EXPECT_EQ(QelTest::stored_floats(ao.get_shader_data(), "edge_depth_threshold"), std::vector<float>{0.1f});
  ao.set_occlusion_radius(-2.0f);
  ao.set_darkness(3.0f);
  ao.set_edge_depth_threshold(0.0f);
  EXPECT_EQ(QelTest::stored_floats(ao.get_shader_data(), "occlusion_radius"), std::vector<float>{-2.0f});
  EXPECT_EQ(QelTest::stored_floats(ao.get_shader_data(), "darkness"), std::vector<float>{3.0f});
  EXPECT_EQ(QelTest::stored_floats(ao.get_shader_data(), "edge_depth_threshold"), std::vector<float>{0.0f});
}

TEST_F(AmbientOcclusionTest, TheRotationTextureTurnsBySevenSixteenthsWithACheckeredAlpha) {
  GL::AmbientOcclusion ao(16, 16);
  const GL::Texture2D &rotate = GL::AmbientOcclusion::get_or_create_rotate_texture();
  EXPECT_EQ(rotate.get_width(), 4u);
  EXPECT_EQ(rotate.get_height(), 4u);
  EXPECT_EQ(rotate.get_levels(), 1u);
  const std::vector<std::uint8_t> texels = QelTest::read_bytes(rotate, 16, 4);
  // Texel 0: cos 0 = 1 gives 255, sin 0 = 0 gives 127.5 cut to 127, blue 255 - 127.
  EXPECT_EQ((std::vector<int>(texels.begin(), texels.begin() + 4)), (std::vector<int>{255, 127, 128, 0}));
  for (unsigned i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const double angle = 2 * std::numbers::pi * 7 * i / 16;
    EXPECT_NEAR(texels[4 * i], (std::cos(angle) * 0.5 + 0.5) * 255, 1.0);
    EXPECT_NEAR(texels[4 * i + 1], (std::sin(angle) * 0.5 + 0.5) * 255, 1.0);
    EXPECT_EQ(texels[4 * i + 1] + texels[4 * i + 2], 255);
    EXPECT_EQ(texels[4 * i + 3], (i % 4 + i / 4) % 2 ? 255 : 0);
  }
}

TEST_F(AmbientOcclusionTest, InstancesShareOneRotationTextureThatOutlivesThem) {
  const GL::Texture2D *first = nullptr;
  {
    GL::AmbientOcclusion a(16, 16);
    GL::AmbientOcclusion b(8, 8);
    first = resources.find<GL::Texture2D>("_ambientocclusion_rotate.tex");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(&GL::AmbientOcclusion::get_or_create_rotate_texture(), first);
  }
  EXPECT_EQ(resources.find<GL::Texture2D>("_ambientocclusion_rotate.tex"), first);
}

TEST_F(AmbientOcclusionTest, TheTemplateMakesAVisibilityTargetOfTheDividedSize) {
  GL::AmbientOcclusion::Template tmpl;
  GL::AmbientOcclusion::Template::Loader loader(tmpl);
  QelTest::load_text(loader, "size_divisor 2;\nsamples 32;\nocclusion_radius 0.25;\ndarkness 0.5;\n"
                             "edge_depth_threshold 0.2;\n");
  std::unique_ptr<GL::AmbientOcclusion> ao(tmpl.create(1920, 1080));
  EXPECT_EQ(ao->get_target().get_width(), 960u);
  EXPECT_EQ(ao->get_target().get_height(), 540u);
  EXPECT_EQ(ao->get_target().get_target_texture(0).get_format(), GL::R8);
  EXPECT_EQ(QelTest::stored_int(ao->get_shader_data(), "n_samples"), 32);
  EXPECT_EQ(QelTest::stored_floats(ao->get_shader_data(), "occlusion_radius"), std::vector<float>{0.25f});
  EXPECT_EQ(QelTest::stored_floats(ao->get_shader_data(), "darkness"), std::vector<float>{0.5f});
  EXPECT_EQ(QelTest::stored_floats(ao->get_shader_data(), "edge_depth_threshold"), std::vector<float>{0.2f});
}

TEST_F(AmbientOcclusionTest, TheTemplateRefusesASampleCountThroughTheSetter) {
  GL::AmbientOcclusion::Template tmpl;
  GL::AmbientOcclusion::Template::Loader loader(tmpl);
  QelTest::load_text(loader, "samples 200;\n");
  QelTest::expect_exception<std::out_of_range>([&] { delete tmpl.create(64, 64); }, "AmbientOcclusion::set_n_samples");
}

// An inside corner seen from the origin with a 90-degree square view, clip 1 to 10: two
// walls meeting at right angles in the line x = 0, z = -5, each turned 45 degrees towards
// the camera (z = -5 + |x|). Depths by hand: a ray through NDC x meets them at the
// distance t = 5 / (1 + |x|) along -z, and with the zero-to-one depth range of the
// engine's projections the depth is f / (f - n) (1 - n / t).
constexpr unsigned room_size = 64;

std::vector<float> room_depths() {
  std::vector<float> depths;
  for (unsigned py = 0; py < room_size; ++py)
    for (unsigned px = 0; px < room_size; ++px) {
      const double x = (px + 0.5) / (room_size / 2) - 1;
      const double t = 5 / (1 + std::abs(x));
      depths.push_back(static_cast<float>(10.0 / 9.0 * (1 - 1 / t)));
    }
  return depths;
}

struct Room {
  GL::Camera camera;
  std::unique_ptr<GL::Texture2D> depth = QelTest::depth_picture(room_size, room_size, room_depths());
  std::vector<Pixel> colors = std::vector<Pixel>(room_size * room_size, Pixel{200, 160, 120, 77});
  std::unique_ptr<GL::Texture2D> color = QelTest::byte_picture(room_size, room_size, colors);
  std::unique_ptr<GL::RenderTarget> target = QelTest::rgba8_target(room_size, room_size);

  Room() {
    camera.set_field_of_view(GL::Camera::Angle::of_degrees(90));
    camera.set_aspect_ratio(1);
    camera.set_depth_clip(1, 10);
  }
};

TEST_F(AmbientOcclusionTest, TheInsideCornerComesOutDarkerThanTheOpenWall) {
  Room room;
  GL::AmbientOcclusion ao(room_size, room_size);
  // Three times the default, so that the corner darkens more than a few pixels.
  ao.set_occlusion_radius(1.5f);
  const std::vector<Pixel> out = QelTest::run(ao, *room.color, *room.depth, *room.target, &room.camera);
  const unsigned row = room_size / 2 * room_size;
  // NDC x -0.83 lies 3.2 units along the wall from the corner, over two radii away.
  const Pixel open = out[row + 5];
  const Pixel corner = out[row + room_size / 2];
  EXPECT_GE(open[0], 198) << "open wall";
  EXPECT_LE(corner[0] + 10, open[0]) << "corner " << int(corner[0]);
  // Darkened, not recoloured: the channels keep their proportions and alpha stays.
  EXPECT_NEAR(corner[1], corner[0] * 0.8, 1.5);
  EXPECT_EQ(corner[3], 77);
}

TEST_F(AmbientOcclusionTest, DarknessZeroDrawsTheInputAlsoAtAReducedSize) {
  Room room;
  for (unsigned divisor: {1u, 2u}) {
    SCOPED_TRACE(divisor);
    GL::AmbientOcclusion::Template tmpl;
    tmpl.darkness = 0;
    tmpl.set_size_divisor(divisor);
    std::unique_ptr<GL::AmbientOcclusion> ao(tmpl.create(room_size, room_size));
    EXPECT_EQ(QelTest::run(*ao, *room.color, *room.depth, *room.target, &room.camera), room.colors);
  }
}

TEST_F(AmbientOcclusionTest, WithoutACameraItRefusesToRender) {
  Room room;
  GL::AmbientOcclusion ao(room_size, room_size);
  GL::Renderer renderer;
  renderer.begin();
  renderer.set_framebuffer(&room.target->get_framebuffer());
  QelTest::expect_exception<GL::invalid_operation>([&] { ao.render(renderer, *room.color, *room.depth); },
                                                   "AmbientOcclusion::render");
  EXPECT_EQ(renderer.get_state().shader_program, nullptr);
  renderer.end();
}

// The room's two walls drawn through the camera, in the room's colour: the left wall from
// x = -3 (z = -2, beyond the view's edge) to the corner at x = 0, z = -5, the right one
// mirrored, both high enough to fill the view.
struct RoomWalls: GL::Renderable {
  std::unique_ptr<GL::Mesh> mesh = std::make_unique<GL::Mesh>();
  GL::GlslModule module;
  std::unique_ptr<GL::Program> program;

  explicit RoomWalls(GL::Resources &resources) {
    const std::string mesh_text = "vertices VERTEX3 {\n"
                                  "  vertex -3 -6 -2; vertex -3 6 -2; vertex 0 -6 -5; vertex 0 6 -5;\n"
                                  "  vertex 3 -6 -2; vertex 3 6 -2;\n};\n"
                                  "batch TRIANGLES { indices 0 2 1 1 2 3 2 4 3 3 4 5; };\n";
    Qel::IO::Memory mesh_io(mesh_text.data(), mesh_text.size());
    Qel::DataFile::Parser parser(mesh_io, "walls.mesh");
    GL::Mesh::Loader(*mesh).load(parser);
    const std::string text = "layout(set=0) uniform CameraTransform\n"
                             "{ mat4 eye_world_matrix; mat4 world_eye_matrix; mat4 clip_eye_matrix; mat4 eye_clip_matrix; };\n"
                             "#pragma QEL stage(vertex)\n"
                             "layout(location=0) in vec4 vertex;\n"
                             "void main() { gl_Position = clip_eye_matrix*eye_world_matrix*vertex; }\n"
                             "#pragma QEL stage(fragment)\n"
                             "layout(location=0) out vec4 frag_color;\n"
                             "void main() { frag_color = vec4(200.0, 160.0, 120.0, 77.0)/255.0; }\n";
    Qel::IO::Memory io(text.data(), text.size());
    module.load_source(io, &resources, "walls.glsl");
    program = std::make_unique<GL::Program>(module, GL::Program::SpecializationValues{});
  }

  void render(GL::Renderer &renderer, GL::Tag) const override {
    GL::Renderer::Push push(renderer);
    renderer.set_shader_program(program.get());
    mesh->draw(renderer);
  }
};

// Only the steps draw depth: ambient occlusion after another post-processor must still
// read theirs, and darken the corner as it does first in the chain.
TEST_F(AmbientOcclusionTest, InASequenceTheCornerDarkensWhetherOcclusionComesFirstOrSecond) {
  Room room;
  RoomWalls walls(resources);
  const GL::DepthTest depth_test(GL::LESS, true);
  for (bool second: {false, true}) {
    SCOPED_TRACE(second ? "second" : "first");
    GL::Bloom unchanged(room_size, room_size);
    unchanged.set_strength(0.0f);
    GL::AmbientOcclusion ao(room_size, room_size);
    ao.set_occlusion_radius(1.5f);
    GL::Sequence sequence(room_size, room_size, (GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::DEPTH_ATTACHMENT));
    sequence.set_clear_colors({GL::Color(0, 0, 0, 0)});
    sequence.add_step(GL::Tag(), &walls).set_depth_test(depth_test);
    if (second)
      sequence.add_postprocessor(unchanged);
    sequence.add_postprocessor(ao);
    if (!second)
      sequence.add_postprocessor(unchanged);
    GL::Renderer renderer;
    renderer.begin();
    renderer.set_framebuffer(&room.target->get_framebuffer());
    renderer.set_camera(&room.camera);
    sequence.render(renderer, GL::Tag());
    renderer.end();
    const std::vector<std::uint8_t> out = QelTest::read_bytes(room.target->get_target_texture(0), room_size * room_size, 4);
    const unsigned row = room_size / 2 * room_size;
    const int open = out[(row + 5) * 4];
    const int corner = out[(row + room_size / 2) * 4];
    EXPECT_GE(open, 198) << "open wall";
    EXPECT_LE(corner + 10, open) << "corner " << corner;
  }
}

// A sequence without depth passes a colour image as depth.
TEST_F(AmbientOcclusionTest, ADepthThatIsNoDepthFormatIsRefused) {
  Room room;
  GL::AmbientOcclusion ao(room_size, room_size);
  GL::Renderer renderer;
  renderer.begin();
  renderer.set_framebuffer(&room.target->get_framebuffer());
  renderer.set_camera(&room.camera);
  QelTest::expect_exception<GL::invalid_operation>([&] { ao.render(renderer, *room.color, *room.color); },
                                                   "AmbientOcclusion::render");
  EXPECT_EQ(renderer.get_state().shader_program, nullptr);
  renderer.end();
}

// The two passes alone, through their programs, against ambient_occlusion_reference.py:
// a 16 x 16 depth buffer of steps seen through a 90-degree view, with its uniforms and
// pictures as the reference gives them.
struct OcclusionPassReference {
  std::map<std::string, std::vector<float>> values;
  std::vector<float> texels;
};

OcclusionPassReference occlusion_pass_reference(const char *pass) {
  std::istringstream lines(QelTest::reference_output("ambient_occlusion_reference.py", {pass}));
  OcclusionPassReference ref;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name == "matrix" || name == "float" || name == "int")
      words >> name;
    std::vector<float> &values = name == "texel" ? ref.texels : ref.values[name];
    for (float value; words >> value;)
      values.push_back(value);
  }
  return ref;
}

constexpr unsigned occlusion_pass_size = 16;

struct OcclusionPassInputs {
  GL::ProgramData data;
  std::unique_ptr<GL::Texture2D> depth;
  std::unique_ptr<GL::Texture2D> rotate;

  explicit OcclusionPassInputs(OcclusionPassReference &ref) {
    // The camera's block is set whole; the passes read only its projection.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    data.uniform_matrix4("eye_world_matrix", identity);
    data.uniform_matrix4("world_eye_matrix", identity);
    data.uniform_matrix4("clip_eye_matrix", ref.values.at("clip_eye_matrix").data());
    data.uniform_matrix4("eye_clip_matrix", ref.values.at("eye_clip_matrix").data());
    for (const char *name: {"occlusion_radius", "darkness", "edge_depth_threshold"})
      data.uniform(name, ref.values.at(name).at(0));
    const int n_samples = static_cast<int>(ref.values.at("n_samples").at(0));
    data.uniform("n_samples", n_samples);
    data.uniform3_array("sample_points", n_samples, ref.values.at("sample_points").data());
    depth = QelTest::depth_picture(occlusion_pass_size, occlusion_pass_size, ref.values.at("depth"));
    std::vector<float> rotation;
    for (unsigned i = 0; i < 16; ++i)
      rotation.insert(rotation.end(), ref.values.at("rotate").begin(), ref.values.at("rotate").end());
    rotate = QelTest::float_picture(4, 4, rotation);
  }
};

// Pixels beside each step, a band whose surface lies within the radius of the eye (its
// hidden sample counts only when points behind the eye are projected aside), pixels that
// count no sample, and the slope taken on the flatter side, all as the reference has them.
TEST_F(AmbientOcclusionTest, TheOccludingPassMatchesTheReferenceOnAStepEdge) {
  OcclusionPassReference ref = occlusion_pass_reference("occlude");
  ASSERT_EQ(ref.texels.size(), occlusion_pass_size * occlusion_pass_size);
  OcclusionPassInputs inputs(ref);
  const GL::Program &program = GL::Resources::get_global().get<GL::Program>("_ambientocclusion_occlude.glsl.shader");
  const QelTest::PassTextures textures = {{"depth", inputs.depth.get()}, {"rotate", inputs.rotate.get()}};
  const std::vector<float> out =
      QelTest::draw_pass(program, inputs.data, textures, occlusion_pass_size, occlusion_pass_size, 2);
  for (unsigned i = 0; i < occlusion_pass_size * occlusion_pass_size; ++i)
    EXPECT_FLOAT_EQ(out[i * 2], ref.texels[i]) << "x " << i % occlusion_pass_size << ", y " << i / occlusion_pass_size;
}

// The 4 x 4 neighbours of a visibility picture at half the size, kept where their depth
// lies within range; a lone nearer texel keeps none and stays as it was.
TEST_F(AmbientOcclusionTest, TheCombiningPassMatchesTheReferenceOnAStepEdge) {
  OcclusionPassReference ref = occlusion_pass_reference("combine");
  ASSERT_EQ(ref.texels.size(), occlusion_pass_size * occlusion_pass_size * 4);
  OcclusionPassInputs inputs(ref);
  const auto source = QelTest::float_picture(occlusion_pass_size, occlusion_pass_size, ref.values.at("color"));
  std::vector<float> visibility;
  for (float v: ref.values.at("visibility"))
    visibility.insert(visibility.end(), {v, 0.0f, 0.0f, 1.0f});
  const auto occlusion = QelTest::float_picture(occlusion_pass_size / 2, occlusion_pass_size / 2, visibility);
  const GL::Program &program = GL::Resources::get_global().get<GL::Program>("_ambientocclusion_combine.glsl.shader");
  const QelTest::PassTextures textures = {
      {"source", source.get()}, {"depth", inputs.depth.get()}, {"occlusion", occlusion.get()}};
  const std::vector<float> out =
      QelTest::draw_pass(program, inputs.data, textures, occlusion_pass_size, occlusion_pass_size, 4);
  for (unsigned i = 0; i < out.size(); ++i) {
    const unsigned pixel = i / 4;
    EXPECT_NEAR(out[i], ref.texels[i], 1e-5f) << "x " << pixel % occlusion_pass_size << ", y "
                                              << pixel / occlusion_pass_size << ", component " << i % 4;
  }
}

}  // namespace

}  // namespace ambient_occlusion_test
}  // namespace
