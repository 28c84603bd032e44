// The shadow map drawn: a box above the ground, lit from straight above, darkens the
// ground under it through the "shadow" module by the darkness.
#include "gl/backends/opengl/extensions.h"
#include "gl/core/depth_test.h"
#include "gl/core/framebuffer.h"
#include "gl/core/mesh.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/core/texture_2d.h"
#include "gl/effects/shadow_map.h"
#include "gl/materials/directional_light.h"
#include "gl/materials/lighting.h"
#include "gl/materials/point_light.h"
#include "gl/render/camera.h"
#include "gl/render/renderer.h"
#include "gl/render/sequence.h"
#include "io/memory.h"
#include "datafile/parser.h"
#include "tests/gl/effects/shadow_map_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace shadow_map_draw_test {

namespace GL = Qel::GL;

namespace {

using Pixel = std::array<std::uint8_t, 4>;

// Depth only, for the casters.
const char *const depth_module =
    "import qel_interface;\n"
    "#pragma QEL stage(vertex)\n"
    "void main() { gl_Position = clip_eye_matrix * eye_world_matrix * world_obj_matrix * vertex; }\n"
    "#pragma QEL stage(fragment)\n"
    "void main() { }\n";

// The shadow factor of light 0 as grey.
const char *const receiver_module =
    "import qel_interface;\n"
    "import shadow;\n"
    "#pragma QEL stage(vertex)\n"
    "void main() {\n"
    "  out vec4 world_position = world_obj_matrix * vertex;\n"
    "  gl_Position = clip_eye_matrix * eye_world_matrix * world_position;\n"
    "}\n"
    "#pragma QEL stage(fragment)\n"
    "layout(location = 0) out vec4 frag_color;\n"
    "void main() { frag_color = vec4(vec3(get_shadow_factor(0, world_position)), 1.0); }\n";

// 4 × 4 at height 0.
const char *const ground_mesh =
    "vertices VERTEX3 { vertex -2 0 -2; vertex -2 0 2; vertex 2 0 -2; vertex 2 0 2; };\n"
    "batch TRIANGLE_STRIP { indices 0 1 2 3; };\n";

// A unit cube from height 0.5 to 1.5 over the centre.
const char *const box_mesh =
    "vertices VERTEX3 { vertex -0.5 0.5 -0.5; vertex 0.5 0.5 -0.5; vertex -0.5 1.5 -0.5; vertex 0.5 1.5 -0.5;\n"
    "  vertex -0.5 0.5 0.5; vertex 0.5 0.5 0.5; vertex -0.5 1.5 0.5; vertex 0.5 1.5 0.5; };\n"
    "batch TRIANGLES { indices 0 2 1 1 2 3 4 5 6 5 7 6 0 1 4 1 5 4 2 6 3 3 6 7 0 4 2 2 4 6 1 3 5 3 7 5; };\n";

std::unique_ptr<GL::Mesh> mesh_from(const char *text) {
  auto mesh = std::make_unique<GL::Mesh>();
  const std::string source = text;
  Qel::IO::Memory io(source.data(), source.size());
  Qel::DataFile::Parser parser(io, "test.mesh");
  GL::Mesh::Loader loader(*mesh);
  loader.load(parser);
  return mesh;
}

std::unique_ptr<GL::Program> program_from(const char *source, const GL::Program::SpecializationValues &values) {
  GL::GlslModule module;
  module.set_source(source);
  return std::make_unique<GL::Program>(module, values);
}

// A mesh drawn with a program in the default pass.
struct Drawing : GL::Renderable {
  GL::Mesh *mesh;
  const GL::Program *program;

  Drawing(GL::Mesh &m, const GL::Program &p) : mesh(&m), program(&p) {}

  void render(GL::Renderer &renderer, GL::Tag tag) const override {
    if (tag != GL::Tag())
      return;
    GL::Renderer::Push push(renderer);
    renderer.set_shader_program(program);
    mesh->draw(renderer);
  }
};

class ShadowMapDraw : public QelTest::ShadowMapTest {
protected:
  ShadowMapDraw() {
    color.storage(GL::RGBA8, size, size, 1);
    framebuffer.attach(GL::COLOR_ATTACHMENT, color);
    view.set_position(GL::Camera::Vector3(0.0f, 5.0f, 0.0f));
    view.set_up_direction(GL::Camera::Vector3(0.0f, 0.0f, -1.0f));
    view.set_look_direction(GL::Camera::Vector3(0.0f, -1.0f, 0.0f));
    view.set_orthographic(4, 4);
    sun.set_direction(GL::DirectionalLight::Vector3(0.0f, -1.0f, 0.0f));
    // The casters' square is cleared by the sequence, as the shadow map never clears it.
    casters.set_clear_depth(1);
    casters.add_step(GL::Tag(), &box).set_depth_test(GL::DepthTest(GL::LESS, true));
  }

  std::vector<Pixel> draw(GL::ShadowMap &shadow) {
    renderer.begin();
    renderer.set_framebuffer(&framebuffer);
    renderer.set_camera(&view);
    shadow.setup_frame(renderer);
    shadow.render(renderer, GL::Tag());
    shadow.finish_frame();
    renderer.end();
    std::vector<Pixel> pixels(size * size);
    GL::glGetTextureImage(color.get_id(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels.size() * 4),
                          pixels.data());
    return pixels;
  }

  static constexpr unsigned size = 64;
  GL::Texture2D color;
  GL::Framebuffer framebuffer{GL::COLOR_ATTACHMENT};
  GL::Camera view;
  GL::Renderer renderer;
  GL::DirectionalLight sun;
  std::unique_ptr<GL::Program> depth_program = program_from(depth_module, {});
  std::unique_ptr<GL::Program> receiver_program = program_from(receiver_module, {{"use_shadow_map", 1}});
  std::unique_ptr<GL::Mesh> ground_shape = mesh_from(ground_mesh);
  std::unique_ptr<GL::Mesh> box_shape = mesh_from(box_mesh);
  Drawing ground{*ground_shape, *receiver_program};
  Drawing box{*box_shape, *depth_program};
  GL::Sequence casters;
};

// The view looks down on 4 × 4 units of ground: the box's 1 × 1 shadow covers pixels 24 to
// 40 in both directions.
const std::array<int, 2> shadowed_probes[] = {{32, 32}, {26, 26}, {38, 29}};
const std::array<int, 2> lit_probes[] = {{4, 4}, {60, 32}, {32, 58}, {20, 32}};

TEST_F(ShadowMapDraw, TheGroundUnderTheBoxIsDarkerByTheDarkness) {
  for (float darkness : {0.5f, 1.0f, 0.0f}) {
    SCOPED_TRACE(darkness);
    GL::ShadowMap shadow(256, ground, sun, casters);
    shadow.set_target(GL::ShadowMap::Vector3(0.0f, 0.0f, 0.0f), 2.5f);
    shadow.set_darkness(darkness);
    const std::vector<Pixel> pixels = draw(shadow);
    const int shaded = static_cast<int>(255 * (1 - darkness) + 0.5f);
    for (const auto &p : shadowed_probes)
      EXPECT_NEAR(pixels[p[1] * size + p[0]][0], shaded, 1) << p[0] << "," << p[1];
    for (const auto &p : lit_probes)
      EXPECT_EQ(pixels[p[1] * size + p[0]][0], 255) << p[0] << "," << p[1];
  }
}

// Whether the segment from the light to a point of the ground passes through the box
// (slab test against [-0.5, 0.5] x [0.5, 1.5] x [-0.5, 0.5]).
bool box_blocks(const std::array<float, 3> &light, const std::array<float, 3> &ground) {
  const float low[3] = {-0.5f, 0.5f, -0.5f};
  const float high[3] = {0.5f, 1.5f, 0.5f};
  float enter = 0, leave = 1;
  for (int a = 0; a < 3; ++a) {
    const float d = ground[a] - light[a];
    if (std::fabs(d) < 1e-9f) {
      if (light[a] < low[a] || light[a] > high[a])
        return false;
      continue;
    }
    float t0 = (low[a] - light[a]) / d, t1 = (high[a] - light[a]) / d;
    if (t0 > t1)
      std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  }
  return enter < leave;
}

// The ground point under a place of the read-back top view: 16 pixels a unit, x to the
// right, -z up the picture, row 0 at the bottom.
std::array<float, 3> ground_point(int x, int y, float dx = 0, float dy = 0) {
  return {(x + 0.5f + dx) / 16 - 2, 0.0f, 2 - (y + 0.5f + dy) / 16};
}

// A point light's four tetrahedral views share the light's square: the ground that nothing
// hides from the light stays lit wherever it lies around the light, and the box's shadow
// falls where the geometry puts it.
TEST_F(ShadowMapDraw, APointLightShadowsOnlyWhatTheBoxHides) {
  const std::array<std::array<float, 3>, 3> lights = {{{0.3f, 2.5f, 0.2f}, {1.2f, 2.0f, -0.9f}, {-0.4f, 1.8f, 1.1f}}};
  for (const auto &at : lights) {
    SCOPED_TRACE(testing::Message() << at[0] << " " << at[1] << " " << at[2]);
    GL::PointLight lamp;
    lamp.set_position(GL::PointLight::Vector3(at[0], at[1], at[2]));
    GL::Lighting lighting;
    lighting.attach(lamp);
    GL::ShadowMap shadow(512, 512, ground, lighting);
    shadow.add_light(lamp, 512, casters);
    shadow.set_target(GL::ShadowMap::Vector3(0.0f, 0.0f, 0.0f), 8.0f);
    const std::vector<Pixel> pixels = draw(shadow);
    int lit = 0, shadowed = 0;
    for (int y = 0; y < static_cast<int>(size); ++y)
      for (int x = 0; x < static_cast<int>(size); ++x) {
        // Only pixels whose whole neighbourhood agrees: filtering softens the edges.
        bool all_blocked = true, none_blocked = true;
        for (float dx : {-1.5f, 0.0f, 1.5f})
          for (float dy : {-1.5f, 0.0f, 1.5f}) {
            const bool blocked = box_blocks(at, ground_point(x, y, dx, dy));
            all_blocked = all_blocked && blocked;
            none_blocked = none_blocked && !blocked;
          }
        const int value = pixels[y * size + x][0];
        if (none_blocked) {
          ++lit;
          EXPECT_GE(value, 253) << x << "," << y;
        } else if (all_blocked) {
          ++shadowed;
          EXPECT_LE(value, 2) << x << "," << y;
        }
      }
    EXPECT_GT(lit, 2000);
    EXPECT_GT(shadowed, 50);
  }
}

}  // namespace

}  // namespace shadow_map_draw_test
}  // namespace
