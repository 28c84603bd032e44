/*
 * Image-based lighting effect. Every interval of frames it renders the environment from one centre
 * into the six faces of a mipmapped cube texture, with a matching depth cube. From the base level
 * it then prefilters a quarter-size irradiance cube and one rougher level per remaining mip.
 * setup_effect counts the frames and calls update; update renders the faces and then the prefilter
 * passes. render binds the three textures and shdata around the content, except for tags it is not
 * enabled for. Template::create resolves the content and environment by name and applies the
 * loaded settings.
 */
#include "gl/effects/environment_map.h"

#include "core/maputils.h"
#include "datafile/loader_actions.h"
#include "gl/core/mesh.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/except.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "math/matrix.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace Qel::GL {

namespace {

// This many samples are taken per texel in the prefilter passes.
constexpr int prefilter_samples = 128;

// Each level halves the face, and the irradiance map is a quarter of it: both must keep
// at least one texel.
bool is_valid_size(unsigned size, unsigned levels) {
  // The 64-bit shift keeps 1 << 31 valid, and the level check runs first, so no larger shift
  // happens. A size of 256 accepts up to 8 levels, which leaves 2 texels on the last level; sizes
  // below 4 are refused.
  return levels >= 1 && levels <= 32 && (std::uint64_t(1) << (levels - 1)) < size && size / 4 >= 1;
}

unsigned checked_size(unsigned size, unsigned levels) {
  // This is called from the member initialiser, so a bad size or level count throws before any
  // storage is made.
  if (!is_valid_size(size, levels))
    throw std::invalid_argument("EnvironmentMap::EnvironmentMap");
  return size;
}

FrameAttachment color_attachment(PixelFormat format) { return make_typed_attachment(COLOR_ATTACHMENT, format); }

// For each face, the columns s, t and the face direction: a full-screen corner (x, y)
// becomes the direction x*s + y*t + face.
void set_face_frames(ProgramData &data) {
  // There are nine floats per face: s, t and the face direction, one column after another.
  float frames[6 * 9];
  for (unsigned i = 0; i < 6; ++i) {
    const auto face = static_cast<TextureCubeFace>(i);
    const TextureCube::Direction *columns[3] = {&TextureCube::get_s_direction(face),
                                                &TextureCube::get_t_direction(face),
                                                &TextureCube::get_face_direction(face)};
    for (unsigned c = 0; c < 3; ++c)
      for (unsigned r = 0; r < 3; ++r)
        frames[i * 9 + c * 3 + r] = (*columns[c])[r];
  }
  data.uniform_matrix3_array("faces", 6, frames);
}

}  // namespace

EnvironmentMap::EnvironmentMap(unsigned size_, PixelFormat format, unsigned levels, Renderable &content_,
                               Renderable &environment_)
    : Effect(content_),
      size(checked_size(size_, levels)),
      environment(environment_),
      irradiance_fbo(color_attachment(format)) {
  Resources &resources = Resources::get_global();
  irradiance_shprog = &resources.get<Program>("_envmap_irradiance.glsl.shader");
  specular_shprog = &resources.get<Program>("_envmap_specular.glsl.shader");
  fullscreen_mesh = &resources.get<Mesh>("_fullscreen_quad.mesh");
  sampler = &resources.get<Sampler>("_linear_clamp.samp");
  mip_sampler = &resources.get<Sampler>("_mip_clamp.samp");

  // All levels of the cube are allocated here. The depth cube has a single level, because only the
  // base level is rendered with depth.
  env_tex.storage(format, size, levels);
  depth_buf.storage(DEPTH_COMPONENT32F, size, 1);
  const FrameAttachment color = color_attachment(format);
  const FrameAttachment depth = make_typed_attachment(DEPTH_ATTACHMENT, DEPTH_COMPONENT32F);
  for (unsigned i = 0; i < 6; ++i) {
    const auto face = static_cast<TextureCubeFace>(i);
    Face &f = faces[i];
    // Each face framebuffer writes to level 0 of its own face in both cubes, so the six cameras
    // fill the cube one face at a time.
    f.fbo.set_format((FrameFormat(color), depth));
    f.fbo.attach(color, env_tex, face, 0);
    f.fbo.attach(depth, depth_buf, face, 0);
    f.camera.set_look_direction(TextureCube::get_face_direction(face));
    f.camera.set_up_direction(TextureCube::get_t_direction(face));
    // A 90-degree view with aspect 1 covers exactly one cube face.
    f.camera.set_field_of_view(Geometry::Angle<float>::of_radians(1.5707964f));
    f.camera.set_aspect_ratio(1.0f);
  }
  // This must run after the cameras are set, because it reads the projection of face 0.
  set_depth_clip(0.1f, 100.0f);

  // The irradiance cube is a quarter of the size: 256 becomes 64.
  irradiance.storage(format, size / 4, 1);
  irradiance_fbo.attach_layered(color, irradiance, 0);

  // The reserve makes sure the levels - 1 emplace_back calls below never reallocate.
  specular_fbos.reserve(levels - 1);
  for (unsigned level = 1; level < levels; ++level) {
    Framebuffer &fbo = specular_fbos.emplace_back(color);
    fbo.attach_layered(color, env_tex, level);
  }
  // The irradiance pass reads the face frames and the sample count with one level too.
  set_face_frames(prefilter_shdata);
  prefilter_shdata.uniform("n_samples", prefilter_samples);
  prefilter_shdata.uniform("roughness", 1.0f);

  // Both matrices stay identity until the first update places the centre.
  shdata.uniform("env_world_matrix", Matrix());
  shdata.uniform("world_env_matrix", Matrix());
}

EnvironmentMap::EnvironmentMap(unsigned size_, PixelFormat format, Renderable &content_, Renderable &environment_)
    : EnvironmentMap(size_, format, 1, content_, environment_) {}

EnvironmentMap::~EnvironmentMap() = default;

void EnvironmentMap::set_depth_clip(float near, float far) {
  for (Face &f : faces)
    f.camera.set_depth_clip(near, far);
  // All six cameras share the same clip planes, field of view and aspect, so the projection of
  // face 0 stands for all of them.
  const Matrix &projection = faces[0].camera.get_projection_matrix();
  const Matrix projection_inverse = LinAl::inverse(static_cast<const LinAl::Matrix<float, 4, 4> &>(projection));
  shdata.uniform("env_projection_matrix", projection);
  shdata.uniform("env_projection_inverse", projection_inverse);
}

void EnvironmentMap::set_update_interval(unsigned frames) {
  update_interval = frames;
  // With 0, frames - 1 wraps to the largest value and leaves the delay alone.
  if (update_delay > frames - 1)
    update_delay = frames - 1;
}

// A delay of 0 makes the next setup_effect update the maps.
void EnvironmentMap::queue_update() { update_delay = 0; }

void EnvironmentMap::set_fixed_position(const Vector3 &position) {
  fixed_position = position;
  use_fixed_pos = true;
}

float EnvironmentMap::get_level_roughness(unsigned level, unsigned levels) {
  // Level 0 gives 0 and the last level gives 1; with 5 levels, level 2 gives 1 - sqrt(0.5) =
  // 0.293. levels must be at least 2, and prefilter only calls this in that case.
  return 1.0f - std::sqrt(1.0f - float(level) / float(levels - 1));
}

void EnvironmentMap::setup_effect(Renderer &renderer) {
  // The content is set up every frame, whether or not the maps are updated.
  content.setup_frame(renderer);
  if (update_delay != 0) {
    // An interval of 0 waits for queue_update or a new interval.
    if (update_interval != 0)
      --update_delay;
    return;
  }
  // After an update the counter restarts: an interval of 3 gives a delay of 2, so every third
  // frame updates. An interval of 0 wraps to the largest value, which is never decreased.
  update_delay = update_interval - 1;
  update(renderer);
}

void EnvironmentMap::update(Renderer &renderer) {
  environment.setup_frame(renderer);
  // The environment may hold this effect; while it renders, the effect draws nothing.
  struct InSetup {
    bool &flag;
    bool saved;
    explicit InSetup(bool &f) : flag(f), saved(f) { flag = true; }
    InSetup(const InSetup &) = delete;
    InSetup &operator=(const InSetup &) = delete;
    ~InSetup() { flag = saved; }
  } in_setup_guard(in_setup);

  Vector3 centre = fixed_position;
  if (!use_fixed_pos) {
    const Matrix *matrix = content.get_matrix();
    // Without a matrix nothing is rendered, and the maps keep their previous contents.
    if (!matrix)
      return;
    // Elements 12, 13 and 14 are the translation part of the matrix.
    centre = Vector3((*matrix)[12], (*matrix)[13], (*matrix)[14]);
  }
  shdata.uniform("world_env_matrix", Matrix::translation(centre));
  // This is the inverse of the translation above, taking world positions back into the space
  // around the centre.
  shdata.uniform("env_world_matrix", Matrix::translation(Vector3(-centre.x, -centre.y, -centre.z)));

  Renderer::Push push(renderer);
  render_faces(renderer, centre);
  prefilter(renderer);
}

void EnvironmentMap::render_faces(Renderer &renderer, const Vector3 &centre) {
  for (Face &f : faces) {
    f.camera.set_position(centre);
    renderer.set_framebuffer(&f.fbo);
    renderer.set_camera(&f.camera);
    // Each face camera sits at the centre and looks along its face direction. The environment is
    // drawn with an empty tag.
    environment.render(renderer, Tag());
  }
}

void EnvironmentMap::prefilter(Renderer &renderer) {
  const auto key = reinterpret_cast<std::uintptr_t>(this);
  renderer.set_object_key(key);
  renderer.set_framebuffer(&irradiance_fbo);
  renderer.set_shader_program(irradiance_shprog, &prefilter_shdata);
  // The irradiance pass reads level 0, the one render_faces has just filled.
  renderer.set_texture_level("environment_map", &env_tex, 0, sampler);
  fullscreen_mesh->draw(renderer);

  renderer.set_shader_program(specular_shprog);
  // The level count is recovered from the framebuffers, one for each level above 0.
  const unsigned levels = static_cast<unsigned>(specular_fbos.size()) + 1;
  for (unsigned i = 0; i + 1 < levels; ++i) {
    // Only the roughness changes between draws; each draw writes one mip level of the environment
    // cube.
    prefilter_shdata.uniform("roughness", get_level_roughness(i + 1, levels));
    // Each level gets its own key, with bit 28 and up set to the level number.
    renderer.set_object_key(key ^ (std::uint64_t(i + 1) << 28));
    renderer.set_framebuffer(&specular_fbos[i]);
    fullscreen_mesh->draw(renderer);
  }
}

void EnvironmentMap::finish_effect() {
  content.finish_frame();
  environment.finish_frame();
}

void EnvironmentMap::render(Renderer &renderer, Tag tag) const {
  // This is true only while update renders the environment, so an environment that contains this
  // effect skips it there.
  if (in_setup)
    return;
  if (!is_enabled_for_method(tag)) {
    // Tags the effect is not enabled for draw the content without the maps.
    content.render(renderer, tag);
    return;
  }
  Renderer::Push push(renderer);
  renderer.set_texture("environment_map", &env_tex, mip_sampler);
  renderer.set_texture("environment_depth", &depth_buf, sampler);
  renderer.set_texture("irradiance_map", &irradiance, sampler);
  renderer.add_shader_data(shdata);
  content.render(renderer, tag);
}

EnvironmentMap *EnvironmentMap::Template::create(const std::map<std::string, Renderable *> &renderables) const {
  Renderable *content_renderable = get_item(renderables, content);
  Renderable *environment_renderable = get_item(renderables, environment);
  // The content and the environment must both name known renderables.
  if (!content_renderable || !environment_renderable)
    throw invalid_operation("EnvironmentMap::Template::create");
  // The constructor checks the size against the roughness levels and throws std::invalid_argument
  // on a mismatch.
  auto effect = std::make_unique<EnvironmentMap>(size, format, roughness_levels, *content_renderable,
                                                 *environment_renderable);
  if (use_fixed_pos)
    effect->set_fixed_position(fixed_position);
  effect->set_depth_clip(near, far);
  apply_methods(*effect);
  return effect.release();
}

EnvironmentMap::Template::Loader::Loader(EnvironmentMap::Template &environment_template,
                                         DataFile::Collection &collection)
    : DerivedObjectLoader(environment_template, collection) {
  set_actions(shared_actions<Loader>());
}

void EnvironmentMap::Template::Loader::init_actions() {
  using namespace DataFile;
  // The base keywords are registered first, then this effect's own keywords.
  Effect::Template::Loader::init_actions();
  add_keyword("depth_clip", new LoaderFuncN<Loader, float, float>(&Loader::depth_clip));
  add_keyword("environment", new LoadValue1<Template, std::string>(&Template::environment));
  add_keyword("fixed_position", new LoaderFuncN<Loader, float, float, float>(&Loader::fixed_position));
  add_keyword("format", new LoadValue1<Template, PixelFormat>(&Template::format));
  add_keyword("roughness_levels", new LoadValue1<Template, unsigned>(&Template::roughness_levels));
  add_keyword("size", new LoadValue1<Template, unsigned>(&Template::size));
}

void EnvironmentMap::Template::Loader::depth_clip(float near, float far) {
  obj.near = near;
  obj.far = far;
}

void EnvironmentMap::Template::Loader::fixed_position(float x, float y, float z) {
  obj.fixed_position = Vector3(x, y, z);
  // Setting fixed_position also turns on use_fixed_pos, so the centre no longer follows the
  // content's matrix.
  obj.use_fixed_pos = true;
}

}  // namespace Qel::GL
