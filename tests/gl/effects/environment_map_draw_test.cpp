// What the environment map's passes leave in its cube maps, and what its content sees.
#include <gtest/gtest.h>

#include "datafile/parser.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/framebuffer.h"
#include "gl/core/mesh.h"
#include "gl/core/program.h"
#include "gl/core/texture_2d.h"
#include "gl/effects/environment_map.h"
#include "gl/render/renderer.h"
#include "io/memory.h"
#include "tests/gl/effects/environment_map_helpers.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {
namespace environment_map_draw_test {

namespace GL = Qel::GL;
using GL::EnvironmentMap;

namespace {

GL::Mesh mesh_from(const std::string &text) {
  GL::Mesh mesh;
  Qel::IO::Memory io(text.data(), text.size());
  Qel::DataFile::Parser parser(io, "test.mesh");
  GL::Mesh::Loader loader(mesh);
  loader.load(parser);
  return mesh;
}

// Clears its target to one colour and, when it has a wall, draws it in red: the half
// x >= 0 of the plane z = 5, which fills the right half of the +Z face seen from the origin.
class Room : public GL::Renderable {
public:
  Room(const GL::Color &c, bool with_wall) : background(c) {
    if (with_wall) {
      wall.emplace(mesh_from("vertices VERTEX3 { vertex 0 -5 5; vertex 5 -5 5; vertex 0 5 5; vertex 5 5 5; };\n"
                             "batch TRIANGLE_STRIP { indices 0 1 2 3; };\n"));
      wall_program = &GL::Resources::get_global().get<GL::Program>("envmap_wall.glsl.shader");
    }
  }

  void render(GL::Renderer &renderer, GL::Tag tag) const override {
    if (tag != GL::Tag())
      return;
    GL::Renderer::Push push(renderer);
    const GL::ClearValue values[] = {GL::ClearValue(background), GL::ClearValue(1.0f, 0)};
    renderer.clear(values);
    if (wall) {
      renderer.set_shader_program(wall_program);
      const_cast<GL::Mesh &>(*wall).draw(renderer);
    }
  }

private:
  GL::Color background;
  std::optional<GL::Mesh> wall;
  const GL::Program *wall_program = nullptr;
};

// A mirror over the whole target, placed at the origin.
class Probe : public GL::Renderable {
public:
  Probe()
      : program(GL::Resources::get_global().get<GL::Program>("envmap_probe.glsl.shader")),
        quad(GL::Resources::get_global().get<GL::Mesh>("_fullscreen_quad.mesh")) {}

  const GL::Matrix *get_matrix() const override { return &placement; }
  void render(GL::Renderer &renderer, GL::Tag) const override {
    GL::Renderer::Push push(renderer);
    renderer.set_shader_program(&program);
    quad.draw(renderer);
  }

private:
  GL::Matrix placement;
  const GL::Program &program;
  GL::Mesh &quad;
};

using Rgba = std::array<float, 4>;

// Every texel of every face of one level, as floats.
std::vector<Rgba> read_level(const GL::TextureCube &texture, unsigned level) {
  const unsigned side = texture.get_level_size(level);
  std::vector<Rgba> texels(std::size_t(side) * side * 6);
  GL::glGetTextureImage(texture.get_id(), static_cast<GLint>(level), GL_RGBA, GL_FLOAT,
                        static_cast<GLsizei>(texels.size() * sizeof(Rgba)), texels.data());
  return texels;
}

class EnvironmentMapDraw : public QelTest::EnvMapTest {};

TEST_F(EnvironmentMapDraw, APlainSurroundingGivesItsColourToIrradianceAndEveryRoughness) {
  const GL::Color sky(0.25f, 0.5f, 0.75f, 1.0f);
  Room room(sky, false);
  Probe probe;
  EnvironmentMap effect(32, GL::RGBA16F, 5, probe, room);
  GL::Renderer renderer;
  renderer.begin();
  effect.setup_frame(renderer);
  effect.finish_frame();
  renderer.end();

  // Any average of one colour is that colour, in every face and level.
  std::vector<Rgba> irradiance = read_level(effect.get_irradiance_texture(), 0);
  ASSERT_EQ(irradiance.size(), 8u * 8u * 6u);
  for (const Rgba &texel : irradiance) {
    ASSERT_NEAR(texel[0], 0.25f, 1e-3f);
    ASSERT_NEAR(texel[1], 0.5f, 1e-3f);
    ASSERT_NEAR(texel[2], 0.75f, 1e-3f);
  }
  for (unsigned level = 0; level < 5; ++level) {
    SCOPED_TRACE(level);
    for (const Rgba &texel : read_level(effect.get_environment_texture(), level)) {
      ASSERT_NEAR(texel[0], 0.25f, 1e-3f);
      ASSERT_NEAR(texel[1], 0.5f, 1e-3f);
      ASSERT_NEAR(texel[2], 0.75f, 1e-3f);
    }
  }
}

TEST_F(EnvironmentMapDraw, ARedWallShowsInAMirrorOnTheSideItStands) {
  Room room(GL::Color(0.0f, 0.0f, 1.0f, 1.0f), true);
  Probe probe;
  EnvironmentMap effect(32, GL::RGBA16F, probe, room);

  GL::Texture2D color;
  color.storage(GL::RGBA8, 32, 32, 1);
  GL::Framebuffer target(GL::COLOR_ATTACHMENT);
  target.attach(GL::COLOR_ATTACHMENT, color);
  GL::Renderer renderer;
  renderer.begin();
  renderer.push_state();
  renderer.set_framebuffer(&target);
  effect.setup_frame(renderer);
  effect.render(renderer, GL::Tag());
  effect.finish_frame();
  renderer.pop_state();
  renderer.end();

  std::vector<std::array<std::uint8_t, 4>> pixels(32 * 32);
  GL::glGetTextureImage(color.get_id(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels.size() * 4),
                        pixels.data());
  // The mirror at the origin reflects the view back towards +Z: pixels right of the middle
  // see the wall at x > 0, those left of it the background.
  for (unsigned y : {4u, 16u, 28u}) {
    for (unsigned x : {2u, 10u}) {
      const auto &p = pixels[y * 32 + x];
      EXPECT_EQ(p[0], 0) << x << "," << y;
      EXPECT_EQ(p[2], 255) << x << "," << y;
    }
    for (unsigned x : {21u, 29u}) {
      const auto &p = pixels[y * 32 + x];
      EXPECT_EQ(p[0], 255) << x << "," << y;
      EXPECT_EQ(p[2], 0) << x << "," << y;
    }
  }
}

}  // namespace

}  // namespace environment_map_draw_test
}  // namespace
