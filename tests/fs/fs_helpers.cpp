/*
 * Test helpers that run python3 or a shell command through std::system, with standard output
 * redirected into a file in a fresh ScratchDir, and read that file back line by line; two more
 * wrap symlink and mkdir and throw std::runtime_error with strerror's text on failure.
 */
#include "tests/fs/fs_helpers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace QelTest {

namespace {

// getline drops each newline; a file that can't be opened yields an empty vector.
std::vector<std::string> read_lines(const std::string &file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}


}  // namespace

std::vector<std::string> run_python(const std::string &script, const std::vector<std::string> &input) {
  ScratchDir tmp;
  std::string script_file = tmp / "script.py";
  std::string in_file = tmp / "in.txt";
  std::string out_file = tmp / "out.txt";
  write_bytes(script_file, script);
  std::string lines;
  for (const std::string &line : input)
    lines += line + "\n";
  write_bytes(in_file, lines);
  // The paths are single-quoted for the shell; a nonzero status throws instead of returning
  // partial output.
  std::string command = "python3 '" + script_file + "' < '" + in_file + "' > '" + out_file + "'";
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("python3 failed: " + command);
  return read_lines(out_file);
}

std::vector<std::string> run_command(const std::string &command) {
  ScratchDir tmp;
  std::string out_file = tmp / "out.txt";
  std::string full = command + " > '" + out_file + "'";
  if (std::system(full.c_str()) != 0)
    throw std::runtime_error("command failed: " + command);
  return read_lines(out_file);
}

void make_symlink(const std::string &target, const std::string &link) {
  if (::symlink(target.c_str(), link.c_str()) != 0)
    throw std::runtime_error("symlink " + link + ": " + std::strerror(errno));
}

void make_dir(const std::string &path) {
  if (::mkdir(path.c_str(), 0755) != 0)
    throw std::runtime_error("mkdir " + path + ": " + std::strerror(errno));
}

}  // namespace QelTest
