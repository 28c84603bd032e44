/*
 * Tests Qel::GetOpt, which binds command-line options and positional arguments to caller variables
 * and fills them in process from an argc/argv pair. Launcher declares a sample option set, and its
 * process puts the command name in front and turns a thrown usage_error into a return value. That
 * error's what() names the first problem, and its help() holds the usage line or, for --help, the
 * full help. Tables of word lists with expected results drive most tests, and the built-in --help
 * comes first in every usage line shown.
 */
#include "core/getopt.h"
#include "tests/support/list_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/except.h"

namespace {
namespace getopt_test {

namespace {

using Qel::GetOpt;

using QelTest::ListStore;

// The launcher's options: help, f/fullscreen with an optional SIZE, no-music, p/fps
// with a required number.
struct Launcher {
  GetOpt getopt;
  std::string fullscreen;
  bool no_music = false;
  float fps = 0;
  unsigned fullscreen_count = 0;
  std::vector<std::string> words;
  // Kept so that the seen count can be read through the Option as well as through the bound
  // counter.
  GetOpt::Option *f = nullptr;

  // With capture_words, positional words are collected in words through an optional list argument;
  // without it, the usage line has no WORD part.
  explicit Launcher(bool capture_words = false) {
    f = &getopt.add_option('f', "fullscreen", fullscreen, GetOpt::OPTIONAL_ARG)
             .set_help("Start in fullscreen mode", "SIZE")
             .bind_seen_count(fullscreen_count);
    getopt.add_option(0, "no-music", no_music, GetOpt::NO_ARG).set_help("Disable music playback");
    getopt.add_option('p', "fps", fps, GetOpt::REQUIRED_ARG).set_help("Run at NUM fps", "NUM");
    if (capture_words)
      getopt.add_argument("WORD", ListStore(words), GetOpt::OPTIONAL_ARG);
  }

  // The usage_error's message, or nothing when process returned.
  std::optional<Qel::usage_error> process(std::vector<const char *> words) {
    // GetOpt reads the first word as the command name, so "demo" goes in front and the case tables
    // list only the user's words.
    words.insert(words.begin(), "demo");
    try {
      getopt.process(words.size(), words.data());
    } catch (const Qel::usage_error &e) {
      return e;
    }
    return std::nullopt;
  }
};

// Optional values show as [=SIZE] and required ones as =NUM, with short and long names joined by
// '|'.
const char *const USAGE = "demo [--help] [-f|--fullscreen[=SIZE]] [--no-music] [-p|--fps=NUM]";
// Left columns: "    --help" (10), "-f, --fullscreen[=SIZE]" (23), "    --no-music" (14),
// "-p, --fps=NUM" (13); the help texts start two spaces after the longest.
const char *const HELP =
    "Options:\n"
    "      --help               Displays this help\n"
    "  -f, --fullscreen[=SIZE]  Start in fullscreen mode\n"
    "      --no-music           Disable music playback\n"
    "  -p, --fps=NUM            Run at NUM fps\n";

struct ParseCase {
  std::vector<const char *> words;
  const char *error;  // "" when process succeeds
  std::string fullscreen;
  // How many times -f or --fullscreen was seen, as counted through bind_seen_count.
  unsigned fullscreen_seen;
  float fps;
  bool no_music;
  std::vector<std::string> positional;
};

// A lone "-" is neither an option nor a positional word. "--fullscreen 800x600" leaves 800x600 as
// a positional word because optional values must be attached. "-fp" gives f the value "p", while
// "-pf" hands "f" to fps and fails to convert. A later value overrides an earlier one, so
// "--fps=60 -p 2.5" ends at 2.5.
const ParseCase parse_cases[] = {
  // Nothing given.
  {{}, "", "", 0, 0, false, {}},
  {{"-"}, "", "", 0, 0, false, {}},
  // An optional value is only taken when attached.
  {{"-f"}, "", "", 1, 0, false, {}},
  {{"-f800x600"}, "", "800x600", 1, 0, false, {}},
  {{"--fullscreen=800x600"}, "", "800x600", 1, 0, false, {}},
  {{"--fullscreen", "800x600"}, "", "", 1, 0, false, {"800x600"}},
  {{"--fullscreen="}, "", "", 1, 0, false, {}},
  {{"-f", "-f", "-f"}, "", "", 3, 0, false, {}},
  // A required value attached or in the next word.
  {{"-p", "60"}, "", "", 0, 60, false, {}},
  {{"-p60"}, "", "", 0, 60, false, {}},
  {{"--fps=60"}, "", "", 0, 60, false, {}},
  {{"--fps", "60"}, "", "", 0, 60, false, {}},
  {{"--fps=60", "-p", "2.5"}, "", "", 0, 2.5f, false, {}},
  {{"--fps"}, "--fps requires an argument", "", 0, 0, false, {}},
  {{"-p"}, "-p requires an argument", "", 0, 0, false, {}},
  {{"-fp"}, "", "p", 1, 0, false, {}},  // f takes the rest of the group
  {{"-p", "-x"}, "Invalid argument for --fps (conversion of '-x' to floating-point)", "", 0, 0, false, {}},
  {{"--fps", "--help"}, "Invalid argument for --fps (conversion of '--help' to floating-point)", "", 0, 0,
   false, {}},
  {{"--fps=abc"}, "Invalid argument for --fps (conversion of 'abc' to floating-point)", "", 0, 0, false, {}},
  {{"-pf"}, "Invalid argument for --fps (conversion of 'f' to floating-point)", "", 0, 0, false, {}},
  // Options without a value.
  {{"--no-music"}, "", "", 0, 0, true, {}},
  {{"--no-music=1"}, "--no-music takes no argument", "", 0, 0, false, {}},
  // Unknown options; long names are never abbreviated.
  {{"-x"}, "Unknown option -x", "", 0, 0, false, {}},
  {{"-fx"}, "", "x", 1, 0, false, {}},
  {{"--bogus"}, "Unknown option --bogus", "", 0, 0, false, {}},
  {{"--full"}, "Unknown option --full", "", 0, 0, false, {}},
  {{"--bogus=3"}, "Unknown option --bogus", "", 0, 0, false, {}},
  // Parsing stops at the first problem; what was stored before it stays.
  {{"--fps=60", "--bogus", "--no-music"}, "Unknown option --bogus", "", 0, 60, false, {}},
  // Positional words, and "--" ending the options.
  {{"a", "-f", "b"}, "", "", 1, 0, false, {"a", "b"}},
  {{"--", "-x", "--fps"}, "", "", 0, 0, false, {"-x", "--fps"}},
  {{"-p", "5", "--"}, "", "", 0, 5, false, {}},
};

// A fresh Launcher per row keeps values from leaking between rows; label repeats the words in
// every failure message.
TEST(GetOpt, ParsesTheLauncherOptions) {
  for (const auto &c : parse_cases) {
    std::string label;
    for (const char *w : c.words)
      label += std::string(" ") + w;
    Launcher l(true);
    auto error = l.process(c.words);
    // A non-empty expected error means process must have thrown, and an empty one means it must
    // have returned.
    if (*c.error) {
      ASSERT_TRUE(error) << label;
      EXPECT_STREQ(error->what(), c.error) << label;
      // A problem's help() is the one-line usage after "Usage: ", and it includes the WORD list
      // because this Launcher captures words.
      EXPECT_EQ(error->help(), std::string("Usage: ") + "demo [--help] [-f|--fullscreen[=SIZE]] [--no-music] "
                                                          "[-p|--fps=NUM] [<WORD> ...]")
          << label;
    } else {
      EXPECT_FALSE(error) << label << ": " << error->what();
    }
    // Bound values are compared even after an error, since each row records what was stored before
    // parsing stopped.
    EXPECT_EQ(l.fullscreen, c.fullscreen) << label;
    EXPECT_EQ(l.fullscreen_count, c.fullscreen_seen) << label;
    EXPECT_EQ(l.f->get_seen_count(), c.fullscreen_seen) << label;
    EXPECT_EQ(l.fps, c.fps) << label;
    EXPECT_EQ(l.no_music, c.no_music) << label;
    if (!*c.error) {
      EXPECT_EQ(l.words, c.positional) << label;
    }
  }
}

// Once --help is reached, the help error is thrown even if later words are bad, as in "--help
// --fps" with its value missing; a problem before --help, as in "--bogus --help", is reported
// instead, with the one-line usage.
TEST(GetOpt, HelpWinsOnlyBeforeAProblem) {
  // The help text is a blank line, "Usage:", the "[options]" form of the usage indented two
  // spaces, another blank line, and then the options table.
  const std::string help = std::string("\nUsage:\n  demo [options]\n\n") + HELP;
  for (std::vector<const char *> words : std::vector<std::vector<const char *>>{
           {"--help"}, {"--help", "--bogus"}, {"-f", "--help", "-p", "abc"}, {"--help", "--fps"}}) {
    Launcher l;
    auto error = l.process(words);
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "Help for demo:");
    EXPECT_EQ(error->help(), help);
  }
  Launcher l;
  auto error = l.process({"--bogus", "--help"});
  ASSERT_TRUE(error);
  EXPECT_STREQ(error->what(), "Unknown option --bogus");
  EXPECT_EQ(error->help(), std::string("Usage: ") + USAGE);
}

// generate_usage lists every option unless its second argument asks for the "[options]" form;
// positional arguments appear in both forms.
TEST(GetOpt, UsageAndHelpTexts) {
  Launcher l;
  EXPECT_EQ(l.getopt.generate_usage("demo"), USAGE);
  EXPECT_EQ(l.getopt.generate_usage("demo", true), "demo [options]");
  EXPECT_EQ(l.getopt.generate_help(), HELP);

  // The example of a required positional argument.
  GetOpt g;
  std::string size, file;
  g.add_option('f', "fullscreen", size, GetOpt::OPTIONAL_ARG).set_help("Start in fullscreen mode", "SIZE");
  // An argument's help goes in an "Arguments:" section after a blank line, aligned to the same
  // column as the options' help.
  g.add_argument("FILE", file, GetOpt::REQUIRED_ARG).set_help("File to play");
  EXPECT_EQ(g.generate_usage("cmd"), "cmd [--help] [-f|--fullscreen[=SIZE]] <FILE>");
  EXPECT_EQ(g.generate_usage("cmd", true), "cmd [options] <FILE>");
  EXPECT_EQ(g.generate_help(),
            "Options:\n"
            "      --help               Displays this help\n"
            "  -f, --fullscreen[=SIZE]  Start in fullscreen mode\n"
            "\n"
            "Arguments:\n"
            "  <FILE>                   File to play\n");
}

// When no option has a short name, the four columns held for "-f, " are dropped, so left columns
// start two spaces in.
TEST(GetOpt, HelpWithoutShortNamesHasNoIndent) {
  GetOpt g;
  bool verbose = false;
  std::vector<std::string> files;
  std::string out;
  g.add_option(0, "verbose", verbose, GetOpt::NO_ARG).set_help("Be chatty");
  g.add_option(0, "output", out, GetOpt::REQUIRED_ARG);
  // INPUT is a required list followed by the required DEST, an order that add_argument accepts.
  g.add_argument("INPUT", ListStore(files), GetOpt::REQUIRED_ARG).set_help("Files to read");
  // Help texts therefore start at column 16: two leading spaces, the 12 columns of "--output=ARG"
  // and two more; an entry without help gets only that padding.
  g.add_argument("DEST", out, GetOpt::REQUIRED_ARG);
  // "--output=ARG" (12) is the longest left column; the metavariable defaults to ARG.
  EXPECT_EQ(g.generate_help(),
            "Options:\n"
            "  --help        Displays this help\n"
            "  --verbose     Be chatty\n"
            "  --output=ARG  \n"
            "\n"
            "Arguments:\n"
            "  <INPUT>       Files to read\n"
            "  <DEST>        \n");
  // A required list shows as "<INPUT> ..." without brackets.
  EXPECT_EQ(g.generate_usage("cp"), "cp [--help] [--verbose] [--output=ARG] <INPUT> ... <DEST>");
}

// Each optional argument gets its own brackets, and an optional list is bracketed together with
// its "...".
TEST(GetOpt, OptionalArgumentsInUsage) {
  GetOpt g;
  std::string a, b;
  g.add_argument("A", a, GetOpt::OPTIONAL_ARG);
  g.add_argument("B", b, GetOpt::OPTIONAL_ARG);
  EXPECT_EQ(g.generate_usage("x", true), "x [options] [<A>] [<B>]");

  GetOpt h;
  std::vector<std::string> rest;
  h.add_argument("REST", ListStore(rest), GetOpt::OPTIONAL_ARG);
  h.add_argument("B", b, GetOpt::REQUIRED_ARG);
  EXPECT_EQ(h.generate_usage("x", true), "x [options] [<REST> ...] <B>");
}

struct ArgCase {
  std::vector<const char *> words;
  const char *error;
  std::string first, last;
  std::vector<std::string> middle;
};

// Words are handed out in declaration order, keeping back enough of them for the required
// arguments after a list. For "a b" with a required MIDDLE, a goes to FIRST, b is held for LAST,
// MIDDLE gets nothing and processing stops there, so LAST stays empty.
TEST(GetOpt, HandsPositionalWordsToArguments) {
  // FIRST, then the list MIDDLE (required or optional), then LAST.
  const ArgCase required_list[] = {
    {{"a", "m1", "m2", "b"}, "", "a", "b", {"m1", "m2"}},
    {{"a", "m", "b"}, "", "a", "b", {"m"}},
    {{"a", "b"}, "MIDDLE is required", "a", "", {}},
    {{"a"}, "MIDDLE is required", "a", "", {}},
    {{}, "FIRST is required", "", "", {}},
  };
  const ArgCase optional_list[] = {
    {{"a", "m1", "m2", "b"}, "", "a", "b", {"m1", "m2"}},
    {{"a", "b"}, "", "a", "b", {}},
    {{"a"}, "LAST is required", "a", "", {}},
  };
  for (bool required : {true, false}) {
    // required picks one of the two tables, which is copied into a vector so both branches have
    // the same type.
    for (const auto &c : required ? std::vector<ArgCase>(std::begin(required_list), std::end(required_list))
                                  : std::vector<ArgCase>(std::begin(optional_list), std::end(optional_list))) {
      GetOpt g;
      std::string first, last;
      std::vector<std::string> middle;
      g.add_argument("FIRST", first, GetOpt::REQUIRED_ARG);
      g.add_argument("MIDDLE", ListStore(middle), required ? GetOpt::REQUIRED_ARG : GetOpt::OPTIONAL_ARG);
      g.add_argument("LAST", last, GetOpt::REQUIRED_ARG);
      std::vector<const char *> argv = c.words;
      argv.insert(argv.begin(), "cmd");
      std::string error;
      try {
        g.process(argv.size(), argv.data());
      } catch (const Qel::usage_error &e) {
        error = e.what();
        EXPECT_EQ(e.help(), required ? "Usage: cmd [--help] <FIRST> <MIDDLE> ... <LAST>"
                                     : "Usage: cmd [--help] <FIRST> [<MIDDLE> ...] <LAST>");
      }
      EXPECT_EQ(error, c.error) << required << " " << argv.size();
      EXPECT_EQ(first, c.first);
      EXPECT_EQ(last, c.last);
      EXPECT_EQ(middle, c.middle);
    }
  }
}

TEST(GetOpt, SurplusWordsAndOptionalArguments) {
  GetOpt g;
  std::string a, b = "unset";
  g.add_argument("A", a, GetOpt::REQUIRED_ARG);
  g.add_argument("B", b, GetOpt::OPTIONAL_ARG);
  const char *one[] = {"cmd", "x"};
  g.process(2, one);
  EXPECT_EQ(a, "x");
  // With only one word, B is never written and keeps its initial value.
  EXPECT_EQ(b, "unset");

  GetOpt h;
  h.add_argument("A", a, GetOpt::REQUIRED_ARG);
  const char *three[] = {"cmd", "p", "q", "r"};
  h.process(4, three);  // words beyond the declared arguments change nothing
  EXPECT_EQ(a, "p");
}

TEST(GetOpt, TakesTheArgumentsOfMain) {
  GetOpt g;
  bool quiet = false;
  g.add_option('q', "quiet", quiet, GetOpt::NO_ARG);
  char command[] = "cmd", word[] = "-q";
  char *argv[] = {command, word, nullptr};
  int argc = 2;
  g.process(argc, argv);
  EXPECT_TRUE(quiet);

  GetOpt empty;
  EXPECT_NO_THROW(empty.process(0, argv + 2));  // no command name at all
}

// A bool option with an optional value reads words such as "yes", "no" and "off", and becomes true
// when no value is given. A failed conversion names the option or the argument in the message.
// Values stored before a failure stay, so "--flag=no x" leaves flag false.
TEST(GetOpt, StoresConvertTheirTextsOrNameTheCulprit) {
  struct Case { std::vector<const char *> words; bool flag_before; const char *error; int count; bool flag; };
  const Case cases[] = {
    {{"cmd", "12"}, false, "", 12, false},
    {{"cmd", "abc"}, false, "Invalid COUNT (conversion of 'abc' to integer (base-10))", 0, false},
    {{"cmd", "--flag=off", "3"}, true, "", 3, false},
    {{"cmd", "--flag=yes", "3"}, false, "", 3, true},
    {{"cmd", "--flag", "3"}, false, "", 3, true},  // a bool without a value becomes true
    {{"cmd", "--flag=maybe", "3"}, true, "Invalid argument for --flag (conversion of 'maybe' to boolean)", 0,
     true},
    {{"cmd", "--flag=no", "x"}, true, "Invalid COUNT (conversion of 'x' to integer (base-10))", 0, false},
  };
  for (const auto &c : cases) {
    int count = 0;
    // flag_before starts the flag opposite to what the words should set it to, so a store that did
    // nothing is caught.
    bool flag = c.flag_before;
    GetOpt g;
    g.add_option(0, "flag", flag, GetOpt::OPTIONAL_ARG);
    g.add_argument("COUNT", count, GetOpt::REQUIRED_ARG);
    std::string error;
    try {
      g.process(c.words.size(), c.words.data());
    } catch (const Qel::usage_error &e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error) << c.words[1];
    EXPECT_EQ(count, c.count) << c.words[1];
    EXPECT_EQ(flag, c.flag) << c.words[1];
  }
}

// Declaring an option whose short or long name is already taken removes the old option, and the
// new one goes to the end of the usage line, after "[--no-music]".
TEST(GetOpt, DeclaringAnOptionAgainReplacesIt) {
  Launcher l;
  std::string other;
  bool x = false;
  // Same short name: f/fullscreen goes; same long name: p/fps goes.
  l.getopt.add_option('f', "full", other, GetOpt::REQUIRED_ARG);
  l.getopt.add_option('x', "fps", x, GetOpt::NO_ARG);
  EXPECT_EQ(l.getopt.generate_usage("demo"), "demo [--help] [--no-music] [-f|--full=ARG] [-x|--fps]");
  auto error = l.process({"-f", "big", "--fps"});
  EXPECT_FALSE(error);
  EXPECT_EQ(other, "big");
  EXPECT_TRUE(x);
  // The replaced fullscreen option is gone, so "-f big" writes only other.
  EXPECT_EQ(l.fullscreen, "");

  // Even the built-in help can be replaced.
  GetOpt g;
  bool help = false;
  // Taking the long name "help" replaces the built-in help, so -h just sets the bool.
  g.add_option('h', "help", help, GetOpt::NO_ARG);
  const char *argv[] = {"cmd", "-h"};
  g.process(2, argv);
  EXPECT_TRUE(help);
}

// add_option throws std::invalid_argument for an empty long name, even when a short name is given,
// and for a list store that could be given without a value.
TEST(GetOpt, RefusesInvalidOptions) {
  GetOpt g;
  std::string s;
  std::vector<std::string> list;
  for (auto declare : std::vector<std::function<void()>>{
           [&] { g.add_option('e', "", s, GetOpt::REQUIRED_ARG); },
           [&] { g.add_option(0, "list", ListStore(list), GetOpt::NO_ARG); },
           [&] { g.add_option(0, "list", ListStore(list), GetOpt::OPTIONAL_ARG); },
       }) {
    try {
      declare();
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "GetOpt::add_option");
    }
  }
  // With a required value a list store is accepted, and each occurrence appends its value, whether
  // it comes from the next word or after '='.
  g.add_option(0, "list", ListStore(list), GetOpt::REQUIRED_ARG);
  const char *argv[] = {"cmd", "--list", "a", "--list=b"};
  g.process(4, argv);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
}

// add_argument refuses a NO_ARG argument and a second list. After an optional argument it takes
// only further optional non-list ones, and after a list only required non-list ones, as the rows
// with LIST_REQ, REQ, OPT and OPT, REQ show.
TEST(GetOpt, RefusesArgumentsThatCannotBeTold) {
  enum Kind { REQ, OPT, LIST_REQ, LIST_OPT, NONE };
  struct Case { std::vector<Kind> kinds; bool last_accepted; };
  const Case cases[] = {
    {{NONE}, false},
    {{REQ, REQ}, true},
    {{REQ, OPT}, true},
    {{OPT, OPT}, true},
    {{OPT, REQ}, false},
    {{OPT, LIST_OPT}, false},
    {{OPT, LIST_REQ}, false},
    {{REQ, LIST_REQ, REQ}, true},
    {{LIST_OPT, REQ}, true},
    {{LIST_REQ, REQ, REQ}, true},
    {{LIST_REQ, OPT}, false},
    {{LIST_REQ, REQ, OPT}, false},
    {{LIST_REQ, LIST_REQ}, false},
    {{LIST_OPT, LIST_OPT}, false},
  };
  for (const auto &c : cases) {
    GetOpt g;
    std::string s;
    std::vector<std::string> list;
    std::string error;
    for (std::size_t i = 0; i < c.kinds.size(); ++i) {
      std::string name = "A" + std::to_string(i);
      try {
        switch (c.kinds[i]) {
          case REQ: g.add_argument(name, s, GetOpt::REQUIRED_ARG); break;
          case OPT: g.add_argument(name, s, GetOpt::OPTIONAL_ARG); break;
          case LIST_REQ: g.add_argument(name, ListStore(list), GetOpt::REQUIRED_ARG); break;
          case LIST_OPT: g.add_argument(name, ListStore(list), GetOpt::OPTIONAL_ARG); break;
          case NONE: g.add_argument(name, s, GetOpt::NO_ARG); break;
        }
      } catch (const std::invalid_argument &e) {
        // Only the last declaration of a case may be refused; the earlier ones always form an
        // accepted prefix.
        EXPECT_EQ(i, c.kinds.size() - 1) << "refused early";
        error = e.what();
      }
    }
    EXPECT_EQ(error, c.last_accepted ? "" : "GetOpt::add_argument") << c.kinds.size() << " " << c.kinds.back();
  }
}

}  // namespace

}  // namespace getopt_test
}  // namespace
