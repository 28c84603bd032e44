#include "tests/gl/core/program_generator_helpers.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "tests/gl/core/program_generator_globals_helpers.h"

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

// STRUCT is the module's struct S { float f; int n; }.
enum Type { FLOAT, INT, UINT, BOOL, VEC2, VEC3, MAT2, VOID, STRUCT };

const char *const type_names[] = {"float", "int", "uint", "bool", "vec2", "vec3", "mat2", "void", "S"};

// A variable of type VOID is one being declared: its name hides outer ones, but nothing
// reads it yet.
struct Variable {
  std::string name;
  Type type;
  bool writable;
  // The element count of an array, 0 for a single value.
  unsigned count = 0;
};

bool is_aggregate(const Variable &variable) {
  return variable.count || variable.type == STRUCT;
}

struct Parameter {
  const char *qualifier;
  Type type;
};

bool by_value(const Parameter &parameter) {
  return std::strcmp(parameter.qualifier, "out") && std::strcmp(parameter.qualifier, "inout");
}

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
// The first choice decides whether the program declares names again (see `scoped`) and
// whether globals take the compiler's names (see `globals`); a program without either makes
// the same choices as before there were such choices.
class Generator {
public:
  explicit Generator(std::uint32_t seed) : random(seed) {}
  Generator(const std::uint8_t *choices, std::size_t size) : random(0), given(choices), given_size(size) {}

  std::string program() {
    // A remainder by 3 of 0 leaves names declared once; below 3, no global takes a made name.
    unsigned first = pick(9);
    scoped = first % 3 != 0;
    if (first >= 3)
      globals.emplace([this](unsigned n) { return pick(n); }, scoped);
    text = globals && !globals->vertex_stage().empty()
               ? globals->vertex_stage()
               : "#pragma QEL stage(vertex)\n"
                 "void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - "
                 "1.0, 0.0, 1.0); }\n";
    text += "#pragma QEL stage(fragment)\n"
            "layout(location=0) out vec4 color;\n"
            "uniform float u0;\nuniform float u1;\nuniform float u2;\nuniform int i0;\nuniform int i1;\n"
            "uniform uint w0;\n"
            "struct S { float f; int n; };\n"
            "float g0;\nint gc;\n";
    scopes.push_back({{"u0", FLOAT, false}, {"u1", FLOAT, false}, {"u2", FLOAT, false}, {"i0", INT, false},
                      {"i1", INT, false}, {"w0", UINT, false}, {"g0", FLOAT, true}, {"gc", INT, true}});
    if (globals)
      declare_globals();
    // The inlined helpers and twins come besides: one function fewer keeps the program's size.
    unsigned function_count = (scoped ? 1 : 2) + pick(2);
    for (unsigned i = 0; i < function_count; ++i)
      function(i);
    if (scoped) {
      unsigned helper_count = pick(3);
      for (unsigned i = 0; i < helper_count; ++i)
        inline_helper(function_count++);
      helpers_callable = true;
      if (chance(35))
        twin_functions(function_count);
    }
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

  // A variable hides a function or a struct type of its name.
  bool names_a_variable(const std::string &name) const {
    for (const Variable *variable : visible_variables())
      if (variable->name == name)
        return true;
    return false;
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
      if (variable->type == type && !is_aggregate(*variable) && (!writable || variable->writable))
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
    case STRUCT:
      break;
    }
    return {};
  }

  std::string leaf(Type type) {
    if (scoped && chance(20)) {
      std::string part = aggregate_part(type);
      if (!part.empty())
        return part;
    }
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
      if (f.result == type && !names_a_variable(f.name))
        candidates.push_back(&f);
    if (candidates.empty())
      return {};
    return call_of(*candidates[pick(static_cast<unsigned>(candidates.size()))], depth);
  }

  std::string call_of(const Function &f, int depth) {
    // Any function may write the globals.
    if (read_in_statement("g0") || read_in_statement("gc"))
      return {};
    std::vector<std::string> used;
    std::string arguments;
    for (const Parameter &parameter : f.parameters) {
      std::string argument;
      if (by_value(parameter)) {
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
    if (scoped)
      for (const Variable *variable : aggregates())
        for (const std::string &part : parts_of(*variable, type))
          options.push_back(part);
    for (unsigned tries = 0; tries < 4 && !options.empty(); ++tries) {
      const std::string &option = options[pick(static_cast<unsigned>(options.size()))];
      std::string root = option.substr(0, option.find_first_of(".["));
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
      std::string called = calls_allowed ? call(type, depth) : std::string();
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
    case STRUCT:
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

  // A scalar with a value; with made_looking, named like a variable the compiler makes.
  void declare(Type type, bool made_looking = false) {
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
    if (scoped && (made_looking || chance(30))) {
      std::string made = made_looking_name();
      if (!made.empty())
        name = made;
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
    case STRUCT:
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
    if (globals && chance(10)) {
      global_use();
      return;
    }
    if (scoped && chance(15)) {
      scoped_statement(depth, in_loop);
      return;
    }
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
    define(f, false);
  }

  // Writes the signature and opens the body with the parameters in its scope.
  void open_function(const Function &f) {
    std::string signature = std::string(type_names[f.result]) + " " + f.name + "(";
    scopes.emplace_back();
    for (std::size_t i = 0; i < f.parameters.size(); ++i) {
      std::string name = "p" + std::to_string(i);
      std::string qualifier = f.parameters[i].qualifier;
      signature += (i ? ", " : "") + (qualifier.empty() ? "" : qualifier + " ") + type_names[f.parameters[i].type] +
                   " " + name;
      scopes.back().push_back({name, f.parameters[i].type, true});
    }
    line(signature + ")");
    line("{");
    ++indent;
    in_function = true;
    return_type = f.result;
  }

  void close_function() {
    in_function = false;
    --indent;
    line("}");
    scopes.pop_back();
  }

  // A function of random statements. One that keeps its calls ends in a conditional return,
  // which the compiler does not inline.
  void define(const Function &f, bool keeps_calls) {
    open_function(f);
    // An out parameter has no value until given one.
    for (std::size_t i = 0; i < f.parameters.size(); ++i)
      if (std::string(f.parameters[i].qualifier) == "out")
        line("p" + std::to_string(i) + " = " + literal(f.parameters[i].type) + ";");
    unsigned statements = 2 + pick(3);
    for (unsigned i = 0; i < statements; ++i)
      statement(2, false);
    if (keeps_calls) {
      line("if (" + condition(1) + ")");
      ++indent;
      line(f.result == VOID ? "return;" : "return " + clamped(f.result, expression(f.result, 2)) + ";");
      --indent;
    }
    if (f.result != VOID)
      line("return " + clamped(f.result, expression(f.result, 2)) + ";");
    close_function();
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
    if (scoped)
      main_aggregates();
    unsigned statements = 4 + pick(6);
    for (unsigned i = 0; i < statements; ++i)
      statement(3, false);
    if (scoped)
      call_the_rest();
    if (globals)
      use_every_global();
    std::string floats = "g0 + s0.f + a0[0] + a0[1] + a0[2]";
    std::string ints = "gc + s0.n";
    std::string uints = "0u";
    std::string bools = "0.0";
    for (const Variable &variable : scopes.back()) {
      if (is_aggregate(variable))
        observe(variable, floats, ints);
      else if (variable.type == FLOAT)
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

  // ---- Names declared again ----

  // The arrays and structs a name reaches here.
  std::vector<const Variable *> aggregates() const {
    std::vector<const Variable *> found;
    for (const Variable *variable : visible_variables())
      if (is_aggregate(*variable))
        found.push_back(variable);
    return found;
  }

  // The parts of a value that have the wanted type: itself, its components or members.
  static void parts_of_value(const std::string &value, Type type, Type wanted, std::vector<std::string> &parts) {
    if (type == wanted) {
      parts.push_back(value);
    } else if (type == VEC2 && wanted == FLOAT) {
      parts.push_back(value + ".x");
      parts.push_back(value + ".y");
    } else if (type == STRUCT && wanted == FLOAT) {
      parts.push_back(value + ".f");
    } else if (type == STRUCT && wanted == INT) {
      parts.push_back(value + ".n");
    }
  }

  // The parts of an aggregate that have the wanted type, by constant subscripts.
  static std::vector<std::string> parts_of(const Variable &variable, Type wanted) {
    std::vector<std::string> parts;
    if (!variable.count)
      parts_of_value(variable.name, variable.type, wanted, parts);
    for (unsigned i = 0; i < variable.count; ++i)
      parts_of_value(variable.name + "[" + std::to_string(i) + "]", variable.type, wanted, parts);
    return parts;
  }

  // Adds every float and int part of an aggregate to the sums, each part weighed apart so
  // that two parts exchanged show.
  static void observe(const Variable &variable, std::string &floats, std::string &ints) {
    static const char *const weights[] = {"1.0", "0.5", "0.25", "0.75", "1.5", "0.375"};
    std::vector<std::string> parts = parts_of(variable, FLOAT);
    for (std::size_t i = 0; i < parts.size(); ++i)
      floats += " + " + parts[i] + " * " + weights[i % 6];
    parts = parts_of(variable, INT);
    for (std::size_t i = 0; i < parts.size(); ++i)
      ints += " + " + parts[i] + " * " + std::to_string(i + 1);
  }

  // An operand from a visible aggregate; now and then by a subscript the compiler cannot
  // resolve, which keeps the array whole.
  std::string aggregate_part(Type type) {
    std::vector<const Variable *> found;
    for (const Variable *variable : aggregates())
      if (!parts_of(*variable, type).empty())
        found.push_back(variable);
    if (found.empty())
      return {};
    const Variable &variable = *found[pick(static_cast<unsigned>(found.size()))];
    note_read(variable.name);
    std::vector<std::string> parts;
    if (variable.count && chance(10))
      parts_of_value(variable.name + "[" + any_subscript(variable.count) + "]", variable.type, type, parts);
    else
      parts = parts_of(variable, type);
    return parts[pick(static_cast<unsigned>(parts.size()))];
  }

  std::string any_subscript(unsigned count) {
    return "clamp(" + leaf(INT) + ", 0, " + std::to_string(count - 1) + ")";
  }

  // Names of aggregates: few, so that functions and blocks declare the same ones, some of
  // them like the compiler's names for an element or a renamed variable.
  std::string pool_name() {
    static const char *const bases[] = {"a", "t1", "q"};
    std::string name = bases[pick(3)];
    if (chance(30))
      name += "_" + std::to_string(pick(2));
    if (chance(20))
      name += "_1";
    return name;
  }

  // The name unless the innermost scope has it already.
  std::string unused_name(const std::string &name) {
    return is_in_innermost_scope(name) ? fresh("r") : name;
  }

  // A name the compiler could make from a visible one: an element or member of an
  // aggregate split into variables ("t1_1", "q_0_f", "a0_2"), a variable renamed for
  // uniqueness ("f3_1"), or an aggregate's name. Empty when the innermost scope has it.
  std::string made_looking_name() {
    std::vector<std::string> names;
    for (const Variable *variable : visible_variables()) {
      names.push_back(variable->name + "_1");
      for (unsigned i = 0; i < variable->count; ++i) {
        std::string element = variable->name + "_" + std::to_string(i);
        names.push_back(element);
        if (variable->type == STRUCT) {
          names.push_back(element + "_f");
          names.push_back(element + "_n");
        }
      }
      if (variable->type == STRUCT && !variable->count) {
        names.push_back(variable->name + "_f");
        names.push_back(variable->name + "_n");
      }
    }
    if (struct_name.size()) {
      names.push_back(struct_name + "_f");
      names.push_back(struct_name + "_n");
    }
    if (array_name.size())
      for (unsigned i = 0; i < 3; ++i)
        names.push_back(array_name + "_" + std::to_string(i));
    names.push_back(pool_name());
    std::string name = names[pick(static_cast<unsigned>(names.size()))];
    return is_in_innermost_scope(name) ? std::string() : name;
  }

  // Declares an array, a struct or an array of structs and gives every part a value before
  // anything reads it: until then the name only hides outer ones.
  void aggregate_declaration(const std::string &name) {
    static const Type types[] = {FLOAT, VEC2, INT, STRUCT, STRUCT};
    unsigned shape = pick(5);
    Variable variable{name, types[shape], true, shape == 4 ? 0 : 2 + pick(2)};
    scopes.back().push_back({name, VOID, false});
    std::string declared = std::string(type_names[variable.type]) + " " + name;
    if (!variable.count && chance(50)) {
      line(joined({declared, " = ", struct_value(), ";"}));
    } else if (!variable.count) {
      line(declared + ";");
      give_value(name, STRUCT, false);
    } else {
      line(declared + "[" + std::to_string(variable.count) + "];");
      for (unsigned i = 0; i < variable.count; ++i)
        give_value(name + "[" + std::to_string(i) + "]", variable.type, true);
    }
    scopes.back().back() = variable;
  }

  std::string struct_value() {
    return joined({"S(", clamped(FLOAT, expression(FLOAT, 2)), ", ", expression(INT, 2), ")"});
  }

  // A whole struct is given by its constructor or member by member.
  void give_value(const std::string &target, Type type, bool whole) {
    if (type != STRUCT)
      line(target + " = " + clamped(type, expression(type, 2)) + ";");
    else if (whole && chance(50))
      line(target + " = " + struct_value() + ";");
    else {
      line(target + ".f = " + clamped(FLOAT, expression(FLOAT, 2)) + ";");
      line(target + ".n = " + expression(INT, 2) + ";");
    }
  }

  // A new value for a part of a visible aggregate.
  void part_assignment() {
    std::vector<const Variable *> found = aggregates();
    if (found.empty()) {
      assign();
      return;
    }
    const Variable &variable = *found[pick(static_cast<unsigned>(found.size()))];
    note_read(variable.name);
    std::string target = variable.name;
    if (variable.count)
      target += "[" + (chance(15) ? any_subscript(variable.count) : std::to_string(pick(variable.count))) + "]";
    switch (variable.type) {
    case FLOAT:
      line(target + (chance(30) ? " += " : " = ") + clamped(FLOAT, expression(FLOAT, 2)) + ";");
      break;
    case VEC2:
      if (chance(40))
        line(joined({target, chance(50) ? ".x" : ".y", " = ", clamped(FLOAT, expression(FLOAT, 2)), ";"}));
      else
        line(target + " = " + clamped(VEC2, expression(VEC2, 2)) + ";");
      break;
    case INT:
      line(joined({target, chance(50) ? " += " : " = ", expression(INT, 2), ";"}));
      break;
    default:
      if (chance(50))
        line(target + ".f = " + clamped(FLOAT, expression(FLOAT, 2)) + ";");
      else
        line(target + ".n += " + expression(INT, 2) + ";");
      break;
    }
  }

  // The shapes that declare names again: arrays and structs, parts of them written,
  // scalars named like the compiler's variables, calls of inlined helpers, and blocks that
  // hide outer names.
  void scoped_statement(int depth, bool in_loop) {
    static const Type types[] = {FLOAT, INT, VEC2};
    switch (pick(depth > 0 ? 6 : 4)) {
    case 0:
      aggregate_declaration(unused_name(pool_name()));
      break;
    case 1:
      part_assignment();
      break;
    case 2:
      if (!helper_call())
        declare(types[pick(3)], true);
      break;
    case 3:
      declare(types[pick(3)], true);
      break;
    default:
      hiding_block(depth, in_loop);
      break;
    }
  }

  // A block that first declares a visible name again: under a condition the compiler
  // resolves (true, or false with an else), under another condition, or as a loop's body.
  void hiding_block(int depth, bool in_loop) {
    unsigned form = pick(4);
    if (form == 3) {
      std::string counter = fresh("j");
      line("for (int " + counter + " = 0; " + counter + " < " + std::to_string(1 + pick(3)) + "; ++" + counter + ")");
      line("{");
      // The body shares the scope of the loop's own variable.
      scopes.push_back({{counter, INT, false}});
      hiding_body(depth - 1, true);
      line("}");
      return;
    }
    line("if (" + (form == 0 ? std::string("true") : form == 1 ? std::string("false") : condition(2)) + ")");
    line("{");
    scopes.emplace_back();
    hiding_body(depth - 1, in_loop);
    line("}");
    if (form == 1 || (form == 2 && chance(40))) {
      line("else");
      line("{");
      scopes.emplace_back();
      hiding_body(depth - 1, in_loop);
      line("}");
    }
  }

  // The statements of a block whose scope is open; closes it.
  void hiding_body(int depth, bool in_loop) {
    ++indent;
    static const Type types[] = {FLOAT, INT, VEC2};
    std::vector<const Variable *> found = aggregates();
    if (!found.empty() && chance(70))
      aggregate_declaration(unused_name(found[pick(static_cast<unsigned>(found.size()))]->name));
    else if (chance(50))
      declare(types[pick(3)], true);
    else
      aggregate_declaration(unused_name(pool_name()));
    unsigned count = 1 + pick(2);
    for (unsigned i = 0; i < count; ++i)
      statement(depth, in_loop);
    --indent;
    scopes.pop_back();
  }

  // An inlined helper must not change the globals: what the calling statement reads of
  // them would be read after the change.
  void set_globals_writable(bool writable) {
    for (Variable &variable : scopes.front())
      if (variable.name == "g0" || variable.name == "gc")
        variable.writable = writable;
  }

  // A function without conditions, loops or out parameters, called once, which the
  // compiler inlines: its arrays and structs take the names its callers use too.
  void inline_helper(unsigned index) {
    Function f;
    f.name = "fn" + std::to_string(index);
    f.result = FLOAT;
    unsigned count = 1 + pick(2);
    for (unsigned i = 0; i < count; ++i)
      f.parameters.push_back({chance(50) ? "in" : "", chance(50) ? FLOAT : VEC2});
    open_function(f);
    calls_allowed = false;
    set_globals_writable(false);
    unsigned locals = 1 + pick(2);
    for (unsigned i = 0; i < locals; ++i) {
      std::string name = unused_name(pool_name());
      helper_locals.push_back(name);
      aggregate_declaration(name);
    }
    if (chance(50))
      declare(chance(50) ? FLOAT : INT, true);
    std::string floats = expression(FLOAT, 1);
    std::string ints = "0";
    for (const Variable &variable : scopes.back()) {
      if (is_aggregate(variable))
        observe(variable, floats, ints);
      else if (variable.type == FLOAT)
        floats += " + " + variable.name;
      else if (variable.type == INT)
        ints += " + " + variable.name;
    }
    line("return " + clamped(FLOAT, floats + " + float(" + ints + ")") + ";");
    set_globals_writable(true);
    calls_allowed = true;
    close_function();
    helpers.push_back(f);
  }

  // A call of an inlined helper not called yet, its result given to a float; false when
  // every helper has its call.
  bool helper_call() {
    if (!helpers_callable || helpers.empty())
      return false;
    std::size_t index = pick(static_cast<unsigned>(helpers.size()));
    Function f = helpers[index];
    helpers.erase(helpers.begin() + static_cast<std::ptrdiff_t>(index));
    std::string target = any_variable(FLOAT, true)->name;
    bool add = chance(50);
    if (add)
      note_read(target);
    // Operands without effects, which the copied body may run after.
    std::string arguments;
    for (const Parameter &parameter : f.parameters)
      arguments += (arguments.empty() ? "" : ", ") + leaf(parameter.type);
    line(target + (add ? " += " : " = ") + clamped(FLOAT, f.name + "(" + arguments + ")") + ";");
    return true;
  }

  // Functions alike but for how one parameter passes (by value, inout or out), each ending
  // in a conditional return so that its calls stay: SPIR-V gives a parameter passed by
  // reference a type of its own.
  void twin_functions(unsigned index) {
    static const Type results[] = {FLOAT, VEC2, INT, VOID};
    static const Type parameter_types[] = {FLOAT, INT, VEC2};
    static const char *const passes[] = {"", "inout", "out"};
    Function base;
    base.result = results[pick(4)];
    unsigned count = 1 + pick(3);
    for (unsigned i = 0; i < count; ++i)
      base.parameters.push_back({chance(50) ? "in" : "", parameter_types[pick(3)]});
    unsigned varied = pick(count);
    unsigned first = pick(3);
    unsigned twin_count = 2 + pick(2);
    for (unsigned i = 0; i < twin_count; ++i) {
      Function twin = base;
      twin.name = "fn" + std::to_string(index + i);
      unsigned pass = (first + i) % 3;
      twin.parameters[varied].qualifier = pass == 0 && chance(50) ? "in" : passes[pass];
      define(twin, true);
      twins.push_back(twin);
    }
  }

  // Arrays and structs of main, often named as an inlined helper's own.
  void main_aggregates() {
    unsigned count = 1 + pick(2);
    for (unsigned i = 0; i < count; ++i) {
      std::string name = helper_locals.size() && chance(70)
                             ? helper_locals[pick(static_cast<unsigned>(helper_locals.size()))]
                             : pool_name();
      aggregate_declaration(unused_name(name));
    }
  }

  // Calls every helper not called yet and every twin once more: the compiler drops a
  // function without calls unseen.
  void call_the_rest() {
    while (helper_call()) {
    }
    for (const Function &f : twins) {
      std::string called = call_of(f, 2);
      if (called.empty())
        continue;
      if (f.result == VOID) {
        line(called + ";");
        continue;
      }
      std::string name = fresh(f.result == FLOAT ? "f" : f.result == INT ? "n" : "v");
      line(std::string(type_names[f.result]) + " " + name + " = " + clamped(f.result, called) + ";");
      scopes.back().push_back({name, f.result, true});
    }
  }

  // ---- Globals named like the compiler's variables ----

  static Type type_named(const std::string &name) {
    Type type = FLOAT;
    for (Type t : {FLOAT, VEC2, VEC3})
      if (name == type_names[t])
        type = t;
    return type;
  }

  void declare_globals() {
    text += globals->fragment_declarations();
    for (const GlobalValue &input : globals->inputs())
      scopes.front().push_back({input.name, type_named(input.type), false});
    for (const GlobalFunction &global : globals->functions()) {
      Function f{global.name, type_named(global.result), {}};
      for (const std::string &parameter : global.parameters)
        f.parameters.push_back({"", type_named(parameter)});
      functions.push_back(f);
      global_functions.push_back(f);
    }
  }

  // A variable of a global struct type, a call of a global function or a copy of a block's
  // member, where the compiler may have made a variable of the same name.
  void global_use() {
    switch (pick(3)) {
    case 0:
      if (global_struct_declaration())
        return;
      break;
    case 1:
      if (global_call())
        return;
      break;
    default:
      if (input_copy())
        return;
      break;
    }
    assign();
  }

  bool global_struct_declaration() {
    std::vector<std::string> found;
    for (const std::string &type : globals->struct_types())
      if (!names_a_variable(type))
        found.push_back(type);
    if (found.empty())
      return false;
    const std::string &type = found[pick(static_cast<unsigned>(found.size()))];
    std::string name = fresh("r");
    line(joined({type, " ", name, " = ", type, "(", clamped(FLOAT, expression(FLOAT, 2)), ", ", expression(INT, 2),
                 ");"}));
    scopes.back().push_back({name, STRUCT, true});
    return true;
  }

  bool global_call() {
    std::vector<const Function *> found;
    for (const Function &f : global_functions)
      if (!names_a_variable(f.name))
        found.push_back(&f);
    if (found.empty())
      return false;
    const Function &f = *found[pick(static_cast<unsigned>(found.size()))];
    std::string called = call_of(f, 2);
    if (called.empty())
      return false;
    declare_value(f.result, called);
    return true;
  }

  // A copy of a block's member that no variable hides.
  bool input_copy() {
    std::vector<const Variable *> found;
    for (const Variable *variable : visible_variables())
      if (is_input(*variable))
        found.push_back(variable);
    if (found.empty())
      return false;
    const Variable &input = *found[pick(static_cast<unsigned>(found.size()))];
    note_read(input.name);
    declare_value(input.type, joined({input.name, " * ", literal(FLOAT), " + ", expression(input.type, 2)}));
    return true;
  }

  bool is_input(const Variable &variable) const {
    for (const Variable &global : scopes.front())
      if (&global == &variable)
        for (const GlobalValue &input : globals->inputs())
          if (input.name == variable.name)
            return true;
    return false;
  }

  void declare_value(Type type, const std::string &value) {
    std::string name = fresh(type == FLOAT ? "f" : "v");
    line(std::string(type_names[type]) + " " + name + " = " + clamped(type, value) + ";");
    scopes.back().push_back({name, type, true});
  }

  // At the end of main, beside the arrays and structs it split, every global that no
  // variable hides: the final sum observes what these declare.
  void use_every_global() {
    for (const std::string &type : globals->struct_types())
      if (!names_a_variable(type)) {
        std::string name = fresh("r");
        line(joined({type, " ", name, " = ", type, "(", literal(FLOAT), ", ", literal(INT), ");"}));
        scopes.back().push_back({name, STRUCT, true});
      }
    for (const Function &f : global_functions)
      if (!names_a_variable(f.name)) {
        std::string called = call_of(f, 2);
        if (!called.empty())
          declare_value(f.result, called);
      }
    std::vector<const Variable *> inputs;
    for (const Variable *variable : visible_variables())
      if (is_input(*variable))
        inputs.push_back(variable);
    for (const Variable *input : inputs)
      declare_value(input->type, input->name);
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
  // Whether the program declares names again: arrays and structs named alike in functions
  // and nested blocks, names like those the compiler makes, inlined helpers and twins.
  bool scoped = false;
  // Off in the inlined helpers, whose calls must leave everything else as it was.
  bool calls_allowed = true;
  // The inlined helpers not called yet, once they may be.
  std::vector<Function> helpers;
  bool helpers_callable = false;
  // The names of the helpers' arrays and structs.
  std::vector<std::string> helper_locals;
  std::vector<Function> twins;
  // Globals under names the compiler makes, and among `functions` those they define.
  std::optional<MadeNameGlobals> globals;
  std::vector<Function> global_functions;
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
