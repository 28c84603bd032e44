#ifndef QEL_TESTS_GL_GLSL_TREE_TEXT_HELPERS_H
#define QEL_TESTS_GL_GLSL_TREE_TEXT_HELPERS_H

#include <string>

#include "gl/glsl/module.h"
#include "gl/glsl/syntax.h"

namespace QelTest {

// A compact text of a parsed tree, for comparing parser output with hand-written
// expectations. Expressions are fully bracketed: binary and unary operators as
// "(a + b)", "(-a)", "(a++)", assignments as "<a = b>", subscripts "a[i]", members
// "a.b", calls "f(a, b)", conditionals "(c ? a : b)". Statements take one line each;
// the bodies of blocks follow indented by two blanks, between "{" and "}" lines when the
// block is printed with braces.
std::string expression_text(Qel::GL::SL::Expression &expression);
std::string statement_text(Qel::GL::SL::Statement &statement);
std::string block_text(Qel::GL::SL::Block &block);
// The stage's content, after a "stage <name>" line.
std::string stage_text(Qel::GL::SL::Stage &stage);
// Every stage of the module, the shared one first.
std::string module_text(Qel::GL::SL::Module &module);

// Parses the source as the main module of a fresh cache without a collection and gives
// module_text, or "error: " and the message of the exception that ended the parse.
std::string parse_result(const std::string &source, const std::string &name = "x.glsl");

}  // namespace QelTest

#endif
