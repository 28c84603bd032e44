/*
 * Tests for the per-class item type descriptors: how names are matched against suffixes, how a
 * keyword adds a suffix, when two types count as the same, how stored values are checked and
 * converted to bases, and how creation, loading and notify callbacks behave on success and
 * failure. Each test builds its own type, or a Collection when adding is involved. Leak checks
 * compare the alive counters of Counted before and after a failing call, and messages are compared
 * through the string that failure returns for the thrown exception.
 */
#include "datafile/collection_item_type.h"

#include "datafile/collection.h"
#include "datafile/except.h"
#include "datafile/parser.h"
#include "io/memory.h"
#include "tests/datafile/collection_helpers.h"
#include "tests/datafile/loader_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
namespace collection_item_type_test {

using namespace Qel::DataFile;
using Qel::RefPtr;
using Qel::Variant;
using QelTest::failure;
using QelTest::Shape;
using QelTest::Square;
using QelTest::Widget;

namespace {

// Adds nothing to Widget, so a type for it shows that is_same_type demands the exact class and
// rejects a derived one.
struct BigWidget : Widget {};

// One row of the table: the suffixes to add, the name to test, and the match_name result expected.
struct MatchCase {
  std::vector<std::string> suffixes;
  const char *name;
  bool want;
};
// Worked rule from the rows: ".mesh" matches "a.mesh" but not ".mesh", because the name must be
// strictly longer than the suffix, and "a.meshes" fails because the suffix must end the name.
const MatchCase match_cases[] = {
    {{".mesh"}, "a.mesh", true},
    {{".mesh"}, ".mesh", false},  // all suffix: strictly longer names only
    {{".mesh"}, "a.meshes", false},
    {{".mesh"}, "mesh", false},
    {{".mesh"}, "", false},
    {{".mesh"}, "dir/b.mesh", true},
    {{}, "a.mesh", false},  // no suffixes: nothing matches
    {{""}, "a", true},      // an empty suffix: every non-empty name
    {{""}, "", false},
    {{".vert", ".frag"}, "x.frag", true},
    {{".vert", ".frag"}, "x.geom", false},
    {{".MESH"}, "a.mesh", false},  // byte-wise, no case folding
};

TEST(CollectionItemTypeBase, MatchNameWantsAStrictlyLongerNameEndingInASuffix) {
  for (const auto &c : match_cases) {
    // A fresh type for each row, so suffixes from one row never carry into the next.
    CollectionItemType<Square> type;
    for (const auto &s : c.suffixes)
      type.add_suffix(s);
    // The streamed name and suffix count tell which row failed.
    EXPECT_EQ(type.match_name(c.name), c.want) << c.name << " / " << c.suffixes.size() << " suffixes";
  }
}

TEST(CollectionItemTypeBase, KeywordBringsItsSuffixOnlyWhenThereIsNone) {
  CollectionItemType<Square> mesh;
  mesh.set_keyword("mesh");
  EXPECT_EQ(mesh.get_keyword(), "mesh");
  // With no suffix yet, set_keyword("mesh") adds "." + keyword as the suffix.
  EXPECT_EQ(mesh.get_suffixes(), (std::vector<std::string>{".mesh"}));
  mesh.set_keyword("model");
  EXPECT_EQ(mesh.get_keyword(), "model");
  // A second keyword changes the keyword but leaves the existing suffix alone.
  EXPECT_EQ(mesh.get_suffixes(), (std::vector<std::string>{".mesh"}));

  CollectionItemType<Square> shader;
  shader.suffix(".glsl").keyword("shader").suffix(".glsl");
  // Duplicates are kept, and the keyword added after a suffix brings no suffix of its own.
  EXPECT_EQ(shader.get_suffixes(), (std::vector<std::string>{".glsl", ".glsl"}));
}

TEST(CollectionItemType, SameTypeMeansTheSameClassLoadableOrNot) {
  CollectionItemType<Widget> plain;
  LoadableCollectionItemType<Widget> loadable;
  CollectionItemType<BigWidget> derived;
  CollectionItemType<Square> other;
  // Plain and loadable types over Widget are the same type in both directions, but Widget and
  // BigWidget differ both ways.
  EXPECT_TRUE(plain.is_same_type(loadable));
  EXPECT_TRUE(loadable.is_same_type(plain));
  EXPECT_TRUE(plain.is_same_type(plain));
  EXPECT_FALSE(plain.is_same_type(derived));
  EXPECT_FALSE(derived.is_same_type(plain));
  EXPECT_FALSE(plain.is_same_type(other));
}

TEST(CollectionItemType, ChecksTheStoredPointerClassExactly) {
  CollectionItemType<Square> type;
  Square square;
  // Only a Variant holding exactly RefPtr<Square> passes: empty, RefPtr<Shape> (even pointing at a
  // Square) and a raw Square* are all rejected.
  EXPECT_TRUE(type.check_item_type(Variant(RefPtr<Square>(new Square))));
  EXPECT_FALSE(type.check_item_type(Variant()));
  EXPECT_FALSE(type.check_item_type(Variant(RefPtr<Shape>(new Square))));
  EXPECT_FALSE(type.check_item_type(Variant(&square)));
}

TEST(CollectionItemType, OtherClassesAreTypeMismatches) {
  CollectionItemType<Square> type;
  // Registers an extractor to Shape and a callback, so notify_item reaches the type check rather
  // than stopping for lack of callbacks.
  type.base<Shape>().notify([](const std::string &, Square &) {});
  const Variant empty{};
  const Variant widget{RefPtr<Widget>(new Widget)};
  // Names as the demangler writes them.
  EXPECT_EQ(failure([&] { type.notify_item("x", empty); }),
            "expected: Qel::RefPtr<QelTest::Square>\nactual: void");
  // An empty Variant is reported as "void"; a wrong RefPtr names both classes.
  EXPECT_EQ(failure([&] { type.notify_item("x", widget); }),
            "expected: Qel::RefPtr<QelTest::Square>\nactual: Qel::RefPtr<QelTest::Widget>");
  auto *extractor = type.get_extractor<Shape>();
  ASSERT_NE(extractor, nullptr);
  // The Shape extractor also checks the stored class, so a Widget throws instead of being cast.
  EXPECT_THROW(extractor->extract(widget), Qel::type_mismatch);
  // No base<Widget>() was registered, so there is no extractor for it.
  EXPECT_EQ(type.get_extractor<Widget>(), nullptr);
}

TEST(CollectionItemType, ExtractorConvertsToTheBase) {
  struct Other {
    virtual ~Other() = default;
    int x = 0;
  };
  // Shape comes second, after Other, which has its own data, so the Shape subobject sits at an
  // offset inside Both.
  struct Both : Other, Shape {
    std::string kind() const override { return "both"; }
  };
  CollectionItemType<Both> type;
  type.base<Shape>();
  auto *both = new Both;
  const Variant value{RefPtr<Both>(both)};
  // Shape is the second base: the pointer moves, so a plain cast of the address would be wrong.
  EXPECT_EQ(static_cast<Shape *>(type.get_extractor<Shape>()->extract(value)), static_cast<Shape *>(both));
}

TEST(CollectionItemType, WithoutCreatorOrLoaderItRefuses) {
  Collection coll;
  CollectionItemType<Square> type;
  // A plain type with no creator refuses both ways, even before the empty parser is read.
  EXPECT_FALSE(type.can_create());
  EXPECT_EQ(failure([&] { type.create_item(coll, "s"); }), "no creator");
  std::string text = "";
  Qel::IO::Memory stream(text.data(), text.size());
  Parser parser(stream, "s");
  EXPECT_EQ(failure([&] { type.load_item(coll, parser, "s"); }), "this type cannot be loaded");
}

TEST(CollectionItemType, NotifyCallbacksRunInOrderAndEmptyOnesThrow) {
  CollectionItemType<Square> type;
  std::vector<int> order;
  type.notify([&](const std::string &, Square &) { order.push_back(1); })
      .notify([&](const std::string &, Square &) { order.push_back(2); });
  type.notify_item("x", Variant(RefPtr<Square>(new Square)));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  // An empty std::function is accepted here; the throw only comes when notify_item calls it.
  type.notify(nullptr);
  EXPECT_THROW(type.notify_item("x", Variant(RefPtr<Square>(new Square))), std::bad_function_call);
}

TEST(CollectionItemType, CreatorRefusedByTheCollectionLeaksNothing) {
  Collection coll;
  // The creator itself works; the collection refuses the name because "s" is already held.
  auto &type = coll.add_type<Square>().creator([](const std::string &) { return new Square; });
  coll.add("s", new Square);
  int before = Square::alive;
  EXPECT_THROW(type.create_item(coll, "s"), Qel::key_error);
  // An unchanged count shows the Square the creator made was deleted when the add failed.
  EXPECT_EQ(Square::alive, before);
}

TEST(CollectionAddType, ConcreteClassesWithALoaderGetALoadableType) {
  Collection coll;
  // Widget is concrete and has a Loader, so add_type gives it a loadable type; Square has no
  // Loader and gets a plain one.
  EXPECT_NE(dynamic_cast<LoadableCollectionItemType<Widget> *>(&coll.add_type<Widget>()), nullptr);
  EXPECT_EQ(dynamic_cast<LoadableCollectionItemType<Square> *>(&coll.add_type<Square>()), nullptr);
  coll.add_type<Shape>();  // abstract: a plain type, which only converts
}

TEST(LoadableCollectionItemType, LoadsFromAParserOrDeletesOnFailure) {
  Collection coll;
  auto &type = coll.add_type<Widget>();
  std::string good = "size 3;";
  Qel::IO::Memory good_stream(good.data(), good.size());
  Parser good_parser(good_stream, "good.w");
  // A successful load adds the item to the collection under the given name.
  type.load_item(coll, good_parser, "good.w");
  EXPECT_EQ(coll.get<Widget>("good.w").size, 3);

  int before = Widget::alive;
  std::string bad = "size 3;\nsize \"x\";";
  Qel::IO::Memory bad_stream(bad.data(), bad.size());
  Parser bad_parser(bad_stream, "bad.w");
  EXPECT_EQ(failure([&] { type.load_item(coll, bad_parser, "bad.w"); }),
            "bad.w:2: Qel::DataFile::invalid_signature (size s)");
  // The half-loaded widget is deleted and its name never enters the collection.
  EXPECT_EQ(Widget::alive, before);
  EXPECT_EQ(coll.find_item("bad.w", nullptr), nullptr);
}

}  // namespace

}  // namespace collection_item_type_test
}  // namespace
