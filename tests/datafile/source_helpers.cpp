/*
 * Runs shell commands for the tests and captures their standard output as lines, and quotes words
 * so that they reach a command as single arguments.
 */
#include "tests/datafile/source_helpers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace QelTest {

namespace {


}  // namespace

std::vector<std::string> run_lines(const std::string &command) {
  ScratchDir tmp;
  std::string out_file = tmp / "out.txt";
  // Standard output goes to a file in a fresh scratch directory and is read back once the command
  // ends. Standard error is not captured.
  std::string full = command + " > " + shell_quote(out_file);
  // Any nonzero status from std::system counts as a failure, whether it comes from the shell or
  // from the command.
  if (std::system(full.c_str()) != 0)
    throw std::runtime_error("command failed: " + command);
  std::ifstream in(out_file);
  std::vector<std::string> lines;
  std::string line;
  // A trailing line feed adds no empty line, and a last line without one is still kept.
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

std::string shell_quote(const std::string &word) {
  std::string quoted = "'";
  for (char c : word) {
    // Each quote closes the quoting, adds an escaped quote and reopens it, so it's becomes
    // 'it'\''s'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

}  // namespace QelTest
