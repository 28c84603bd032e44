#ifndef QEL_GL_EFFECTS_SHADOW_MAP_H
#define QEL_GL_EFFECTS_SHADOW_MAP_H

#include "datafile/object_loader.h"
#include "gl/core/framebuffer.h"
#include "gl/core/matrix.h"
#include "gl/core/rect.h"
#include "gl/core/texture_2d.h"
#include "gl/materials/program_data.h"
#include "gl/render/effect.h"
#include "math/vector.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Qel::GL {

class Camera;
class DirectionalLight;
class Light;
class Lighting;
class PointLight;
class Sampler;

// Gives its content shadows. Every frame it renders, for each shadowed light, a caster
// from the light's point of view into the light's square of one shared depth texture (the
// atlas), and in its enabled passes it binds the atlas as "shadow_map" with the uniforms
// the "shadow" module reads: "shadows[i]" for the light at index i of the lighting, and
// the world-to-shadow matrices "shd_world_matrix". A directional light gets one
// orthographic view of the box set by set_target; a point light four perspective views in
// tetrahedral directions, each drawn into its own quarter of the light's square.
class ShadowMap : public Effect {
public:
  using Vector3 = LinAl::Vector<float, 3>;
  class Template;

  // The lighting's lights can be shadowed; it must outlive the shadow map.
  ShadowMap(unsigned width, unsigned height, Renderable &content, const Lighting &lighting);
  // A size × size atlas for one light, which is not attached to any lighting.
  ShadowMap(unsigned size, Renderable &content, const DirectionalLight &light, Renderable &caster);
  ~ShadowMap() override;

  // Places a square of side size in the atlas and publishes the light. Checked before
  // anything changes: std::invalid_argument "ShadowMap::add_light" for a light the
  // lighting does not hold, a size of 0 or, for a point light, 1, too_many_uniforms for a light past the shadow
  // module's six, invalid_operation "ShadowMap::add_light" for a second light without a
  // lighting or no room left. The light and the caster must outlive the shadow map.
  void add_light(const DirectionalLight &light, unsigned size, Renderable &caster);
  void add_light(const PointLight &light, unsigned size, Renderable &caster);

  // The box of side 2 × radius around target that directional shadows cover.
  void set_target(const Vector3 &target, float radius);
  // In texels of a light's square (of a face's quarter for a point light); std::invalid_argument "ShadowMap::set_depth_bias" below 0.
  void set_depth_bias(float bias);
  // How much of a light a shadow takes away; std::invalid_argument "ShadowMap::set_darkness"
  // outside 0 to 1.
  void set_darkness(float darkness);

  const Texture2D &get_depth_texture() const { return depth_buf; }
  // The uniforms bound in the enabled passes.
  const ProgramData &get_shader_data() const { return shdata; }

  void render(Renderer &renderer, Tag tag) const override;

protected:
  void setup_effect(Renderer &renderer) override;
  void finish_effect() override;

private:
  enum LightType { DIRECTIONAL = 1, POINT = 2 };

  struct ShadowedLight {
    const Light *light;
    int index;
    Rect region;
    LightType type;
    unsigned view_index;
    Renderable *caster;
    // Formed once, so that frames format no names.
    Tag darkness_tag;
    Tag bias_tag;
  };

  struct ShadowView {
    unsigned light;
    int face;
    std::unique_ptr<Camera> camera;
    Matrix face_matrix;
    // Where the view draws in the depth texture: the light's square, or for a point light
    // one quarter of it per face, since a face's frustum covers its whole viewport.
    Rect viewport;
    // From the view's clip space to the texture coordinates of the light's square.
    Matrix to_region;
  };

  ShadowMap(unsigned width, unsigned height, Renderable &content, const Lighting *lighting);

  void add_light(const Light &light, unsigned size, Renderable &caster, LightType type);
  int find_index(const Light &light) const;
  // Throws when the square finds no room.
  Rect place(unsigned size) const;
  void add_views(unsigned light_index, LightType type);
  void update_bias(const ShadowedLight &light);
  void update_camera(const ShadowView &view);

  unsigned width;
  unsigned height;
  const Lighting *lighting;
  std::vector<ShadowedLight> lights;
  std::vector<ShadowView> views;
  Texture2D depth_buf;
  Framebuffer fbo;
  const Sampler *sampler;
  Vector3 target;
  float radius = 1;
  float depth_bias = 4;
  float darkness = 1;
  ProgramData shdata;
  // One per view, kept between frames so that a frame allocates nothing.
  std::vector<Matrix> shadow_matrices;
};

// What a render-sequence template holds of a shadow map: the atlas size, the lighting (by
// name, required), the shadowed lights with their square sizes and caster slots, and the
// target, radius, depth bias and darkness, checked by the shadow map's setters in create.
class ShadowMap::Template : public Effect::Template {
public:
  class Loader;

  struct ShadowedLight {
    class Loader;

    const Light *light = nullptr;
    unsigned size = 0;
    std::string shadow_caster;
  };

  // invalid_operation "ShadowMap::Template::create" for a content or caster slot bound to
  // nothing, no lighting, or a light neither directional nor point; key_error for a slot
  // not in the map. The setters' and add_light's failures pass on.
  ShadowMap *create(const std::map<std::string, Renderable *> &renderables) const override;

  unsigned width = 2048;
  unsigned height = 2048;
  const Lighting *lighting = nullptr;
  std::vector<ShadowedLight> lights;
  Vector3 target;
  float radius = 1;
  float depth_bias = 4;
  float darkness = 1;
};

// The block of an effect of type "shadow_map": "content" and "enable_for_method", and
//   size <n>; size <width> <height>;     the atlas
//   lighting "<name>";                   a lighting of the collection
//   light "<name>" { size <n>; shadow_caster "<slot>"; }
//   target <x> <y> <z>; radius <r>; depth_bias <b>; darkness <d>;
// A light block without "size" is an error located at its statement.
class ShadowMap::Template::Loader
    : public DataFile::DerivedObjectLoader<ShadowMap::Template, Effect::Template::Loader> {
public:
  Loader(ShadowMap::Template &shadow_template, DataFile::Collection &collection);

protected:
  void init_actions() override;

private:
  void light(const std::string &name);
  void lighting(const std::string &name);
  void size(unsigned size);
  void size2(unsigned width, unsigned height);
  void target(float x, float y, float z);
};

class ShadowMap::Template::ShadowedLight::Loader : public DataFile::ObjectLoader<ShadowMap::Template::ShadowedLight> {
public:
  explicit Loader(ShadowMap::Template::ShadowedLight &light);

protected:
  void init_actions() override;
};

}  // namespace Qel::GL

#endif
