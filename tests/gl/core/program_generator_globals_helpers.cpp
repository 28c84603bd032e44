/*
 * Builds, from one stream of choices, the globals of a generated test program whose names match
 * names the compiler makes for its own variables. The constructor draws a shape mask and takes
 * names from a pool, writing the vertex stage and the fragment declarations. It records the block
 * members, functions and struct types for the caller. take_name erases each name it returns, so no
 * pool entry is used twice, and every loop stops early once the pool is empty. Choices are drawn
 * in a fixed order, so the same sequence from choose gives the same text.
 */
#include "tests/gl/core/program_generator_globals_helpers.h"

#include <cctype>
#include <cstddef>

#include "tests/gl/core/differential_drawing_helpers.h"

namespace QelTest {

namespace {

const char *const global_types[] = {"float", "vec2", "vec3"};

// The names the compiler may make: main's array and struct split, a call's result inlined,
// and in a scoped program the parts and copies of the arrays and structs it names alike.
std::vector<std::string> made_names(bool scoped) {
  // Unscoped programs only collide with main's split "a0" array, its "s0" struct and an inlined
  // result.
  std::vector<std::string> names = {"a0_0", "a0_1", "a0_2", "s0_f", "s0_n", "_return"};
  if (scoped)
    for (const char *base : {"a", "t1", "q", "q_0", "t1_1"})
      for (const char *suffix : {"_0", "_1", "_2", "_f", "_n"})
        names.push_back(std::string(base) + suffix);
  return names;
}

// A value of one type made of another.
std::string converted(const std::string &value, const std::string &from, const std::string &to) {
  // Same-type conversions still swizzle, except float: a vec2 "p0" becomes "p0.yx" and a vec3
  // becomes "p0.zxy".
  if (from == to)
    return from == "float" ? value : value + (from == "vec2" ? ".yx" : ".zxy");
  if (to == "float")
    return value + (from == "vec2" ? ".y" : ".z");
  if (to == "vec2")
    return from == "float" ? "vec2(" + value + ")" : value + ".xz";
  // A vec2 widened to vec3 gets a constant third component, for example "vec3(p1, 0.5)".
  return from == "float" ? "vec3(" + value + ")" : "vec3(" + value + ", 0.5)";
}

std::string block_body(const std::vector<GlobalValue> &members) {
  std::string body = " {";
  for (const GlobalValue &member : members)
    body += " " + member.type + " " + member.name + ";";
  return body + " };\n";
}

}  // namespace

MadeNameGlobals::MadeNameGlobals(const std::function<unsigned(unsigned)> &chooser, bool scoped)
    : choose(chooser), names_left(made_names(scoped)) {
  // Each shape on its own or with others, never none.
  unsigned shapes = 1 + choose(7);
  std::vector<GlobalValue> passed;
  if (shapes & 1)
    passed = members(1 + choose(3));
  std::vector<GlobalValue> uniform;
  if (shapes & 2)
    uniform = members(1 + choose(3));
  write_stages(passed);
  write_uniform_block(uniform);
  if (shapes & 4) {
    // May be zero, so no struct type is declared.
    unsigned type_count = choose(3);
    for (unsigned i = 0; i < type_count && !names_left.empty(); ++i) {
      types.push_back(take_name());
      fragment += "struct " + types.back() + " { float f; int n; };\n";
    }
    // At least one function whenever names remain.
    unsigned function_count = 1 + choose(2);
    for (unsigned i = 0; i < function_count && !names_left.empty(); ++i)
      write_function();
  }
}

std::string MadeNameGlobals::take_name() {
  // Callers ensure the pool is not empty before calling, since choose(0) would have no valid
  // result.
  std::size_t index = choose(static_cast<unsigned>(names_left.size()));
  std::string name = names_left[index];
  names_left.erase(names_left.begin() + static_cast<std::ptrdiff_t>(index));
  return name;
}

std::vector<GlobalValue> MadeNameGlobals::members(unsigned count) {
  std::vector<GlobalValue> found;
  for (unsigned i = 0; i < count && !names_left.empty(); ++i) {
    std::string name = take_name();
    found.push_back({name, global_types[choose(3)]});
  }
  // Passed and uniform members both land here, in the order they were taken.
  block_members.insert(block_members.end(), found.begin(), found.end());
  return found;
}

void MadeNameGlobals::write_stages(const std::vector<GlobalValue> &passed) {
  if (passed.empty())
    return;
  vertex = "#pragma QEL stage(vertex)\n"
           "out Varyings" +
           block_body(passed) +
           "void main()\n"
           "{\n"
           "  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
           "  gl_Position = vec4(p * 4.0 - 1.0, 0.0, 1.0);\n";
  // Seeded with the members' own names, so a member is never redeclared as a local array base.
  std::set<std::string> arrays;
  for (const GlobalValue &member : passed)
    arrays.insert(member.name);
  for (const GlobalValue &member : passed)
    write_vertex_value(member, arrays);
  vertex += "}\n";
  // The fragment stage reads the same members under the same block name.
  fragment += "in Varyings" + block_body(passed);
}

// An element's name is written now and then from a local array of the same name, which the
// compiler splits into variables under the members' names.
void MadeNameGlobals::write_vertex_value(const GlobalValue &member, std::set<std::string> &arrays) {
  const std::string &name = member.name;
  std::string::size_type cut = name.size() - 2;
  // "a0_2" gives cut 2, an underscore there and a trailing digit, so base "a0"; "s0_f" and
  // "_return" fail this test.
  bool element = name.size() > 2 && name[cut] == '_' && std::isdigit(static_cast<unsigned char>(name.back()));
  std::string base = name.substr(0, cut);
  // A base is declared as an array only once, and one draw in three writes the member directly.
  if (!element || arrays.count(base) || choose(3) == 0) {
    vertex += "  " + name + " = " + varying_value(member.type) + ";\n";
    return;
  }
  arrays.insert(base);
  unsigned index = static_cast<unsigned>(name.back() - '0');
  // At least two elements, so the second read differs from the first. Index 2 gives count 3 and
  // reads base[2] and base[0]; index 0 gives count 2 and reads base[0] and base[1].
  unsigned count = index < 2 ? 2 : index + 1;
  vertex += "  " + member.type + " " + base + "[" + std::to_string(count) + "];\n";
  for (unsigned i = 0; i < count; ++i)
    vertex += "  " + base + "[" + std::to_string(i) + "] = " + varying_value(member.type) + ";\n";
  vertex += "  " + name + " = " + base + "[" + std::to_string(index) + "] * 0.5 + " + base + "[" +
            std::to_string((index + 1) % count) + "];\n";
}

// A value that differs from vertex to vertex.
std::string MadeNameGlobals::varying_value(const std::string &type) {
  static const char *const scales[] = {"0.5", "1.5", "-0.75", "2.0", "3.0"};
  static const char *const offsets[] = {"0.25", "-0.5", "1.0", "-1.25"};
  std::string scale = scales[choose(5)];
  std::string offset = offsets[choose(4)];
  if (type == "float")
    return "p.x * " + scale + " - p.y * " + offset + " + " + offset;
  if (type == "vec2")
    return (choose(2) ? "p.yx * " : "p * ") + scale + " + " + offset;
  return "vec3(p, p.x - p.y) * " + scale + " + " + offset;
}

void MadeNameGlobals::write_uniform_block(const std::vector<GlobalValue> &uniform) {
  if (uniform.empty())
    return;
  // The block is bound to the buffer the differential drawing helpers fill.
  fragment += "layout(std140, binding=" + std::to_string(drawn_buffer_binding) + ") uniform Constants" +
              block_body(uniform);
}

// The conditional return reads no computed float, so that rounding cannot turn it.
void MadeNameGlobals::write_function() {
  static const char *const weights[] = {"0.5", "1.5", "-0.75"};
  GlobalFunction f;
  f.name = take_name();
  f.result = global_types[choose(3)];
  unsigned count = 1 + choose(2);
  std::string signature = f.result + " " + f.name + "(";
  std::string weighed;
  for (unsigned i = 0; i < count; ++i) {
    f.parameters.push_back(global_types[choose(3)]);
    std::string parameter = "p" + std::to_string(i);
    signature += (i ? ", " : "") + f.parameters[i] + " " + parameter;
    // Every parameter is converted to the result type and scaled, so each argument affects the
    // first return.
    weighed += (i ? " + " : "") + converted(parameter, f.parameters[i], f.result) + " * " + weights[choose(3)];
  }
  std::string first = converted("p0", f.parameters[0], f.result);
  std::string last = converted("p" + std::to_string(count - 1), f.parameters[count - 1], f.result);
  // The branch compares the fragment position with a whole number from 0 to 7.
  fragment += signature + ")\n{\n  if (gl_FragCoord.x > " + std::to_string(choose(8)) + ".0)\n    return clamp(" +
              weighed + ", -8.0, 8.0);\n  return clamp((" + first + " - " + last + " * 0.25) * 1.5, -8.0, 8.0);\n}\n";
  made_functions.push_back(f);
}

}  // namespace QelTest
