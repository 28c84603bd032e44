// The folder's arithmetic against a C program that computes the same operations in
// 32-bit types and writes the results as the folder's literals read back: the shortest float
// text, ".0" appended where it has neither point nor exponent.
#include "gl/glsl/constant_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "optimize_helpers.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

namespace {
namespace constant_folder_reference_test {

using namespace Qel::GL::SL;

namespace {

// value is used only to skip operations with no defined result and conversions out of range. A
// double holds every int32 and uint32 exactly.
struct Operand {
  std::string glsl;
  std::string c;
  double value;
};

// The lowest int is written as an expression because 2147483648 is not an int literal. 33 is wider
// than 32 bits, so shifting by it tests masking: 33 & 31 = 1.
const std::vector<Operand> int_operands = {
    {"0", "0", 0},   {"1", "1", 1},         {"-1", "-1", -1},
    {"7", "7", 7},   {"-7", "-7", -7},      {"2147483647", "2147483647", 2147483647.0},
    {"33", "33", 33}, {"(-2147483647 - 1)", "(-2147483647 - 1)", -2147483648.0}, {"65536", "65536", 65536}};
// 2147483648u sets only the top bit; 4294967295u is the largest uint.
const std::vector<Operand> uint_operands = {
    {"0u", "0u", 0},   {"1u", "1u", 1},
    {"7u", "7u", 7},   {"4294967295u", "4294967295u", 4294967295.0},
    {"33u", "33u", 33}, {"2147483648u", "2147483648u", 2147483648.0}};
// C gets the f suffix so it computes in float. 16777217.0 rounds to 16777216 as a float, and
// 3.4028235e38 is large enough that products overflow to infinity, which prints as UNFOLDED.
const std::vector<Operand> float_operands = {
    {"0.0", "0.0f", 0},          {"1.0", "1.0f", 1},
    {"-1.5", "-1.5f", -1.5},     {"0.1", "0.1f", 0.1},
    {"3.0", "3.0f", 3},          {"1e10", "1e10f", 1e10},
    {"1e-10", "1e-10f", 1e-10},  {"3.4028235e38", "3.4028235e38f", 3.4028235e38},
    {"16777217.0", "16777217.0f", 16777217.0}, {"-2.7", "-2.7f", -2.7}};

// The same integer operators are used for int and uint; the last six are comparisons and give
// bool.
const char *const integer_operators[] = {"+", "-",  "*", "/", "%", "<<", ">>", "&",  "|",
                                         "^", "<", "<=", ">", ">=", "==", "!="};
// Float has no %, shifts or bitwise operators.
const char *const float_operators[] = {"+", "-", "*", "/", "<", "<=", ">", ">=", "==", "!="};

// One operation: its GLSL text for a declaration of the GLSL type, and the C text and
// printing function that compute its expected literal.
struct Case {
  // The GLSL type of the declaration that holds the result; it is bool for comparisons.
  std::string type;
  std::string glsl;
  std::string c;
  // Name of the prelude function that prints the C result as a literal.
  std::string printer;
};

bool is_comparison(const std::string &op) {
  return op == "<" || op == "<=" || op == ">" || op == ">=" || op == "==" || op == "!=";
}

// The C program's shift takes the count's low five bits, as the shading language's
// folding rule states.
std::string c_binary(const std::string &type, const Operand &a, const std::string &op, const Operand &b) {
  // Both operands are cast to the C type, e.g. ((uint32_t)33u), so the C expression works in the
  // same 32-bit type as the GLSL one.
  std::string ca = "((" + type + ")" + a.c + ")", cb = "((" + type + ")" + b.c + ")";
  if (op == "<<" || op == ">>")
    return "(" + type + ")(" + ca + " " + op + " (" + cb + " & 31))";
  return "(" + ca + " " + op + " " + cb + ")";
}

void add_binary(std::vector<Case> &cases, const std::string &glsl_type, const std::string &c_type,
                const std::string &printer, const std::vector<Operand> &operands,
                const std::vector<std::string> &operators) {
  for (const Operand &a : operands)
    for (const std::string &op : operators)
      for (const Operand &b : operands) {
        bool division = op == "/" || op == "%";
        // Integer division or modulo by zero, and INT_MIN / -1, are skipped. The INT_MIN test can
        // only match int operands. Float division by zero is kept and gives infinity or NaN, which
        // prints as UNFOLDED.
        if (division && glsl_type != "float" && (b.value == 0 || (a.value == -2147483648.0 && b.value == -1)))
          continue;  // no defined result: checked apart
        bool comparison = is_comparison(op);
        // A comparison is declared as bool and printed with print_bool, whatever its operand type.
        cases.push_back({comparison ? "bool" : glsl_type, a.glsl + " " + op + " " + b.glsl,
                         c_binary(c_type, a, op, b), comparison ? "print_bool" : printer});
      }
}

std::vector<Case> make_cases() {
  std::vector<Case> cases;
  std::vector<std::string> integer_ops(std::begin(integer_operators), std::end(integer_operators));
  std::vector<std::string> float_ops(std::begin(float_operators), std::end(float_operators));
  // For int, 9 × 16 × 9 = 1296 pairs, less 18 divisions by zero and 2 of INT_MIN / -1, gives 1276
  // cases.
  add_binary(cases, "int", "int32_t", "print_int", int_operands, integer_ops);
  add_binary(cases, "uint", "uint32_t", "print_uint", uint_operands, integer_ops);
  add_binary(cases, "float", "float", "print_float", float_operands, float_ops);
  for (const Operand &a : int_operands) {
    // Under -fwrapv, negating INT_MIN wraps back to INT_MIN, which prints as "(-2147483647-1)".
    cases.push_back({"int", "-(" + a.glsl + ")", "(int32_t)-(" + a.c + ")", "print_int"});
    cases.push_back({"int", "~(" + a.glsl + ")", "(int32_t)~" + a.c, "print_int"});
    cases.push_back({"float", "float(" + a.glsl + ")", "(float)" + a.c, "print_float"});
    cases.push_back({"uint", "uint(" + a.glsl + ")", "(uint32_t)" + a.c, "print_uint"});
    cases.push_back({"bool", "bool(" + a.glsl + ")", "(" + a.c + " != 0)", "print_bool"});
  }
  for (const Operand &a : uint_operands) {
    // Unsigned negation wraps modulo 2^32, e.g. -(1u) gives 4294967295u.
    cases.push_back({"uint", "-(" + a.glsl + ")", "(uint32_t)-(" + a.c + ")", "print_uint"});
    cases.push_back({"uint", "~(" + a.glsl + ")", "(uint32_t)~" + a.c, "print_uint"});
    cases.push_back({"float", "float(" + a.glsl + ")", "(float)" + a.c, "print_float"});
    cases.push_back({"int", "int(" + a.glsl + ")", "(int32_t)" + a.c, "print_int"});
  }
  for (const Operand &a : float_operands) {
    cases.push_back({"float", "-(" + a.glsl + ")", "-(" + a.c + ")", "print_float"});
    cases.push_back({"bool", "bool(" + a.glsl + ")", "(" + a.c + " != 0.0f)", "print_bool"});
    // Conversion is added only when the value fits in int, because C leaves conversions out of
    // range undefined. 1e10 is skipped, and -2.7 truncates to -2.
    if (a.value >= -2147483648.0 && a.value < 2147483648.0)
      cases.push_back({"int", "int(" + a.glsl + ")", "(int32_t)" + a.c, "print_int"});
    // For uint, the value must be above -1 and below 2^32, so -1.5 and -2.7 are skipped, but 0.1
    // gives 0u.
    if (a.value > -1 && a.value < 4294967296.0)
      cases.push_back({"uint", "uint(" + a.glsl + ")", "(uint32_t)" + a.c, "print_uint"});
  }
  return cases;
}

// Prints "UNFOLDED" for results no literal shows. A float is written with the fewest
// significant digits that strtof reads back as the same float, in plain digits where
// 1e-4 <= |v| < 1e8 and with an exponent elsewhere; the lowest int as an expression, since
// its magnitude is no int literal.
const char *c_prelude = R"C(#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
static void print_int(int32_t v) { if (v == INT32_MIN) puts("(-2147483647-1)"); else printf("%d\n", v); }
static void print_uint(uint32_t v) { printf("%uu\n", v); }
static void print_bool(int v) { puts(v ? "true" : "false"); }
static void print_float(float v) {
  char text[64];
  if (!isfinite(v)) { puts("UNFOLDED"); return; }
  int digits = 1;
  for (;; ++digits) {
    snprintf(text, sizeof text, "%.*e", digits - 1, v);
    if (strtof(text, NULL) == v) break;
  }
  float magnitude = fabsf(v);
  if (magnitude == 0.0f || (magnitude >= 1e-4f && magnitude < 1e8f)) {
    int exponent = atoi(strchr(text, 'e') + 1);
    int decimals = digits - 1 - exponent;
    snprintf(text, sizeof text, "%.*f", decimals > 0 ? decimals : 0, v);
  }
  if (!strpbrk(text, ".e")) strcat(text, ".0");
  puts(text);
}
int main(void) {
)C";

// One printer call per case, in case order, so output line i belongs to case i.
std::vector<std::string> reference_results(const std::vector<Case> &cases) {
  std::string program = c_prelude;
  for (const Case &c : cases)
    program += "  " + c.printer + "(" + c.c + ");\n";
  program += "  return 0;\n}\n";
  QelTest::ScratchDir dir;
  QelTest::write_bytes(dir / "fold.c", program);
  QelTest::ProgramRun compile;
  compile.program = "/usr/bin/cc";
  // -fwrapv makes signed overflow wrap, e.g. 2147483647 + 1 gives INT_MIN. -w silences warnings
  // about overflowing constants, and -lm links the math functions the printer uses.
  compile.args = {"cc", "-std=c11", "-w", "-fwrapv", "-O0", "-o", dir / "fold", dir / "fold.c", "-lm"};
  QelTest::ProgramResult built = QelTest::run_program(compile);
  // EXPECT, not ASSERT, lets the run go on; a failed build then shows up as too few lines at the
  // size check.
  EXPECT_EQ(built.exit_code, 0) << built.err;
  QelTest::ProgramRun fold;
  fold.program = dir / "fold";
  fold.args = {"fold"};
  QelTest::ProgramResult run = QelTest::run_program(fold);
  EXPECT_EQ(run.exit_code, 0);
  std::vector<std::string> lines;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);)
    lines.push_back(line);
  return lines;
}

// Every case becomes one declaration v<i> in a single fragment main, so one folding pass covers
// the whole table.
TEST(ConstantFolderReference, AgreesWithCOnEveryOperationOfTheTable) {
  const std::vector<Case> cases = make_cases();
  const std::vector<std::string> want = reference_results(cases);
  ASSERT_EQ(want.size(), cases.size());

  std::string source = "#pragma QEL stage(fragment)\nvoid main() {\n";
  for (std::size_t i = 0; i < cases.size(); ++i)
    source += "  " + cases[i].type + " v" + std::to_string(i) + " = " + cases[i].glsl + ";\n";
  source += "}\n";
  QelTest::ResolvedStage s(source);
  // One folding pass, with no resolve afterwards; the declarations are read as the folder leaves
  // them.
  ConstantFolder().apply(s.stage());

  auto &main = dynamic_cast<FunctionDeclaration &>(*s.stage().content.body.back());
  // Folding keeps every declaration, so statement i still lines up with case i.
  ASSERT_EQ(main.body.body.size(), cases.size());
  std::size_t i = 0;
  for (const Qel::RefPtr<Statement> &statement : main.body.body) {
    const std::string &expected = want[i];
    const Case &c = cases[i++];
    auto *literal = dynamic_cast<Literal *>(dynamic_cast<VariableDeclaration &>(*statement).init_expression.get());
    // An initializer that isn't a Literal compares as "UNFOLDED". The token must match the C text
    // exactly: 3.0 * 1.0 prints "3", which gets ".0" appended to make "3.0", while 1e10 prints in
    // exponent form as "1e+10".
    EXPECT_EQ(literal ? literal->token : "UNFOLDED", expected) << c.glsl;
  }
}

}  // namespace

}  // namespace constant_folder_reference_test
}  // namespace
