/*
 * Builds one depth atlas per shadow map and fills it every frame. add_light checks the light,
 * finds room for its square with place, records a ShadowedLight with its ShadowViews (one camera
 * for a directional light, four for a point light) and writes the light's "shadows[i]" uniforms.
 * setup_effect then refreshes the biases, moves every view's camera, uploads one shadow matrix per
 * view and draws each light's caster into its viewports. render binds the atlas and the uniforms
 * around the content. A light's views are consecutive in views, starting at its view_index, so
 * "matrix_index" names its first matrix.
 */
#include "gl/effects/shadow_map.h"

#include "gl/core/sampler.h"
#include "gl/except.h"
#include "gl/materials/directional_light.h"
#include "gl/materials/lighting.h"
#include "gl/materials/point_light.h"
#include "gl/render/camera.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "strings/format.h"

#include <stdexcept>

namespace Qel::GL {

namespace {

// The "shadow" module has room for the lighting module's six lights.
constexpr int max_shadowed = 6;

constexpr Tag shadow_map_tag("shadow_map");
constexpr Tag shd_world_matrix_tag("shd_world_matrix");

// Builds the uniform name of one entry of the shader's shadows array, e.g. member(2, "bias") gives
// "shadows[2].bias"; it formats a string each call, which is why ShadowedLight keeps its tags.
Tag member(int index, const char *suffix) { return Tag(format("shadows[%d].%s", index, suffix)); }

// The tetrahedral faces of a point light: opening angle, aspect and lens shift of a view
// that covers one face of a regular tetrahedron around the light.
constexpr float point_fov = 2.678638f;
constexpr float point_aspect = 0.57735026f;
constexpr float point_axis_y = 0.6666666f;
// The tetrahedral angle, which tilts face 0's direction onto each of the others.
constexpr float face_tilt = 1.9106333f;
// 1 / sqrt(6): the point bias's scale from texels of a face's viewport to its depth.
constexpr float point_texel_scale = 0.4082483f;

}  // namespace

// Both public constructors reach the private one; only the single-light form passes no lighting,
// and then find_index accepts exactly one light, at index 0.
ShadowMap::ShadowMap(unsigned w, unsigned h, Renderable &content_, const Lighting &lighting_)
    : ShadowMap(w, h, content_, &lighting_) {}

ShadowMap::ShadowMap(unsigned size, Renderable &content_, const DirectionalLight &light, Renderable &caster)
    : ShadowMap(size, size, content_, nullptr) {
  add_light(light, size, caster);
}

ShadowMap::ShadowMap(unsigned w, unsigned h, Renderable &content_, const Lighting *lighting_)
    : Effect(content_), width(w), height(h), lighting(lighting_), fbo(DEPTH_ATTACHMENT) {
  // One depth level of width × height, shared by the squares of every light.
  depth_buf.storage(DEPTH_COMPONENT32F, width, height, 1);
  sampler = &Resources::get_global().get<Sampler>("_linear_clamp_shadow.samp");
  fbo.attach(DEPTH_ATTACHMENT, depth_buf);
  // lights is still empty here, so this only stores the darkness.
  set_darkness(1);
  // All six entries start with type 0, which is neither DIRECTIONAL nor POINT, a region covering
  // the whole texture and matrix_index 0, so entries without a light have defined values.
  for (int i = 0; i < max_shadowed; ++i) {
    shdata.uniform(member(i, "type"), 0);
    shdata.uniform(member(i, "darkness"), 1.0f);
    shdata.uniform(member(i, "matrix_index"), 0);
    shdata.uniform(member(i, "region"), 0.0f, 0.0f, 1.0f, 1.0f);
    shdata.uniform(member(i, "bias"), 0.0f, 1.0f);
  }
  // A single identity matrix until setup_effect uploads the views' matrices; it stays if no light
  // is ever added.
  shdata.uniform(shd_world_matrix_tag, Matrix());
}

ShadowMap::~ShadowMap() = default;

void ShadowMap::add_light(const DirectionalLight &light, unsigned size, Renderable &caster) {
  add_light(light, size, caster, DIRECTIONAL);
}

void ShadowMap::add_light(const PointLight &light, unsigned size, Renderable &caster) {
  add_light(light, size, caster, POINT);
}

void ShadowMap::add_light(const Light &light, unsigned size, Renderable &caster, LightType type) {
  // find_index, the size check and place all run before lights, views or uniforms change, so a
  // throw leaves the map as it was.
  const int index = find_index(light);
  // A point light's faces take a quarter of the square each.
  if (size < (type == POINT ? 2u : 1u))
    throw std::invalid_argument("ShadowMap::add_light");
  const Rect region = place(size);

  // Read before add_views appends, so it is the position of this light's first view and matrix;
  // its other faces follow it directly.
  const auto view_index = static_cast<unsigned>(views.size());
  lights.push_back({&light, index, region, type, view_index, &caster, member(index, "darkness"), member(index, "bias")});
  add_views(static_cast<unsigned>(lights.size() - 1), type);

  shdata.uniform(member(index, "type"), static_cast<int>(type));
  shdata.uniform(lights.back().darkness_tag, darkness);
  shdata.uniform(member(index, "matrix_index"), static_cast<int>(view_index));
  // The region in fractions of the atlas: a 512 square at (1024, 0) in a 2048 × 2048 atlas gives
  // 0.5, 0, 0.25, 0.25.
  shdata.uniform(member(index, "region"), static_cast<float>(region.x) / width, static_cast<float>(region.y) / height,
                 static_cast<float>(size) / width, static_cast<float>(size) / height);
}

int ShadowMap::find_index(const Light &light) const {
  // Without a lighting only the first light is accepted, always at shader index 0.
  if (!lighting) {
    if (!lights.empty())
      throw invalid_operation("ShadowMap::add_light");
    return 0;
  }
  const int index = lighting->find_light_index(light);
  if (index < 0)
    throw std::invalid_argument("ShadowMap::add_light");
  // The store has names for the module's entries only; a later one would overflow it.
  if (index >= max_shadowed)
    throw too_many_uniforms(format("shadows[%d].type", index));
  return index;
}

// First fit, row by row: move right past the squares the candidate overlaps, and when the
// row is full, up to the lowest top edge above the row's start.
Rect ShadowMap::place(unsigned size) const {
  // A square larger than the atlas in either direction can never fit.
  if (size > width || size > height)
    throw invalid_operation("ShadowMap::add_light");
  const int side = static_cast<int>(size);
  int x = 0;
  int y = 0;
  // In a 2048 atlas with squares of 1024: the first lands at (0, 0); the second overlaps it, moves
  // to x = 1024 and fits; the third moves to 1024, then to 2048, which overflows the row, so it
  // goes up to next_y = 1024, x = 0, where no square reaches above y, and lands at (0, 1024).
  while (!lights.empty()) {
    int new_x = x;
    unsigned next_y = height;
    for (const ShadowedLight &l : lights) {
      const Rect &r = l.region;
      const int top = r.y + static_cast<int>(r.height);
      // Squares lying wholly below the row start neither block the candidate nor set the next row.
      if (top <= y)
        continue;
      if (static_cast<unsigned>(top) < next_y)
        next_y = static_cast<unsigned>(top);
      // Squares above or to the right of the candidate don't overlap it; ones ending left of x are
      // skipped by the right > x test below.
      if (r.y >= y + side || r.x >= x + side)
        continue;
      const int right = r.x + static_cast<int>(r.width);
      if (right > x && right > new_x)
        new_x = right;
    }
    // Nothing overlaps, so the candidate position is free.
    if (new_x == x)
      break;
    if (static_cast<unsigned>(new_x) + size <= width) {
      x = new_x;
      continue;
    }
    // next_y stays at height when no square rises past y, so this throws in that case too.
    if (next_y + size > height)
      throw invalid_operation("ShadowMap::add_light");
    y = static_cast<int>(next_y);
    x = 0;
  }
  return Rect{x, y, size, size};
}

void ShadowMap::add_views(unsigned light_index, LightType type) {
  const Rect &region = lights[light_index].region;
  const int faces = type == POINT ? 4 : 1;
  // Each face of a point light gets its own quarter: drawn into one square, the faces'
  // frusta overlapped and each overwrote the others' depths with its own.
  const unsigned side = type == POINT ? region.width / 2 : region.width;
  for (int k = 0; k < faces; ++k) {
    const int column = type == POINT ? k % 2 : 0;
    const int row = type == POINT ? k / 2 : 0;
    const Rect viewport{region.x + column * static_cast<int>(side), region.y + row * static_cast<int>(side), side, side};
    const float scale = 0.5f * side / region.width;
    // Maps clip space -1..1 onto the face's part of the light's square: a directional light gets
    // scale 0.5 and centre 0.5, giving 0..1; point face 3 (column 1, row 1, side half the square)
    // gets scale 0.25 and centre 0.75, giving 0.5..1.
    Matrix to_region;
    to_region.translate(Vector3((column + 0.5f) * side / region.width, (row + 0.5f) * side / region.width, 0.0f))
        .scale(Vector3(scale, scale, 1.0f));
    ShadowView view{light_index, k, std::make_unique<Camera>(), Matrix(), viewport, to_region};
    if (type == POINT) {
      if (k > 0) {
        // Faces 1 to 3 turn 1/6, 1/2 and 5/6 of a turn around z, a third of a turn apart, before
        // the tilt; face 0 keeps the light's own direction.
        view.face_matrix.rotate(Matrix::Angle::of_turns((k - 0.5f) / 3), Vector3(0.0f, 0.0f, 1.0f));
        view.face_matrix.rotate(Matrix::Angle::of_radians(face_tilt), Vector3(1.0f, 0.0f, 0.0f));
      }
      Camera &camera = *view.camera;
      camera.set_field_of_view(Camera::Angle::of_radians(point_fov));
      camera.set_aspect_ratio(point_aspect);
      camera.set_frustum_axis(0, point_axis_y);
      camera.set_frustum_rotation(Camera::Angle::of_turns(-k * 0.25f));
    }
    views.push_back(std::move(view));
  }
  // Lets setup_effect push one matrix per view each frame without reallocating.
  shadow_matrices.reserve(views.size());
}

void ShadowMap::set_target(const Vector3 &t, float r) {
  target = t;
  radius = r;
}

void ShadowMap::set_depth_bias(float bias) {
  if (!(bias >= 0))
    throw std::invalid_argument("ShadowMap::set_depth_bias");
  depth_bias = bias;
}

void ShadowMap::set_darkness(float d) {
  if (!(d >= 0 && d <= 1))
    throw std::invalid_argument("ShadowMap::set_darkness");
  darkness = d;
  // Lights added later take the current darkness in add_light.
  for (const ShadowedLight &l : lights)
    shdata.uniform(l.darkness_tag, darkness);
}

void ShadowMap::setup_effect(Renderer &renderer) {
  content.setup_frame(renderer);
  for (const ShadowedLight &l : lights)
    l.caster->setup_frame(renderer);

  // Biases are written before the cameras move; see update_bias.
  for (const ShadowedLight &l : lights)
    update_bias(l);

  shadow_matrices.clear();
  for (const ShadowView &view : views) {
    update_camera(view);
    const Camera &camera = *view.camera;
    // World to view to clip to the light's square, stored in the order of views, the order
    // matrix_index counts in.
    shadow_matrices.push_back(view.to_region * camera.get_projection_matrix() * camera.get_view_matrix());
  }
  // front().data() needs at least one matrix; with no lights the constructor's identity stays
  // bound.
  if (!shadow_matrices.empty())
    shdata.uniform_matrix4_array(shd_world_matrix_tag, static_cast<unsigned>(shadow_matrices.size()),
                                 shadow_matrices.front().data());

  for (const ShadowView &view : views) {
    const ShadowedLight &l = lights[view.light];
    // Push restores the renderer's state after each view.
    Renderer::Push push(renderer);
    renderer.set_framebuffer(&fbo);
    renderer.set_viewport(&view.viewport);
    // The scissor matches the viewport, so a caster's draws stay inside its own square or quarter.
    renderer.set_scissor(&view.viewport);
    renderer.set_camera(view.camera.get());
    l.caster->render(renderer, Tag());
  }
}

void ShadowMap::update_bias(const ShadowedLight &l) {
  // The first view's viewport: the whole square for a directional light, one quarter for a point
  // light. A directional square of 1024 with bias 4 gets 4 / 1024 ≈ 0.0039.
  const float size = static_cast<float>(views[l.view_index].viewport.width);
  if (l.type == DIRECTIONAL) {
    shdata.uniform(l.bias_tag, depth_bias / size, 0.0f);
    return;
  }
  // Read before this frame's update of the cameras, so it follows a new radius a frame late.
  const float p = views[l.view_index].camera->get_projection_matrix()[10];
  // With bias 4 and a 512 quarter: 1 - 8 / (512 × 0.408) ≈ 0.962.
  shdata.uniform(l.bias_tag, p, 1 - 2 * depth_bias / (size * point_texel_scale));
}

void ShadowMap::update_camera(const ShadowView &view) {
  const ShadowedLight &l = lights[view.light];
  Camera &camera = *view.camera;
  if (l.type == DIRECTIONAL) {
    // Oriented like the light and centred on target; the orthographic size and the depth clip both
    // span ±radius, so the view covers the whole box.
    camera.set_object_matrix(l.light->get_matrix());
    camera.set_position(target);
    camera.set_orthographic(2 * radius, 2 * radius);
    camera.set_depth_clip(-radius, radius);
  } else {
    // The face matrix turns the light's frame towards this face; near is radius / 1000, e.g. 0.001
    // for radius 1.
    camera.set_object_matrix(l.light->get_matrix() * view.face_matrix);
    camera.set_depth_clip(radius / 1000, radius);
  }
}

void ShadowMap::finish_effect() {
  // Pairs with setup_effect's setup_frame calls for the content and each caster.
  content.finish_frame();
  for (const ShadowedLight &l : lights)
    l.caster->finish_frame();
}

void ShadowMap::render(Renderer &renderer, Tag tag) const {
  // Passes that are not enabled see the content with no shadow data bound.
  if (!is_enabled_for_method(tag)) {
    content.render(renderer, tag);
    return;
  }
  Renderer::Push push(renderer);
  renderer.set_texture(shadow_map_tag, &depth_buf, sampler);
  renderer.add_shader_data(shdata);
  content.render(renderer, tag);
}

}  // namespace Qel::GL
