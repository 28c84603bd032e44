/*
 * Tests for Collection: looking items up by name, asking sources and creators in a fixed order,
 * detecting items that reference each other while loading, defining items in collection files
 * (text and binary), choosing a type by suffix for base-class requests, adding, listing and bulk
 * loading, and falling back on other collections. The fixtures Sources, Shapes and Fallback share
 * their setup, and FakeSource writes every call into one shared log so tests can assert the exact
 * sequence in which sources were asked. Leak checks compare the Counted alive counters before and
 * after failing calls.
 */
#include "datafile/collection.h"

#include "datafile/collection_item_type.h"
#include "datafile/except.h"
#include "datafile/parser.h"
#include "io/memory.h"
#include "tests/datafile/binary_helpers.h"
#include "tests/datafile/collection_helpers.h"
#include "tests/datafile/loader_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace collection_test {

using namespace Qel::DataFile;
using Qel::Variant;
using QelTest::BinaryWriter;
using QelTest::Circle;
using QelTest::failure;
using QelTest::FakeSource;
using QelTest::Gadget;
using QelTest::Shape;
using QelTest::Square;
using QelTest::Widget;

namespace {

// Runs text (or binary bytes) through Collection::Loader, so the blocks it holds become items of
// coll directly; source is the name error messages start with, "c.coll" by default.
void load_collection_file(Collection &coll, const std::string &text, const std::string &source = "c.coll") {
  Qel::IO::Memory stream(text.data(), text.size());
  Parser parser(stream, source);
  Collection::Loader loader(coll);
  loader.load(parser);
}

// A collection of widgets (".w") and gadgets (".g") with two logging sources.
struct Sources : ::testing::Test {
  // Shared by both sources, so the order of their calls shows in one sequence.
  std::vector<std::string> log;
  FakeSource first{"first", log};
  FakeSource second{"second", log};
  Collection coll;

  // Sources are asked in the order they are added; keywords let collection files declare blocks of
  // these types; suffixes tie ".w" and ".g" names to them.
  Sources() {
    coll.add_type<Widget>().keyword("widget").suffix(".w");
    coll.add_type<Gadget>().keyword("gadget").suffix(".g");
    coll.add_source(first);
    coll.add_source(second);
  }
};

TEST_F(Sources, FirstSourceThatHasTheNameProvidesIt) {
  first.files["a.w"] = "size 1;";
  second.files["a.w"] = "size 2;";
  second.files["b.w"] = "size 3;";

  EXPECT_EQ(coll.get<Widget>("a.w").size, 1);
  // The first source had the name, so the second is never asked.
  EXPECT_EQ(log, (std::vector<std::string>{"first.load(a.w)"}));

  log.clear();
  EXPECT_EQ(coll.get<Widget>("b.w").size, 3);
  // The first source is still asked to load b.w and only the second provides it; no is_loadable
  // call comes before load.
  EXPECT_EQ(log, (std::vector<std::string>{"first.load(b.w)", "second.load(b.w)"}));
}

TEST_F(Sources, HeldItemsAskNoSource) {
  first.files["a.w"] = "size 1;";
  coll.add("a.w", new Widget);
  coll.get<Widget>("a.w");
  coll.find<Widget>("a.w");
  coll.get_item("a.w", nullptr);
  EXPECT_EQ(first.calls() + second.calls(), 0);
  // Size 0, not the source's 1: the held widget is the one returned.
  EXPECT_EQ(coll.get<Widget>("a.w").size, 0);
}

TEST_F(Sources, WithoutATypeNoSourceIsAsked) {
  first.files["a.w"] = "size 1;";
  // With a null type, nothing can be loaded, so the lookup fails with the quoted name as its
  // message even though a source has the file.
  EXPECT_EQ(failure([&] { coll.get_item("a.w", nullptr); }), "\"a.w\"");
  EXPECT_EQ(coll.find_item("a.w", nullptr), nullptr);
  EXPECT_TRUE(log.empty());
}

TEST_F(Sources, MissingEverywhereIsAKeyError) {
  EXPECT_EQ(coll.find<Widget>("none.w"), nullptr);
  EXPECT_THROW(coll.get<Widget>("none.w"), Qel::key_error);
  // The failure is not remembered: find and get each ask both sources once, two calls per source.
  EXPECT_EQ(first.calls(), 2);
  EXPECT_EQ(second.calls(), 2);
}

TEST_F(Sources, AFailedLoadKeepsNothingAndIsTriedAgain) {
  first.files["a.w"] = "size 1;\nfail;";
  int before = Widget::alive;
  // The message carries the source name, item name and line of the failing statement.
  EXPECT_EQ(failure([&] { coll.get<Widget>("a.w"); }), "first/a.w:2: std::runtime_error (told to fail)");
  EXPECT_EQ(Widget::alive, before);
  EXPECT_EQ(coll.find_item("a.w", nullptr), nullptr);

  first.files["a.w"] = "size 4;";
  // After the failure nothing blocks the name, so a later get loads it afresh.
  EXPECT_EQ(coll.get<Widget>("a.w").size, 4);
}

TEST_F(Sources, LoaderWithoutCollectionIsBuiltOverTheObjectAlone) {
  second.files["x.g"] = "label \"hi\";";
  // Gadget's loader takes the object alone, and the loadable type still builds it; here the second
  // source provides it.
  EXPECT_EQ(coll.get<Gadget>("x.g").label, "hi");
}

TEST_F(Sources, OpenRawAsksSourcesInOrderAndCachesNothing) {
  second.files["pic.png"] = "PNG";
  // The caller owns the returned stream.
  std::unique_ptr<Qel::IO::Seekable> stream(coll.open_raw("pic.png"));
  ASSERT_NE(stream, nullptr);
  char buf[4] = {};
  EXPECT_EQ(stream->do_read(buf, 3), 3u);
  EXPECT_EQ(std::string(buf), "PNG");
  EXPECT_EQ(coll.open_raw("none.png"), nullptr);
  // Each raw open asks the sources in order, and a name no source has gives null after all were
  // asked.
  EXPECT_EQ(log, (std::vector<std::string>{"first.open(pic.png)", "second.open(pic.png)", "first.open(none.png)",
                                           "second.open(none.png)"}));
  // Raw streams are never stored as items.
  EXPECT_EQ(coll.find_item("pic.png", nullptr), nullptr);
}


TEST_F(Sources, ItemsNamingEachOtherAreARecursionNamingTheName) {
  first.files["a.w"] = "size 1;\nref \"b.w\";";
  first.files["b.w"] = "\nref \"a.w\";";
  // a.w asks for b.w, which asks for a.w while a.w is still loading; the reference sites are
  // listed innermost first.
  EXPECT_EQ(failure([&] { coll.get<Widget>("a.w"); }),
            "a.w: recursive reference: the item is already being loaded\n"
            "first/b.w:2: Referenced here\n"
            "first/a.w:2: Referenced here");
  EXPECT_EQ(coll.find_item("a.w", nullptr), nullptr);
  EXPECT_EQ(coll.find_item("b.w", nullptr), nullptr);

  // Once the cycle is broken, both load: nothing of the failed attempt is left behind.
  first.files["b.w"] = "size 2;";
  // Once the cycle is broken both load, and a.w's ref points at the held b.w.
  EXPECT_EQ(coll.get<Widget>("a.w").ref, &coll.get<Widget>("b.w"));
}

TEST_F(Sources, AnItemNamingItselfIsARecursion) {
  first.files["a.w"] = "ref \"a.w\";";
  // Referencing oneself is the shortest cycle and is caught the same way.
  EXPECT_THROW(coll.get<Widget>("a.w"), data_error);
}

// Like a pack whose index maps several names to one collection file: asking for any of them
// loads the whole file.
class WholeFileSource : public Qel::DataFile::CollectionSource {
public:
  // The whole collection file, parsed on every load.
  std::string text;
  // The names the source claims; the text may define others.
  std::vector<std::string> members;
  int loads = 0;

  // True only for listed members.
  bool is_loadable(const CollectionItemTypeBase &, const std::string &name) const override { return has(name); }
  std::list<std::string> get_names(const CollectionItemTypeBase &) const override {
    return {members.begin(), members.end()};
  }
  // Names not listed are ignored; for a member the whole text is parsed into coll, so one request
  // can define several items.
  void load(Collection &coll, const CollectionItemTypeBase &, const std::string &name) override {
    if (!has(name))
      return;
    ++loads;
    Qel::IO::Memory stream(text.data(), text.size());
    Parser parser(stream, "pack/items.coll");
    Collection::Loader loader(coll);
    loader.load(parser);
  }
  // This source never offers raw streams.
  Qel::IO::Seekable *open(const std::string &) override { return nullptr; }

private:
  bool has(const std::string &name) const { return std::find(members.begin(), members.end(), name) != members.end(); }
};

TEST(CollectionRecursion, PackedItemNamingALaterItemOfItsFileIsARecursion) {
  WholeFileSource pack;
  // x1's block refers to x2, which is defined later in the same file.
  pack.text = "widget \"x1\" {\n ref \"x2\";\n};\nwidget \"x2\" { size 1; };\n";
  pack.members = {"x1", "x2"};
  Collection coll;
  coll.add_type<Widget>().keyword("widget");
  coll.add_source(pack);
  const std::string message = failure([&] { coll.get<Widget>("x1"); });
  // Asking for x2 from inside x1 loads the file a second time, and x2's request is the one
  // reported as already loading.
  EXPECT_EQ(message.substr(0, message.find('\n')), "x2: recursive reference: the item is already being loaded");
  // Two loads: the one for x1 and the nested one for x2.
  EXPECT_EQ(pack.loads, 2);
  // x1 is not kept after the failed load.
  EXPECT_EQ(coll.find_item("x1", nullptr), nullptr);

  // In the other order the file loads once and whole.
  pack.text = "widget \"x2\" { size 1; };\nwidget \"x1\" { ref \"x2\"; };\n";
  pack.loads = 0;
  // With x2 first, x1's ref finds x2 already held, so one load defines both.
  EXPECT_EQ(coll.get<Widget>("x1").ref, &coll.get<Widget>("x2"));
  EXPECT_EQ(pack.loads, 1);
}

// A creator that asks the collection for the name it is making.
TEST(CollectionRecursion, CreatorAskingForItsOwnNameIsARecursion) {
  Collection coll;
  coll.add_type<Square>().creator([&](const std::string &name) {
    coll.get<Square>(name);
    return new Square;
  });
  // The creator's own get for "s" runs while "s" is being made, so it is reported as a recursion
  // rather than creating again.
  EXPECT_EQ(failure([&] { coll.get<Square>("s"); }), "s: recursive reference: the item is already being loaded");
}

TEST_F(Sources, CollectionFileDefinesItemsInline) {
  load_collection_file(coll, "widget \"a.w\" { size 5; };\n"
                             "widget \"b.w\" { ref \"a.w\"; };\n"
                             "gadget \"c.g\" { label \"x\"; };\n");
  EXPECT_EQ(coll.get<Widget>("a.w").size, 5);
  // A block may refer to an item defined by an earlier block of the same file.
  EXPECT_EQ(coll.get<Widget>("b.w").ref, &coll.get<Widget>("a.w"));
  EXPECT_EQ(coll.get<Gadget>("c.g").label, "x");
  // Inline items need no source.
  EXPECT_EQ(first.calls() + second.calls(), 0);
}

TEST_F(Sources, CollectionFileWithADuplicateNameFailsAfterTheBlockLoaded) {
  int before = Widget::alive;
  // The second block loads b.w before the name is found taken.
  first.files["b.w"] = "size 7;";
  EXPECT_EQ(failure([&] {
              load_collection_file(coll, "widget \"a.w\" { size 1; };\nwidget \"a.w\" { size 2; ref \"b.w\"; };");
            }),
            "c.coll:2: Qel::key_error (\"a.w\")");
  EXPECT_EQ(coll.get<Widget>("a.w").size, 1);
  EXPECT_EQ(coll.get<Widget>("b.w").size, 7);
  // Plus two: the first a.w and b.w remain, and the duplicate widget was deleted.
  EXPECT_EQ(Widget::alive, before + 2);
}

TEST_F(Sources, CollectionFileBlockFailureKeepsNothing) {
  int before = Widget::alive;
  EXPECT_EQ(failure([&] { load_collection_file(coll, "widget \"a.w\" {\n size 1;\n fail;\n};"); }),
            "c.coll:3: std::runtime_error (told to fail)");
  EXPECT_EQ(coll.find_item("a.w", nullptr), nullptr);
  EXPECT_EQ(Widget::alive, before);
}

TEST(CollectionFile, TypesThatCannotBeLoadedHaveNoKeyword) {
  Collection coll;
  coll.add_type<Square>().keyword("square");
  coll.add_type<Widget>().keyword("widget");
  // Square has no loader, so its keyword is not known to collection files.
  EXPECT_EQ(failure([&] { load_collection_file(coll, "square \"s\" { };"); }),
            "c.coll:1: Qel::DataFile::unknown_keyword (square)");
}

// Types of 2D and cube textures in miniature: both hand out their items as Shape.
struct Shapes : ::testing::Test {
  Collection coll;
  Shapes() {
    coll.add_type<Square>().suffix(".sq").base<Shape>().creator([](const std::string &) { return new Square; });
    coll.add_type<Circle>().suffix(".ci").base<Shape>().creator([](const std::string &) { return new Circle; });
  }
};

TEST_F(Shapes, BaseClassRequestPicksTheTypeBySuffix) {
  struct Case {
    const char *name;
    const char *kind;
  };
  // No matching suffix: the last type with an extractor to Shape.
  const Case cases[] = {{"a.sq", "square"}, {"b.ci", "circle"}, {"c.other", "circle"}, {".sq", "circle"}};
  for (const auto &c : cases)
    EXPECT_EQ(coll.get<Shape>(c.name).kind(), c.kind) << c.name;
}

TEST_F(Shapes, ExactClassRequestUsesItsOwnType) {
  // An exact-class request uses Square's own type whatever the suffix, so a Square is created
  // under "x.ci".
  EXPECT_EQ(coll.get<Square>("x.ci").kind(), "square");
  // The Shape request finds the held Square instead of picking Circle by suffix.
  EXPECT_EQ(coll.get<Shape>("x.ci").kind(), "square");
  // The stored value maps back to Square's type.
  EXPECT_EQ(coll.get_type_for_item(coll.get_item("x.ci", nullptr)), coll.get_item_type<Square>(""));
}

TEST_F(Shapes, ItemOfAnotherClassIsATypeMismatch) {
  coll.get<Square>("s");
  // A held item of another class throws type_mismatch; it is not treated as absent, and nothing
  // new is created.
  EXPECT_THROW(coll.get<Circle>("s"), Qel::type_mismatch);
  EXPECT_THROW(coll.find<Circle>("s"), Qel::type_mismatch);
  EXPECT_THROW(coll.get<Widget>("s"), Qel::type_mismatch);
}

TEST(CollectionItemTypes, GetItemTypeResolvesInOrder) {
  Collection coll;
  // With no types registered, there is nothing to resolve.
  EXPECT_EQ(coll.get_item_type<Shape>("a.sq"), nullptr);
  auto &square = coll.add_type<Square>().suffix(".sq").base<Shape>();
  auto &circle = coll.add_type<Circle>().suffix(".ci").base<Shape>();
  // The exact class wins over the suffix.
  EXPECT_EQ(coll.get_item_type<Square>("a.ci"), &square);
  EXPECT_EQ(coll.get_item_type<Shape>("a.sq"), &square);
  EXPECT_EQ(coll.get_item_type<Shape>("a.ci"), &circle);
  // An empty name matches no suffix and takes the last type with a Shape extractor.
  EXPECT_EQ(coll.get_item_type<Shape>(""), &circle);
  EXPECT_EQ(coll.get_item_type<Widget>("a.sq"), nullptr);
}

// The creator is consulted before any source, and returning null hands the name on to the sources.
TEST(CollectionCreator, CreatesBeforeAnySourceAndNullFallsThrough) {
  std::vector<std::string> log;
  FakeSource source("src", log);
  source.files["made.w"] = "size 1;";
  source.files["loaded.w"] = "size 2;";
  Collection coll;
  std::vector<std::string> asked;
  coll.add_type<Widget>().suffix(".w").creator([&](const std::string &name) -> Widget * {
    asked.push_back(name);
    if (name != "made.w")
      return nullptr;
    auto *w = new Widget;
    w->size = 10;
    return w;
  });
  coll.add_source(source);

  EXPECT_EQ(coll.get<Widget>("made.w").size, 10);
  // The created widget needed no source.
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(coll.get<Widget>("loaded.w").size, 2);
  EXPECT_EQ(asked, (std::vector<std::string>{"made.w", "loaded.w"}));
  EXPECT_EQ(log, (std::vector<std::string>{"src.load(loaded.w)"}));
}

// Its creator notes how each widget was asked for, after asking for another one itself.
class AskingCollection : public Collection {
public:
  // Records each creator call with how it was asked.
  std::vector<std::string> asked;

  AskingCollection() {
    add_type<Widget>().suffix(".w").creator([this](const std::string &name) -> Widget * {
      if (name == "outer.w")
        find<Widget>("inner.w");
      // is_required() tells the creator whether the request came from get or from find.
      asked.push_back(name + (is_required() ? " by get" : " by find"));
      return nullptr;
    });
  }
};

TEST(CollectionCreator, LearnsWhetherGetOrFindAsked) {
  AskingCollection coll;
  EXPECT_EQ(coll.find<Widget>("a.w"), nullptr);
  EXPECT_THROW(coll.get<Widget>("a.w"), Qel::key_error);
  EXPECT_THROW(coll.get<Widget>("outer.w"), Qel::key_error);
  // inner.w reports find even though it runs inside outer.w's get, so the flag follows each nested
  // request.
  EXPECT_EQ(coll.asked,
            (std::vector<std::string>{"a.w by find", "a.w by get", "inner.w by find", "outer.w by get"}));
}

TEST(CollectionAdd, NullIsRefused) {
  Collection coll;
  // A null item is refused with std::invalid_argument before any name check.
  EXPECT_EQ(failure([&] { coll.add<Square>("s", nullptr); }), "Collection::add(item)");
  EXPECT_THROW(coll.add<Square>("s", nullptr), std::invalid_argument);
}

TEST(CollectionAdd, TakenNameLeavesTheObjectWithTheCaller) {
  Collection coll;
  coll.add_type<Square>();
  auto *first = new Square;
  coll.add("s", first);
  auto second = std::make_unique<Square>();
  int before = Square::alive;
  // A taken name fails with the quoted name, and the rejected object is not deleted.
  EXPECT_EQ(failure([&] { coll.add("s", second.get()); }), "\"s\"");
  EXPECT_EQ(Square::alive, before);
  // The first object is still held.
  EXPECT_EQ(&coll.get<Square>("s"), first);
}

TEST(CollectionAdd, NotifyRunsInOrderAndAThrowRemovesTheItem) {
  Collection coll;
  std::vector<std::string> calls;
  coll.add_type<Square>()
      .notify([&](const std::string &name, Square &) { calls.push_back("one " + name); })
      .notify([&](const std::string &name, Square &) {
        calls.push_back("two " + name);
        if (name == "bad")
          throw std::runtime_error("refused");
      });

  coll.add("good", new Square);
  // Callbacks run in the order they were added, each once per add.
  EXPECT_EQ(calls, (std::vector<std::string>{"one good", "two good"}));

  auto item = std::make_unique<Square>();
  int before = Square::alive;
  // A throwing callback makes the add fail with its exception.
  EXPECT_EQ(failure([&] { coll.add("bad", item.get()); }), "refused");
  EXPECT_EQ(coll.find_item("bad", nullptr), nullptr);
  // Still ours and alive: the failed add gave it back.
  EXPECT_EQ(Square::alive, before);
  EXPECT_EQ(item->kind(), "square");
  // The name is free again.
  coll.add_item("bad", nullptr, Variant(Qel::RefPtr<Square>(new Square)));
  EXPECT_NE(coll.find<Square>("bad"), nullptr);
}

TEST(CollectionAdd, ItemsLiveAsLongAsTheCollection) {
  int before = Square::alive;
  {
    Collection coll;
    coll.add_type<Square>();
    coll.add("a", new Square);
    coll.add("b", new Square);
    EXPECT_EQ(Square::alive, before + 2);
  }
  // Destroying the collection deletes every item it holds.
  EXPECT_EQ(Square::alive, before);
}

TEST_F(Sources, ListItemsGivesHeldNamesThenSourceNamesSortedOnce) {
  first.files = {{"d.w", ""}, {"b.w", "size 1;"}, {"x.g", ""}};
  second.files = {{"c.w", ""}, {"d.w", ""}, {"a.w", ""}};
  coll.add("e.w", new Widget);
  coll.get<Widget>("b.w");
  coll.add("f.g", new Gadget);
  const CollectionItemTypeBase *widgets = coll.get_item_type<Widget>("");

  std::vector<std::string> names;
  std::vector<Variant *> values;
  // Held widgets come first in sorted order, then source names sorted, each once: d.w, offered by
  // both sources, appears once, and b.w, already held, is not repeated.
  coll.list_items(&values, &names, widgets, true);
  EXPECT_EQ(names, (std::vector<std::string>{"b.w", "e.w", "a.w", "c.w", "d.w"}));
  // Values only exist for held items, so two.
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], &coll.get_item("b.w", nullptr));

  names.clear();
  coll.list_items(nullptr, &names, widgets, false);
  // Without sources, only held names.
  EXPECT_EQ(names, (std::vector<std::string>{"b.w", "e.w"}));

  names.clear();
  coll.list_items(nullptr, &names, nullptr, true);
  // A null type lists held items of every class and no source names.
  EXPECT_EQ(names, (std::vector<std::string>{"b.w", "e.w", "f.g"}));
}

TEST_F(Sources, LoadItemsLoadsWhatTheSourcesOfferOnce) {
  first.files = {{"a.w", "size 1;"}, {"x.g", ""}};
  second.files = {{"a.w", "size 2;"}, {"b.w", "size 3;"}};
  coll.add("c.w", new Widget);
  coll.load_items(coll.get_item_type<Widget>(""));
  std::vector<std::string> names;
  coll.list_items(nullptr, &names, nullptr, false);
  // Each source is asked for its widget names; x.g is skipped, and a.w from the second source is
  // not loaded again; c.w was already held.
  EXPECT_EQ(names, (std::vector<std::string>{"a.w", "b.w", "c.w"}));
  // The first source's a.w, loaded first, is the one kept.
  EXPECT_EQ(coll.get<Widget>("a.w").size, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"first.get_names(widget)", "first.load(a.w)", "second.get_names(widget)",
                                           "second.load(b.w)"}));
}


TEST_F(Sources, BinaryCollectionFileLoadsItsBlocksDirectly) {
  BinaryWriter w;
  // The writer declares the three keywords with their signatures, then writes a.w with size 5 and
  // b.w with a ref to a.w.
  w.kwd(1, "widget", "s").kwd(2, "size", "i").kwd(3, "ref", "s");
  w.varint(1).string("a.w").varint(1);
  w.varint(2).varint(5).varint(0);
  w.varint(1).string("b.w").varint(1);
  w.varint(3).string("a.w").varint(0);
  // Binary data goes through the same Loader path as text.
  load_collection_file(coll, w.bytes, "c.bin");
  EXPECT_EQ(coll.get<Widget>("a.w").size, 5);
  EXPECT_EQ(coll.get<Widget>("b.w").ref, &coll.get<Widget>("a.w"));
}

// This collection K falls back on F, which may fall back on G in turn.
struct Fallback : ::testing::Test {
  std::vector<std::string> log;
  FakeSource own{"own", log};
  FakeSource theirs{"theirs", log};
  Collection coll;
  Collection fallback;

  Fallback() {
    coll.add_type<Widget>().suffix(".w");
    coll.add_source(own);
    fallback.add_type<Gadget>();
    fallback.add_type<Widget>().suffix(".w");
    fallback.add_source(theirs);
    coll.set_fallback(&fallback);
  }
};

TEST_F(Fallback, ItemOnlyTheFallbackHasIsLoadedThere) {
  theirs.files["a.w"] = "size 3;";
  EXPECT_EQ(coll.get<Widget>("a.w").size, 3);
  // The item stays in the fallback that loaded it, not in coll.
  EXPECT_EQ(coll.find_item("a.w", nullptr), nullptr);
  EXPECT_NE(fallback.find_item("a.w", nullptr), nullptr);
  // coll's own source is tried first; the fallback is asked only afterwards, and its source is
  // checked with is_loadable before load.
  EXPECT_EQ(log, (std::vector<std::string>{"own.load(a.w)", "theirs.is_loadable(a.w)", "theirs.load(a.w)"}));

  log.clear();
  EXPECT_EQ(&coll.get<Widget>("a.w"), &fallback.get<Widget>("a.w"));
  // coll asks its own source again on each miss, but the fallback now holds a.w, so its source is
  // not asked.
  EXPECT_EQ(log, (std::vector<std::string>{"own.load(a.w)"}));
}

TEST_F(Fallback, OwnSourcesWin) {
  own.files["a.w"] = "size 1;";
  theirs.files["a.w"] = "size 2;";
  EXPECT_EQ(coll.get<Widget>("a.w").size, 1);
  // An own source that has the name means the fallback's source is never called.
  EXPECT_EQ(theirs.calls(), 0);
}

TEST_F(Fallback, ItemOfAnotherClassThereHidesTheName) {
  fallback.add("a.w", new Gadget);
  theirs.files["a.w"] = "size 2;";
  // A held item of another class in the fallback yields null rather than a type mismatch, and its
  // source is not asked.
  EXPECT_EQ(coll.find<Widget>("a.w"), nullptr);
  EXPECT_EQ(theirs.calls(), 0);
}

TEST_F(Fallback, HeldThereIsHandedOut) {
  auto *w = new Widget;
  fallback.add("a.w", w);
  // An item the fallback holds is handed out as is.
  EXPECT_EQ(coll.find<Widget>("a.w"), w);
  EXPECT_EQ(theirs.calls(), 0);
}

TEST_F(Fallback, WithoutACompatibleTypeThereItIsNotAsked) {
  Collection bare;
  bare.add_type<Gadget>();
  coll.set_fallback(&bare);
  // A fallback with no Widget type is not asked, and a null fallback is allowed.
  EXPECT_EQ(coll.find<Widget>("a.w"), nullptr);
  coll.set_fallback(nullptr);
  EXPECT_EQ(coll.find<Widget>("a.w"), nullptr);
}

TEST_F(Fallback, ChainsReachTheCollectionThatHasTheName) {
  std::vector<std::string> far_log;
  FakeSource far_source("far", far_log);
  far_source.files["a.w"] = "size 9;";
  Collection far;
  far.add_type<Widget>();
  far.add_source(far_source);
  fallback.set_fallback(&far);
  EXPECT_EQ(coll.get<Widget>("a.w").size, 9);
  // The item is kept by the collection that loaded it, far, and not by the one in between.
  EXPECT_NE(far.find_item("a.w", nullptr), nullptr);
  EXPECT_EQ(fallback.find_item("a.w", nullptr), nullptr);
}

}  // namespace

}  // namespace collection_test
}  // namespace
