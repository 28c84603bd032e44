/*
 * Tests the action templates that bind data-file keywords to Widget fields and Widget::Loader
 * methods. One loader registers every kind of action and loads the same statements from text and
 * from binary, and a describe() string of the result is compared with a hand-read expectation. A
 * fixture Collection holds Part and Gadget items, so "part" can resolve a name to a pointer,
 * including a Part that is created on demand. Other tests check that errors carry the source
 * location, which signature letters each template reports, and that execute rejects a loader of
 * another class or a wrongly typed argument, from a Statement or an ArgumentStore alike.
 */
#include "datafile/argument_store.h"
#include "datafile/collection.h"
#include "datafile/except.h"
#include "datafile/keyword_definition.h"
#include "datafile/loader_actions.h"
#include "datafile/object_loader.h"
#include "strings/format.h"
#include "tests/datafile/binary_helpers.h"
#include "tests/datafile/datafile_helpers.h"
#include "tests/datafile/loader_helpers.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using namespace Qel::DataFile;
using QelTest::BinaryWriter;
using QelTest::failure;
using QelTest::ParsedFile;

namespace {

enum class Mode { POINTS, LINES, TRIANGLES };

// Lets LoadValue1<Widget, Mode> convert a symbol argument. An unknown word throws lexical_error,
// which reaches the caller prefixed with the statement's location, as "mode circles" shows in
// BadArgumentsAreLocatedErrors.
void operator>>(const Qel::LexicalBuffer &buffer, Mode &mode) {
  const std::string &text = buffer.get_text();
  if (text == "points")
    mode = Mode::POINTS;
  else if (text == "lines")
    mode = Mode::LINES;
  else if (text == "triangles")
    mode = Mode::TRIANGLES;
  else
    throw Qel::lexical_error(Qel::format("conversion of '%s' to Mode", text));
}

// Indexes by the enum's underlying value, so the array must follow Mode's declaration order: LINES
// is 1 and gives "lines".
const char *mode_name(Mode mode) {
  static const char *const names[] = {"points", "lines", "triangles"};
  return names[static_cast<int>(mode)];
}

// A collection item; "washer" is made on demand by its type's creator.
struct Part {
  std::string name;
};

// Another item class, never a Part.
struct Gadget {};

// Uses every action template; each keyword leaves a trace in the widget.
struct Widget {
  class Loader;

  std::string name;
  int count = 0;
  float scale = 0;
  bool visible = false;
  Mode mode = Mode::POINTS;
  double x = 0, y = 0;
  unsigned width = 0, height = 0;
  std::vector<Mode> modes;
  // Starts as {99} so a test can tell whether "ids" replaced it. The empty statement "ids;" leaves
  // it empty, while the child, which never says "ids", keeps 99.
  std::vector<long> ids{99};
  std::vector<float> weights;
  std::string tag;
  float red = 0, green = 0;
  std::vector<std::string> entries;
  bool mirrored = false;
  // Points at an item held by the collection; the widget does not own it.
  const Part *part = nullptr;
  std::vector<Widget> children;

  void set_red(float v) { red = v; }
  void set_green(float v) { green = v; }
};

class Widget::Loader : public CollectionObjectLoader<Widget> {
public:
  // Every Loader takes its action table from shared_actions<Loader>(), and init_actions supplies
  // the keywords for that table.
  explicit Loader(Widget &w, Collection *c = nullptr) : CollectionObjectLoader(w, c) {
    set_actions(shared_actions<Loader>());
  }

private:
  // The template and argument types chosen for each keyword decide its signature letters. For
  // example, std::vector<Mode> gives "e*" and const Part * gives "s", as SignatureLetters checks.
  void init_actions() override {
    add_keyword("name", new LoadValue1<Widget, std::string>(&Widget::name));
    add_keyword("count", new LoadValue1<Widget, int>(&Widget::count));
    add_keyword("scale", new LoadValue1<Widget, float>(&Widget::scale));
    add_keyword("visible", new LoadValue1<Widget, bool>(&Widget::visible));
    add_keyword("mode", new LoadValue1<Widget, Mode>(&Widget::mode));
    add_keyword("position", new LoadValue2<Widget, double, double>(&Widget::x, &Widget::y));
    add_keyword("size", new LoaderFuncN<Loader, unsigned, unsigned>(&Loader::size));
    add_keyword("modes", new LoaderFunc1<Loader, std::vector<Mode>>(&Loader::set_modes));
    add_keyword("ids", new LoadValue1<Widget, std::vector<long>>(&Widget::ids));
    add_keyword("weights", new LoaderFunc1<Loader, const std::vector<float> &>(&Loader::set_weights));
    // A const Symbol & parameter receives a symbol argument, and set_tag keeps only its name, so
    // "tag alpha" stores "alpha".
    add_keyword("tag", new LoaderFunc1<Loader, const Symbol &>(&Loader::set_tag));
    using Setter = void (Widget::*)(float);
    // The bound setter is passed to channel ahead of the parsed float, so "red 0.25" runs
    // channel(&Widget::set_red, 0.25) and only the float shows in the signature.
    add_keyword("red", new LoaderFuncNBound1<Loader, Setter, float>(&Loader::channel, &Widget::set_red));
    add_keyword("green", new LoaderFuncNBound1<Loader, Setter, float>(&Loader::channel, &Widget::set_green));
    add_keyword("entry", new LoaderFuncN<Loader, const std::string &, long>(&Loader::entry));
    add_keyword("mirror", new LoaderFunc0<Loader>(&Loader::mirror));
    // A const Part * takes a string and looks it up in the loader's collection. With no collection
    // this throws no_collection, and an unknown name throws key_error.
    add_keyword("part", new LoadValue1<Widget, const Part *>(&Widget::part));
    add_keyword("child", new LoaderFunc1<Loader, const std::string &>(&Loader::child));
  }

  void size(unsigned w, unsigned h) {
    obj.width = w;
    obj.height = h;
  }
  void set_modes(std::vector<Mode> m) { obj.modes = std::move(m); }
  void set_weights(const std::vector<float> &w) { obj.weights = w; }
  void set_tag(const Symbol &s) { obj.tag = s.name; }
  void channel(void (Widget::*setter)(float), float value) {
    // Through a local reference: g++ 12's -fsanitize=vptr miscompiles `obj.*setter` on a
    // reference member.
    Widget &w = obj;
    (w.*setter)(value);
  }
  void entry(const std::string &key, long value) { obj.entries.push_back(key + "=" + std::to_string(value)); }
  void mirror() { obj.mirrored = true; }
  // Builds a fresh Widget named by the argument and loads the statement's block into it. Fields
  // the block does not set keep their defaults, which is why the expected child shows ids=99.
  void child(const std::string &child_name) {
    Widget c;
    c.name = child_name;
    // Passing coll lets "part" statements inside a child block resolve as well.
    Loader sub(c, coll);
    load_sub(sub);
    obj.children.push_back(std::move(c));
  }
};

// Flattens every field into one line, with each child appended recursively in braces, so a single
// string comparison checks a whole load, nested widgets included.
std::string describe(const Widget &w) {
  std::string text = Qel::format("%s count=%d scale=%g visible=%s mode=%s at=%g,%g size=%dx%d modes=", w.name,
                                 w.count, w.scale, w.visible ? "yes" : "no", mode_name(w.mode), w.x, w.y,
                                 w.width, w.height);
  for (Mode m : w.modes)
    text += std::string(mode_name(m)) + ",";
  text += " ids=";
  for (long id : w.ids)
    text += Qel::format("%d,", id);
  text += " weights=";
  for (float f : w.weights)
    text += Qel::format("%g,", f);
  text += Qel::format(" tag=%s red=%g green=%g entries=", w.tag, w.red, w.green);
  for (const std::string &e : w.entries)
    text += e + ",";
  text += Qel::format(" mirrored=%s part=%s", w.mirrored ? "yes" : "no", w.part ? w.part->name : "none");
  for (const Widget &c : w.children)
    text += " {" + describe(c) + "}";
  return text;
}

// Uses each keyword once. "scale 3" and "green 1" give integers where floats are taken, and "ids;"
// has no arguments, so the vector ends up empty.
const char *widget_text = R"(
name "gear";
count 12;
scale 3;
visible true;
mode lines;
position 1.5 -2;
size 640 480;
modes points triangles lines;
ids;
weights 1 2.5;
tag alpha;
red 0.25;
green 1;
entry "k" 7;
mirror;
part "bolt";
child "inner" {
  count 3;
  mode triangles;
};
)";

// The same statements in the binary syntax, with integers where floats are taken.
std::string widget_binary() {
  BinaryWriter w;
  w.flt(64);
  // kwd gives each keyword a number, a name and a signature. Each statement below starts with that
  // number, then its arguments, then a count of sub-statements: 0 for most and 2 for child, whose
  // two statements follow it.
  w.kwd(1, "name", "s").kwd(2, "count", "i").kwd(3, "scale", "i").kwd(4, "visible", "b").kwd(5, "mode", "e");
  w.kwd(6, "position", "fi").kwd(7, "size", "ii").kwd(8, "modes", "eee").kwd(9, "ids", "");
  w.kwd(10, "weights", "if").kwd(11, "tag", "e").kwd(12, "red", "f").kwd(13, "green", "i");
  w.kwd(14, "entry", "si").kwd(15, "mirror", "").kwd(16, "part", "s").kwd(17, "child", "s");
  // Symbols are written as these numbers, so "mode lines" is varint(1) and "modes points triangles
  // lines" is 2, 3, 1.
  w.str(1, "lines").str(2, "points").str(3, "triangles").str(4, "alpha").str(5, "bolt");
  w.varint(1).string("gear").varint(0);
  w.varint(2).varint(12).varint(0);
  w.varint(3).varint(3).varint(0);
  w.varint(4).byte(1).varint(0);
  w.varint(5).varint(1).varint(0);
  // The signature "fi" puts -2 as an integer into a double field, as the text form does.
  w.varint(6).f64(1.5).varint(-2).varint(0);
  w.varint(7).varint(640).varint(480).varint(0);
  w.varint(8).varint(2).varint(3).varint(1).varint(0);
  w.varint(9).varint(0);
  // Declared "if": the first weight goes as integer 1 and the second as float 2.5, both collected
  // by the f* action.
  w.varint(10).varint(1).f64(2.5).varint(0);
  w.varint(11).varint(4).varint(0);
  w.varint(12).f64(0.25).varint(0);
  w.varint(13).varint(1).varint(0);
  w.varint(14).string("k").varint(7).varint(0);
  w.varint(15).varint(0);
  w.varint(16).varint(-5).varint(0);
  w.varint(17).string("inner").varint(2);
  w.varint(2).varint(3).varint(0);
  w.varint(5).varint(3).varint(0);
  return w.bytes;
}

// Read off the text above by hand.
const char *widget_expected =
    "gear count=12 scale=3 visible=yes mode=lines at=1.5,-2 size=640x480 modes=points,triangles,lines,"
    " ids= weights=1,2.5, tag=alpha red=0.25 green=1 entries=k=7, mirrored=yes part=bolt"
    " {inner count=3 scale=0 visible=no mode=triangles at=0,0 size=0x0 modes= ids=99, weights= tag= red=0"
    " green=0 entries= mirrored=no part=none}";

struct ActionsFixture : ::testing::Test {
  Collection coll;
  // Handed to coll in SetUp; the raw pointer stays here so tests can compare w.part with it by
  // identity.
  Part *bolt = new Part{"bolt"};
  void SetUp() override {
    // The creator makes a Part only for "washer" and returns nullptr otherwise, so "washer"
    // appears on first use while "nut" fails with key_error.
    coll.add_type<Part>().creator([](const std::string &name) { return name == "washer" ? new Part{name} : nullptr; });
    coll.add_type<Gadget>();
    coll.add<Part>("bolt", bolt);
    // "gizmo" is a known name of the wrong type, so "part \"gizmo\"" gives type_mismatch rather
    // than key_error.
    coll.add<Gadget>("gizmo", new Gadget);
  }

  // The source name here begins every located error message, for example "b.txt:1:".
  Widget load(const std::string &content, const std::string &source) {
    ParsedFile file(content, source);
    Widget w;
    Widget::Loader loader(w, &coll);
    loader.load(file.parser);
    return w;
  }
};

// Both syntaxes must give the identical description and resolve "bolt" to the very Part the
// fixture added.
TEST_F(ActionsFixture, TextAndBinaryGiveTheSameObject) {
  Widget from_text = load(widget_text, "w.txt");
  EXPECT_EQ(describe(from_text), widget_expected);
  Widget from_binary = load(widget_binary(), "w.bin");
  EXPECT_EQ(describe(from_binary), widget_expected);
  EXPECT_EQ(from_text.part, bolt);
  EXPECT_EQ(from_binary.part, bolt);
}

TEST_F(ActionsFixture, RepeatedLettersTakeAnyNumberOfArguments) {
  struct Case {
    const char *text;
    const char *modes;
    const char *weights;
  };
  // Zero arguments give empty vectors, and integers in "weights" are accepted under the repeated
  // float letter.
  const Case cases[] = {
      {"modes;", "", ""},
      {"modes lines;", "lines,", ""},
      {"modes triangles points lines points;", "triangles,points,lines,points,", ""},
      {"weights 3;", "", "3,"},
      {"weights 1.5 2 -4;", "", "1.5,2,-4,"},
  };
  for (const Case &c : cases) {
    Widget w = load(c.text, "r.txt");
    std::string modes, weights;
    for (Mode m : w.modes)
      modes += std::string(mode_name(m)) + ",";
    for (float f : w.weights)
      weights += Qel::format("%g,", f);
    EXPECT_EQ(modes, c.modes) << c.text;
    EXPECT_EQ(weights, c.weights) << c.text;
  }
}

TEST_F(ActionsFixture, BadArgumentsAreLocatedErrors) {
  struct Case {
    const char *text;
    const char *want;
  };
  const Case cases[] = {
      {"mode circles;", "b.txt:1: Qel::lexical_error (conversion of 'circles' to Mode)"},
      {"size -1 2;", "b.txt:1: std::out_of_range (-1 out of range for unsigned int)"},
      {"count 3000000000;", "b.txt:1: std::out_of_range (3000000000 out of range for int)"},
      {"part \"nut\";", "b.txt:1: Qel::key_error (\"nut\")"},
      {"count 1.5;", "b.txt:1: Qel::DataFile::invalid_signature (count f)"},
      {"modes lines 2;", "b.txt:1: Qel::DataFile::invalid_signature (modes ei)"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(failure([&] { load(c.text, "b.txt"); }), c.want) << c.text;
  // Only the text before '(' and the reported actual type are compared, not the whole message.
  const std::string mismatch = failure([&] { load("part \"gizmo\";", "b.txt"); });
  EXPECT_EQ(mismatch.substr(0, mismatch.find('(')), "b.txt:1: Qel::type_mismatch ") << mismatch;
  EXPECT_NE(mismatch.find("actual: Qel::RefPtr<(anonymous namespace)::Gadget>"), std::string::npos) << mismatch;
}

// Nothing named "washer" exists before this load, so the creator set in SetUp must make it.
TEST_F(ActionsFixture, ItemPointerMadeOnDemand) {
  Widget w = load("part \"washer\";", "d.txt");
  ASSERT_NE(w.part, nullptr);
  EXPECT_EQ(w.part->name, "washer");
  // Kept by the collection from then on.
  EXPECT_EQ(&coll.get<Part>("washer"), w.part);
}

// The keyword is declared "ii" and the statement is given -1 and 2; the binary error carries the
// source name but no line number.
TEST_F(ActionsFixture, BinaryIntegersAreRangeCheckedLikeText) {
  BinaryWriter w;
  w.kwd(1, "size", "ii").varint(1).varint(-1).varint(2).varint(0);
  EXPECT_EQ(failure([&] { load(w.bytes, "s.bin"); }), "s.bin: std::out_of_range (-1 out of range for unsigned int)");
}

// A loader built without a collection fails on "part" with no_collection naming Widget, and
// nothing is stored.
TEST_F(ActionsFixture, ItemPointerNeedsTheCollection) {
  ParsedFile file("part \"bolt\";", "p.txt");
  Widget w;
  Widget::Loader loader(w);
  EXPECT_EQ(failure([&] { loader.load(file.parser); }),
            "p.txt:1: Qel::DataFile::no_collection ((anonymous namespace)::Widget)");
  EXPECT_EQ(w.part, nullptr);
}

// What get_signature gives for each declared type.
struct Other {
  class Loader;
  int value = 0;
};

// Belongs to a class unrelated to Widget and supplies method targets for signature checks and for
// wrong-loader tests.
class Other::Loader : public ObjectLoader<Other> {
public:
  explicit Loader(Other &o) : ObjectLoader(o) {}
  void ints(int, unsigned, long, short, unsigned long) {}
  void any() {}
};

TEST(LoaderActions, SignatureLetters) {
  using WL = Widget::Loader;
  // Null function pointers are fine here because only get_signature is called. Every integer type
  // maps to 'i', float and double to 'f', strings and item pointers to 's', and enums and Symbol
  // to 'e'. A vector adds '*', and a bound first argument adds no letter: std::string, int, bool
  // gives "ib".
  std::vector<std::pair<LoaderAction *, const char *>> cases = {
      {new LoaderFunc0<Other::Loader>(&Other::Loader::any), ""},
      {new LoaderFuncN<Other::Loader, int, unsigned, long, short, unsigned long>(&Other::Loader::ints), "iiiii"},
      {new LoadValue1<Widget, float>(&Widget::scale), "f"},
      {new LoadValue1<Widget, double>(&Widget::x), "f"},
      {new LoadValue1<Widget, bool>(&Widget::visible), "b"},
      {new LoadValue1<Widget, std::string>(&Widget::name), "s"},
      {new LoaderFuncN<WL, const std::string &, long>(nullptr), "si"},
      {new LoadValue1<Widget, const Part *>(&Widget::part), "s"},
      {new LoadValue1<Widget, Mode>(&Widget::mode), "e"},
      {new LoaderFunc1<WL, const Symbol &>(nullptr), "e"},
      {new LoadValue1<Widget, std::vector<long>>(&Widget::ids), "i*"},
      {new LoaderFunc1<WL, const std::vector<float> &>(nullptr), "f*"},
      {new LoaderFunc1<WL, std::vector<Mode>>(nullptr), "e*"},
      {new LoaderFunc1<WL, std::vector<std::string>>(nullptr), "s*"},
      {new LoaderFunc1<WL, std::vector<Part *>>(nullptr), "s*"},
      {new LoaderFuncNBound1<WL, void (Widget::*)(float), float>(nullptr, &Widget::set_red), "f"},
      {new LoaderFuncNBound1<WL, std::string, int, bool>(nullptr, "bound"), "ib"},
      {new LoadValue2<Widget, double, double>(&Widget::x, &Widget::y), "ff"},
      {new LoadValue2<Widget, std::string, Mode>(&Widget::name, &Widget::mode), "se"},
  };
  for (auto &[action, want] : cases) {
    // Owns each action so it is deleted after its check.
    std::unique_ptr<LoaderAction> owned(action);
    EXPECT_EQ(owned->get_signature(), want) << typeid(*owned).name();
  }
  // Appends the letters of the listed types to the prefix: int, bool, vector<double> after "x"
  // gives "xibf*".
  EXPECT_EQ((append_signature<int, bool, std::vector<double>>("x")), "xibf*");
  EXPECT_EQ(append_signature<>("sf"), "sf");
}

// Each call throws bad_cast before any member or function pointer is used, so func's null pointer
// is never called.
TEST(LoaderActions, LoaderOfAnotherClassIsBadCast) {
  Other other;
  Other::Loader other_loader(other);
  Statement statement("count");
  statement.args.emplace_back('i', 4L);
  KeywordDefinition definition("count", "i");
  ArgumentStore store(definition);
  store.set_int(0, 4);
  const LoadValue1<Widget, int> value(&Widget::count);
  const LoaderFunc0<Widget::Loader> func(nullptr);
  EXPECT_THROW(value.execute(other_loader, statement), std::bad_cast);
  EXPECT_THROW(value.execute(other_loader, store), std::bad_cast);
  EXPECT_THROW(func.execute(other_loader, statement), std::bad_cast);
  EXPECT_THROW(func.execute(other_loader, store), std::bad_cast);
}

// An 'i' argument holding a long is given to a std::string field; the error names the actual type,
// long.
TEST(LoaderActions, WrongStoredTypeIsTypeMismatch) {
  Widget w;
  Widget::Loader loader(w);
  // Actions read what the statement holds; a statement made in code can hold anything.
  Statement statement("name");
  statement.args.emplace_back('i', 4L);
  const LoadValue1<Widget, std::string> name(&Widget::name);
  try {
    name.execute(loader, statement);
    ADD_FAILURE() << "no error";
  } catch (const Qel::type_mismatch &e) {
    EXPECT_NE(std::string(e.what()).find("actual: long"), std::string::npos) << e.what();
  }
  Statement symbol("tag");
  // A symbol argument holding a plain std::string cannot be read as a Symbol, so this also throws
  // type_mismatch.
  symbol.args.emplace_back('e', std::string("alpha"));
  const LoaderFunc1<Widget::Loader, const Symbol &> tag(nullptr);
  EXPECT_THROW(tag.execute(loader, symbol), Qel::type_mismatch);
  // Neither failed call stored anything.
  EXPECT_EQ(w.name, "");
}

// Both arguments of LoadValue2 are read before either is stored.
TEST(LoaderActions, LoadValue2StoresNothingOnABadArgument) {
  Widget w;
  Widget::Loader loader(w);
  Statement statement("position");
  statement.args.emplace_back('f', 1.0);
  statement.args.emplace_back('s', std::string("x"));
  const LoadValue2<Widget, double, double> position(&Widget::x, &Widget::y);
  // 1.0 is read first, but the 's' argument fails before x is written, so x stays 0.
  EXPECT_THROW(position.execute(loader, statement), Qel::type_mismatch);
  EXPECT_EQ(w.x, 0);
}

// Each value comes from an ArgumentStore whose letters come from the KeywordDefinition. "iii"
// fills a std::vector<long> with 0, 10 and 20, and integer 3 becomes 3.0f for a float field.
TEST(LoaderActions, StoreArgumentsConvertLikeStatements) {
  Widget w;
  Widget::Loader loader(w);
  LoadValue1<Widget, std::vector<long>> ids(&Widget::ids);
  KeywordDefinition id_definition("ids", "iii");
  ArgumentStore id_store(id_definition);
  for (int i = 0; i < 3; ++i)
    id_store.set_int(i, 10 * i);
  ids.execute(loader, id_store);
  EXPECT_EQ(w.ids, (std::vector<long>{0, 10, 20}));
  LoadValue1<Widget, float> scale(&Widget::scale);
  KeywordDefinition scale_definition("scale", "i");
  ArgumentStore scale_store(scale_definition);
  scale_store.set_int(0, 3);
  scale.execute(loader, scale_store);
  EXPECT_EQ(w.scale, 3.0f);
}

}  // namespace
