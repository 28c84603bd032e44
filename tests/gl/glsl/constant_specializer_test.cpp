/*
 * Checks ConstantSpecializer, which takes a map from constant names to ints and rewrites constants
 * whose layout carries constant_id. For each declaration, a single fragment stage is resolved and
 * specialised. The test expects the first constant_id qualifier to be removed and a layout left
 * empty to be dropped, with the other qualifiers keeping their order. The initialiser is replaced
 * by a literal of the constant's own type, holding the mapped value.
 */
#include "gl/glsl/constant_specializer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/variant.h"
#include "optimize_helpers.h"

namespace {
namespace constant_specializer_test {

using namespace Qel::GL::SL;

namespace {

// The values are plain ints converted to each constant's type: a=2 becomes true, b=0 false, u=7
// becomes 7u. plain is mapped to 5 yet stays 1 because it has no constant_id, and other is not in
// the map at all.
const std::map<std::string, int> values = {{"a", 2}, {"b", 0}, {"n", -7}, {"u", 7}, {"plain", 5}, {"twice", 1}};

struct SpecializeCase {
  const char *declaration;
  const char *name;
  // The layout qualifiers left, joined by commas, and the initialiser's text.
  const char *qualifiers;
  const char *initializer;
};

const SpecializeCase specialize_cases[] = {
    {"layout(constant_id=auto) const bool a = false;", "a", "", "true"},
    {"layout(constant_id=3) const bool b = true;", "b", "", "false"},
    {"layout(constant_id=auto) const int n = 1;", "n", "", "-7"},
    {"layout(constant_id=auto) const uint u = 1u;", "u", "", "7u"},
    // No value: an ordinary constant with its own initialiser.
    {"layout(constant_id=auto) const int other = 4;", "other", "", "4"},
    // Other qualifiers stay in their order, and so does the layout holding them.
    {"layout(location=1, constant_id=2, component=3) const int n = 1;", "n", "location,component", "-7"},
    {"const int plain = 1;", "plain", "", "1"},
    {"layout(location=2) const int plain = 1;", "plain", "location", "1"},
    // Only the first qualifier goes.
    {"layout(constant_id=1, constant_id=2) const bool twice = false;", "twice", "constant_id", "true"},
};

// Joins the qualifier names with commas, so location and component give "location,component"; the
// caller checks that layout is non-null first.
std::string qualifier_names(const VariableDeclaration &variable) {
  std::string names;
  for (const Layout::Qualifier &qualifier : variable.layout->qualifiers)
    names += (names.empty() ? "" : ",") + qualifier.name;
  return names;
}

TEST(ConstantSpecializer, StripsTheFirstConstantIdAndTakesTheGivenValue) {
  for (const SpecializeCase &c : specialize_cases) {
    QelTest::ResolvedStage s(std::string("#pragma QEL stage(fragment)\n") + c.declaration);
    ConstantSpecializer().apply(s.stage(), values);
    VariableDeclaration *variable = QelTest::find_variable(s.stage(), c.name);
    ASSERT_TRUE(variable) << c.declaration;
    // A layout left without qualifiers goes.
    EXPECT_EQ(variable->layout ? qualifier_names(*variable) : "", c.qualifiers) << c.declaration;
    // Fails when a layout object remains but holds no qualifiers.
    EXPECT_NE(variable->layout && variable->layout->qualifiers.empty(), true) << c.declaration;
    EXPECT_EQ(QelTest::resolved_text(*variable->init_expression), c.initializer) << c.declaration;
  }
}

TEST(ConstantSpecializer, GivesTheLiteralItsTypedValue) {
  QelTest::ResolvedStage s(
      "#pragma QEL stage(fragment)\n"
      "layout(constant_id=auto) const bool a = false;\n"
      "layout(constant_id=auto) const int n = 1;\n"
      "layout(constant_id=auto) const uint u = 1u;\n");
  ConstantSpecializer().apply(s.stage(), values);
  // Reads the literal's stored value and not its text, so the variant must hold the declared C++
  // type: bool, std::int32_t or std::uint32_t.
  auto value = [&s](const char *name) -> Qel::Variant & {
    return dynamic_cast<Literal &>(*QelTest::find_variable(s.stage(), name)->init_expression).value;
  };
  EXPECT_EQ(value("a").value<bool>(), true);
  EXPECT_EQ(value("n").value<std::int32_t>(), -7);
  EXPECT_EQ(value("u").value<std::uint32_t>(), 7u);
}

}  // namespace

}  // namespace constant_specializer_test
}  // namespace
