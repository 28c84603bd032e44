#ifndef QEL_TESTS_GL_BUILTIN_BUILTIN_TEXT_HELPERS_H
#define QEL_TESTS_GL_BUILTIN_BUILTIN_TEXT_HELPERS_H

#include <map>
#include <string>
#include <vector>

namespace QelTest {

// A function of the built-in text, read line by line by the tests' own reader.
struct Prototype {
  std::string line;
  std::string result;
  std::string name;
  std::vector<std::string> parameter_types;
};

// A built-in variable; a block member carries its block's instance ("gl_in[]") or is
// reached directly when the block has no instance name.
struct BuiltinVariable {
  std::string interface;  // "in" or "out"
  std::string type;
  std::string name;
  std::string array;  // "" plain, "[]" unsized, "[4]" sized
  std::string block_instance;
};

struct BuiltinSection {
  std::vector<Prototype> functions;
  std::vector<BuiltinVariable> variables;
};

// The sections of the text by stage name, the shared one under "shared".
std::map<std::string, BuiltinSection> read_builtin_text(const std::string &text);

// Runs a shell command; returns its exit status and puts its output (both streams) in out.
int run_command(const std::string &command, std::string &out);

}  // namespace QelTest

#endif
