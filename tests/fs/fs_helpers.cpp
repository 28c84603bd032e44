#include "tests/fs/fs_helpers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ftw.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace QelTest {

namespace {

std::vector<std::string> read_lines(const std::string &file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
  return ::remove(path);
}

}  // namespace

std::vector<std::string> run_python(const std::string &script, const std::vector<std::string> &input) {
  TempDir tmp;
  std::string script_file = tmp / "script.py";
  std::string in_file = tmp / "in.txt";
  std::string out_file = tmp / "out.txt";
  write_file(script_file, script);
  std::string lines;
  for (const std::string &line : input)
    lines += line + "\n";
  write_file(in_file, lines);
  std::string command = "python3 '" + script_file + "' < '" + in_file + "' > '" + out_file + "'";
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("python3 failed: " + command);
  return read_lines(out_file);
}

std::vector<std::string> run_command(const std::string &command) {
  TempDir tmp;
  std::string out_file = tmp / "out.txt";
  std::string full = command + " > '" + out_file + "'";
  if (std::system(full.c_str()) != 0)
    throw std::runtime_error("command failed: " + command);
  return read_lines(out_file);
}

TempDir::TempDir() {
  const char *base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/qel-test-XXXXXX";
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
  // Resolved, so that paths under it compare equal to what realpath makes of them.
  char *real = ::realpath(pattern.c_str(), nullptr);
  dir = real ? real : pattern;
  std::free(real);
}

TempDir::~TempDir() {
  // Depth first and without following links, so a link out of the tree is only unlinked.
  ::nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void write_file(const std::string &path, const std::string &content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  if (!out)
    throw std::runtime_error("cannot write " + path);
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
