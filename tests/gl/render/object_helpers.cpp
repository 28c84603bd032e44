/*
 * Builds the shaders, meshes and techniques that the object tests draw with. placed_vertex holds
 * the whole vertex stage plus the fragment stage's output declaration. placed_module and
 * placed_program each only append a fragment main: the first takes its colour from the uniform
 * "color", the second writes the three given components into the source. The ObjectTest
 * constructor adds the fixture's builtin file source to the resources and registers "placed.glsl"
 * in it. Derived fixtures then add their own files the same way.
 */
#include "tests/gl/render/object_helpers.h"

#include "gl/render/object.h"
#include "tests/gl/support/module_program.h"

namespace GL = Qel::GL;

namespace QelTest {

namespace {

// The vertex stage of the placed programs.
const std::string placed_vertex =
  "#version 450\n"
  "#pragma QEL stage(vertex)\n"
  "layout(location = 0) in vec2 position;\n"
  "uniform mat4 world_obj_matrix;\n"
  "void main() { gl_Position = world_obj_matrix * vec4(position, 0.0, 1.0); }\n"
  "#pragma QEL stage(fragment)\n"
  "out vec4 frag_color;\n";

// This string stays at namespace scope because add_file receives its c_str() pointer, and that
// text must outlive the collection.
const std::string placed_module = placed_vertex + "uniform vec4 color;\nvoid main() { frag_color = color; }\n";

}  // namespace

const char *const instanced_module = "import qel_interface;\n"
                                     "#pragma QEL stage(vertex)\n"
                                     "void main() {\n"
                                     "  gl_Position = transpose(mat4(instance_transform[0], instance_transform[1],\n"
                                     "      instance_transform[2], vec4(0.0, 0.0, 0.0, 1.0)))*vertex;\n"
                                     "}\n"
                                     "#pragma QEL stage(fragment)\n"
                                     "layout(location=0) out vec4 frag_color;\n"
                                     "void main() { frag_color = vec4(1.0); }\n";

ObjectTest::ObjectTest() {
  resources.add_source(files);
  add_file("placed.glsl", placed_module.c_str());
}

std::unique_ptr<GL::Program> placed_program(float r, float g, float b) {
  // std::to_string prints six decimals, so 1 becomes "1.000000", which GLSL reads as a float
  // literal. A call with (0, 1, 0) yields "vec4(0.000000, 1.000000, 0.000000, 1.0)".
  return program_from(placed_vertex + "void main() { frag_color = vec4(" + std::to_string(r) + ", " +
                      std::to_string(g) + ", " + std::to_string(b) + ", 1.0); }\n");
}

std::unique_ptr<GL::Technique> technique_for(GL::Tag tag, const GL::Program &program) {
  auto technique = std::make_unique<GL::Technique>();
  technique->add_method(tag).set_shader_program(&program);
  return technique;
}

std::unique_ptr<GL::Mesh> small_square() {
  // With corners at ±0.25 the side is 0.5. The strip order top-left, bottom-left, top-right,
  // bottom-right makes two triangles that together cover the square.
  return mesh_from("vertices VERTEX2 { vertex -0.25 0.25; vertex -0.25 -0.25; vertex 0.25 0.25; vertex 0.25 -0.25; };\n"
                   "batch TRIANGLE_STRIP { indices 0 1 2 3; };\n");
}

}  // namespace QelTest
