// Occlusion query pools and the commands that begin and end their queries.
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>
#include "gl/backends/opengl/commands.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/framebuffer.h"
#include "gl/core/query_pool.h"
#include "gl/core/texture_2d.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/support/expect_invalid_argument.h"
#include "tests/gl/support/state_draw.h"

namespace {
namespace query_pool_test {

namespace GL = Qel::GL;

namespace {

using QueryPoolTest = QelTest::GLTest;

// Collects the GL name of each query in index order so whole pools can be compared as vectors; a
// pool of size 0 gives an empty vector.
std::vector<std::uint32_t> names(const GL::QueryPool &pool) {
  std::vector<std::uint32_t> result;
  for (unsigned i = 0; i < pool.get_query_count(); ++i)
    result.push_back(pool.get_query(i));
  return result;
}

TEST_F(QueryPoolTest, ResizingKeepsTheNamesBelowTheSmallerSize) {
  GL::QueryPool pool(GL::OCCLUSION_QUERY, 4);
  // Occlusion pools use GL_ANY_SAMPLES_PASSED, so results below are only checked as zero or
  // nonzero, never as sample counts.
  EXPECT_EQ(pool.get_target(), static_cast<GLenum>(GL_ANY_SAMPLES_PASSED));
  std::vector<std::uint32_t> four = names(pool);
  ASSERT_EQ(four.size(), 4u);

  pool.resize(6);
  EXPECT_EQ(pool.get_size(), 6u);
  std::vector<std::uint32_t> six = names(pool);
  ASSERT_EQ(six.size(), 6u);
  // Growing from 4 to 6 keeps the first four names where they were; only indices 4 and 5 are new,
  // and both must be real nonzero names.
  EXPECT_EQ(std::vector<std::uint32_t>(six.begin(), six.begin() + 4), four);
  EXPECT_NE(six[4], 0u);
  EXPECT_NE(six[5], 0u);

  pool.resize(2);
  // Shrinking to 2 leaves the first two of the original names, not newly generated ones.
  EXPECT_EQ(names(pool), std::vector<std::uint32_t>(four.begin(), four.begin() + 2));
}

TEST_F(QueryPoolTest, AnEmptyPoolGrowsLater) {
  GL::QueryPool pool(GL::OCCLUSION_QUERY, 0);
  EXPECT_EQ(pool.get_query_count(), 0u);
  pool.resize(3);
  EXPECT_EQ(pool.get_query_count(), 3u);
}

TEST_F(QueryPoolTest, OnlyOcclusionQueriesExist) {
  // Casting 1 into QueryType gives a value that get_gl_query_type refuses, so construction throws
  // invalid_argument with that function's name as its message.
  QelTest::expect_invalid_argument([] { GL::QueryPool pool(static_cast<GL::QueryType>(1), 1); }, "get_gl_query_type");
}

TEST_F(QueryPoolTest, AMovedPoolKeepsItsQueries) {
  GL::QueryPool pool(GL::OCCLUSION_QUERY, 2);
  std::vector<std::uint32_t> before = names(pool);
  GL::QueryPool moved(std::move(pool));
  EXPECT_EQ(names(moved), before);
  EXPECT_EQ(moved.get_size(), 2u);
}

TEST_F(QueryPoolTest, AnIndexPastThePoolIsRefused) {
  GL::QueryPool pool(GL::OCCLUSION_QUERY, 3);
  GL::OpenGLCommands commands;
  try {
    // Index 3 is one past a pool of three, the first index that must be refused.
    commands.begin_query(pool, 3);
    ADD_FAILURE() << "no exception";
  } catch (const std::out_of_range &e) {
    EXPECT_STREQ(e.what(), "OpenGLCommands::begin_query");
  }
  GLint active = -1;
  // A current query of 0 shows the refusal came before any query was begun, so no query is left
  // active.
  Qel::GL::glGetQueryiv(GL_ANY_SAMPLES_PASSED, GL_CURRENT_QUERY, &active);
  EXPECT_EQ(active, 0);
}

TEST_F(QueryPoolTest, AResultPastThePoolIsRefused) {
  GL::QueryPool pool(GL::OCCLUSION_QUERY, 2);
  // 2 is one past the last index, and 100000000 checks that a far index gets the same
  // out_of_range.
  for (unsigned index : {2u, 100000000u}) {
    try {
      pool.get_result(index);
      ADD_FAILURE() << "no exception for " << index;
    } catch (const std::out_of_range &e) {
      EXPECT_STREQ(e.what(), "OpenGLQueryPool::get_result") << index;
    }
  }
}

TEST_F(QueryPoolTest, ShrinkingAndGrowingBack) {
  GL::QueryPool pool(GL::OCCLUSION_QUERY, 8);
  pool.resize(2);
  EXPECT_EQ(pool.get_query_count(), 2u);
  pool.resize(8);
  EXPECT_EQ(pool.get_query_count(), 8u);
}

TEST(QueryPoolCalls, ShrinkingDeletesTheQueriesPastTheSizeAndGrowingCreatesThem) {
  // Reruns ShrinkingAndGrowingBack under the first GL path and returns its recorded calls; the
  // strings below are matched against that record.
  auto calls = QelTest::trace_tests("QueryPoolTest.ShrinkingAndGrowingBack", QelTest::gl_paths[0]);
  EXPECT_EQ(QelTest::count_calls(calls, "glGenQueries(n = 8,"), 1);
  // Shrinking 8 to 2 deletes exactly the six names past the new size in one call, and growing back
  // to 8 generates six in one call instead of recreating all eight.
  EXPECT_EQ(QelTest::count_calls(calls, "glDeleteQueries(n = 6,"), 1);
  EXPECT_EQ(QelTest::count_calls(calls, "glGenQueries(n = 6,"), 1);
  // And the pool's end deletes all eight.
  EXPECT_EQ(QelTest::count_calls(calls, "glDeleteQueries(n = 8,"), 1);
}

TEST_F(QueryPoolTest, AHiddenQuadPassesNoSampleAVisibleOneSome) {
  GL::Texture2D colour, depth;
  colour.storage(GL::RGBA8, 8, 8, 1);
  depth.storage(GL::DEPTH_COMPONENT32F, 8, 8, 1);
  GL::Framebuffer target((GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::DEPTH_ATTACHMENT));
  target.attach(GL::COLOR_ATTACHMENT, colour);
  target.attach(GL::DEPTH_ATTACHMENT, depth);
  QelTest::StateDraw draw;
  GL::PipelineState state;
  state.set_framebuffer(&target);
  state.set_depth_test(GL::DepthTest(GL::LESS, true));
  draw.get_commands().use_pipeline(&state);
  // Depth is cleared to 1.0 so that the occluder passes LESS everywhere and writes its own depth.
  const GL::ClearValue values[] = {GL::Color(), GL::ClearValue(1.0f, 0)};
  draw.get_commands().clear(values);

  // Window depths 0.25, 0.75 and 0.05.
  QelTest::RawFill occluder(1, 0, 0, 1, -0.5f), behind(0, 1, 0, 1, 0.5f), in_front(0, 0, 1, 1, -0.9f);
  GL::QueryPool pool(GL::OCCLUSION_QUERY, 2);
  // The occluder is drawn outside any query and leaves depth 0.25. The quad behind, at 0.75, fails
  // LESS against it, so query 0 sees no sample. The quad in front, at 0.05, passes, so query 1
  // sees some.
  draw.draw(state, occluder);
  draw.get_commands().begin_query(pool, 0);
  draw.draw(state, behind);
  draw.get_commands().end_query(pool, 0);
  draw.get_commands().begin_query(pool, 1);
  draw.draw(state, in_front);
  draw.get_commands().end_query(pool, 1);
  EXPECT_EQ(pool.get_result(0), 0u);
  EXPECT_NE(pool.get_result(1), 0u);
}

}  // namespace

}  // namespace query_pool_test
}  // namespace
