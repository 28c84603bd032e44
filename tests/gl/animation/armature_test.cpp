// Armatures and their links.
#include "core/except.h"
#include "gl/animation/armature.h"
#include "tests/gl/animation/animation_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace armature_test {

using namespace Qel::GL;
using QelTest::error_of;
using QelTest::load_text;
using testing::HasSubstr;

namespace {

// Fills a heap-held Armature in place through a Loader bound to it by reference, with "body.arma"
// as the source name that error messages cite, and hands it back owned by the pointer so the
// addresses of its links stay usable by the caller.
std::unique_ptr<Armature> load(const std::string &text) {
  auto armature = std::make_unique<Armature>();
  Armature::Loader loader(*armature);
  load_text(loader, text, "body.arma");
  return armature;
}

}  // namespace

// A default Armature reports 0 as its largest index, the same as one whose only link sits at 0, so
// this value alone cannot tell an empty armature from a single-link one.
TEST(Armature, LinksTakeTheirPositionUnlessIndexed) {
  EXPECT_EQ(Armature().get_max_link_index(), 0u);

  const auto plain = load("link \"a\" { }; link \"b\" { }; link \"c\" { };");
  ASSERT_EQ(plain->get_links().size(), 3u);
  EXPECT_EQ(plain->get_link("a").get_index(), 0u);
  EXPECT_EQ(plain->get_link("b").get_index(), 1u);
  EXPECT_EQ(plain->get_link("c").get_index(), 2u);
  EXPECT_EQ(plain->get_max_link_index(), 2u);

  // "b" has no index statement and is second in the file, so it gets 1 even though "a" already
  // took 5: the default is the position in the file, not one past the largest index so far.
  const auto indexed = load("link \"a\" { index 5; }; link \"b\" { base 1 2 3; };");
  EXPECT_EQ(indexed->get_link("a").get_index(), 5u);
  EXPECT_EQ(indexed->get_link("b").get_index(), 1u);
  EXPECT_EQ(indexed->get_link("b").get_base(), Armature::Link::Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(indexed->get_max_link_index(), 5u);
}

// A parent must name a link that already exists when the statement is read, so a link can name
// neither itself nor a later link.
TEST(Armature, ParentMustBeDefinedEarlier) {
  const auto family = load("link \"a\" { }; link \"b\" { parent \"a\"; }; link \"c\" { parent \"b\"; };");
  EXPECT_EQ(family->get_link("a").get_parent(), nullptr);
  EXPECT_EQ(family->get_link("b").get_parent(), &family->get_link("a"));
  EXPECT_EQ(family->get_link("c").get_parent(), &family->get_link("b"));

  const struct {
    const char *text;
    const char *name;
  } cases[] = {
      {"link \"a\" { parent \"a\"; };", "\"a\""},
      {"link \"a\" { parent \"b\"; }; link \"b\" { };", "\"b\""},
  };
  // In both texts the failing link is the first one, so an empty armature afterwards shows that
  // the link being read is not kept when its parent statement fails.
  for (const auto &c : cases) {
    Armature armature;
    Armature::Loader loader(armature);
    const std::string error = error_of([&] { load_text(loader, c.text, "body.arma"); });
    EXPECT_THAT(error, HasSubstr("body.arma:1:")) << c.text;
    EXPECT_THAT(error, HasSubstr("key_error")) << c.text;
    EXPECT_THAT(error, HasSubstr(c.name)) << c.text;
    EXPECT_TRUE(armature.get_links().empty()) << c.text;
  }
}

// Both lookups go by file order: the first "x" shadows the second for name lookups, and index 4
// finds that first "x" (base x 1) rather than "y". Index 7 resolves to element 1 of get_links, so
// links are kept in file order.
TEST(Armature, LookupsReturnTheFirstMatch) {
  const auto armature = load("link \"x\" { index 4; base 1 0 0; }; link \"x\" { index 7; };"
                                 "link \"y\" { index 4; base 2 0 0; };");
  EXPECT_EQ(armature->get_link("x").get_index(), 4u);
  EXPECT_EQ(armature->get_link(4).get_base().x, 1.0f);
  EXPECT_EQ(&armature->get_link(7), &armature->get_links()[1]);
  EXPECT_THROW(armature->get_link(3), Qel::key_error);
  EXPECT_THROW(armature->get_link("z"), Qel::key_error);
  // The second call exists only to inspect the message, which names the missing index in
  // parentheses.
  try {
    armature->get_link(3);
  } catch (const Qel::key_error &e) {
    EXPECT_THAT(e.what(), HasSubstr("(3)"));
  }
}

TEST(Armature, IndicesOutsideTheRangeAreRefused) {
  for (const char *text : {"link \"a\" { index -1; };", "link \"a\" { index 1024; };"}) {
    Armature armature;
    Armature::Loader loader(armature);
    const std::string error = error_of([&] { load_text(loader, text, "body.arma"); });
    EXPECT_THAT(error, HasSubstr("body.arma:1:")) << text;
    EXPECT_THAT(error, HasSubstr("outside 0 to 1023")) << text;
  }
  EXPECT_EQ(load("link \"a\" { index 1023; };")->get_max_link_index(), 1023u);
}

// The 500 links added after "child" would invalidate the parent pointers if links moved when more
// are added, so the test reads them back only after the whole file is loaded.
TEST(Armature, ParentsStayPutWhileLinksAreAdded) {
  std::string text = "link \"root\" { base 3 4 5; index 9; }; link \"child\" { parent \"root\"; };";
  for (int i = 0; i < 500; ++i)
    text += "link \"l" + std::to_string(i) + "\" { };";
  text += "link \"last\" { parent \"child\"; };";
  const auto armature = load(text);
  const Armature::Link *parent = armature->get_link("child").get_parent();
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->get_index(), 9u);
  EXPECT_EQ(parent->get_base(), Armature::Link::Vector3(3.0f, 4.0f, 5.0f));
  EXPECT_EQ(armature->get_link("last").get_parent()->get_name(), "child");

  // The reference from the first add_link is kept and used as the parent while 300 more links are
  // added, so it must stay valid as the armature grows.
  Armature coded;
  Armature::Link &first = coded.add_link();
  first.set_base(Armature::Link::Vector3(1.0f, 1.0f, 1.0f));
  for (int i = 0; i < 300; ++i)
    coded.add_link().set_parent(&first);
  // The first link took index 0, so the 300 loop links get 1 to 300. Index 299 is the 299th one,
  // and its parent still reads the base set through the reference.
  EXPECT_EQ(coded.get_link(299).get_parent()->get_base().x, 1.0f);
  EXPECT_EQ(coded.get_link(300).get_index(), 300u);
}

}  // namespace armature_test
}  // namespace
