/*
 * Checks GL::Batch, an index list tied to one primitive type: the GL enums it maps to, how its
 * index width follows the values appended, and how two batches of one type join (plain
 * concatenation for lists and patches, a marker or repeated indices for strips). It also checks
 * the patch-size rules and the data-file Loader. Tests that need a GL without primitive restart or
 * uniform buffers skip on the ordinary run. BatchPaths reruns them through QelTest::rerun_tests
 * under a path that names those extensions.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <stdexcept>
#include <vector>
#include <GL/gl.h>
#include <GL/glext.h>
#include "datafile/except.h"
#include "datafile/parser.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/backends/opengl/uniform_block.h"
#include "gl/core/batch.h"
#include "gl/except.h"
#include "io/memory.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace batch_test {

namespace GL = Qel::GL;

namespace {

class BatchTest: public QelTest::GLTest { };

// Reads every index through get_index, so tests compare contents the same way whether the batch
// stores 16- or 32-bit indices.
std::vector<unsigned> indices_of(const GL::Batch &batch) {
  std::vector<unsigned> out;
  for (unsigned i = 0; i < batch.size(); ++i)
    out.push_back(batch.get_index(i));
  return out;
}

// Exists only so a test can construct the block. buffer_backed decides whether the constructor
// needs uniform buffers, as DefaultUniformBlockNeedsNoBuffers shows.
struct Block: GL::OpenGLUniformBlock {
  explicit Block(bool buffer_backed): OpenGLUniformBlock(buffer_backed) { }
};

}  // namespace

// Every primitive type starts with 16-bit indices. Only unsigned int can be chosen in its place;
// unsigned byte is refused with invalid_argument.
TEST_F(BatchTest, GLPrimitiveAndIndexType) {
  struct Case { GL::PrimitiveType type; GLenum primitive; };
  const Case cases[] = {
    {GL::POINTS, GL_POINTS}, {GL::LINES, GL_LINES}, {GL::LINE_STRIP, GL_LINE_STRIP},
    {GL::TRIANGLES, GL_TRIANGLES}, {GL::TRIANGLE_STRIP, GL_TRIANGLE_STRIP},
    {GL::TRIANGLE_FAN, GL_TRIANGLE_FAN}, {GL::PATCHES, GL_PATCHES},
  };
  for (const Case &c: cases) {
    GL::Batch batch(c.type);
    EXPECT_EQ(batch.get_gl_primitive(), c.primitive) << c.type;
    EXPECT_EQ(batch.get_gl_index_type(), static_cast<GLenum>(GL_UNSIGNED_SHORT));
  }
  GL::Batch batch(GL::TRIANGLES);
  batch.set_data_type(GL::UNSIGNED_INT);
  EXPECT_EQ(batch.get_gl_index_type(), static_cast<GLenum>(GL_UNSIGNED_INT));
  EXPECT_THROW(batch.set_data_type(GL::UNSIGNED_BYTE), std::invalid_argument);
}

// On the ordinary run, joining two strips puts a marker between them. 65534 still fits in 16 bits,
// but 65535 equals the 16-bit marker, so it widens the batch. The earlier marker then reads as
// 0xFFFFFFFF. Once a stored index needs 32 bits, narrowing is refused with invalid_operation.
TEST_F(BatchTest, WidensAtTheFirstIndexBeyondSixteenBits) {
  GL::Batch strip(GL::TRIANGLE_STRIP);
  GL::Batch other(GL::TRIANGLE_STRIP);
  strip.append({1, 2, 3});
  other.append({4, 5, 6});
  strip.append(other);
  strip.append(65534);
  EXPECT_EQ(strip.get_index_type(), GL::UNSIGNED_SHORT);
  strip.append(65535);
  EXPECT_EQ(strip.get_index_type(), GL::UNSIGNED_INT);
  EXPECT_EQ(strip.get_gl_index_type(), static_cast<GLenum>(GL_UNSIGNED_INT));
  EXPECT_EQ(indices_of(strip), (std::vector<unsigned>{1, 2, 3, 0xFFFFFFFF, 4, 5, 6, 65534, 65535}));
  EXPECT_THROW(strip.set_data_type(GL::UNSIGNED_SHORT), GL::invalid_operation);
}

// Narrowing a 32-bit strip whose indices all fit turns its 0xFFFFFFFF marker into 0xFFFF, and the
// alignment becomes 2, the new index size.
TEST_F(BatchTest, NarrowsBackWithItsMarkers) {
  GL::Batch strip(GL::TRIANGLE_STRIP);
  GL::Batch other(GL::TRIANGLE_STRIP);
  strip.set_data_type(GL::UNSIGNED_INT);
  strip.append({7, 8, 9});
  other.append({1, 2, 3});
  strip.append(other);
  strip.set_data_type(GL::UNSIGNED_SHORT);
  EXPECT_EQ(indices_of(strip), (std::vector<unsigned>{7, 8, 9, 0xFFFF, 1, 2, 3}));
  EXPECT_EQ(strip.get_alignment(), 2u);
}

// A batch of another primitive type is refused with invalid_argument, and can_append reports the
// same rule. After refresh has uploaded the batch, appending an empty batch leaves it not dirty.
TEST_F(BatchTest, JoinsListsAndRefusesOtherTypes) {
  GL::Batch a(GL::TRIANGLES), b(GL::TRIANGLES), empty(GL::TRIANGLES), lines(GL::LINES);
  a.append({0, 1, 2});
  b.append({2, 1, 3});
  a.append(b);
  EXPECT_EQ(indices_of(a), (std::vector<unsigned>{0, 1, 2, 2, 1, 3}));
  EXPECT_THROW(a.append(lines), std::invalid_argument);
  EXPECT_TRUE(a.can_append(GL::TRIANGLES));
  EXPECT_FALSE(a.can_append(GL::LINES));
  GL::Buffer buffer;
  a.use_buffer(&buffer);
  buffer.storage(64, GL::STATIC);
  a.refresh(0);
  a.append(empty);
  EXPECT_FALSE(a.is_dirty());
}

// Lists, patches included, join by plain concatenation: no marker between them.
TEST_F(BatchTest, ListsAndPatchesJoinWithoutSeparator) {
  for (GL::PrimitiveType type: {GL::POINTS, GL::LINES, GL::TRIANGLES, GL::PATCHES}) {
    GL::Batch a(type), b(type);
    a.append({0, 1, 2});
    b.append({3, 4, 5});
    a.append(b);
    EXPECT_EQ(indices_of(a), (std::vector<unsigned>{0, 1, 2, 3, 4, 5})) << type;
  }
}

// Setting a patch size on anything but PATCHES is invalid_operation. A size of zero is
// invalid_argument.
TEST_F(BatchTest, PatchSizeOnlyForPatches) {
  GL::Batch triangles(GL::TRIANGLES), patches(GL::PATCHES);
  EXPECT_THROW(triangles.set_patch_size(4), GL::invalid_operation);
  EXPECT_THROW(patches.set_patch_size(0), std::invalid_argument);
  patches.set_patch_size(4);
  EXPECT_EQ(patches.get_patch_size(), 4u);
}

// Without primitive restart a triangle strip is joined through degenerate triangles.
TEST_F(BatchTest, StripsJoinedWithoutRestart) {
  // Runs only inside the rerun that BatchPaths starts. Without restart, check_restart(true) throws
  // and names the missing extension.
  if (!QelTest::is_rerun())
    GTEST_SKIP() << "runs in BatchPaths";
  EXPECT_FALSE(GL::OpenGLBatch::check_restart(false));
  try {
    GL::OpenGLBatch::check_restart(true);
    ADD_FAILURE();
  } catch (const GL::unsupported_extension &e) {
    EXPECT_STREQ(e.what(), "GL_QEL_primitive_restart");
  }
  // Line strips report that they cannot join, and joining fans throws. Triangle strips still join
  // through repeated indices.
  EXPECT_FALSE(GL::Batch(GL::LINE_STRIP).can_append(GL::LINE_STRIP));
  EXPECT_THROW(GL::Batch(GL::TRIANGLE_FAN).append(GL::Batch(GL::TRIANGLE_FAN)), GL::unsupported_extension);
  struct JoinCase { std::vector<unsigned> first, second, want; };
  // The join repeats the first strip's last index and the second strip's first index, which makes
  // zero-area triangles. When the count so far is odd, one more copy keeps the second strip's
  // winding. In the second case 4 + 2 = 6 is even, so 4 + 2 + 4 = 10 indices.
  const JoinCase cases[] = {
    // 3 + 2 = 5 is odd: the other's first index once more, 3 + 2 + 1 + 4 = 10.
    {{0, 1, 2}, {3, 4, 5, 6}, {0, 1, 2, 2, 3, 3, 3, 4, 5, 6}},
    {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 2, 3, 3, 4, 4, 5, 6, 7}},
  };
  for (const JoinCase &c: cases) {
    GL::Batch a(GL::TRIANGLE_STRIP), b(GL::TRIANGLE_STRIP);
    a.append(c.first);
    b.append(c.second);
    a.append(b);
    EXPECT_EQ(indices_of(a), c.want);
  }
}

// Without uniform buffer objects, a block that is not buffer-backed still constructs. A
// buffer-backed one throws, naming the extension.
TEST_F(BatchTest, DefaultUniformBlockNeedsNoBuffers) {
  if (!QelTest::is_rerun())
    GTEST_SKIP() << "runs in BatchPaths";
  EXPECT_NO_THROW(Block(false));
  try {
    Block block(true);
    ADD_FAILURE();
  } catch (const GL::unsupported_extension &e) {
    EXPECT_STREQ(e.what(), "GL_ARB_uniform_buffer_object");
  }
}

// Reruns the two skipped tests in a process using the "no-restart" path, which lists both
// extensions.
TEST(BatchPaths, WithoutRestartAndUniformBuffers) {
  QelTest::GLPath path{"no-restart", "GL_QEL_primitive_restart GL_ARB_uniform_buffer_object"};
  QelTest::rerun_tests("BatchTest.StripsJoinedWithoutRestart:BatchTest.DefaultUniformBlockNeedsNoBuffers", path);
}

// 0xFFFFFFFF is kept for the marker, so appending it alone throws out_of_range. A list holding it
// throws before any of its values are added, so 3 is not kept either. 0xFFFFFFFE is accepted as an
// ordinary index.
TEST_F(BatchTest, OnlyMarkersAreAllOnes) {
  GL::Batch batch(GL::TRIANGLES);
  batch.append({0, 1, 2});
  try {
    batch.append(0xFFFFFFFF);
    ADD_FAILURE();
  } catch (const std::out_of_range &e) {
    EXPECT_STREQ(e.what(), "Batch::append");
  }
  EXPECT_THROW(batch.append({3, 0xFFFFFFFF}), std::out_of_range);
  EXPECT_EQ(indices_of(batch), (std::vector<unsigned>{0, 1, 2}));
  batch.append(0xFFFFFFFE);
  EXPECT_EQ(batch.get_index(3), 0xFFFFFFFEu);
}

// Without restart, a strip joined onto an empty one is just the other strip.
TEST_F(BatchTest, JoiningOntoAnEmptyStripAddsNoSeparator) {
  GL::Batch empty(GL::TRIANGLE_STRIP), strip(GL::TRIANGLE_STRIP);
  strip.append({4, 5, 6});
  empty.append(strip);
  EXPECT_EQ(indices_of(empty), (std::vector<unsigned>{4, 5, 6}));
}

// Each indices statement appends to the batch, and an empty one adds nothing. A batch that is not
// a patch batch reports a patch size of 3.
TEST_F(BatchTest, LoaderIndicesAndPatchSize) {
  struct LoadCase { GL::PrimitiveType type; const char *text; std::vector<unsigned> indices; unsigned patch_size; };
  const LoadCase cases[] = {
    {GL::TRIANGLES, "indices 0 1 2;\nindices 2 1 3;", {0, 1, 2, 2, 1, 3}, 3},
    {GL::PATCHES, "patch_size 4; indices 0 1 2 3;", {0, 1, 2, 3}, 4},
    {GL::LINES, "indices;", {}, 3},
  };
  for (const LoadCase &c: cases) {
    GL::Batch batch(c.type);
    Qel::IO::Memory io(c.text, std::strlen(c.text));
    Qel::DataFile::Parser parser(io, "batch.txt");
    GL::Batch::Loader loader(batch);
    loader.load(parser);
    EXPECT_EQ(indices_of(batch), c.indices) << c.text;
    EXPECT_EQ(batch.get_patch_size(), c.patch_size) << c.text;
  }
}

TEST_F(BatchTest, LoaderErrorsNameTheStatement) {
  struct FailureCase { GL::PrimitiveType type; const char *text; const char *want; };
  const FailureCase cases[] = {
    {GL::PATCHES, "indices 0;\npatch_size 0;", "batch.txt:2: std::invalid_argument (Batch::set_patch_size)"},
    {GL::TRIANGLES, "patch_size 3;", "batch.txt:1: Qel::GL::invalid_operation (Batch::set_patch_size)"},
    {GL::TRIANGLES, "indices 1 4294967295;", "batch.txt:1: std::out_of_range (Batch::append)"},
  };
  for (const FailureCase &c: cases) {
    GL::Batch batch(c.type);
    Qel::IO::Memory io(c.text, std::strlen(c.text));
    Qel::DataFile::Parser parser(io, "batch.txt");
    GL::Batch::Loader loader(batch);
    try {
      loader.load(parser);
      ADD_FAILURE() << c.text;
    } catch (const Qel::DataFile::data_error &e) {
      EXPECT_STREQ(e.what(), c.want);
    }
  }
}

}  // namespace batch_test
}  // namespace
