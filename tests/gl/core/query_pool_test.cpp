// Occlusion query pools and the commands that begin and end their queries.
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>
#include "gl/backends/opengl/commands.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/query_pool.h"
#include "tests/gl/support/expect_invalid_argument.h"
#include "tests/gl/support/gl_test.h"

namespace GL = Qel::GL;

namespace {

using QueryPoolTest = QelTest::GLTest;

std::vector<std::uint32_t> names(const GL::QueryPool &pool) {
  std::vector<std::uint32_t> result;
  for (unsigned i = 0; i < pool.get_query_count(); ++i)
    result.push_back(pool.get_query(i));
  return result;
}

TEST_F(QueryPoolTest, ResizingKeepsTheNamesBelowTheSmallerSize) {
  GL::QueryPool pool(GL::OCCLUSION_QUERY, 4);
  EXPECT_EQ(pool.get_target(), static_cast<GLenum>(GL_ANY_SAMPLES_PASSED));
  std::vector<std::uint32_t> four = names(pool);
  ASSERT_EQ(four.size(), 4u);

  pool.resize(6);
  EXPECT_EQ(pool.get_size(), 6u);
  std::vector<std::uint32_t> six = names(pool);
  ASSERT_EQ(six.size(), 6u);
  EXPECT_EQ(std::vector<std::uint32_t>(six.begin(), six.begin() + 4), four);
  EXPECT_NE(six[4], 0u);
  EXPECT_NE(six[5], 0u);

  pool.resize(2);
  EXPECT_EQ(names(pool), std::vector<std::uint32_t>(four.begin(), four.begin() + 2));
}

TEST_F(QueryPoolTest, AnEmptyPoolGrowsLater) {
  GL::QueryPool pool(GL::OCCLUSION_QUERY, 0);
  EXPECT_EQ(pool.get_query_count(), 0u);
  pool.resize(3);
  EXPECT_EQ(pool.get_query_count(), 3u);
}

TEST_F(QueryPoolTest, OnlyOcclusionQueriesExist) {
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
    commands.begin_query(pool, 3);
    ADD_FAILURE() << "no exception";
  } catch (const std::out_of_range &e) {
    EXPECT_STREQ(e.what(), "OpenGLCommands::begin_query");
  }
  GLint active = -1;
  Qel::GL::glGetQueryiv(GL_ANY_SAMPLES_PASSED, GL_CURRENT_QUERY, &active);
  EXPECT_EQ(active, 0);
}

}  // namespace
