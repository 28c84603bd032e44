// Image frames: which frame of a frame text is read, how its value lines convert, and what
// the action writes into the screen's layers.
#include "io/except.h"
#include "production/show_image.h"
#include "tests/production/production_data_helpers.h"
#include "tests/support/data_file_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
namespace show_image_test {

namespace {

// A frame whose codes are (i + shift) mod 256 and colours (i + shift) mod 16, written 40
// values a line after the two unused bytes.
std::string frame_text(const std::string &number, int shift, const std::string &line_end = "\n") {
  // The number goes in as written, so tests can pass hexadecimal digits. "7,7," are the two bytes
  // ahead of the layers.
  std::string text = "unsigned char frame" + number + "[]={ // " + std::to_string(shift) + line_end + "7,7," + line_end;
  for (int layer = 0; layer < 2; ++layer)
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 40; ++column) {
        const int i = row * 40 + column;
        // Layer 0 holds the codes and layer 1 the colours, and each line ends with a comma.
        text += std::to_string(layer == 0 ? (i + shift) % 256 : (i + shift) % 16) + ",";
      }
      text += line_end;
    }
  return text + "};" + line_end;
}

struct FrameRead {
  std::string error;
  std::vector<std::uint8_t> characters;
  std::vector<std::uint8_t> colors;
};

struct ShowImageTest : ::testing::Test {
  QelTest::DataDemo data;

  // error_of returns the message of whatever loading or validate threw, or is empty when neither
  // did. The layers are copied out either way.
  FrameRead read(const std::string &file_text, const std::string &statements) {
    data.write("frames.txt", file_text);
    ShowImage image;
    image.screen = &data.screen;
    FrameRead result;
    result.error = QelTest::error_of([&] {
      ShowImage::Loader loader(image, data.demo);
      QelTest::load_text(loader, "filename \"frames.txt\";" + statements);
      image.validate();
    });
    result.characters = image.characters;
    result.colors = image.colors;
    return result;
  }

  void expect_frame(const FrameRead &read, int shift) {
    ASSERT_EQ(read.characters.size(), 1000u) << read.error;
    ASSERT_EQ(read.colors.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
      ASSERT_EQ(read.characters[i], (i + shift) % 256) << i;
      ASSERT_EQ(read.colors[i], (i + shift) % 16) << i;
    }
  }
};

TEST_F(ShowImageTest, TheFrameKeywordChoosesTheFrame) {
  const std::string file = frame_text("0", 0) + frame_text("1", 5);
  // frame 1 picks the second frame; without the keyword, frame 0 is read.
  expect_frame(read(file, "frame 1;"), 5);
  expect_frame(read(file, ""), 0);
  // Upper-case hexadecimal digits.
  expect_frame(read(frame_text("00A", 3), "frame 10;"), 3);
  // Of two complete frames of the number, the last.
  expect_frame(read(frame_text("2", 1) + frame_text("2", 9), "frame 2;"), 9);
  // Anything else in the file is never converted.
  expect_frame(read("x,y\n-5,\n" + frame_text("1", 2) + frame_text("0", 4) + "junk\n", ""), 4);
}

struct ValueCase {
  const char *name;
  std::string file;
  std::string error;  // empty: the frame is read
};

TEST_F(ShowImageTest, ValueLinesAndHeadersFailWithTheConversionsError) {
  const std::string header = "unsigned char frame0[]={\n";
  std::string values;
  // values holds 2000 values, one full frame after the two unused bytes.
  for (int i = 0; i < 2000; ++i)
    values += "65,";
  const ValueCase cases[] = {
      {"lower-case digits are no header, and a value line of the open frame",
       header + "1,2,\nunsigned char frame0a[]={\n" + values + "\n};\n",
       "frames.txt:3: conversion of 'unsigned char frame0a[]={' to integer (base-10)"},
      {"beyond 32 bits", header + "1,4294967296,\n" + values + "\n};\n",
       "frames.txt:2: conversion of '4294967296' to 32-bit integer"},
      {"a header without digits", "unsigned char frame[]={\n" + values + "\n};\n",
       "frames.txt:1: conversion of '' to integer"},
      {"a blank inside a value", header + "1, 2,\n" + values + "\n};\n",
       "frames.txt:2: conversion of ' 2' to integer (base-10)"},
      {"carriage returns", frame_text("0", 0, "\r\n"), "frames.txt:2: conversion of '\r' to integer (base-10)"},
      {"a short frame", header + "1,2," + values.substr(4) + "\n};\n", "no characters"},
      {"no frame of the number", frame_text("1", 0), "no characters"},
      {"a frame without its end", header + "1,2," + values + "\n", "no characters"},
  };
  // Each error must match exactly, including the file name and line.
  for (const ValueCase &c : cases)
    EXPECT_EQ(read(c.file, "").error, c.error) << c.name;
}

TEST_F(ShowImageTest, EachValueGivesItsLowByteAndValuesPastTheFrameAreIgnored) {
  // 256 keeps only its low byte 0, while 32 and 160 pass unchanged.
  std::string file = "unsigned char frame0[]={\n1,2,\n256,32,160,\n";
  // The three values above plus these 997 give the 1000 codes, and "+65" converts to 65.
  for (int i = 0; i < 997; ++i)
    file += "+65,";
  file += "\n";
  for (int i = 0; i < 1000; ++i)
    file += "3,,";
  file += "99,\n};\n";
  const FrameRead frame = read(file, "");
  ASSERT_EQ(frame.characters.size(), 1000u) << frame.error;
  EXPECT_EQ(frame.characters[0], 0);
  EXPECT_EQ(frame.characters[1], 32);
  EXPECT_EQ(frame.characters[2], 160);
  EXPECT_EQ(frame.characters[999], 65);
  EXPECT_EQ(frame.colors, std::vector<std::uint8_t>(1000, 3));
}

TEST_F(ShowImageTest, AMissingFileOrScreenIsAnError) {
  ShowImage image;
  ShowImage::Loader loader(image, data.demo);
  // The missing file fails while loading, and the message names the file.
  QelTest::expect_error<Qel::IO::file_not_found>([&] { QelTest::load_text(loader, "filename \"absent.txt\";"); },
                                                 "absent.txt");

  data.write("frames.txt", frame_text("0", 0));
  ShowImage unplaced;
  ShowImage::Loader unplaced_loader(unplaced, data.demo);
  QelTest::load_text(unplaced_loader, "filename \"frames.txt\";");
  // A file that loads without a screen fails only at validate.
  QelTest::expect_error<std::logic_error>([&] { unplaced.validate(); }, "null screen");
}

TEST_F(ShowImageTest, WhileItRunsEveryUpdateWritesThePicture) {
  data.write("frames.txt", frame_text("0", 7));
  ShowImage image;
  image.screen = &data.screen;
  ShowImage::Loader loader(image, data.demo);
  QelTest::load_text(loader, "filename \"frames.txt\";");
  // get_layers must report 3 for this action, and the tick below must fill both next_code and
  // next_color.
  EXPECT_EQ(image.get_layers(), 3u);
  image.start(0, 1);
  // One tick after start must write the whole picture into the cells' next values.
  data.screen.tick();
  for (int i = 0; i < 1000; ++i) {
    const ScreenState::Cell &cell = data.screen.get_cells()[i];
    ASSERT_EQ(cell.next_code, (i + 7) % 256) << i;
    ASSERT_EQ(cell.next_color, (i + 7) % 16) << i;
  }
  // A shorter layer gets only its entries.
  std::vector<std::uint8_t> codes(10, 1);
  // A count of 5 writes codes 7 to 11, the picture's first five entries shifted by 7. The other
  // five stay at 1.
  image.fill_characters(codes.data(), 5);
  EXPECT_EQ(codes, (std::vector<std::uint8_t>{7, 8, 9, 10, 11, 1, 1, 1, 1, 1}));
}

}  // namespace

}  // namespace show_image_test
}  // namespace
