// Drawing texts: the sampler uniform and sampler their technique gives the font texture,
// the ink read back from a render target against the pixels make-font.py chose from its
// glyph sheet, the errors of a draw, and a culling scene.
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "gl/core/sampler.h"
#include "gl/materials/technique.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/renderer.h"
#include "gl/render/simple_scene.h"
#include "gl/render/text.h"
#include "strings/utf8.h"
#include "tests/gl/render/font_helpers.h"
#include "tests/gl/render/renderer_helpers.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/gl/support/module_program.h"

namespace {
namespace text_draw_test {

namespace GL = Qel::GL;
using QelTest::font_fixture;
using QelTest::Pixel;

namespace {

// Glyph quads through the placement, sampled from the uniform of that name.
std::unique_ptr<GL::Program> text_program(const std::string &sampler_name) {
  return QelTest::program_from("#version 450\n"
                               "#pragma QEL stage(vertex)\n"
                               "layout(location = 0) in vec2 position;\n"
                               "layout(location = 6) in vec2 texcoord;\n"
                               "uniform mat4 world_obj_matrix;\n"
                               "out vec2 uv;\n"
                               "void main() { uv = texcoord; gl_Position = world_obj_matrix * vec4(position, 0.0, 1.0); }\n"
                               "#pragma QEL stage(fragment)\n"
                               "in vec2 uv;\n"
                               "uniform sampler2D " + sampler_name + ";\n"
                               "out vec4 frag_color;\n"
                               "void main() { frag_color = texture(" + sampler_name + ", uv); }\n");
}

// One method for the default pass drawing with the program.
std::unique_ptr<GL::Technique> technique_of(const GL::Program &program) {
  auto technique = std::make_unique<GL::Technique>();
  technique->add_method(GL::Tag()).set_shader_program(&program);
  return technique;
}

// What make-font.py wrote for the draw of "AV": the target's size, where the pen starts
// and how many pixels a font unit covers, and the pixels to look at.
struct Probes {
  struct Probe {
    int x, y;
    bool ink;
  };
  int width = 0, height = 0, origin_x = 0, origin_y = 0, scale = 0;
  std::vector<Probe> probes;

  Probes() {
    std::ifstream in(QelTest::font_fixture_file("probes.txt"));
    std::string word;
    in >> word >> width >> height >> word >> origin_x >> origin_y >> word >> scale;
    Probe probe;
    while (in >> probe.x >> probe.y >> probe.ink)
      probes.push_back(probe);
  }

  // Font units to clip space.
  GL::Matrix placement() const {
    const float sx = 2.0f * scale / width, sy = 2.0f * scale / height;
    return GL::Matrix::translation({2.0f * origin_x / width - 1, 2.0f * origin_y / height - 1, 0})
        .scale({sx, sy, 1});
  }
};

class TextDraw: public QelTest::RendererTest {
protected:
  void set(GL::Text &text, const std::string &s) {
    Qel::StringCodec::Utf8::Decoder decoder;
    text.set_text(s, decoder);
  }

  // The text drawn on a cleared target of the probes' size.
  std::vector<Pixel> draw(const GL::Text &text) {
    renderer.begin();
    renderer.set_framebuffer(&target.framebuffer);
    const GL::ClearValue clear(GL::Color(0, 0, 0, 0));
    renderer.clear(&clear);
    text.render(renderer, GL::Tag());
    renderer.end();
    return target.read_color();
  }

  // Every probe shows ink (more than half white) or background.
  void expect_ink(const std::vector<Pixel> &pixels, const char *what) {
    ASSERT_GT(probes.probes.size(), 50u);
    for (const Probes::Probe &p : probes.probes) {
      const Pixel &pixel = pixels[static_cast<std::size_t>(p.y * probes.width + p.x)];
      EXPECT_EQ(pixel[0] > 128, p.ink) << what << ": pixel " << p.x << ", " << p.y << " is " << int(pixel[0]);
    }
  }

  Probes probes;
  GL::Renderer renderer;
  QelTest::Target target{static_cast<unsigned>(probes.width), static_cast<unsigned>(probes.height)};
};

TEST_F(TextDraw, TheFontTextureGoesToTheFirstSamplerUniformTheProgramUses) {
  for (const char *name : {"font_tex", "color_tex", "diffuse_map", "base_color_map"}) {
    std::unique_ptr<GL::Program> program = text_program(name);
    std::unique_ptr<GL::Technique> technique = technique_of(*program);
    GL::Text text(font_fixture().font, technique.get());
    EXPECT_EQ(text.get_texture_tag(), GL::Tag(name)) << name;
    text.set_matrix(probes.placement());
    set(text, "AV");
    expect_ink(draw(text), name);
  }
}

TEST_F(TextDraw, ACallersTagStaysWithoutASamplerForIt) {
  // The program samples "color_tex", the caller names it although no method has a
  // sampler for it: the text draws with the renderer's default sampler.
  std::unique_ptr<GL::Program> program = text_program("color_tex");
  std::unique_ptr<GL::Technique> technique = technique_of(*program);
  GL::Text text(font_fixture().font, technique.get(), GL::Tag("color_tex"));
  EXPECT_EQ(text.get_texture_tag(), GL::Tag("color_tex"));
  EXPECT_EQ(text.get_sampler(), nullptr);
  text.set_matrix(probes.placement());
  set(text, "AV");
  expect_ink(draw(text), "caller's tag");

  // A tag no program uses stays as well.
  text.set_technique(technique.get(), GL::Tag("glyph_tex"));
  EXPECT_EQ(text.get_texture_tag(), GL::Tag("glyph_tex"));
}

TEST_F(TextDraw, TheSamplerIsTheFirstAMethodHasInPassOrder) {
  std::unique_ptr<GL::Program> program = text_program("color_tex");
  GL::Sampler first_sampler, second_sampler;
  const GL::Texture *sheet = &font_fixture().font.get_texture();
  // Methods are kept in the order of their pass tags.
  const GL::Tag low = std::min(GL::Tag("outline"), GL::Tag("shadow"));
  const GL::Tag high = std::max(GL::Tag("outline"), GL::Tag("shadow"));

  // The earlier method has the program but no sampler: the later one's is taken.
  GL::Technique later;
  later.add_method(low).set_shader_program(program.get());
  later.add_method(high).set_texture(GL::Tag("color_tex"), sheet, &second_sampler);
  GL::Text text(font_fixture().font, &later);
  EXPECT_EQ(text.get_texture_tag(), GL::Tag("color_tex"));
  EXPECT_EQ(text.get_sampler(), &second_sampler);

  // Both have one: the earlier one wins.
  GL::Technique both;
  both.add_method(low).set_texture(GL::Tag("color_tex"), sheet, &first_sampler);
  both.add_method(high).set_texture(GL::Tag("color_tex"), sheet, &second_sampler);
  text.set_technique(&both, GL::Tag("color_tex"));
  EXPECT_EQ(text.get_sampler(), &first_sampler);

  // No program names a sampler uniform and no tag is given: no lookup, the sampler stays.
  std::unique_ptr<GL::Program> plain = QelTest::flat_program(1, 1, 1);
  std::unique_ptr<GL::Technique> untextured = technique_of(*plain);
  text.set_technique(untextured.get(), GL::Tag());
  EXPECT_EQ(text.get_texture_tag(), GL::Tag());
  EXPECT_EQ(text.get_sampler(), &first_sampler);
  EXPECT_EQ(text.get_object().get_technique(0), untextured.get());

  // Null clears technique, sampler and tag.
  text.set_technique(nullptr, GL::Tag("color_tex"));
  EXPECT_EQ(text.get_object().get_technique(0), nullptr);
  EXPECT_EQ(text.get_sampler(), nullptr);
  EXPECT_EQ(text.get_texture_tag(), GL::Tag());
}

TEST_F(TextDraw, WithoutATechniqueItThrowsUntilItGetsOne) {
  GL::Text text(font_fixture().font);
  text.set_matrix(probes.placement());
  set(text, "AV");
  renderer.begin();
  const GL::Renderer::State *before = &renderer.get_state();
  QelTest::expect_exception<std::logic_error>([&] { text.render(renderer, GL::Tag()); }, "no technique");
  EXPECT_EQ(&renderer.get_state(), before);
  renderer.end();

  std::unique_ptr<GL::Program> program = text_program("font_tex");
  std::unique_ptr<GL::Technique> technique = technique_of(*program);
  text.set_technique(technique.get(), GL::Tag());
  expect_ink(draw(text), "after set_technique");
}

TEST_F(TextDraw, AFontWithoutTextureThrowsAtTheDrawAndLeavesTheStack) {
  const GL::Font bare = QelTest::load_font("glyph 65 { advance 0.6; };", nullptr);
  std::unique_ptr<GL::Program> program = text_program("font_tex");
  std::unique_ptr<GL::Technique> technique = technique_of(*program);
  GL::Text text(bare, technique.get());
  set(text, "A");
  renderer.begin();
  const GL::Renderer::State *before = &renderer.get_state();
  const GL::Matrix model = before->model_matrix;
  QelTest::expect_exception<std::logic_error>([&] { text.render(renderer, GL::Tag()); }, "No texture");
  EXPECT_EQ(&renderer.get_state(), before);
  EXPECT_EQ(renderer.get_state().model_matrix, model);
  renderer.end();
}

TEST_F(TextDraw, ATextInACullingSceneIsDrawnWhileItsOriginIsOutOfView) {
  // The default camera sees x up to tan(22.5 degrees) * 5 * 4 / 3 = 2.76 at depth 5. The
  // text's origin lies right of that; aligned right, its glyphs reach in from 3 - 1.1.
  GL::Camera camera;
  std::unique_ptr<GL::Program> program = text_program("font_tex");
  std::unique_ptr<GL::Technique> technique = technique_of(*program);
  GL::Text text(font_fixture().font, technique.get());
  text.set_alignment(GL::Text::RIGHT, GL::Text::BASELINE);
  set(text, "AV");
  const GL::Matrix placement = GL::Matrix::translation({3, 0, -5});
  EXPECT_GT(camera.project(GL::Camera::Vector3(3, 0, -5)).x, 1.0f);
  // The camera culls; the program takes the whole transform from the placement.
  text.set_matrix(camera.get_projection_matrix() * camera.get_view_matrix() * placement);
  EXPECT_TRUE(text.get_bounding_sphere()->is_empty());
  GL::SimpleScene scene;
  scene.add(text);

  renderer.begin();
  renderer.set_framebuffer(&target.framebuffer);
  const GL::ClearValue clear(GL::Color(0, 0, 0, 0));
  renderer.clear(&clear);
  renderer.set_camera(&camera);
  scene.render(renderer, GL::Tag());
  renderer.end();
  const std::vector<Pixel> pixels = target.read_color();
  EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](const Pixel &p) { return p[0] > 128; }), 20);
}

}  // namespace

}  // namespace text_draw_test
}  // namespace
