/*
 * Draws an atmospheric sky behind its content and sets the sun's transmittance. The atmosphere's
 * parameters become uniforms in shdata. setup_effect writes the sun's colour and direction, then,
 * with shdata pushed, redraws the 128 × 64 transmittance lookup only after a parameter change and
 * the 256 × 128 distant-sky texture every frame from that lookup. render draws the content and, in
 * enabled passes, a full-screen backdrop sampling the distant texture. sun_transmittance computes
 * the sun's attenuation along one ray on the CPU by marching through the layers.
 */
#include "gl/effects/sky.h"

#include "core/maputils.h"
#include "datafile/collection.h"
#include "datafile/loader_actions.h"
#include "gl/core/mesh.h"
#include "gl/core/pixel_format.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/except.h"
#include "gl/materials/directional_light.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "math/hyper_sphere.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Qel::GL {

namespace {

using Vector3 = Sky::Vector3;

Vector3 rgb(const Color &c) { return Vector3(c.r, c.g, c.b); }

Vector3 exp(const Vector3 &v) { return Vector3(std::exp(v[0]), std::exp(v[1]), std::exp(v[2])); }

// The extinction coefficients of all three layers together at height h.
Vector3 extinction_at(const Sky::Parameters &p, float h) {
  // Ozone is a tent around its centre: with centre 25000 and extent 15000, h = 32500 gives 1 -
  // 7500 / 15000 = 0.5, and h above 40000 or below 10000 gives 0. The decays are negative in
  // earth_like, so exp(h / decay) falls from 1 at the ground, to 1/e at h = 8000 for Rayleigh.
  const float ozone = std::max(0.0f, 1.0f - std::abs(h - p.ozone_band_center) / p.ozone_band_extent);
  return rgb(p.rayleigh_scatter) * std::exp(h / p.rayleigh_density_decay) +
         (rgb(p.mie_scatter) + rgb(p.mie_absorb)) * std::exp(h / p.mie_density_decay) + rgb(p.ozone_absorb) * ozone;
}

// Half-float RGBA colour, the format of both sky targets.
FrameFormat half_float_color() { return FrameFormat(make_typed_attachment(COLOR_ATTACHMENT, RGBA16F)); }

void uniform_rgb(ProgramData &data, Tag tag, const Color &c) { data.uniform(tag, c.r, c.g, c.b); }

// Object keys of the sky's own passes: its address with one of the bits that keep them
// apart from the content's draws.
constexpr std::uint64_t distant_pass = std::uint64_t(1) << 28;
constexpr std::uint64_t backdrop_pass = std::uint64_t(1) << 29;

}  // namespace

Sky::Parameters Sky::Parameters::earth_like() {
  // ground_albedo is not set here and keeps the Parameters default.
  Parameters p;
  p.rayleigh_scatter = Color(5.802e-6f, 1.3558e-5f, 3.31e-5f, 1);
  p.mie_scatter = Color(3.996e-6f, 3.996e-6f, 3.996e-6f, 1);
  p.mie_absorb = Color(4.4e-6f, 4.4e-6f, 4.4e-6f, 1);
  p.ozone_absorb = Color(6.5e-7f, 1.881e-6f, 8.5e-8f, 1);
  p.rayleigh_density_decay = -8000;
  p.mie_density_decay = -1200;
  p.ozone_band_center = 25000;
  p.ozone_band_extent = 15000;
  p.atmosphere_thickness = 100000;
  p.planet_radius = 6360000;
  return p;
}

Sky::Sky(Renderable &content_, DirectionalLight &sun_)
    : Effect(content_),
      sun(&sun_),
      transmittance_target(128, 64, half_float_color()),
      distant_target(256, 128, half_float_color()) {
  Resources &resources = Resources::get_global();
  transmittance_program = &resources.get<Program>("_sky_transmittance.glsl.shader");
  distant_program = &resources.get<Program>("_sky_distant.glsl.shader");
  quad = &resources.get<Mesh>("_fullscreen_quad.mesh");
  backdrop_program = &resources.get<Program>("_sky_backdrop.glsl.shader");
  linear_sampler = &resources.get<Sampler>("_linear_clamp.samp");
  wrap_sampler = &resources.get<Sampler>("_linear_clamp_v.samp");
  placeholder = &resources.get<Texture>("_placeholder.png");
  shdata.uniform("n_steps", 50);
  // set_parameters marks the lookup dirty, so the first setup_effect draws it.
  set_parameters(Parameters::earth_like());
  set_view_height(5);
}

Sky::~Sky() = default;

void Sky::set_parameters(const Parameters &p) {
  uniform_rgb(shdata, "events.rayleigh_scatter", p.rayleigh_scatter);
  uniform_rgb(shdata, "events.mie_scatter", p.mie_scatter);
  uniform_rgb(shdata, "events.mie_absorb", p.mie_absorb);
  uniform_rgb(shdata, "events.ozone_absorb", p.ozone_absorb);
  shdata.uniform("rayleigh_density_decay", p.rayleigh_density_decay);
  shdata.uniform("mie_density_decay", p.mie_density_decay);
  shdata.uniform("ozone_band_center", p.ozone_band_center);
  shdata.uniform("ozone_band_extent", p.ozone_band_extent);
  shdata.uniform("atmosphere_thickness", p.atmosphere_thickness);
  shdata.uniform("planet_radius", p.planet_radius);
  uniform_rgb(shdata, "ground_albedo", p.ground_albedo);
  parameters = p;
  // The lookup depends on the atmosphere alone, so only new parameters make it stale.
  transmittance_dirty = true;
}

void Sky::set_view_height(float height) {
  shdata.uniform("view_height", height);
  view_height = height;
}

Color Sky::sun_transmittance(const Parameters &p, float height, const Vector3 &direction) {
  constexpr unsigned samples = 50;
  using Sphere = Geometry::HyperSphere<float, 3>;
  using Ray = Geometry::Ray<float, 3>;

  const Sphere planet(p.planet_radius);
  // The planet's centre is the origin; the viewer stands above its north pole.
  const Vector3 origin(0, 0, p.planet_radius + height);
  const Ray ray(origin, direction);
  // A ray that runs into the ground sees no sun.
  if (planet.intersect_ray(ray, nullptr, 1))
    return Color(0, 0, 0, 1);

  const Sphere outer(p.planet_radius + p.atmosphere_thickness);
  Geometry::RayHit<float, 3> exit;
  // A ray that never meets the top of the atmosphere is left unattenuated.
  if (!outer.intersect_ray(ray, &exit, 1))
    return Color(1, 1, 1, 1);

  // The path to the exit is split into 50 equal steps, e.g. an exit distance of 100000 gives ds =
  // 2000; each step adds the extinction at its start times ds, a left sum of optical depth.
  const float ds = exit.distance / samples;
  const Vector3 step = ray.get_direction() * ds;
  Vector3 depth;
  Vector3 position = origin;
  for (unsigned i = 0; i < samples; ++i, position += step)
    depth += extinction_at(p, LinAl::length(position) - p.planet_radius) * ds;
  // Each channel's transmittance is exp of minus its optical depth.
  const Vector3 t = exp(-depth);
  return Color(t[0], t[1], t[2], 1);
}

void Sky::setup_effect(Renderer &renderer) {
  // The light's direction points away from the sun, so it is negated for the uniform and the
  // transmittance.
  const Vector3 towards_sun = -sun->get_direction();
  shdata.uniform("light_color", sun->get_color());
  shdata.uniform("light_dir", towards_sun[0], towards_sun[1], towards_sun[2]);
  // Set before content.setup_frame below, so the content sets up with this frame's value.
  sun->set_transmittance(compute_sun_transmittance(towards_sun));

  // The sky's own address keys the transmittance pass; the distant and backdrop passes XOR in
  // their bits.
  const std::uint64_t key = reinterpret_cast<std::uintptr_t>(this);
  {
    // shdata stays pushed for the two passes only and is popped before the content's setup.
    Renderer::Push push(renderer);
    renderer.add_shader_data(shdata);
    if (transmittance_dirty) {
      // The pass writes the lookup, so it must not read it.
      draw_pass(renderer, key, transmittance_target, *transmittance_program, *placeholder);
      transmittance_dirty = false;
    }
    // Drawn every frame after the lookup it reads, so a redrawn lookup is used in the same frame.
    draw_pass(renderer, key ^ distant_pass, distant_target, *distant_program,
              transmittance_target.get_target_texture(0));
  }
  content.setup_frame(renderer);
}

void Sky::draw_pass(Renderer &renderer, std::uint64_t key, RenderTarget &target, const Program &program,
                    const Texture &lookup) const {
  renderer.set_object_key(key);
  renderer.set_framebuffer(&target.get_framebuffer());
  // Each pass covers its whole target, whatever the step around it draws with.
  renderer.set_viewport(nullptr);
  renderer.set_scissor(nullptr);
  renderer.set_depth_test(nullptr);
  renderer.set_stencil_test(nullptr);
  renderer.set_blend(nullptr);
  renderer.set_face_cull(NO_CULL);
  renderer.set_shader_program(&program);
  renderer.set_texture("transmittance_lookup", &lookup, linear_sampler);
  quad->draw(renderer);
}

void Sky::render(Renderer &renderer, Tag tag) const {
  // The content draws first in every pass; the backdrop follows only in enabled ones.
  content.render(renderer, tag);
  if (!is_enabled_for_method(tag))
    return;
  Renderer::Push push(renderer);
  renderer.set_object_key(reinterpret_cast<std::uintptr_t>(this) ^ backdrop_pass);
  // shdata is bound with the program here, since setup_effect's push has ended.
  renderer.set_shader_program(backdrop_program, &shdata);
  renderer.set_texture("distant", &distant_target.get_target_texture(0), wrap_sampler);
  quad->draw(renderer);
}

Sky *Sky::Template::create(const std::map<std::string, Renderable *> &renderables) const {
  Renderable *target = get_item(renderables, content);
  // Needs a bound content slot and a loaded sun.
  if (!target || !sun)
    throw invalid_operation("Sky::Template::create");
  // unique_ptr frees the sky if apply_methods throws.
  auto sky = std::make_unique<Sky>(*target, *sun);
  apply_methods(*sky);
  return sky.release();
}

Sky::Template::Loader::Loader(Sky::Template &sky_template, DataFile::Collection &collection)
    : DerivedObjectLoader(sky_template, collection) {
  set_actions(shared_actions<Loader>());
}

void Sky::Template::Loader::init_actions() {
  Effect::Template::Loader::init_actions();
  add_keyword("sun", new DataFile::LoaderFunc1<Loader, const std::string &>(&Loader::sun));
}

void Sky::Template::Loader::sun(const std::string &name) { obj.sun = &get_collection().get<DirectionalLight>(name); }

}  // namespace Qel::GL
