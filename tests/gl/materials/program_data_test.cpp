// The uniform store's records and values.
#include "core/except.h"
#include "gl/except.h"
#include "gl/materials/program_data.h"
#include "tests/gl/support/expect_exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace program_data_test {

using namespace Qel::GL;
using QelTest::expect_exception;

namespace {

// Reinterprets the uniform's bytes as data_size / 4 floats, so it is only meaningful for
// float-typed uniforms. An absent tag gives an empty vector.
std::vector<float> floats(const ProgramData &data, Tag tag) {
  const ProgramData::TaggedUniform *u = data.find_uniform(tag);
  if (!u)
    return {};
  const float *f = static_cast<const float *>(data.get_data(*u));
  return std::vector<float>(f, f + u->data_size / 4);
}

}  // namespace

// Writing 5 elements to a 3-element array grows it without disturbing "b". A later 2-element write
// replaces only the first two elements and keeps the size at 5: {1,2} written over {4,5,6,7,8}
// gives {1,2,6,7,8}.
TEST(ProgramData, ArraysGrowWithZerosAndKeepTheirSize) {
  ProgramData data;
  const float three[] = {1, 2, 3};
  const float five[] = {4, 5, 6, 7, 8};
  data.uniform1_array("a", 3, three);
  data.uniform("b", 9.0f, 10.0f);
  data.uniform1_array("a", 5, five);
  EXPECT_EQ(floats(data, "a"), (std::vector<float>{4, 5, 6, 7, 8}));
  EXPECT_EQ(floats(data, "b"), (std::vector<float>{9, 10}));
  data.uniform1_array("a", 2, three);
  EXPECT_EQ(floats(data, "a"), (std::vector<float>{1, 2, 6, 7, 8}));
  EXPECT_EQ(data.find_uniform("a")->array_size, 5u);
}

// Writing an int to a float tag throws invalid_operation naming ProgramData::uniform, and the
// stored value stays 1.
TEST(ProgramData, AnotherTypeForATagIsRefused) {
  ProgramData data;
  data.uniform("x", 1.0f);
  expect_exception<invalid_operation>([&] { data.uniform("x", 2); }, "ProgramData::uniform");
  EXPECT_EQ(floats(data, "x"), (std::vector<float>{1}));
}

// Thirty-two distinct tags fill the store. Rewriting an existing tag ("u7") still succeeds when
// the store is full. A new tag throws too_many_uniforms with the tag's numeric id in the message,
// and the count stays 32.
TEST(ProgramData, HoldsAtMost32Uniforms) {
  ProgramData data;
  for (int i = 0; i < 32; ++i)
    data.uniform("u" + std::to_string(i), i);
  data.uniform("u7", 70);
  const Tag extra("u32");
  const std::string message = "Tag(" + std::to_string(extra.id) + ")";
  expect_exception<too_many_uniforms>([&] { data.uniform(extra, 1); }, message.c_str());
  EXPECT_EQ(data.get_uniform_tags().size(), 32u);
  EXPECT_EQ(*static_cast<const int *>(data.get_data(*data.find_uniform("u7"))), 70);
}

// The tags come back in ascending Tag order, checked through operator<. Removing an absent tag is
// accepted and does nothing. The translation matrix holds its y value 6 at float index 13.
TEST(ProgramData, TagsInAscendingOrderAndRemoval) {
  ProgramData data;
  data.uniform("first", 1.0f);
  data.uniform("second", 2.0f, 3.0f, 4.0f);
  data.uniform("third", Matrix::translation(Matrix::Vector3(5.0f, 6.0f, 7.0f)));
  const std::vector<Tag> tags = data.get_uniform_tags();
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_TRUE(tags[0] < tags[1] && tags[1] < tags[2]);
  data.remove_uniform("second");
  data.remove_uniform("absent");
  EXPECT_EQ(data.find_uniform("second"), nullptr);
  EXPECT_EQ(floats(data, "first"), (std::vector<float>{1}));
  EXPECT_EQ(floats(data, "third")[13], 6.0f);
}

// Two writes in a row move the generation from 0 to 1, not to 2.
TEST(ProgramData, GenerationCountsBurstsOfChanges) {
  ProgramData data;
  EXPECT_EQ(data.get_generation(), 0u);
  data.uniform("a", 1.0f);
  data.uniform("a", 2.0f);
  EXPECT_EQ(data.get_generation(), 1u);
}

// copy_uniform throws Qel::key_error for a tag the source lacks. copy_uniforms brings over every
// tag, and moving a store carries its uniforms into the new one.
TEST(ProgramData, CopiesUniformsFromAnotherStore) {
  ProgramData source;
  source.uniform("c", Color(0.1f, 0.2f, 0.3f, 0.4f));
  source.uniform("d", 5);
  ProgramData copy;
  copy.copy_uniform(source, "c");
  EXPECT_EQ(floats(copy, "c"), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_THROW(copy.copy_uniform(source, "e"), Qel::key_error);
  ProgramData all;
  all.copy_uniforms(source);
  EXPECT_EQ(all.get_uniform_tags(), source.get_uniform_tags());
  ProgramData moved(std::move(all));
  EXPECT_EQ(moved.get_uniform_tags().size(), 2u);
}

}  // namespace program_data_test
}  // namespace
