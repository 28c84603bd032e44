/*
 * Creates a unique temporary directory when constructed and deletes its whole tree when destroyed.
 * Also reads and writes whole files as bytes, throwing on failure.
 */
#include "tests/support/scratch_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <stdexcept>

namespace QelTest {

namespace {

// Called by nftw for each entry; remove deletes files and empty directories alike.
int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return ::remove(path); }

}  // namespace

ScratchDir::ScratchDir() {
  const char *base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X's in place, so pattern
  // then holds the created path.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/qel-test-XXXXXX";
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
  // If realpath fails, the path is kept as written; free accepts the null pointer.
  char *real = ::realpath(pattern.c_str(), nullptr);
  dir = real ? real : pattern;
  std::free(real);
}

// Depth first and without following links, so a link out of the tree is only unlinked.
ScratchDir::~ScratchDir() { ::nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

void write_bytes(const std::string &path, const std::string &content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

std::string read_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace QelTest
