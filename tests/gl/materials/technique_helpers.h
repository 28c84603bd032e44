#ifndef QEL_TESTS_GL_MATERIALS_TECHNIQUE_HELPERS_H
#define QEL_TESTS_GL_MATERIALS_TECHNIQUE_HELPERS_H

#include "datafile/builtin_source.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/materials/program_data.h"
#include "gl/materials/render_method.h"
#include "gl/materials/technique.h"
#include "gl/materials/unlit_material.h"
#include "gl/resources/resources.h"
#include "tests/support/data_file_text.h"

#include <string>
#include <vector>

namespace QelTest {

// A program with the uniforms "color" and "tint" and the sampler "color_tex".
extern const char *const tint_module;

// The global resources for the technique tests, with techniques (".tech"), the module
// "tint.glsl", and the texts given to add_file.
// Textures a.tex to d.tex, samplers s.samp and t.samp, and the unlit materials plain.mat
// (no texture) and textured.mat (a.tex) are there from the start.
struct TechniqueResources {
  Qel::GL::Resources resources{true};
  Qel::DataFile::BuiltinSource files;

  TechniqueResources();

  // The text must outlive the collection (a literal).
  void add_file(const std::string &name, const char *text) { files.add_file(name, text); }
  Qel::GL::Technique &technique(const std::string &name) { return resources.get<Qel::GL::Technique>(name); }
  const Qel::GL::Texture *texture(const std::string &name) { return &resources.get<Qel::GL::Texture>(name); }
  const Qel::GL::Sampler *sampler(const std::string &name) { return &resources.get<Qel::GL::Sampler>(name); }
  const Qel::GL::Material *material(const std::string &name) { return &resources.get<Qel::GL::Material>(name); }
  const Qel::GL::Program *program(const std::string &name) { return &resources.get<Qel::GL::Program>(name); }
  // Adds a new unlit material under the name.
  Qel::GL::UnlitMaterial &add_unlit(const std::string &name);
};

// The floats stored under a name; empty when absent.
std::vector<float> floats_of(const Qel::GL::ProgramData *data, const std::string &name);

// Loads a render method from a text read as if from `source`.
void load_method(Qel::GL::RenderMethod &method, Qel::DataFile::Collection *collection, const std::string &text,
                 const std::string &source = "test.tech");

}  // namespace QelTest

#endif
