#include "tests/gl/builtin/builtin_text_helpers.h"

#include <cstdio>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

#include "tests/support/text_pattern.h"

namespace QelTest {

namespace {

// Reads words in pairs, type then name, so "sampler1D sampler, int lod" gives sampler1D and int.
// The comma stays on the name and is dropped with it.
std::vector<std::string> parameter_types(const std::string &list) {
  std::vector<std::string> types;
  std::istringstream in(list);
  std::string type, name;
  while (in >> type >> name)
    types.push_back(type);
  return types;
}

}  // namespace

std::map<std::string, BuiltinSection> read_builtin_text(const std::string &text) {
  static const QelTest::TextPattern function(R"(^(\w+) (\w+)\(([^)]*)\)(;| \{.*\})$)");
  static const QelTest::TextPattern variable(R"(^(?:patch )?(in|out) (\w+) (\w+)(\[\d*\])?;$)");
  static const QelTest::TextPattern block_start(R"(^(in|out) gl_PerVertex$)");
  static const QelTest::TextPattern member(R"(^  (\w+) (\w+)(\[\d*\])?;$)");
  static const QelTest::TextPattern block_end(R"(^\}(?: (\w+)(\[\d*\]))?;$)");
  static const QelTest::TextPattern stage(R"(^#pragma QEL stage\((\w+)\)$)");

  std::map<std::string, BuiltinSection> sections;
  std::string current = "shared";
  std::string block_interface;
  std::vector<BuiltinVariable> members;
  std::istringstream in(text);
  std::string line;
  std::optional<QelTest::TextPattern::Groups> m;
  while (std::getline(in, line)) {
    BuiltinSection &section = sections[current];
    if ((m = stage.match(line))) {
      current = (*m)[1];
    } else if ((m = function.match(line))) {
      section.functions.push_back({line, (*m)[1], (*m)[2], parameter_types((*m)[3])});
    } else if ((m = block_start.match(line))) {
      block_interface = (*m)[1];
    } else if (!block_interface.empty() && (m = member.match(line))) {
      members.push_back({block_interface, (*m)[1], (*m)[2], (*m)[3], ""});
    } else if (!block_interface.empty() && (m = block_end.match(line))) {
      // Both groups are empty when the block has no instance name.
      for (auto &v : members) {
        // For example, "} gl_in[];" gives "gl_in[]".
        v.block_instance = (*m)[1] + (*m)[2];
        section.variables.push_back(v);
      }
      members.clear();
      block_interface.clear();
    } else if ((m = variable.match(line))) {
      section.variables.push_back({(*m)[1], (*m)[2], (*m)[3], (*m)[4], ""});
    }
  }
  return sections;
}

int run_command(const std::string &command, std::string &out) {
  // Standard error is merged into the output so validator messages reach the log.
  FILE *pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe)
    throw std::runtime_error("cannot run " + command);
  out.clear();
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, got);
  int status = pclose(pipe);
  // Yields -1 when the command did not exit normally, for instance when it was killed by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace QelTest
