/*
 * Tests the Loader base class: match_signature scores, the choice among several actions for one
 * keyword, null actions, replaced entries, shared action tables, auxiliary loaders, nested blocks,
 * error locations and misuse. Every action is a RecordAction, so each test compares either the log
 * it writes or the failure message.
 */
#include "datafile/loader.h"

#include "datafile/except.h"
#include "datafile/parser.h"
#include "io/memory.h"
#include "tests/datafile/loader_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace loader_test {

using namespace Qel::DataFile;
using QelTest::failure;
using QelTest::record;
using QelTest::RecordingLoader;

namespace {

// The default source "x.tex" is the prefix expected in the error messages below.
void load_text(Loader &loader, const std::string &text, const std::string &source = "x.tex") {
  Qel::IO::Memory stream(text.data(), text.size());
  Parser parser(stream, source);
  loader.load(parser);
}

struct ScoreCase {
  const char *statement;
  const char *action;
  int want;
};
// Scores from the matching rule: 4 exact, 3 repeated letter, 2 integers for floats at the
// exact length, 1 integers for floats under a repeated letter, 0 no fit.
const ScoreCase score_cases[] = {
    {"ii", "ii", 4},  {"ii", "ff", 2},  {"fi", "ii", 0},  {"fi", "ff", 2},  {"", "", 4},
    {"i", "", 0},     {"", "i", 0},     {"sfi", "sfi", 4}, {"sfi", "sff", 2}, {"fff", "f*", 3},
    {"", "f*", 3},    {"fif", "f*", 1}, {"fs", "f*", 0},  {"iii", "i*", 3}, {"f", "i*", 0},
    {"*", "*", 4},    {"ss", "s*", 3},  {"i", "f*", 1},
};

// For example, "fif" against "f*" scores 1 because integers sit under a repeated float letter, and
// "fi" against "ii" scores 0 because a float never becomes an integer.
TEST(MatchSignature, ScoresEachKindOfFit) {
  for (const auto &c : score_cases)
    EXPECT_EQ(match_signature(c.statement, c.action), c.want) << c.statement << " / " << c.action;
}

struct DispatchCase {
  std::vector<std::string> signatures;  // one RecordAction each, named after its signature
  const char *text;
  const char *want;  // the log line, or the error message
};
// "size 1 2" against ff and ii: ii is exact (4) and beats 2. "1.0 2.0" against f* and fff: fff has
// the wrong length (0), so f* wins with 3. "1 2 3": fff scores 2 and beats f* at 1.
const DispatchCase dispatch_cases[] = {
    {{"ff", "ii"}, "size 1 2;", "ii(1 2)"},
    {{"ff"}, "size 1 2;", "ff(1 2)"},
    {{"ii"}, "size 1.5 2;", "x.tex:1: Qel::DataFile::invalid_signature (size fi)"},
    {{"ii"}, "size;", "x.tex:1: Qel::DataFile::invalid_signature (size )"},
    {{"f*", "fff"}, "size 1.0 2.0 3.0;", "fff(1 2 3)"},
    {{"f*", "fff"}, "size 1.0 2.0;", "f*(1 2)"},
    {{"f*", "fff"}, "size;", "f*()"},
    {{"f*", "fff"}, "size 1 2 3;", "fff(1 2 3)"},
    {{"f*", "ff"}, "size 1 2.5 3;", "f*(1 2.5 3)"},
    {{"ii"}, "\n\nweight 1;", "x.tex:3: Qel::DataFile::unknown_keyword (weight)"},
};

TEST(LoaderDispatch, PicksTheBestScoringSignature) {
  for (const auto &c : dispatch_cases) {
    std::vector<std::string> log;
    RecordingLoader loader(log);
    for (const auto &sig : c.signatures)
      loader.add_keyword("size", record(sig, sig));
    std::string got = failure([&] { load_text(loader, c.text); });
    // Only the first logged line counts, which names the action that was chosen.
    if (got == "no error")
      got = log.empty() ? "nothing" : log.front();
    EXPECT_EQ(got, c.want) << c.text;
  }
}

struct IgnoreCase {
  const char *text;
  const char *want;
};
// The null action scores 1 for anything and sorts first ('*'), so it loses to exact (4)
// and integers-for-floats (2) entries and wins the tie with a repeated letter (1).
const IgnoreCase ignore_cases[] = {
    {"k 1 2;", "ii(1 2)"},
    {"k 1.0 2;", "nothing"},
    {"k \"x\" 5 { a; b { c; }; };", "nothing"},
    {"k 1 2.0 3.0;", "fff(1 2 3)"},
    {"k 1 2 3 4;", "nothing"},
    {"k 1.0 2.0 3.0 4.0;", "f*(1 2 3 4)"},
};

TEST(LoaderDispatch, NullActionAcceptsAndIgnores) {
  for (const auto &c : ignore_cases) {
    std::vector<std::string> log;
    RecordingLoader loader(log);
    // The null action is added first; for "k 1.0 2" it ties with f* at 1 and wins, since ii and
    // fff score 0, so nothing is logged.
    loader.add_keyword("k", nullptr);
    loader.add_keyword("k", record("ii", "ii"));
    loader.add_keyword("k", record("fff", "fff"));
    loader.add_keyword("k", record("f*", "f*"));
    load_text(loader, c.text);
    EXPECT_EQ(log.empty() ? "nothing" : log.front(), c.want) << c.text;
  }
}

TEST(LoaderTable, SameSignatureReplacesDifferentOneAdds) {
  std::vector<std::string> log;
  RecordingLoader loader(log);
  // The second "i" entry replaces the first, while "s" is kept beside it.
  loader.add_keyword("k", record("i", "first"));
  loader.add_keyword("k", record("i", "second"));
  loader.add_keyword("k", record("s", "string"));
  load_text(loader, "k 1; k \"a\";");
  EXPECT_EQ(log, (std::vector<std::string>{"second(1)", "string(\"a\")"}));
}

class SharedLoader : public RecordingLoader {
public:
  static inline int inits = 0;
  explicit SharedLoader(std::vector<std::string> &log) : RecordingLoader(log) { set_actions(table()); }
  // The function-local static is one table shared by every SharedLoader, so only the first
  // construction runs init_actions.
  static ActionMap &table() {
    static ActionMap map;
    return map;
  }

protected:
  void init_actions() override {
    ++inits;
    add_keyword("k", record("i", "k"));
  }
};

TEST(LoaderTable, SharedTableIsFilledOnce) {
  std::vector<std::string> log;
  SharedLoader a(log);
  SharedLoader b(log);
  EXPECT_EQ(SharedLoader::inits, 1);
  load_text(b, "k 7;");
  EXPECT_EQ(log, std::vector<std::string>{"k(7)"});
  Loader::ActionMap other;
  // A loader that already has a table refuses another.
  EXPECT_EQ(failure([&] { b.set_actions(other); }), "actions already set");
}

TEST(LoaderTable, SetActionsAfterAddKeywordFails) {
  std::vector<std::string> log;
  RecordingLoader loader(log);
  loader.add_keyword("k", nullptr);
  Loader::ActionMap map;
  EXPECT_EQ(failure([&] { loader.set_actions(map); }), "actions already set");
}

struct AuxCase {
  const char *text;
  const char *want;
};
// "both 1" goes to main's "i". "both \"s\"" fits only aux's "s". "main_only \"s\"" is known to
// main alone, so main's invalid_signature is reported.
const AuxCase aux_cases[] = {
    {"main_only 1;", "main(1)"},
    {"aux_only 1;", "aux(1)"},
    {"both 1;", "main-both(1)"},
    {"both \"s\";", "aux-both(\"s\")"},
    {"neither;", "x.tex:1: Qel::DataFile::unknown_keyword (neither)"},
    {"main_only \"s\";", "x.tex:1: Qel::DataFile::invalid_signature (main_only s)"},
};

TEST(LoaderAuxiliary, RoutesStatementsOnlyTheAuxiliaryKnows) {
  for (const auto &c : aux_cases) {
    std::vector<std::string> log;
    RecordingLoader main(log), aux(log), spare(log);
    main.add_keyword("main_only", record("i", "main"));
    main.add_keyword("both", record("i", "main-both"));
    aux.add_keyword("aux_only", record("i", "aux"));
    aux.add_keyword("both", record("s", "aux-both"));
    spare.add_keyword("unused", nullptr);
    // spare is added first and knows none of these keywords, so statements pass it by.
    main.add_auxiliary_loader(spare);
    main.add_auxiliary_loader(aux);
    std::string got = failure([&] { load_text(main, c.text); });
    if (got == "no error") {
      got = log.empty() ? "nothing" : log.front();
      // A successful load also finishes the auxiliary loader.
      EXPECT_EQ(main.finished, 1);
      EXPECT_EQ(aux.finished, 1);
    }
    EXPECT_EQ(got, c.want) << c.text;
  }
}

// A loader whose "block" keyword loads its block with a child loader of the same kind.
void add_nesting(RecordingLoader &loader) {
  // The child shares the parent's log with a prefix two spaces longer, so each nesting level shows
  // as indentation.
  loader.add_keyword("block", record("", "block", [](RecordingLoader &parent) {
                       RecordingLoader child(parent.log, parent.prefix + "  ");
                       add_nesting(child);
                       parent.load_sub(child);
                     }));
  // fail throws an error with no location, while other throws a data_error that already carries
  // its own file and line.
  loader.add_keyword("fail", record("", "fail", [](RecordingLoader &) { throw std::runtime_error("boom"); }));
  loader.add_keyword("other", record("", "other", [](RecordingLoader &) {
                       throw data_error("other.mat", 5, "bad value");
                     }));
  loader.add_keyword("v", record("i", "v"));
}

TEST(LoaderBlocks, SubLoadersApplyTheBlock) {
  std::vector<std::string> log;
  RecordingLoader loader(log);
  add_nesting(loader);
  load_text(loader, "block { v 1; block { v 2; }; v 3; }; v 4;");
  EXPECT_EQ(log, (std::vector<std::string>{"block()", "  v(1)", "  block()", "    v(2)", "  v(3)", "v(4)"}));
  EXPECT_EQ(loader.finished, 1);
}

struct ErrorCase {
  const char *text;
  const char *want;
};
// A located error gains only the innermost statement's line, once. A data_error keeps its own
// location and gains a "Referenced here" line pointing at the statement that ran.
const ErrorCase error_cases[] = {
    {"block {\n  block {\n    fail;\n  };\n};", "x.tex:3: std::runtime_error (boom)"},
    {"v 1;\nblock {\n v \"s\";\n};", "x.tex:3: Qel::DataFile::invalid_signature (v s)"},
    {"\nother;", "other.mat:5: bad value\nx.tex:2: Referenced here"},
    {"block {\n\n  other;\n};", "other.mat:5: bad value\nx.tex:3: Referenced here"},
};

TEST(LoaderErrors, CarryTheInnermostLineOnce) {
  for (const auto &c : error_cases) {
    std::vector<std::string> log;
    RecordingLoader loader(log);
    add_nesting(loader);
    EXPECT_EQ(failure([&] { load_text(loader, c.text); }), c.want) << c.text;
  }
}

TEST(LoaderErrors, MisuseIsReported) {
  std::vector<std::string> log;
  RecordingLoader empty(log), loader(log);
  // Loading needs actions, and load_sub, get_source and get_statement are only allowed while a
  // statement is being run.
  EXPECT_EQ(failure([&] { load_text(empty, "v 1;"); }), "no actions");
  EXPECT_EQ(failure([&] { empty.load(Statement("x")); }), "no actions");
  EXPECT_EQ(failure([&] { loader.load_sub(empty); }), "no current statement");
  EXPECT_EQ(failure([&] { (void)loader.get_source(); }), "no current statement");
  EXPECT_EQ(failure([&] { (void)loader.get_statement(); }), "no current statement");
}

TEST(LoaderBlocks, UnconsumedBlockIsAnErrorWhenChecked) {
  std::vector<std::string> log;
  RecordingLoader loader(log);
  loader.add_keyword("v", record("i", "v"));
  loader.check_sub_statements = true;
  EXPECT_EQ(failure([&] { load_text(loader, "v 1;\nv 2 { v 3; };"); }),
            "x.tex:2: std::logic_error (substatements ignored)");
  loader.check_sub_statements = false;
  log.clear();
  load_text(loader, "v 2 { v 3; };");
  EXPECT_EQ(log, std::vector<std::string>{"v(2)"});
}

TEST(LoaderSource, ActionsSeeTheStatementAndSource) {
  std::vector<std::string> log;
  RecordingLoader loader(log);
  loader.add_keyword("where", record("", "where", [](RecordingLoader &l) {
                       l.log.push_back(l.get_source() + " " + l.get_statement().get_location());
                     }));
  load_text(loader, "__src \"part\";\n\nwhere;", "a.mesh");
  EXPECT_EQ(log, (std::vector<std::string>{"where()", "a.mesh[part] a.mesh[part]:3"}));
}

}  // namespace

}  // namespace loader_test
}  // namespace
