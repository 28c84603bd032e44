/*
 * Sets up the resources that technique tests load from: a builtin source of texts is registered
 * with the collection, so files added by name, such as the tint module and technique texts, are
 * loaded when first asked for, while textures, samplers and two unlit materials go in as finished
 * objects. Two free helpers read floats back out of program data and load a render method from
 * text through a memory stream and a parser.
 */
#include "tests/gl/materials/technique_helpers.h"

#include "datafile/parser.h"
#include "io/memory.h"

#include <cstring>

using namespace Qel::GL;

namespace QelTest {

// Vertex IDs 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3): one triangle over the whole target.
const char *const tint_module =
    "#version 330\n"
    "#pragma QEL stage(vertex)\n"
    "void main() { gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0); }\n"
    "#pragma QEL stage(fragment)\n"
    "uniform vec4 color;\n"
    "uniform vec4 tint;\n"
    "uniform sampler2D color_tex;\n"
    "out vec4 frag_color;\n"
    "void main() { frag_color = color * tint * texture(color_tex, vec2(0.5)); }\n";

TechniqueResources::TechniqueResources() {
  resources.add_source(files);
  add_file("tint.glsl", tint_module);
  for (const char *name : {"a.tex", "b.tex", "c.tex", "d.tex", "_placeholder.png"})
    resources.add<Texture2D>(name, new Texture2D);
  for (const char *name : {"s.samp", "t.samp", "_linear_clamp.samp"})
    resources.add<Sampler>(name, new Sampler);
  add_unlit("plain.mat");
  add_unlit("textured.mat").set_texture(texture("a.tex"));
}

UnlitMaterial &TechniqueResources::add_unlit(const std::string &name) {
  auto *material = new UnlitMaterial;
  resources.add<UnlitMaterial>(name, material);
  return *material;
}

std::vector<float> floats_of(const ProgramData *data, const std::string &name) {
  const ProgramData::TaggedUniform *record = data ? data->find_uniform(Tag(name)) : nullptr;
  if (!record)
    return {};
  // The byte size is divided into floats, so a vec4 of 16 bytes gives 4 values.
  std::vector<float> values(record->data_size / sizeof(float));
  std::memcpy(values.data(), data->get_data(*record), values.size() * sizeof(float));
  return values;
}

void load_method(RenderMethod &method, Qel::DataFile::Collection *collection, const std::string &text,
                 const std::string &source) {
  RenderMethod::Loader loader(method, collection);
  Qel::IO::Memory io(text.data(), text.size());
  Qel::DataFile::Parser parser(io, source);
  loader.load(parser);
}

}  // namespace QelTest
