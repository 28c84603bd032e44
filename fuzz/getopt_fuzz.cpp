// Command lines: the first byte picks one of several declarations of options and
// positional arguments, the rest splits at NUL bytes into the words. Only usage_error may
// fail, and the usage line and help must then be producible.
#include "core/except.h"
#include "core/getopt.h"
#include "tests/support/list_store.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Qel::GetOpt;

using QelTest::ListStore;

// One target for each option and positional argument; seen is bound with bind_seen_count to the
// verbose option.
struct Variables {
  bool verbose = false;
  int count = 0;
  unsigned level = 0;
  double scale = 0;
  float fps = 0;
  std::string output, size, file, dest;
  std::vector<std::string> includes, words;
  unsigned seen = 0;
};

void declare(GetOpt &getopt, Variables &v, unsigned layout) {
  // The options cover every argument kind: none, required, optional, a long-only one, and a list.
  getopt.add_option('v', "verbose", v.verbose, GetOpt::NO_ARG).bind_seen_count(v.seen);
  getopt.add_option('n', "count", v.count, GetOpt::REQUIRED_ARG).set_help("How many", "N");
  getopt.add_option('l', "level", v.level, GetOpt::OPTIONAL_ARG);
  getopt.add_option(0, "scale", v.scale, GetOpt::OPTIONAL_ARG);
  getopt.add_option('p', "fps", v.fps, GetOpt::REQUIRED_ARG);
  getopt.add_option('o', "output", v.output, GetOpt::REQUIRED_ARG);
  getopt.add_option('f', "fullscreen", v.size, GetOpt::OPTIONAL_ARG);
  getopt.add_option('I', "include", ListStore(v.includes), GetOpt::REQUIRED_ARG);
  // Only the positional arguments differ by layout: one required, two optional, a list between two
  // required ones, or one optional list.
  switch (layout % 4) {
  case 0:
    getopt.add_argument("FILE", v.file, GetOpt::REQUIRED_ARG);
    break;
  case 1:
    getopt.add_argument("FILE", v.file, GetOpt::OPTIONAL_ARG);
    getopt.add_argument("DEST", v.dest, GetOpt::OPTIONAL_ARG);
    break;
  case 2:
    getopt.add_argument("FILE", v.file, GetOpt::REQUIRED_ARG);
    getopt.add_argument("WORD", ListStore(v.words), GetOpt::REQUIRED_ARG);
    getopt.add_argument("DEST", v.dest, GetOpt::REQUIRED_ARG);
    break;
  case 3:
    getopt.add_argument("WORD", ListStore(v.words), GetOpt::OPTIONAL_ARG);
    break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0)
    return 0;
  std::vector<std::string> words{"fuzz"};
  std::string word;
  // The bytes after the first are split at NUL: "a\0b" gives the words fuzz, a and b, and a
  // trailing NUL adds an empty last word.
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  // A lone first byte leaves only the program name.
  if (size > 1)
    words.push_back(word);
  std::vector<const char *> argv;
  for (const std::string &w : words)
    argv.push_back(w.c_str());
  // argv points into words, which stays unchanged from here on, and ends with null as a real argv
  // does.
  argv.push_back(nullptr);

  GetOpt getopt;
  Variables variables;
  // The same first byte picks the layout by its value modulo 4.
  declare(getopt, variables, data[0]);
  try {
    getopt.process(static_cast<unsigned>(words.size()), argv.data());
  } catch (const Qel::usage_error &) {
    (void)getopt.generate_usage(words[0]);
    (void)getopt.generate_help();
  }
  return 0;
}
