#ifndef QEL_PRODUCTION_SCREEN_H
#define QEL_PRODUCTION_SCREEN_H

#include "gl/core/buffer.h"
#include "gl/core/depth_test.h"
#include "gl/core/mesh.h"
#include "gl/render/object.h"
#include "gl/render/object_instance.h"
#include "gl/render/render_target.h"
#include "production/screen_state.h"

namespace Qel::DataFile {
class Collection;
}

namespace Qel::GL {
class Camera;
class Sampler;
class Texture2D;
}  // namespace Qel::GL

// The production's picture: the character screen placed in the scene as "Screen.object".
// Each frame it draws its 1000 cells, one quad each in a single draw, into its own
// 1920 × 1080 target, which the model then shows as "content_tex". The cells reach the
// shaders of "screen_chars.tech" as the uniform block "CharacterData".
class Screen : public Qel::GL::ObjectInstance, public ScreenState {
public:
  // Takes "Screen.object", "screen_chars.tech", "screen.camera", "linear_clamp.samp" and
  // "screen_bg.object" from the collection (key_error or type_mismatch from it).
  // std::runtime_error when the driver's uniform blocks cannot hold the cells.
  explicit Screen(Qel::DataFile::Collection &resources);

  // Uploads the cells and draws the background and the characters into the target, leaving
  // the renderer's state as it found it.
  void setup_frame(Qel::GL::Renderer &renderer) override;
  // Binds the target as "content_tex" and the Fresnel lookup as "fresnel_lookup". The
  // screen never moves, so no model matrix of its own.
  void setup_render(Qel::GL::Renderer &renderer, Qel::GL::Tag tag) const override;

  const Qel::GL::Mesh &get_mesh() const { return mesh; }
  const Qel::GL::RenderTarget &get_target() const { return target; }

private:
  void build_mesh();

  Qel::GL::Mesh mesh;
  Qel::GL::Object object;
  Qel::GL::Buffer cell_buffer;
  Qel::GL::RenderTarget target;
  const Qel::GL::Camera *camera;
  const Qel::GL::Texture2D *fresnel_lookup;
  const Qel::GL::Sampler *sampler;
  Qel::GL::DepthTest depth_test;
  const Qel::GL::Object *background;
};

#endif
