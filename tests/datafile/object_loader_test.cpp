/*
 * Tests the data-file object loaders over a Shape, Circle and Ring hierarchy. ObjectLoader binds a
 * keyword table that all loaders of one class share. DerivedObjectLoader lets a derived loader's
 * table also hold its base's keywords. CollectionObjectLoader hands a collection to a loader.
 * DynamicObjectLoader creates the Shape subclass that a "type" statement names and passes later
 * statements to that class's loader. Tests load text or binary input through ParsedFile and
 * compare failure() messages, field values, init_actions counters and Shape::live, which shows
 * whether loaders delete what they created and hand over what they store.
 */
#include "datafile/collection.h"
#include "datafile/dynamic_object_loader.h"
#include "datafile/except.h"
#include "datafile/loader_actions.h"
#include "datafile/object_loader.h"
#include "tests/datafile/binary_helpers.h"
#include "tests/datafile/datafile_helpers.h"
#include "tests/datafile/loader_helpers.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

using namespace Qel::DataFile;
using QelTest::BinaryWriter;
using QelTest::failure;
using QelTest::ParsedFile;

namespace {

// Shape <- Circle <- Ring, each loader adding keywords to its base's.
struct Shape {
  class Loader;
  // Every constructor increments it and the virtual destructor decrements it, so comparing counts
  // before and after a test shows leaks or double deletes.
  static inline int live = 0;
  Shape() { ++live; }
  // A copy would be destroyed without ever having been counted, so copying is deleted to keep live
  // balanced.
  Shape(const Shape &) = delete;
  virtual ~Shape() { --live; }
  std::string name;
  float scale = 1;
};

class Shape::Loader : public ObjectLoader<Shape> {
public:
  // Counts init_actions runs, including calls made from derived loaders' init_actions.
  static inline int inits = 0;
  // shared_actions<Loader>() gives the table of this loader class, filled by init_actions on first
  // use; set_actions binds it to this loader.
  explicit Loader(Shape &s) : ObjectLoader(s) { set_actions(shared_actions<Loader>()); }

protected:
  void init_actions() override {
    ++inits;
    add_keyword("name", new LoadValue1<Shape, std::string>(&Shape::name));
    add_keyword("scale", new LoadValue1<Shape, float>(&Shape::scale));
  }
};

struct Circle : Shape {
  class Loader;
  float radius = 0;
};

class Circle::Loader : public DerivedObjectLoader<Circle, Shape::Loader> {
public:
  static inline int inits = 0;
  explicit Loader(Circle &c) : DerivedObjectLoader(c) { set_actions(shared_actions<Loader>()); }

protected:
  void init_actions() override {
    ++inits;
    // Filling the Circle table runs the Shape keywords into it first, so a Circle or Ring loader
    // also accepts name and scale.
    Shape::Loader::init_actions();
    add_keyword("radius", new LoadValue1<Circle, float>(&Circle::radius));
    // LoaderFunc1 calls a loader member instead of setting a field. grow scales the radius read so
    // far: "radius 3; grow 2;" gives 6, and the reverse order would give 3.
    add_keyword("grow", new LoaderFunc1<Loader, float>(&Loader::grow));
  }

private:
  // obj is the Circle here.
  void grow(float factor) { obj.radius *= factor; }
};

struct Ring : Circle {
  class Loader;
  float inner = 0;
};

class Ring::Loader : public DerivedObjectLoader<Ring, Circle::Loader> {
public:
  static inline int inits = 0;
  explicit Loader(Ring &r) : DerivedObjectLoader(r) { set_actions(shared_actions<Loader>()); }

protected:
  void init_actions() override {
    ++inits;
    Circle::Loader::init_actions();
    add_keyword("inner", new LoadValue1<Ring, float>(&Ring::inner));
  }
};

// get_object() returns the most derived object type, so derived loaders use their object without
// casts.
static_assert(std::is_same_v<decltype(std::declval<Ring::Loader &>().get_object()), Ring &>);
static_assert(std::is_same_v<decltype(std::declval<Circle::Loader &>().get_object()), Circle &>);

// Adds no keywords, as a collection's item loader: keeps the Circle table.
class PlainCircleLoader : public Circle::Loader {
public:
  using Circle::Loader::Loader;
};

// Derives by hand instead of through DerivedObjectLoader, and binds a table of its own.
class StrayLoader : public Shape::Loader {
public:
  // Shape::Loader's constructor has already bound the Shape table, so this second set_actions
  // throws "actions already set".
  explicit StrayLoader(Shape &s) : Shape::Loader(s) { set_actions(shared_actions<StrayLoader>()); }
};

// Parses text as "s.txt" and loads it with a loader of type L. Returns failure()'s message, which
// is "no error" when nothing throws.
template <typename L, typename T>
std::string load_text(T &object, const std::string &text) {
  return failure([&] {
    ParsedFile file(text, "s.txt");
    L loader(object);
    loader.load(file.parser);
  });
}

std::string describe(const Ring &r) {
  // %g prints 2 and 1.5 without trailing zeros, which the expected strings depend on.
  return Qel::format("%s scale=%g radius=%g inner=%g", r.name, r.scale, r.radius, r.inner);
}

TEST(DerivedObjectLoader, OneTableHoldsBaseAndDerivedKeywords) {
  Ring ring;
  // Statements run in order: scale 2, radius 3, then grow 2 doubles the radius to 6.
  EXPECT_EQ(load_text<Ring::Loader>(ring, "name \"r\"; scale 2; radius 3; grow 2; inner 1.5;"), "no error");
  EXPECT_EQ(describe(ring), "r scale=2 radius=6 inner=1.5");

  BinaryWriter w;
  // The same statements in binary form; scale and grow are written with integer signatures, yet
  // they reach float setters and must give the object the text gave.
  w.flt(64).kwd(1, "name", "s").kwd(2, "scale", "i").kwd(3, "radius", "f").kwd(4, "grow", "i").kwd(5, "inner", "f");
  w.varint(1).string("r").varint(0).varint(2).varint(2).varint(0).varint(3).f64(3).varint(0);
  w.varint(4).varint(2).varint(0).varint(5).f64(1.5).varint(0);
  Ring from_binary;
  ParsedFile file(w.bytes, "r.bin");
  Ring::Loader loader(from_binary);
  loader.load(file.parser);
  EXPECT_EQ(describe(from_binary), describe(ring));
}

TEST(DerivedObjectLoader, EachClassKeepsItsOwnKeywords) {
  struct Case {
    const char *text;
    const char *shape, *circle, *ring;
  };
  const char *ok = "no error";
  // Each row gives the result for Shape, Circle and Ring loaders: a keyword is accepted by the
  // class that adds it and by the classes derived from it, and by no other.
  const Case cases[] = {
      {"name \"a\";", ok, ok, ok},
      {"radius 1;", "s.txt:1: Qel::DataFile::unknown_keyword (radius)", ok, ok},
      {"inner 1;", "s.txt:1: Qel::DataFile::unknown_keyword (inner)", "s.txt:1: Qel::DataFile::unknown_keyword (inner)",
       ok},
  };
  // Derived loaders first, so that a derived class could only spoil its base's table then.
  for (const Case &c : cases) {
    Ring r;
    EXPECT_EQ(load_text<Ring::Loader>(r, c.text), c.ring) << c.text;
    Circle ci;
    EXPECT_EQ(load_text<Circle::Loader>(ci, c.text), c.circle) << c.text;
    Shape s;
    EXPECT_EQ(load_text<Shape::Loader>(s, c.text), c.shape) << c.text;
    Circle plain;
    // PlainCircleLoader overrides no init_actions and shares Circle's table, so it must give
    // exactly the Circle results.
    EXPECT_EQ(load_text<PlainCircleLoader>(plain, c.text), c.circle) << c.text;
  }
}

TEST(DerivedObjectLoader, TablesAreFilledOnce) {
  Ring r;
  Ring::Loader first(r);
  // The counters are static and other tests may already have filled the tables, so the bases get
  // only lower bounds. Shape reaches at least 3 (Shape, Circle and Ring tables), Circle at least 2
  // (Circle and Ring tables); Ring's table alone calls Ring's init_actions, once.
  const int shape = Shape::Loader::inits, circle = Circle::Loader::inits, ring = Ring::Loader::inits;
  // The first loaders filled each table; their init_actions reached every base.
  EXPECT_GE(shape, 3);
  EXPECT_GE(circle, 2);
  EXPECT_EQ(ring, 1);
  Ring::Loader second(r);
  Circle c;
  Circle::Loader third(c);
  Shape s;
  Shape::Loader fourth(s);
  // Four more loaders of classes whose tables already exist leave every count unchanged.
  EXPECT_EQ(Shape::Loader::inits, shape);
  EXPECT_EQ(Circle::Loader::inits, circle);
  EXPECT_EQ(Ring::Loader::inits, ring);
}

TEST(DerivedObjectLoader, BindingTwiceIsRefused) {
  Circle c;
  Circle::Loader loader(c);
  Loader::ActionMap other;
  // A loader its constructor has already bound refuses a second binding, even to a different
  // table.
  EXPECT_EQ(failure([&] { loader.set_actions(other); }), "actions already set");
  Shape s;
  EXPECT_EQ(failure([&] { StrayLoader stray(s); }), "actions already set");
}

// A loader that filled its own table keeps it.
struct Note {
  class Loader;
  std::string text;
};
class Note::Loader : public ObjectLoader<Note> {
public:
  // Adds its keyword in the constructor instead of binding a shared table.
  explicit Loader(Note &n) : ObjectLoader(n) { add_keyword("text", new LoadValue1<Note, std::string>(&Note::text)); }
};
struct Memo : Note {
  class Loader;
};
class Memo::Loader : public DerivedObjectLoader<Memo, Note::Loader> {
public:
  explicit Loader(Memo &m) : DerivedObjectLoader(m) { set_actions(shared_actions<Loader>()); }
};

TEST(DerivedObjectLoader, OwnTableOfTheBaseIsNotReplaced) {
  Memo m;
  // Note::Loader's constructor has already filled the loader's own table, so binding Memo's shared
  // table is refused.
  EXPECT_EQ(failure([&] { Memo::Loader loader(m); }), "actions already set");
}

// A stand-in collection that records which class each object was added as.
struct Drawer {
  // Owns each stored shape under its name.
  std::map<std::string, std::unique_ptr<Shape>> items;
  std::vector<std::type_index> added_as;
  bool refuse = false;

  // Throws key_error for a taken name, or when refuse is set, before reset takes the pointer, so
  // on failure the caller still owns item. added_as records U, the static type the item arrived
  // as.
  template <typename U>
  void add(const std::string &name, U *item) {
    if (refuse || items.count(name))
      throw Qel::key_error(name);
    items[name].reset(item);
    added_as.emplace_back(typeid(U));
  }
};

// A shape whose loader takes the collection.
struct Label : Shape {
  class Loader;
  std::string text;
};

class Label::Loader : public CollectionObjectLoader<Label, Drawer> {
public:
  // Accepts a collection pointer, which may be null, or a reference; both forms bind the shared
  // table.
  explicit Loader(Label &l, Drawer *d = nullptr) : CollectionObjectLoader(l, d) { init(); }
  Loader(Label &l, Drawer &d) : CollectionObjectLoader(l, d) { init(); }

private:
  void init() { set_actions(shared_actions<Loader>()); }
  void init_actions() override { add_keyword("text", new LoadValue1<Label, std::string>(&Label::text)); }
};

// The registry maps type-statement words to classes; DynamicObjectLoader creates the class named
// and loads the rest through that class's loader.
class ShapeLoader : public DynamicObjectLoader<Shape, Drawer> {
public:
  using DynamicObjectLoader::DynamicObjectLoader;

private:
  const TypeRegistry &get_type_registry() const override {
    // The lambda runs once, on the first call, and every ShapeLoader shares the registry it
    // builds.
    static const TypeRegistry &registry = []() -> const TypeRegistry & {
      static TypeRegistry r;
      r.register_type<Circle>("circle");
      r.register_type<Ring>("ring");
      r.register_type<Label>("label");
      return r;
    }();
    return registry;
  }
};

struct DynamicFixture : ::testing::Test {
  Drawer drawer;
  // Initialised when the fixture is built, before the test body runs; TearDown empties the drawer
  // and requires the count to be back at this value.
  int live_before = Shape::live;

  std::string load(ShapeLoader &loader, const std::string &text, const std::string &source = "d.txt") {
    return failure([&] {
      ParsedFile file(text, source);
      loader.load(file.parser);
    });
  }
  void TearDown() override {
    drawer.items.clear();
    EXPECT_EQ(Shape::live, live_before);
  }
};

TEST_F(DynamicFixture, TypeStatementChoosesTheClass) {
  ShapeLoader loader(&drawer);
  EXPECT_EQ(load(loader, "type ring;\nname \"r\";\nradius 2;\ninner 1;"), "no error");
  // store_object moves the created object into the drawer under "r1" as a Ring, the created class,
  // and the loader then holds nothing.
  loader.store_object(drawer, "r1");
  ASSERT_EQ(drawer.added_as.size(), 1u);
  EXPECT_EQ(drawer.added_as[0], std::type_index(typeid(Ring)));
  auto &ring = dynamic_cast<Ring &>(*drawer.items.at("r1"));
  EXPECT_EQ(describe(ring), "r scale=1 radius=2 inner=1");
  EXPECT_EQ(loader.get_object(), nullptr);

  ShapeLoader label_loader(&drawer);
  EXPECT_EQ(load(label_loader, "type label; text \"hi\";"), "no error");
  // Without a store, get_object hands the object over; the unique_ptr deletes it so the live count
  // balances.
  std::unique_ptr<Shape> label(label_loader.get_object());
  EXPECT_EQ(dynamic_cast<Label &>(*label).text, "hi");
}

// "type" is loaded directly; the circle's keywords reach its loader as parsed statements.
TEST_F(DynamicFixture, BinaryFilesToo) {
  BinaryWriter w;
  w.kwd(1, "type", "e").kwd(2, "radius", "i").str(1, "circle");
  w.varint(1).varint(1).varint(0).varint(2).varint(4).varint(0);
  ShapeLoader loader(&drawer);
  EXPECT_EQ(load(loader, w.bytes, "d.bin"), "no error");
  std::unique_ptr<Shape> shape(loader.get_object());
  EXPECT_EQ(dynamic_cast<Circle &>(*shape).radius, 4);
}

// shape "c1" { type circle; radius 4; }: the block is loaded directly, and the circle's
// keyword, known only to the loader made by "type", still reaches it.
TEST_F(DynamicFixture, BinaryBlocksToo) {
  // A parent loader whose "shape" statement runs a ShapeLoader over the block with load_sub, then
  // stores the result under the statement's name.
  struct Scene : Loader {
    Drawer &drawer;
    explicit Scene(Drawer &d) : drawer(d) { add_keyword("shape", new LoaderFunc1<Scene, const std::string &>(&Scene::shape)); }
    void shape(const std::string &name) {
      ShapeLoader sub(&drawer);
      load_sub(sub);
      sub.store_object(drawer, name);
    }
  };
  BinaryWriter w;
  w.kwd(1, "shape", "s").kwd(2, "type", "e").kwd(3, "radius", "i").str(1, "circle");
  w.varint(1).string("c1").varint(2);
  w.varint(2).varint(1).varint(0);
  w.varint(3).varint(4).varint(0);
  Scene scene(drawer);
  EXPECT_EQ(failure([&] {
              ParsedFile file(w.bytes, "s.bin");
              scene.load(file.parser);
            }),
            "no error");
  ASSERT_EQ(drawer.items.count("c1"), 1u);
  EXPECT_EQ(dynamic_cast<Circle &>(*drawer.items.at("c1")).radius, 4);
}

TEST_F(DynamicFixture, Failures) {
  struct Case {
    const char *text;
    const char *want;
    bool created;
  };
  // created tells whether an object existed before the failure. A second type statement fails
  // after the first one created a circle. An unknown type or a wrong signature fails before
  // anything is created. "radius" before any type finds no class keywords.
  const Case cases[] = {
      {"type hexagon;", "d.txt:1: Qel::key_error (\"hexagon\")", false},
      {"type circle;\ntype ring;", "d.txt:2: std::logic_error (duplicate type statement)", true},
      {"type circle;\ntype circle;", "d.txt:2: std::logic_error (duplicate type statement)", true},
      {"radius 1;", "d.txt:1: Qel::DataFile::unknown_keyword (radius)", false},
      {"type ring;\ntext \"x\";", "d.txt:2: Qel::DataFile::unknown_keyword (text)", true},
      {"type \"circle\";", "d.txt:1: Qel::DataFile::invalid_signature (type s)", false},
  };
  for (const Case &c : cases) {
    ShapeLoader loader(&drawer);
    EXPECT_EQ(load(loader, c.text), c.want) << c.text;
    // Made before the failure or not at all; the loader deletes what it still holds.
    EXPECT_EQ(Shape::live, live_before + (c.created ? 1 : 0)) << c.text;
  }
  EXPECT_EQ(Shape::live, live_before);
}

TEST_F(DynamicFixture, CollectionNeededAndAbsent) {
  ShapeLoader loader(nullptr);
  // Label's loader needs a collection and the loader has none. The label is created first, so the
  // failure comes after the object exists; a circle needs no collection and loads.
  EXPECT_EQ(load(loader, "type label;"), "d.txt:1: Qel::DataFile::no_collection ((anonymous namespace)::Label)");
  EXPECT_EQ(Shape::live, live_before + 1);  // created first, deleted with the loader
  ShapeLoader circles(nullptr);
  EXPECT_EQ(load(circles, "type circle; radius 1;"), "no error");
}

TEST_F(DynamicFixture, StoringNeedsATypeAndKeepsTheObjectWhenRefused) {
  ShapeLoader empty(&drawer);
  // With no type statement nothing was created, so storing throws "no store function".
  EXPECT_EQ(failure([&] { empty.store_object(drawer, "x"); }), "no store function");
  EXPECT_EQ(empty.get_object(), nullptr);

  ShapeLoader loader(&drawer);
  EXPECT_EQ(load(loader, "type circle; radius 5;"), "no error");
  // The drawer throws before taking the pointer, so the loader still owns the circle and
  // get_object returns it intact.
  drawer.refuse = true;
  EXPECT_EQ(failure([&] { loader.store_object(drawer, "c"); }), "\"c\"");
  std::unique_ptr<Shape> kept(loader.get_object());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(dynamic_cast<Circle &>(*kept).radius, 5);
}

// The same over a real collection: the object is added under its own class's item type.
class CollectedShapeLoader : public DynamicObjectLoader<Shape> {
public:
  using DynamicObjectLoader::DynamicObjectLoader;

private:
  const TypeRegistry &get_type_registry() const override {
    static const TypeRegistry &registry = []() -> const TypeRegistry & {
      static TypeRegistry r;
      r.register_type<Circle>("circle");
      r.register_type<Ring>("ring");
      return r;
    }();
    return registry;
  }
};

TEST(DynamicObjectLoader, StoresIntoACollectionUnderTheCreatedClass) {
  const int live_before = Shape::live;
  {
    Collection coll;
    coll.add_type<Circle>();
    coll.add_type<Ring>();
    CollectedShapeLoader loader(&coll);
    ParsedFile file("type ring; radius 2; inner 1;", "c.txt");
    loader.load(file.parser);
    loader.store_object(coll, "r");
    // The collection is asked for a Ring, the created class; the name is empty because no name
    // statement was loaded.
    EXPECT_EQ(describe(coll.get<Ring>("r")), " scale=1 radius=2 inner=1");
    EXPECT_EQ(loader.get_object(), nullptr);

    // A taken name: the collection refuses, the loader keeps the object and deletes it.
    CollectedShapeLoader again(&coll);
    ParsedFile second("type circle;", "c.txt");
    again.load(second.parser);
    EXPECT_EQ(failure([&] { again.store_object(coll, "r"); }), "\"r\"");
    // live_before + 2: the stored ring and the circle that again still owns, which its destructor
    // deletes when the block ends.
    EXPECT_EQ(Shape::live, live_before + 2);
  }
  EXPECT_EQ(Shape::live, live_before);
}

}  // namespace
