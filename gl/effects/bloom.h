#ifndef QEL_GL_EFFECTS_BLOOM_H
#define QEL_GL_EFFECTS_BLOOM_H

#include <memory>
#include "datafile/object_loader.h"
#include "gl/materials/program_data.h"
#include "gl/render/post_processor.h"

namespace Qel::GL {

class Mesh;
class Program;
class RenderTarget;
class Sampler;

// Glow: the picture is blurred with a separable Gaussian kernel, horizontally into one
// target of its own and vertically into another, both RGBA16F, and the blurred picture is
// blended over the input by the strength. The blur may run at a reduced size; the
// combining pass scales it back up by linear filtering.
class Bloom: public PostProcessor {
public:
  class Template;

  // The largest kernel has 2 * max_size + 1 weights.
  static constexpr unsigned max_size = 9;

  // The size of the blur targets. Radius 2, strength 0.2.
  Bloom(unsigned width, unsigned height);
  ~Bloom() override;

  // depth is not read.
  void render(Renderer &renderer, const Texture &color, const Texture &depth) override;

  // The standard deviation of the kernel in texels of the blur targets. std::invalid_argument
  // "Bloom::set_radius" unless radius > 0.
  void set_radius(float radius);
  // 0 keeps the input, 1 gives the blurred picture alone. std::invalid_argument
  // "Bloom::set_strength" outside 0 to 1.
  void set_strength(float strength);

  const ProgramData &get_shader_data() const { return common_data; }
  // 0 for the horizontal pass, 1 for the vertical one.
  const ProgramData &get_pass_data(unsigned pass) const { return pass_data[pass]; }
  const RenderTarget &get_target(unsigned pass) const { return *targets[pass]; }

private:
  std::unique_ptr<RenderTarget> targets[2];
  ProgramData common_data;
  const Program *blur_program;
  ProgramData pass_data[2];
  const Program *combine_program;
  Mesh *quad;
  const Sampler *nearest_sampler;
  const Sampler *linear_sampler;
};

// "type bloom" in a "postprocessor" block; the values are checked by create, through the
// setters.
class Bloom::Template: public PostProcessor::Template {
public:
  class Loader;

  // The blur runs at the size divided by the size divisor.
  Bloom *create(unsigned width, unsigned height) const override;

  float radius = 2.0f;
  float strength = 0.2f;
};

class Bloom::Template::Loader: public DataFile::DerivedObjectLoader<Bloom::Template, PostProcessor::Template::Loader> {
public:
  explicit Loader(Bloom::Template &tmpl);
};

}  // namespace Qel::GL

#endif
