#include "datafile/input.h"

#include "tests/io/string_stream.h"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace input_test {

using Qel::DataFile::Input;

namespace {

// Blocks read as gets would take them: the peeked byte first, line feeds counted, and
// the stream read no further than asked, however small the pieces it hands out.
TEST(Input, ReadsBlocksAsGetsWould) {
  for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(-1)}) {
    QelTest::StringStream stream(Qel::IO::READ, "ab\ncd\n\nef");
    stream.max_transfer = piece;
    Input in(stream);
    EXPECT_EQ(in.peek(), 'a');
    char buffer[16];
    ASSERT_EQ(in.read(buffer, 5), 5u) << piece;
    EXPECT_EQ(std::string(buffer, 5), "ab\ncd");
    EXPECT_EQ(stream.pos, 5u) << piece;
    EXPECT_EQ(in.get_line(), 2);
    EXPECT_EQ(in.get(), '\n');
    EXPECT_EQ(in.get_line(), 3);
    // Three bytes are left: "\nef".
    ASSERT_EQ(in.read(buffer, sizeof buffer), 3u) << piece;
    EXPECT_EQ(std::string(buffer, 3), "\nef");
    EXPECT_EQ(in.get_line(), 4);
    EXPECT_TRUE(in.exhausted());
    EXPECT_EQ(in.read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(in.get(), -1);
  }
}

TEST(Input, CountsTheLinesOfLongBlocks) {
  // A line feed at every index i with i % 7 == 6 below 100: 6, 13, ..., 97 are 14.
  std::string text(100, 'x');
  for (std::size_t i = 6; i < text.size(); i += 7)
    text[i] = '\n';
  QelTest::StringStream stream(Qel::IO::READ, text);
  Input in(stream);
  std::string got(100, '\0');
  ASSERT_EQ(in.read(got.data(), got.size()), 100u);
  EXPECT_EQ(got, text);
  EXPECT_EQ(in.get_line(), 15);
}

TEST(Input, CountsOnlyByteTen) {
  // Every byte value twice, 10 among them, at each offset within a word.
  for (std::size_t offset = 0; offset < 8; ++offset) {
    std::string bytes(offset, 'x');
    for (int round = 0; round < 2; ++round)
      for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    QelTest::StringStream stream(Qel::IO::READ, bytes);
    Input in(stream);
    std::string got(bytes.size(), '\0');
    ASSERT_EQ(in.read(got.data(), got.size()), bytes.size());
    EXPECT_EQ(in.get_line(), 3) << offset;
  }
}

}  // namespace

}  // namespace input_test
}  // namespace
