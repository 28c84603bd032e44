// Vertex arrays, the vertex builder's conversions and the array's data-file block. None of
// these need GL: an array touches GL only through its buffer.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>
#include "datafile/except.h"
#include "datafile/parser.h"
#include "gl/core/vertex_array_loader.h"
#include "gl/except.h"
#include "io/memory.h"
#include "strings/lexical.h"

namespace {
namespace vertex_array_test {

namespace GL = Qel::GL;

namespace {

using Bytes = std::vector<unsigned char>;

const float nan = std::nanf("");

Bytes vertex_bytes(const GL::VertexArray &array, unsigned i) {
  auto *start = static_cast<const unsigned char *>(array.get_data_pointer()) + i * array.get_stride();
  return Bytes(start, start + array.get_stride());
}

Bytes float_bytes(const std::vector<float> &values) {
  Bytes out(values.size() * 4);
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

class Builder: public GL::VertexArrayBuilder {
public:
  using VertexArrayBuilder::VertexArrayBuilder;

  // The values of a semantic through the operation that sets them.
  void set(unsigned semantic, const std::vector<float> &v) {
    float x[4] = {0, 0, 0, 0};
    std::copy(v.begin(), v.end(), x);
    if (semantic == 1)
      color(x[0], x[1], x[2], x[3]);
    else if (semantic == 2)
      normal(x[0], x[1], x[2]);
    else if (semantic == 6)
      texcoord(x[0], x[1], x[2], x[3]);
    else
      generic(semantic - 10, x[0], x[1], x[2], x[3]);
  }
};

// Written by tests/gl/core/vertex_conversion_reference.py.
struct ConversionCase {
  const char *attribute;
  std::vector<float> values;
  Bytes want;
};

const ConversionCase conversion_cases[] = {
    {"COLOR4_UBYTE", {1.0f, 0.5f, 0.0f, 1.0f}, {0xff, 0x80, 0x00, 0xff}},
    {"NORMAL3_BYTE", {0.0f, 0.0f, -1.0f}, {0x00, 0x00, 0x81}},
    {"TEXCOORD2_USHORT", {1.0f, 0.0f}, {0xff, 0xff, 0x00, 0x00}},
    {"GENERIC_I1_INT", {3.9f}, {0x03, 0x00, 0x00, 0x00}},
    {"GENERIC_I1_INT", {-3.9f}, {0xfd, 0xff, 0xff, 0xff}},
    {"GENERIC_I1_INT", {5000000000.0f}, {0x00, 0xf2, 0x05, 0x2a}},
    {"GENERIC_I2_UBYTE", {1e+30f, nan}, {0xff, 0x00}},
    {"GENERIC_I2_SHORT", {-1e+30f, -2.5f}, {0x00, 0x00, 0xfe, 0xff}},
    {"GENERIC2_UBYTE", {1.5f, -0.2f}, {0xff, 0x00}},
    {"GENERIC2_UBYTE", {nan, 0.002f}, {0x00, 0x01}},
    {"GENERIC1_UINT", {1.0f}, {0xff, 0xff, 0xff, 0xff}},
    {"GENERIC1_INT", {1.0f}, {0xff, 0xff, 0xff, 0x7f}},
    {"GENERIC3_BYTE", {0.5f, -0.5f, -2.0f}, {0x40, 0xc0, 0x81}},
    {"GENERIC2_SHORT", {nan, -1.0f}, {0x00, 0x00, 0x01, 0x80}},
    {"GENERIC3_FLOAT", {0.25f, -7.0f, 1e+30f}, {0x00, 0x00, 0x80, 0x3e, 0x00, 0x00, 0xe0, 0xc0, 0xca, 0xf2, 0x49, 0x71}},
};

GL::VertexArray load(const GL::VertexFormat &format, const std::string &text) {
  GL::VertexArray array(format);
  Qel::IO::Memory io(text.data(), text.size());
  Qel::DataFile::Parser parser(io, "vertices.txt");
  GL::VertexArray::Loader loader(array);
  loader.load(parser);
  return array;
}

std::string load_failure(const GL::VertexFormat &format, const std::string &text) {
  try {
    load(format, text);
  } catch (const Qel::DataFile::data_error &e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(VertexArrayBuilder, ConvertsEachComponentType) {
  for (const ConversionCase &c: conversion_cases) {
    auto attribute = Qel::lexical_cast<GL::VertexAttribute>(c.attribute);
    GL::VertexArray array(attribute);
    Builder builder(array);
    builder.set(GL::get_attribute_semantic(attribute), c.values);
    builder.vertex(0, 0);
    EXPECT_EQ(vertex_bytes(array, 0), c.want) << c.attribute << " " << c.values[0];
  }
}

TEST(VertexArrayBuilder, HalfFloatsPaddingAndUnsetSemanticsStayZero) {
  GL::VertexFormat format = (GL::VertexFormat(GL::VERTEX2), GL::PADDING2, GL::GENERIC2, GL::HALF_FLOAT, GL::GENERIC1, 30u);
  GL::VertexArray array(format);
  Builder builder(array);
  builder.generic(0, 1, 1);
  builder.vertex(2, 3);
  // 8 bytes of position, 2 of padding, 4 of half floats, 4 of the generic 30 never given.
  Bytes want = float_bytes({2, 3});
  want.resize(18);
  EXPECT_EQ(vertex_bytes(array, 0), want);
}

TEST(VertexArrayBuilder, ValuesPersistAndPassTheMatrix) {
  GL::VertexFormat format = (GL::VertexFormat(GL::VERTEX3), GL::NORMAL3, GL::COLOR4, GL::UNSIGNED_BYTE);
  GL::VertexArray array(format);
  Builder builder(array);
  builder.vertex(1, 2, 3);
  // A quarter turn about z, then a move by (10, 0, 0): positions move, normals turn.
  builder.matrix = GL::Matrix::translation({10, 0, 0});
  builder.matrix.rotate(GL::Matrix::Angle::of_degrees(90), {0, 0, 1});
  builder.normal(1, 0, 0);
  builder.color(1, 0, 0);
  builder.vertex(1, 2, 3);
  builder.vertex(0, 0, 0);
  ASSERT_EQ(array.size(), 3u);
  // The default colour is zero, the default normal (0, 0, 1).
  Bytes first = float_bytes({1, 2, 3, 0, 0, 1});
  first.insert(first.end(), {0, 0, 0, 0});
  EXPECT_EQ(vertex_bytes(array, 0), first);
  float second[6];
  std::memcpy(second, vertex_bytes(array, 1).data(), sizeof second);
  const float want[] = {8, 1, 3, 0, 1, 0};
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(second[i], want[i], 1e-6) << i;
  Bytes third = vertex_bytes(array, 2);
  EXPECT_EQ(Bytes(third.begin() + 24, third.end()), (Bytes{255, 0, 0, 255}));
}

TEST(VertexArrayBuilder, RefusesSemanticsBeyondPadding) {
  GL::VertexArray array;
  Builder builder(array);
  builder.multitexcoord(56, 1);
  builder.generic(52, 1);
  EXPECT_THROW(builder.multitexcoord(57, 1), std::out_of_range);
  EXPECT_THROW(builder.generic(53, 1), std::out_of_range);
  try {
    builder.generic(~0u, 1);
    ADD_FAILURE();
  } catch (const std::out_of_range &e) {
    EXPECT_STREQ(e.what(), "VertexBuilder::generic");
  }
  EXPECT_THROW(builder.vertex(0, 0), GL::invalid_operation);
}

TEST(VertexArray, ModifyChecksTheVertex) {
  GL::VertexArray array;
  EXPECT_THROW(array.modify(0), GL::invalid_operation);
  array.set_format(GL::VERTEX2);
  EXPECT_THROW(array.set_format(GL::VERTEX2), GL::invalid_operation);
  array.append();
  EXPECT_NE(array.modify(0), nullptr);
  try {
    array.modify(1);
    ADD_FAILURE();
  } catch (const std::out_of_range &e) {
    EXPECT_STREQ(e.what(), "VertexArray::modify");
  }
}

TEST(VertexArray, ClearKeepsTheRoom) {
  GL::VertexArray array(GL::VERTEX4);
  array.reserve(8);
  const void *start = array.append();
  array.append();
  array.clear();
  EXPECT_EQ(array.size(), 0u);
  EXPECT_EQ(array.append(), start);
}

TEST(VertexArrayLoader, StatementsSetValuesForTheFollowingVertices) {
  GL::VertexFormat format = (GL::VertexFormat(GL::VERTEX2), GL::TEXCOORD2, GL::UNSIGNED_SHORT, GL::GENERIC1, 4u);
  GL::VertexArray array = load(format,
                               "texcoord 0 1; vertex -1 1;\n"
                               "vertex 1 1;\n"
                               "multitexcoord 0 1.0 0; generic 4 0.5; vertex 1 -1;\n");
  ASSERT_EQ(array.size(), 3u);
  auto expected = [](float x, float y, Bytes texcoord, float generic) {
    Bytes b = float_bytes({x, y});
    b.insert(b.end(), texcoord.begin(), texcoord.end());
    Bytes g = float_bytes({generic});
    b.insert(b.end(), g.begin(), g.end());
    return b;
  };
  EXPECT_EQ(vertex_bytes(array, 0), expected(-1, 1, {0, 0, 0xff, 0xff}, 0));
  EXPECT_EQ(vertex_bytes(array, 1), expected(1, 1, {0, 0, 0xff, 0xff}, 0));
  EXPECT_EQ(vertex_bytes(array, 2), expected(1, -1, {0xff, 0xff, 0, 0}, 0.5f));
}

TEST(VertexArrayLoader, ErrorsNameTheStatement) {
  struct FailureCase { const char *text; const char *want; };
  const FailureCase cases[] = {
    {"vertex 0 0;\ngeneric 4294967295 1;", "vertices.txt:2: std::out_of_range (VertexBuilder::generic)"},
    // The data-file layer refuses a negative index itself.
    {"generic -1 1;", "vertices.txt:1: std::out_of_range (-1 out of range for unsigned int)"},
    {"multitexcoord 57 1;", "vertices.txt:1: std::out_of_range (VertexBuilder::multitexcoord)"},
  };
  for (const FailureCase &c: cases)
    EXPECT_EQ(load_failure(GL::VERTEX2, c.text), c.want) << c.text;
  EXPECT_EQ(load_failure(GL::VertexFormat(), "color 1 1 1; vertex 0 0;"),
            "vertices.txt:1: Qel::GL::invalid_operation (VertexArray::append)");
}

}  // namespace vertex_array_test
}  // namespace
