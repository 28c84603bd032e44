#ifndef QEL_GL_EFFECTS_AMBIENT_OCCLUSION_H
#define QEL_GL_EFFECTS_AMBIENT_OCCLUSION_H

#include <cstdint>
#include "datafile/object_loader.h"
#include "gl/materials/program_data.h"
#include "gl/render/post_processor.h"
#include "gl/render/render_target.h"

namespace Qel::GL {

class Mesh;
class Program;
class Sampler;
class Texture2D;

// Screen-space ambient occlusion. The first pass estimates for every pixel how much of a
// hemisphere of sample points around the surface point, rebuilt from the depth texture
// through the camera's projection, lies behind other surfaces, and writes that visibility
// into a one-channel target of its own; the second smooths it over 4 x 4 texels of similar
// depth and darkens the input picture by it. Needs a camera in the renderer's state.
class AmbientOcclusion: public PostProcessor {
public:
  class Template;

  static constexpr unsigned max_samples = 128;

  // The size of the visibility target. 16 samples, occlusion radius 0.5, darkness 1, edge
  // depth threshold 0.1.
  AmbientOcclusion(unsigned width, unsigned height);
  ~AmbientOcclusion() override;

  // Qel::GL::invalid_operation "AmbientOcclusion::render" when the renderer has no camera,
  // whose matrices the passes need, or depth is not of a depth format (a sequence without
  // depth passes a placeholder image).
  void render(Renderer &renderer, const Texture &color, const Texture &depth) override;

  // std::out_of_range "AmbientOcclusion::set_n_samples" unless 1 <= count <= max_samples.
  void set_n_samples(unsigned count);
  // In eye-space units.
  void set_occlusion_radius(float radius);
  // 0 leaves the picture as it is, 1 darkens fully.
  void set_darkness(float darkness);
  // How far, relative to the radius, a neighbour's depth may differ and still be smoothed in.
  void set_edge_depth_threshold(float threshold);

  // The 4 x 4 texture that turns the sample kernel per pixel, made by the first instance
  // and kept by the global resources as "_ambientocclusion_rotate.tex".
  static Texture2D &get_or_create_rotate_texture();

  const ProgramData &get_shader_data() const { return shdata; }
  const RenderTarget &get_target() const { return occlude_target; }

private:
  Texture2D *rotate;
  RenderTarget occlude_target;
  const Program *occlude_program;
  const Program *combine_program;
  ProgramData shdata;
  Mesh *quad;
  const Sampler *linear_sampler;
  const Sampler *nearest_clamp_sampler;
  const Sampler *nearest_sampler;
};

// "type ambient_occlusion" in a "postprocessor" block; the values are checked by create,
// through the setters.
class AmbientOcclusion::Template: public PostProcessor::Template {
public:
  class Loader;

  // The visibility target has the size divided by the size divisor.
  AmbientOcclusion *create(unsigned width, unsigned height) const override;

  std::uint32_t samples = 16;
  float occlusion_radius = 0.5f;
  float darkness = 1.0f;
  float edge_depth_threshold = 0.1f;
};

class AmbientOcclusion::Template::Loader: public DataFile::DerivedObjectLoader<AmbientOcclusion::Template, PostProcessor::Template::Loader> {
public:
  explicit Loader(AmbientOcclusion::Template &tmpl);
};

}  // namespace Qel::GL

#endif
