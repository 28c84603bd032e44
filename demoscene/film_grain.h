#ifndef QEL_DEMOSCENE_FILM_GRAIN_H
#define QEL_DEMOSCENE_FILM_GRAIN_H

#include "datafile/object_loader.h"
#include "gl/core/texture_2d_array.h"
#include "gl/materials/program_data.h"
#include "gl/render/post_processor.h"

#include <cstdint>

namespace Qel::GL {
class Mesh;
class Program;
class Sampler;
}  // namespace Qel::GL

namespace Qel::DemoScene {

// Animated film grain: the picture's colour is multiplied by greyscale noise, a different
// layer of pre-computed grain (make_grain_noise) every frame, cycling 1, 2, ..., L - 1, 0.
// The grain tiles the picture every size pixels at coarseness 2; alpha is kept.
class FilmGrain : public GL::PostProcessor {
public:
  class Template;

  // std::invalid_argument naming the value for a size beyond the device's largest texture
  // or more layers than its array textures hold, before anything is allocated;
  // std::invalid_argument "Texture3D::storage" for 0. Coarseness 2, strength 0.1.
  FilmGrain(std::uint32_t size, std::uint32_t layers);
  ~FilmGrain() override;

  // depth is not read.
  void render(GL::Renderer &renderer, const GL::Texture &color, const GL::Texture &depth) override;

  // Grain texels per two pixels: 2 draws one texel per pixel.
  void set_coarseness(float coarseness);
  // How far the grain darkens: 0 leaves the picture, 1 multiplies it by the grain.
  void set_strength(float strength);

  const GL::ProgramData &get_shader_data() const { return shdata; }
  const GL::Texture2DArray &get_grain() const { return grain; }

private:
  GL::Mesh *mesh;
  const GL::Program *program;
  GL::ProgramData shdata;
  std::uint32_t size;
  std::uint32_t layers;
  GL::Texture2DArray grain;
  const GL::Sampler *sampler;
  std::uint32_t layer = 0;
};

// "type film_grain" in a "postprocessor" block: "size" and "layers" of the grain,
// "coarseness" and "strength". The target's size does not matter to the grain.
class FilmGrain::Template : public GL::PostProcessor::Template {
public:
  class Loader;

  FilmGrain *create(unsigned width, unsigned height) const override;

  std::uint32_t size = 256;
  std::uint32_t layers = 16;
  float coarseness = 2.0f;
  float strength = 0.1f;
};

class FilmGrain::Template::Loader
    : public DataFile::DerivedObjectLoader<FilmGrain::Template, GL::PostProcessor::Template::Loader> {
public:
  explicit Loader(FilmGrain::Template &tmpl);
};

}  // namespace Qel::DemoScene

#endif
