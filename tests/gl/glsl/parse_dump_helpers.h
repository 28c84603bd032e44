#ifndef QEL_TESTS_GL_GLSL_PARSE_DUMP_HELPERS_H
#define QEL_TESTS_GL_GLSL_PARSE_DUMP_HELPERS_H

#include <string>

#include "gl/glsl/module.h"

namespace QelTest {

// The DumpTree text, without colours, of every stage of the module, the shared one first.
std::string module_dump(const Qel::GL::SL::Module &module);

// Parses the source as the main module of a fresh cache without a collection and gives
// module_dump, or "error: " and the message of the exception that ended the parse.
std::string parse_dump(const std::string &source, const std::string &name = "x.glsl");

// The subtree below the first line of the dump that ends in `parent`, its lines without
// the columns they share with that line; the whole dump when no line ends so.
std::string dump_below(const std::string &dump, const std::string &parent);

}  // namespace QelTest

#endif
