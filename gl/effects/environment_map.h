#ifndef QEL_GL_EFFECTS_ENVIRONMENT_MAP_H
#define QEL_GL_EFFECTS_ENVIRONMENT_MAP_H

#include "gl/core/framebuffer.h"
#include "gl/core/pixel_format.h"
#include "gl/core/texture_cube.h"
#include "gl/materials/program_data.h"
#include "gl/render/camera.h"
#include "gl/render/effect.h"
#include "math/vector.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace Qel::GL {

class Mesh;
class Program;
class Sampler;

// Reflections and image-based lighting of the content's surroundings. Every few frames the
// environment is rendered from a centre point into the six faces of a colour and a depth
// cube map, then prefiltered into a diffuse irradiance cube map and into mip levels of
// growing roughness. The content sees the three maps as "environment_map",
// "environment_depth" and "irradiance_map", with the matrices of the "environment" shader
// module. The centre is the content's position, or a fixed point.
//
// The effect never clears the cube maps: the environment, normally a render sequence,
// clears its target when rendered with the empty tag.
class EnvironmentMap : public Effect {
public:
  class Template;
  using Vector3 = LinAl::Vector<float, 3>;

  // levels is the number of roughness levels (mip levels of the colour cube map), at
  // least 1 and with 2^(levels-1) below size; size is at least 4, so that the irradiance
  // map, a quarter of it, has texels. std::invalid_argument
  // "EnvironmentMap::EnvironmentMap" otherwise. The effect takes the prefilter programs,
  // the full-screen mesh and its samplers from the global resources; content and
  // environment are not owned.
  EnvironmentMap(unsigned size, PixelFormat format, unsigned levels, Renderable &content, Renderable &environment);
  // One level: mirror reflections only.
  EnvironmentMap(unsigned size, PixelFormat format, Renderable &content, Renderable &environment);
  ~EnvironmentMap() override;

  // The face cameras' clip planes, published with the projection and its inverse.
  // LinAl::not_invertible for a projection without an inverse.
  void set_depth_clip(float near, float far);
  // Frames from one update to the next; the pending wait shrinks to fit. 0 updates once
  // more and then only on queue_update.
  void set_update_interval(unsigned frames);
  // The next frame updates.
  void queue_update();
  // From now on the centre stays at the point instead of following the content.
  void set_fixed_position(const Vector3 &position);

  void render(Renderer &renderer, Tag tag) const override;

  // The roughness that mip level `level` (1 to levels-1) is prefiltered for: the inverse
  // of the level (2-r)*r*(levels-1) at which the "environment" module samples roughness r.
  static float get_level_roughness(unsigned level, unsigned levels);

  const TextureCube &get_environment_texture() const { return env_tex; }
  const TextureCube &get_depth_texture() const { return depth_buf; }
  const TextureCube &get_irradiance_texture() const { return irradiance; }
  // The content's uniforms: the environment-space matrices and the face projection.
  const ProgramData &get_shader_data() const { return shdata; }
  // What the prefilter programs read: "faces", "n_samples" and "roughness".
  const ProgramData &get_prefilter_data() const { return prefilter_shdata; }

protected:
  void setup_effect(Renderer &renderer) override;
  void finish_effect() override;

private:
  struct Face {
    Framebuffer fbo;
    Camera camera;
  };

  void update(Renderer &renderer);
  void render_faces(Renderer &renderer, const Vector3 &centre);
  void prefilter(Renderer &renderer);

  unsigned size;
  Renderable &environment;
  TextureCube env_tex;
  TextureCube depth_buf;
  std::array<Face, 6> faces;
  Vector3 fixed_position;
  bool use_fixed_pos = false;
  TextureCube irradiance;
  const Program *irradiance_shprog;
  Framebuffer irradiance_fbo;
  const Program *specular_shprog;
  std::vector<Framebuffer> specular_fbos;
  ProgramData prefilter_shdata;
  Mesh *fullscreen_mesh;
  const Sampler *sampler;
  const Sampler *mip_sampler;
  ProgramData shdata;
  bool in_setup = false;
  unsigned update_interval = 1;
  unsigned update_delay = 0;
};

// What a render-sequence template holds of an environment map. Its update interval is
// always 1; code changes it on the made effect.
class EnvironmentMap::Template : public Effect::Template {
public:
  class Loader;

  // invalid_operation "EnvironmentMap::Template::create" for a content or environment slot
  // bound to nothing; key_error for a name the map lacks; the constructor's refusals.
  EnvironmentMap *create(const std::map<std::string, Renderable *> &renderables) const override;

  unsigned size = 512;
  PixelFormat format = RGBA16F;
  std::string environment;
  unsigned roughness_levels = 5;
  Vector3 fixed_position;
  bool use_fixed_pos = false;
  float near = 0.1f;
  float far = 100.0f;
};

// "depth_clip" near and far, "environment" with a slot name, "fixed_position" x y z,
// "format" by name, "roughness_levels" and "size", beside the statements of every effect.
class EnvironmentMap::Template::Loader
    : public DataFile::DerivedObjectLoader<EnvironmentMap::Template, Effect::Template::Loader> {
public:
  Loader(EnvironmentMap::Template &environment_template, DataFile::Collection &collection);

protected:
  void init_actions() override;

private:
  void depth_clip(float near, float far);
  void fixed_position(float x, float y, float z);
};

}  // namespace Qel::GL

#endif
