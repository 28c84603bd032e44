#include "tests/gl/core/program_generator_helpers.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <random>
#include <set>
#include <vector>

namespace QelTest {

namespace {

// The parts in order: the elements of a braced list are evaluated left to right, the
// operands of "+" in an order of the compiler's choosing, and each part may draw a choice.
std::string joined(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string &part : parts)
    text += part;
  return text;
}

enum Type { FLOAT, INT, UINT, BOOL, VEC2, VEC3, MAT2, VOID };

const char *const type_names[] = {"float", "int", "uint", "bool", "vec2", "vec3", "mat2", "void"};

struct Variable {
  std::string name;
  Type type;
  bool writable;
};

struct Parameter {
  const char *qualifier;
  Type type;
};

struct Function {
  std::string name;
  Type result;
  std::vector<Parameter> parameters;
};

// Values stay within reach of float precision: every float or vector given to a variable
// is clamped, integers wrap as GLSL defines, and no comparison looks at a computed float,
// so that rounding differences cannot turn a branch. No statement writes, through a call
// or an assignment inside it, what it has read before: GLSL reads the earlier value, but
// the driver reads a variable where it builds the whole expression, after the write.
class Generator {
public:
  explicit Generator(std::uint32_t seed) : random(seed) {}
  Generator(const std::uint8_t *choices, std::size_t size) : random(0), given(choices), given_size(size) {}

  std::string program() {
    text = "#pragma QEL stage(vertex)\n"
           "void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, "
           "0.0, 1.0); }\n"
           "#pragma QEL stage(fragment)\n"
           "layout(location=0) out vec4 color;\n"
           "uniform float u0;\nuniform float u1;\nuniform float u2;\nuniform int i0;\nuniform int i1;\n"
           "uniform uint w0;\n"
           "struct S { float f; int n; };\n"
           "float g0;\nint gc;\n";
    scopes.push_back({{"u0", FLOAT, false}, {"u1", FLOAT, false}, {"u2", FLOAT, false}, {"i0", INT, false},
                      {"i1", INT, false}, {"w0", UINT, false}, {"g0", FLOAT, true}, {"gc", INT, true}});
    unsigned function_count = 2 + pick(2);
    for (unsigned i = 0; i < function_count; ++i)
      function(i);
    main_function();
    return text;
  }

private:
  // The given bytes first, one per choice among up to 256 options and two beyond.
  unsigned pick(unsigned n) {
    unsigned needed = n > 256 ? 2 : 1;
    if (given_size - used < needed)
      return static_cast<unsigned>(random() % n);
    unsigned value = given[used++];
    if (needed == 2)
      value = value << 8 | given[used++];
    return value % n;
  }
  bool chance(unsigned percent) { return pick(100) < percent; }

  std::string fresh(const char *prefix) { return prefix + std::to_string(names++); }

  void line(const std::string &statement) {
    text += std::string(2 * indent, ' ') + statement + "\n";
    statement_reads.clear();
  }

  void note_read(const std::string &name) { statement_reads.insert(name); }
  bool read_in_statement(const std::string &name) const { return statement_reads.count(name) != 0; }

  // The variables a name reaches here: inner declarations hide outer ones.
  std::vector<const Variable *> visible_variables() const {
    std::vector<const Variable *> found;
    for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope)
      for (const Variable &variable : *scope) {
        bool hidden = false;
        for (const Variable *seen : found)
          hidden = hidden || seen->name == variable.name;
        if (!hidden)
          found.push_back(&variable);
      }
    return found;
  }

  bool is_in_innermost_scope(const std::string &name) const {
    for (const Variable &variable : scopes.back())
      if (variable.name == name)
        return true;
    return false;
  }

  std::vector<const Variable *> variables_of(Type type, bool writable) const {
    std::vector<const Variable *> found;
    for (const Variable *variable : visible_variables())
      if (variable->type == type && (!writable || variable->writable))
        found.push_back(variable);
    return found;
  }

  const Variable *any_variable(Type type, bool writable) {
    std::vector<const Variable *> found = variables_of(type, writable);
    return found.empty() ? nullptr : found[pick(static_cast<unsigned>(found.size()))];
  }

  // A writable variable the statement has not read so far.
  const Variable *any_unread_variable(Type type) {
    std::vector<const Variable *> found;
    for (const Variable *variable : variables_of(type, true))
      if (!read_in_statement(variable->name))
        found.push_back(variable);
    return found.empty() ? nullptr : found[pick(static_cast<unsigned>(found.size()))];
  }

  std::string literal(Type type) {
    static const char *const floats[] = {"0.5", "1.5", "-0.25", "2.0", "3.0", "-1.75", "0.125"};
    static const char *const ints[] = {"0", "1", "2", "3", "5", "7", "-3", "-8"};
    static const char *const uints[] = {"0u", "1u", "3u", "6u", "9u"};
    switch (type) {
    case FLOAT:
      return floats[pick(7)];
    case INT:
      return ints[pick(8)];
    case UINT:
      return uints[pick(5)];
    case BOOL:
      return chance(50) ? "true" : "false";
    case VEC2:
      return joined({"vec2(", literal(FLOAT), ", ", literal(FLOAT), ")"});
    case VEC3:
      return joined({"vec3(", literal(FLOAT), ", ", literal(FLOAT), ", ", literal(FLOAT), ")"});
    case MAT2:
      return joined({"mat2(", literal(FLOAT), ", ", literal(FLOAT), ", ", literal(FLOAT), ", ", literal(FLOAT), ")"});
    case VOID:
      break;
    }
    return {};
  }

  std::string leaf(Type type) {
    if (type == FLOAT && chance(15))
      return "gl_FragCoord.x";
    if (type == FLOAT && chance(10) && struct_name.size()) {
      note_read(struct_name);
      return struct_name + ".f";
    }
    if (type == INT && chance(10) && struct_name.size()) {
      note_read(struct_name);
      return struct_name + ".n";
    }
    if (type == FLOAT && chance(10) && array_name.size()) {
      note_read(array_name);
      return array_name + "[" + std::to_string(pick(3)) + "]";
    }
    if (const Variable *variable = chance(70) ? any_variable(type, false) : nullptr) {
      note_read(variable->name);
      return variable->name;
    }
    return literal(type);
  }

  std::string clamped(Type type, const std::string &value) {
    if (type == FLOAT || type == VEC2 || type == VEC3)
      return "clamp(" + value + ", -8.0, 8.0)";
    if (type == MAT2)
      return "mat2(clamp((" + value + ")[0], -8.0, 8.0), clamp((" + value + ")[1], -8.0, 8.0))";
    return value;
  }

  std::string condition(int depth) {
    switch (pick(depth > 0 ? 9 : 4)) {
    case 0:
      return joined({"(", expression(INT, depth - 1), " < ", expression(INT, depth - 1), ")"});
    case 1:
      return joined({"(", chance(50) ? "u0" : "u1", " > ", literal(FLOAT), ")"});
    case 2:
      return "(gl_FragCoord.x > " + std::to_string(pick(8)) + ".0)";
    case 3:
      return leaf(BOOL);
    case 4:
      return joined({"(", condition(depth - 1), " && ", condition(depth - 1), ")"});
    case 5:
      return joined({"(", condition(depth - 1), " || ", condition(depth - 1), ")"});
    case 6:
      return "!" + condition(depth - 1);
    case 7:
      // An assignment that runs only for some values of the left operand.
      if (const Variable *target = any_unread_variable(INT))
        return joined({"(", condition(depth - 1), chance(50) ? " && " : " || ", "((", target->name, " = ",
                       expression(INT, depth - 1), ") > 2))"});
      return condition(depth - 1);
    default:
      return joined({"(", expression(INT, depth - 1), " == ", expression(INT, depth - 1), ")"});
    }
  }

  // A call of a generated function returning the type, with out and inout arguments on
  // distinct writable variables; empty when none fits.
  std::string call(Type type, int depth) {
    std::vector<const Function *> candidates;
    for (const Function &f : functions)
      if (f.result == type)
        candidates.push_back(&f);
    if (candidates.empty())
      return {};
    const Function &f = *candidates[pick(static_cast<unsigned>(candidates.size()))];
    // Any function may write the globals.
    if (read_in_statement("g0") || read_in_statement("gc"))
      return {};
    std::vector<std::string> used;
    std::string arguments;
    for (const Parameter &parameter : f.parameters) {
      std::string argument;
      if (!*parameter.qualifier) {
        argument = expression(parameter.type, depth - 1);
      } else {
        argument = writable_argument(parameter.type, used);
        if (argument.empty())
          return {};
      }
      arguments += (arguments.empty() ? "" : ", ") + argument;
    }
    ++calls;
    return f.name + "(" + arguments + ")";
  }

  std::string writable_argument(Type type, std::vector<std::string> &used) {
    std::vector<std::string> options;
    for (const Variable *variable : variables_of(type, true))
      options.push_back(variable->name);
    if (type == VEC2)
      for (const Variable *variable : variables_of(VEC2, true))
        options.push_back(variable->name + ".yx");
    if (type == VEC2)
      for (const Variable *variable : variables_of(VEC3, true))
        options.push_back(variable->name + (chance(50) ? ".xz" : ".zy"));
    if (type == FLOAT)
      for (const Variable *variable : variables_of(VEC2, true))
        options.push_back(variable->name + ".y");
    for (unsigned tries = 0; tries < 4 && !options.empty(); ++tries) {
      const std::string &option = options[pick(static_cast<unsigned>(options.size()))];
      std::string root = option.substr(0, option.find('.'));
      bool taken = read_in_statement(root);
      for (const std::string &u : used)
        taken = taken || u == root;
      if (!taken) {
        used.push_back(root);
        return option;
      }
    }
    return {};
  }

  std::string expression(Type type, int depth) {
    if (depth <= 0 || chance(25))
      return leaf(type);
    if (chance(12)) {
      std::string called = call(type, depth);
      if (!called.empty())
        return called;
    }
    if (chance(8))
      return joined({"(", condition(depth - 1), " ? ", expression(type, depth - 1), " : ", expression(type, depth - 1),
                     ")"});
    const unsigned calls_before = calls;
    std::string a = expression(type, depth - 1);
    std::string b = expression(type, depth - 1);
    const bool operands_call = calls != calls_before;
    switch (type) {
    case FLOAT: {
      static const char *const forms[] = {"(%a + %b)", "(%a - %b)", "(%a * %b)", "min(%a, %b)", "max(%a, %b)",
                                          "abs(%a)", "sin(%a)", "cos(%a)", "clamp(%a, -2.0, 2.0)", "float(%i)",
                                          "%v.y", "dot(%v, %v)", "mix(%a, %b, 0.25)", "(%a + (%b + %a))",
                                          "(%a * (%b * 0.5))", "%w.z"};
      return fill(forms[pick(16)], a, b, operands_call, depth);
    }
    case INT: {
      static const char *const forms[] = {"(%a + %b)", "(%a - %b)", "(%a * %b)", "(%a & %b)", "(%a | %b)",
                                          "(%a ^ %b)", "(%a >> %k)", "(%a << %k)", "(%a >> %ku)", "int(%u)",
                                          "abs(%a)", "min(%a, %b)", "(%a - (%b - %a))", "(-(%a))", "(~%a)"};
      return fill(forms[pick(15)], a, b, operands_call, depth);
    }
    case UINT: {
      static const char *const forms[] = {"(%a + %b)", "(%a * %b)", "(%a >> 1u)", "(%a << 2)", "uint(%i)",
                                          "(%a ^ %b)", "(%a >> %k)"};
      return fill(forms[pick(7)], a, b, operands_call, depth);
    }
    case BOOL:
      return condition(depth);
    case VEC2: {
      static const char *const forms[] = {"vec2(%f, %f)", "(%a + %b)", "(%a * %f)", "(%m * %a)", "%a.yx",
                                          "%w.xy", "(%a * (%b * %f))", "(%a * %m)"};
      return fill(forms[pick(8)], a, b, operands_call, depth);
    }
    case VEC3: {
      static const char *const forms[] = {"vec3(%v, %f)", "(%a + %b)", "(%a * %f)", "%a.zxy", "vec3(%f)"};
      return fill(forms[pick(5)], a, b, operands_call, depth);
    }
    case MAT2: {
      static const char *const forms[] = {"mat2(%f, %f, %f, %f)", "(%a * %b)", "(%a * %f)", "mat2(%v, %v)"};
      return fill(forms[pick(4)], a, b, operands_call, depth);
    }
    case VOID:
      break;
    }
    return a;
  }

  // Fills a form: %a and %b the operands, %f %i %u %v %w %m fresh operands of float, int,
  // uint, vec2, vec3 and mat2, %k a shift count. The operands were made first, so a fresh
  // operand in front of them, which runs first, must read nothing a call among them writes:
  // then it is a literal.
  std::string fill(const char *form, const std::string &a, const std::string &b, bool operands_call, int depth) {
    bool literal_only = operands_call && (std::strstr(form, "%a") || std::strstr(form, "%b"));
    auto fresh_operand = [&](Type type) { return literal_only ? literal(type) : expression(type, depth - 1); };
    std::string result;
    for (const char *c = form; *c; ++c) {
      if (*c != '%') {
        result += *c;
        continue;
      }
      switch (*++c) {
      case 'a':
        result += a;
        literal_only = false;
        break;
      case 'b':
        result += b;
        literal_only = false;
        break;
      case 'f':
        result += fresh_operand(FLOAT);
        break;
      case 'i':
        result += fresh_operand(INT);
        break;
      case 'u':
        result += fresh_operand(UINT);
        break;
      case 'v':
        result += fresh_operand(VEC2);
        break;
      case 'w':
        result += fresh_operand(VEC3);
        break;
      case 'm':
        result += fresh_operand(MAT2);
        break;
      case 'k':
        result += std::to_string(pick(5));
        break;
      default:
        break;
      }
    }
    return result;
  }

  void declare(Type type) {
    std::string value = clamped(type, expression(type, 3));
    std::string name = fresh(type == FLOAT ? "f" : type == INT ? "n" : type == UINT ? "k" : type == BOOL ? "b" : "v");
    // Now and then a nested declaration hides an outer one of the same name.
    if (scopes.size() > 3 && chance(20)) {
      std::vector<const Variable *> outer = visible_variables();
      const Variable *hidden = outer.empty() ? nullptr : outer[pick(static_cast<unsigned>(outer.size()))];
      // The globals are written by name elsewhere, so they stay visible.
      bool global = hidden && (hidden->name == "g0" || hidden->name == "gc");
      if (hidden && hidden->writable && !global && !is_in_innermost_scope(hidden->name))
        name = hidden->name;
    }
    line(std::string(type_names[type]) + " " + name + " = " + value + ";");
    scopes.back().push_back({name, type, true});
  }

  void assign() {
    static const Type types[] = {FLOAT, INT, UINT, VEC2, VEC3, MAT2, BOOL};
    Type type = types[pick(7)];
    const Variable *target = any_variable(type, true);
    if (!target) {
      declare(type);
      return;
    }
    const std::string &name = target->name;
    // A compound assignment reads its target first.
    note_read(name);
    switch (type) {
    case FLOAT:
      if (chance(30))
        line(name + " += " + clamped(FLOAT, expression(FLOAT, 2)) + ";");
      else
        line(name + " = " + clamped(FLOAT, expression(FLOAT, 3)) + ";");
      break;
    case INT: {
      static const char *const operators[] = {" = ", " += ", " ^= ", " -= "};
      line(joined({name, operators[pick(4)], expression(INT, 3), ";"}));
      if (chance(20))
        line(joined({name, chance(50) ? " <<= " : " >>= ", std::to_string(pick(4)), chance(50) ? "u;" : ";"}));
      break;
    }
    case UINT:
      line(joined({name, chance(50) ? " = " : " += ", expression(UINT, 3), ";"}));
      break;
    case VEC2:
      if (chance(40))
        line(joined({name, chance(50) ? ".x" : ".y", " = ", clamped(FLOAT, expression(FLOAT, 2)), ";"}));
      else if (chance(50))
        line(name + ".yx = " + clamped(VEC2, expression(VEC2, 2)) + ";");
      else
        line(name + " = " + clamped(VEC2, expression(VEC2, 3)) + ";");
      break;
    case VEC3:
      if (chance(50))
        line(name + ".zx = " + clamped(VEC2, expression(VEC2, 2)) + ";");
      else
        line(name + " = " + clamped(VEC3, expression(VEC3, 3)) + ";");
      break;
    case MAT2:
      line(name + " = " + clamped(MAT2, expression(MAT2, 2)) + ";");
      break;
    case BOOL:
      line(name + " = " + condition(2) + ";");
      break;
    case VOID:
      break;
    }
  }

  void block(int depth, unsigned count, bool in_loop) {
    scopes.emplace_back();
    ++indent;
    for (unsigned i = 0; i < count; ++i)
      statement(depth, in_loop);
    --indent;
    scopes.pop_back();
  }

  void statement(int depth, bool in_loop) {
    unsigned kind = pick(depth > 0 ? 14 : 8);
    switch (kind) {
    case 0:
    case 1: {
      static const Type types[] = {FLOAT, INT, UINT, VEC2, VEC3, BOOL, MAT2};
      declare(types[pick(7)]);
      break;
    }
    case 2:
    case 3:
    case 4:
      assign();
      break;
    case 5: {
      std::string called = call(chance(50) ? VOID : FLOAT, 2);
      if (!called.empty()) {
        line(called + ";");
      } else {
        note_read("g0");
        line("g0 += " + clamped(FLOAT, expression(FLOAT, 2)) + ";");
      }
      break;
    }
    case 6:
      note_read(struct_name.size() ? struct_name : "gc");
      if (struct_name.size())
        line(struct_name + (chance(50) ? ".n += " + expression(INT, 2) : ".f = " + clamped(FLOAT, expression(FLOAT, 2))) +
             ";");
      else
        line("gc += " + expression(INT, 2) + ";");
      break;
    case 7:
      if (array_name.size())
        line(joined({array_name, "[", chance(50) ? std::to_string(pick(3)) : "clamp(" + expression(INT, 1) + ", 0, 2)",
                     "] = ", clamped(FLOAT, expression(FLOAT, 2)), ";"}));
      else if (in_loop && chance(50))
        line(joined({"if (", condition(2), chance(50) ? ") break;" : ") continue;"}));
      else
        assign();
      break;
    case 8:
    case 9: {
      // A constant condition leaves its branch to be moved into the enclosing block.
      line("if (" + (chance(15) ? std::string("true") : condition(2)) + ")");
      line("{");
      block(depth - 1, 1 + pick(3), in_loop);
      line("}");
      if (chance(50)) {
        line("else");
        line("{");
        block(depth - 1, 1 + pick(3), in_loop);
        line("}");
      }
      break;
    }
    case 10:
    case 11: {
      std::string counter = fresh("j");
      std::string bound = chance(40) ? "i0" : std::to_string(1 + pick(4));
      line("for (int " + counter + " = 0; " + counter + " < " + bound + "; ++" + counter + ")");
      line("{");
      // The body shares the scope of the loop's own variable.
      scopes.push_back({{counter, INT, false}});
      ++indent;
      unsigned count = 1 + pick(3);
      for (unsigned i = 0; i < count; ++i)
        statement(depth - 1, true);
      if (chance(50))
        line(joined({"if (", condition(1), ") ", chance(50) ? "break;" : "continue;"}));
      statement(depth - 1, true);
      --indent;
      scopes.pop_back();
      line("}");
      break;
    }
    case 12:
      if (in_function && chance(60)) {
        line("if (" + condition(1) + ")");
        ++indent;
        line(return_type == VOID ? "return;" : "return " + clamped(return_type, expression(return_type, 2)) + ";");
        --indent;
      } else {
        assign();
      }
      break;
    default:
      if (in_loop)
        line(joined({"if (", condition(1), chance(50) ? ") break;" : ") continue;"}));
      else
        assign();
      break;
    }
  }

  void function(unsigned index) {
    static const Type results[] = {FLOAT, INT, VOID, FLOAT, VEC2};
    static const Type parameter_types[] = {FLOAT, INT, VEC2, FLOAT};
    // A parameter without qualifier is an input; the dialect's "in" is left to its own tests.
    static const char *const qualifiers[] = {"", "out", "inout", ""};
    Function f;
    f.name = "fn" + std::to_string(index);
    f.result = results[pick(5)];
    unsigned count = 1 + pick(3);
    for (unsigned i = 0; i < count; ++i)
      f.parameters.push_back({qualifiers[pick(4)], parameter_types[pick(4)]});
    std::string signature = std::string(type_names[f.result]) + " " + f.name + "(";
    scopes.emplace_back();
    for (unsigned i = 0; i < count; ++i) {
      std::string name = "p" + std::to_string(i);
      std::string qualifier = f.parameters[i].qualifier;
      signature += (i ? ", " : "") + (qualifier.empty() ? "" : qualifier + " ") + type_names[f.parameters[i].type] +
                   " " + name;
      scopes.back().push_back({name, f.parameters[i].type, true});
    }
    line(signature + ")");
    line("{");
    ++indent;
    // An out parameter has no value until given one.
    for (unsigned i = 0; i < count; ++i)
      if (std::string(f.parameters[i].qualifier) == "out")
        line("p" + std::to_string(i) + " = " + literal(f.parameters[i].type) + ";");
    in_function = true;
    return_type = f.result;
    unsigned statements = 2 + pick(3);
    for (unsigned i = 0; i < statements; ++i)
      statement(2, false);
    if (f.result != VOID)
      line("return " + clamped(f.result, expression(f.result, 2)) + ";");
    in_function = false;
    --indent;
    line("}");
    scopes.pop_back();
    functions.push_back(f);
  }

  void main_function() {
    line("void main()");
    line("{");
    ++indent;
    scopes.emplace_back();
    g_start();
    line(joined({"S s0 = S(", clamped(FLOAT, expression(FLOAT, 2)), ", ", expression(INT, 2), ");"}));
    struct_name = "s0";
    line("float a0[3];");
    line("a0[0] = " + literal(FLOAT) + ";");
    line("a0[1] = " + clamped(FLOAT, expression(FLOAT, 2)) + ";");
    line("a0[2] = u1;");
    array_name = "a0";
    static const Type types[] = {FLOAT, INT, UINT, VEC2, VEC3, BOOL};
    for (Type type : types)
      declare(type);
    unsigned statements = 4 + pick(6);
    for (unsigned i = 0; i < statements; ++i)
      statement(3, false);
    std::string floats = "g0 + s0.f + a0[0] + a0[1] + a0[2]";
    std::string ints = "gc + s0.n";
    std::string uints = "0u";
    std::string bools = "0.0";
    for (const Variable &variable : scopes.back()) {
      if (variable.type == FLOAT)
        floats += " + " + variable.name;
      else if (variable.type == VEC2)
        floats += " + " + variable.name + ".x * 0.5 + " + variable.name + ".y * 0.25";
      else if (variable.type == VEC3)
        floats += " + dot(" + variable.name + ", vec3(0.5, 0.25, 0.125))";
      else if (variable.type == MAT2)
        floats += " + " + variable.name + "[0][1] + " + variable.name + "[1][0] * 0.5";
      else if (variable.type == INT)
        ints += " + " + variable.name;
      else if (variable.type == UINT)
        uints += " ^ " + variable.name;
      else if (variable.type == BOOL)
        bools += " + (" + variable.name + " ? 1.0 : 0.0)";
    }
    line("color = vec4(" + floats + ", float(" + ints + "), float(" + uints + " & 65535u), " + bools + ");");
    scopes.pop_back();
    --indent;
    line("}");
  }

  void g_start() {
    line("g0 = " + literal(FLOAT) + ";");
    line("gc = " + literal(INT) + ";");
  }

  std::mt19937 random;
  const std::uint8_t *given = nullptr;
  std::size_t given_size = 0;
  std::size_t used = 0;
  std::string text;
  unsigned indent = 0;
  unsigned names = 0;
  std::vector<std::vector<Variable>> scopes;
  std::vector<Function> functions;
  std::string struct_name;
  std::string array_name;
  bool in_function = false;
  Type return_type = VOID;
  // The variables the statement being written has read so far, by name.
  std::set<std::string> statement_reads;
  // Calls generated so far.
  unsigned calls = 0;
};

}  // namespace

std::string generate_program(std::uint32_t seed) {
  return Generator(seed).program();
}

std::string generate_program(const std::uint8_t *choices, std::size_t size) {
  return Generator(choices, size).program();
}

const UniformValues &generated_uniform_values() {
  static const UniformValues values = {{"u0", {0.25f}}, {"u1", {0.75f}}, {"u2", {1.5f}},
                                       {"i0", {3.0f}},  {"i1", {-5.0f}}, {"w0", {7.0f}}};
  return values;
}

}  // namespace QelTest
