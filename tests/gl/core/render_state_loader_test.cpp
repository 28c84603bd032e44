// Depth, stencil and blend blocks as data files write them.
#include "datafile/except.h"
#include "datafile/parser.h"
#include "gl/core/blend.h"
#include "gl/core/depth_test.h"
#include "gl/core/stencil_test.h"
#include "io/memory.h"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace render_state_loader_test {

using namespace Qel::GL;

namespace {

// Parses text as a data file named state.txt, so errors carry that name and a line number, and
// fills a default-constructed T through its Loader; state not named in the text keeps T's
// defaults.
template <typename T>
T load(const std::string &text) {
  T object;
  Qel::IO::Memory io(text.data(), text.size());
  Qel::DataFile::Parser parser(io, "state.txt");
  typename T::Loader loader(object);
  loader.load(parser);
  return object;
}

// Returns the data_error message, or "no error" when parsing succeeds, so a missing failure shows
// as a string mismatch; other exception types propagate out of the test.
template <typename T>
std::string load_failure(const std::string &text) {
  try {
    load<T>(text);
  } catch (const Qel::DataFile::data_error &e) {
    return e.what();
  }
  return "no error";
}

// Builds the expected value field by field, so the expectations do not depend on the DepthTest
// constructors that the tests check.
DepthTest depth(bool enabled, Predicate compare, bool write) {
  DepthTest t;
  t.enabled = enabled;
  t.compare = compare;
  t.write = write;
  return t;
}

TEST(DepthTestLoader, CompareEnablesAndWriteDoesNot) {
  // The defaults are disabled, LESS and writing; only a compare statement enables the test, while
  // write false alone leaves it disabled.
  const std::pair<const char *, DepthTest> cases[] = {
      {"", depth(false, LESS, true)},
      {"write false;", depth(false, LESS, false)},
      {"compare LEQUAL; write false;", depth(true, LEQUAL, false)},
      {"compare ALWAYS;", depth(true, ALWAYS, true)},
  };
  for (const auto &[text, want] : cases)
    EXPECT_EQ(load<DepthTest>(text), want) << text;
  // The two-argument constructor enables the test, as a compare statement does.
  EXPECT_EQ(DepthTest(GREATER, false), depth(true, GREATER, false));
}

StencilTest stencil(bool enabled, Predicate compare, StencilOp fail, StencilOp depth_fail, StencilOp pass,
                    std::uint32_t reference) {
  StencilTest t;
  t.enabled = enabled;
  t.compare = compare;
  t.stencil_fail_op = fail;
  t.depth_fail_op = depth_fail;
  t.depth_pass_op = pass;
  t.reference = reference;
  return t;
}

TEST(StencilTestLoader, CompareEnablesActionsAndReferenceDoNot) {
  // The defaults are disabled, ALWAYS, three KEEPs and reference 0; actions take their three ops
  // in the order stencil fail, depth fail, depth pass.
  const std::pair<const char *, StencilTest> cases[] = {
      {"", stencil(false, ALWAYS, KEEP, KEEP, KEEP, 0)},
      {"actions KEEP KEEP REPLACE; reference 1;", stencil(false, ALWAYS, KEEP, KEEP, REPLACE, 1)},
      {"compare EQUAL; actions KEEP KEEP REPLACE; reference 1;", stencil(true, EQUAL, KEEP, KEEP, REPLACE, 1)},
      {"actions INVERT DECR_WRAP SET_ZERO;", stencil(false, ALWAYS, INVERT, DECR_WRAP, SET_ZERO, 0)},
      // Modulo 2^32: -1 is 2^32 - 1, 2^32 + 5 is 5.
      {"reference -1;", stencil(false, ALWAYS, KEEP, KEEP, KEEP, 4294967295u)},
      {"reference 4294967301;", stencil(false, ALWAYS, KEEP, KEEP, KEEP, 5)},
  };
  for (const auto &[text, want] : cases)
    EXPECT_EQ(load<StencilTest>(text), want) << text;
}

Blend blend(bool enabled, BlendEquation eq, BlendFactor src, BlendFactor dst, Color constant,
            bool alpha_to_coverage) {
  Blend b;
  b.enabled = enabled;
  b.equation = eq;
  b.src_factor = src;
  b.dst_factor = dst;
  b.constant = constant;
  b.alpha_to_coverage = alpha_to_coverage;
  return b;
}

TEST(BlendLoader, EquationAndFactorsEnable) {
  // The defaults are ADD, ONE, ZERO and a zero colour; equation or factors enable blending, while
  // constant and alpha_to_coverage alone do not.
  const std::pair<const char *, Blend> cases[] = {
      {"", blend(false, ADD, ONE, ZERO, Color(), false)},
      {"constant 0.5 0.25 1 0;", blend(false, ADD, ONE, ZERO, Color(0.5f, 0.25f, 1, 0), false)},
      {"factors SRC_ALPHA ONE_MINUS_SRC_ALPHA;", blend(true, ADD, SRC_ALPHA, ONE_MINUS_SRC_ALPHA, Color(), false)},
      {"equation MAX;", blend(true, MAX, ONE, ZERO, Color(), false)},
      {"alpha_to_coverage true;", blend(false, ADD, ONE, ZERO, Color(), true)},
      {"equation REVERSE_SUBTRACT; factors DST_COLOR ZERO; constant 0 0 0 1.5;",
       blend(true, REVERSE_SUBTRACT, DST_COLOR, ZERO, Color(0, 0, 0, 1.5f), false)},
  };
  for (const auto &[text, want] : cases)
    EXPECT_EQ(load<Blend>(text), want) << text;
  // The two-factor constructor implies ADD, the three-argument one takes the equation first, and
  // both enable blending.
  EXPECT_EQ(Blend(SRC_ALPHA, ONE), blend(true, ADD, SRC_ALPHA, ONE, Color(), false));
  EXPECT_EQ(Blend(MIN, ONE, ONE), blend(true, MIN, ONE, ONE, Color(), false));
  EXPECT_EQ(Blend().write_mask, WRITE_ALL);
}

TEST(RenderStateLoaders, BadNamesFailWithFileAndLine) {
  EXPECT_EQ(load_failure<DepthTest>("write true;\ncompare lequal;"),
            "state.txt:2: Qel::lexical_error (conversion of 'lequal' to Predicate)");
  // ZERO is not a StencilOp name, since stencil spells it SET_ZERO, although it is a valid
  // BlendFactor.
  EXPECT_EQ(load_failure<StencilTest>("actions KEEP ZERO KEEP;"),
            "state.txt:1: Qel::lexical_error (conversion of 'ZERO' to StencilOp)");
  EXPECT_EQ(load_failure<Blend>("factors ONE one;"), "state.txt:1: Qel::lexical_error (conversion of 'one' to BlendFactor)");
  EXPECT_EQ(load_failure<Blend>("equation PLUS;"), "state.txt:1: Qel::lexical_error (conversion of 'PLUS' to BlendEquation)");
}

}  // namespace

}  // namespace render_state_loader_test
}  // namespace
