#ifndef QEL_TESTS_GL_RENDER_OBJECT_HELPERS_H
#define QEL_TESTS_GL_RENDER_OBJECT_HELPERS_H

// What the object tests draw and load with.

#include <memory>
#include <string>
#include "datafile/builtin_source.h"
#include "gl/core/program.h"
#include "gl/materials/technique.h"
#include "tests/gl/render/renderer_helpers.h"

namespace QelTest {

// The global resources, with techniques (".tech") as well, and the module "placed.glsl":
// VERTEX2 positions through the model matrix, in the colour of the uniform "color".
class ObjectTest: public RendererTest {
protected:
  ObjectTest();

  // The text must outlive the collection (a literal).
  void add_file(const std::string &name, const char *text) { files.add_file(name, text); }

  Qel::DataFile::BuiltinSource files;
};

// A program drawing VERTEX2 positions through "world_obj_matrix" in one colour.
std::unique_ptr<Qel::GL::Program> placed_program(float r, float g, float b);
// A technique whose only method, for the tag, draws with the program.
std::unique_ptr<Qel::GL::Technique> technique_for(Qel::GL::Tag tag, const Qel::GL::Program &program);
// A module placing each instance by "instance_transform", in white.
extern const char *const instanced_module;
// A square of side 0.5 around the origin, as one VERTEX2 triangle strip.
std::unique_ptr<Qel::GL::Mesh> small_square();

}  // namespace QelTest

#endif
