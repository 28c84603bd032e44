#include "tests/gl/builtin/builtin_text_helpers.h"

#include <cstdio>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace QelTest {

namespace {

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
  static const std::regex function(R"(^(\w+) (\w+)\(([^)]*)\)(;| \{.*\})$)");
  static const std::regex variable(R"(^(?:patch )?(in|out) (\w+) (\w+)(\[\d*\])?;$)");
  static const std::regex block_start(R"(^(in|out) gl_PerVertex$)");
  static const std::regex member(R"(^  (\w+) (\w+)(\[\d*\])?;$)");
  static const std::regex block_end(R"(^\}(?: (\w+)(\[\d*\]))?;$)");
  static const std::regex stage(R"(^#pragma QEL stage\((\w+)\)$)");

  std::map<std::string, BuiltinSection> sections;
  std::string current = "shared";
  std::string block_interface;
  std::vector<BuiltinVariable> members;
  std::istringstream in(text);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    BuiltinSection &section = sections[current];
    if (std::regex_match(line, m, stage)) {
      current = m[1];
    } else if (std::regex_match(line, m, function)) {
      section.functions.push_back({line, m[1], m[2], parameter_types(m[3])});
    } else if (std::regex_match(line, m, block_start)) {
      block_interface = m[1];
    } else if (!block_interface.empty() && std::regex_match(line, m, member)) {
      members.push_back({block_interface, m[1], m[2], m[3], ""});
    } else if (!block_interface.empty() && std::regex_match(line, m, block_end)) {
      for (auto &v : members) {
        v.block_instance = m[1].matched ? m[1].str() + m[2].str() : "";
        section.variables.push_back(v);
      }
      members.clear();
      block_interface.clear();
    } else if (std::regex_match(line, m, variable)) {
      section.variables.push_back({m[1], m[2], m[3], m[4], ""});
    }
  }
  return sections;
}

int run_command(const std::string &command, std::string &out) {
  FILE *pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe)
    throw std::runtime_error("cannot run " + command);
  out.clear();
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, got);
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace QelTest
