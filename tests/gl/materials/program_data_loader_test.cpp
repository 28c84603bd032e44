// Uniform values as data files write them.
#include "datafile/except.h"
#include "datafile/parser.h"
#include "gl/materials/program_data.h"
#include "io/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
namespace program_data_loader_test {

using namespace Qel::GL;

namespace {

// Wraps the text in an in-memory stream and passes it through the data-file parser into a loader
// bound to data. The name "uniforms.txt" is the prefix that failure messages quote before the line
// number.
void load(ProgramData &data, const std::string &text) {
  Qel::IO::Memory io(text.data(), text.size());
  Qel::DataFile::Parser parser(io, "uniforms.txt");
  ProgramData::Loader loader(data);
  loader.load(parser);
}

// Returns the message of the data_error that the load throws, or "no error" if the load finishes.
// Each call uses a fresh store, so cases cannot see one another's uniforms. Exceptions of other
// types leave the call unhandled.
std::string load_failure(const std::string &text) {
  ProgramData data;
  try {
    load(data, text);
  } catch (const Qel::DataFile::data_error &e) {
    return e.what();
  }
  return "no error";
}

// A stored uniform as its type, element count and values, read by the type's kind.
struct Stored {
  std::uint32_t type = 0;
  std::uint32_t array_size = 0;
  std::vector<double> values;

  // The defaulted equality compares all three fields, so one EXPECT_EQ checks the type, the count
  // and the values together.
  bool operator==(const Stored &) const = default;
};

// Lets gtest print a mismatching Stored in hex type, count and value form.
std::ostream &operator<<(std::ostream &out, const Stored &s) {
  out << std::hex << "type 0x" << s.type << std::dec << " x" << s.array_size << ":";
  for (double v : s.values)
    out << ' ' << v;
  return out;
}

// Walks the stored bytes one 4-byte word at a time. A word is read as float when the type has bit
// 0x200 set and as int32 otherwise, then widened to double so both kinds fit one vector. For
// example, a data_size of 8 yields two values. An absent tag yields type 0, size 0 and no values.
Stored stored(const ProgramData &data, Tag tag) {
  Stored s;
  const ProgramData::TaggedUniform *u = data.find_uniform(tag);
  if (!u)
    return s;
  s.type = u->type;
  s.array_size = u->array_size;
  const auto *bytes = static_cast<const unsigned char *>(data.get_data(*u));
  for (std::uint32_t at = 0; at < u->data_size; at += 4) {
    if (u->type & 0x200) {
      float f;
      std::memcpy(&f, bytes + at, 4);
      s.values.push_back(f);
    } else {
      std::int32_t i;
      std::memcpy(&i, bytes + at, 4);
      s.values.push_back(i);
    }
  }
  return s;
}

struct ValueCase {
  const char *text;
  Stored want;
};

// An untyped "uniform" gives INT for whole numbers and FLOAT once any value has a decimal point,
// and the value count picks the vector width: "1 2.5 3 4" gives FLOAT_VEC4. A sized keyword such
// as uniform1f forces its type even on integers. In an array, each inner statement is one element,
// so array_size counts statements and the values are concatenated.
const ValueCase value_cases[] = {
  {"uniform \"x\" 3;", {INT, 1, {3}}},
  {"uniform \"x\" 3.5;", {FLOAT, 1, {3.5}}},
  {"uniform1f \"x\" 3;", {FLOAT, 1, {3}}},
  {"uniform2f \"x\" 1 2;", {FLOAT_VEC2, 1, {1, 2}}},
  {"uniform \"x\" 1 2;", {INT_VEC2, 1, {1, 2}}},
  {"uniform \"x\" 1 2 3;", {INT_VEC3, 1, {1, 2, 3}}},
  {"uniform \"x\" 1 2.5 3 4;", {FLOAT_VEC4, 1, {1, 2.5, 3, 4}}},
  {"uniform4i \"x\" 1 2 3 4;", {INT_VEC4, 1, {1, 2, 3, 4}}},
  {"uniform_array \"x\" { uniform 1.0; uniform 2.5; };", {FLOAT, 2, {1, 2.5}}},
  {"uniform_array \"x\" { uniform 1; uniform 2; };", {INT, 2, {1, 2}}},
  {"uniform_array \"x\" { uniform 1 2 3; };", {FLOAT_VEC3, 1, {1, 2, 3}}},
  {"uniform2f_array \"x\" { uniform 1 2; uniform 3 4; };", {FLOAT_VEC2, 2, {1, 2, 3, 4}}},
  {"uniform1f_array \"x\" { uniform 1.0; uniform1f 2; };", {FLOAT, 2, {1, 2}}},
  {"uniform1i_array \"x\" { uniform1i 7; };", {INT, 1, {7}}},
  {"uniform4f_array \"x\" { uniform4f 1 2 3 4; };", {FLOAT_VEC4, 1, {1, 2, 3, 4}}},
};

TEST(ProgramDataLoader, StoresTheTypeTheKeywordAndValuesGive) {
  for (const ValueCase &c : value_cases) {
    ProgramData data;
    load(data, c.text);
    EXPECT_EQ(stored(data, "x"), c.want) << c.text;
  }
}

struct FailureCase {
  const char *text;
  const char *want;
};

const FailureCase failure_cases[] = {
  {"uniform \"x\" 3;\nuniform \"x\" 3.0;", "uniforms.txt:2: Qel::GL::invalid_operation (ProgramData::uniform)"},
  {"uniform_array \"x\" { };", "uniforms.txt:1: std::logic_error (empty uniform array)"},
  {"uniform3f_array \"x\" { };", "uniforms.txt:1: std::logic_error (empty uniform array)"},
  {"uniform_array \"x\" { uniform 1; uniform 2.5; };", "uniforms.txt:1: std::logic_error (heterogeneous array contents)"},
  {"uniform1f_array \"x\" { uniform 1; };", "uniforms.txt:1: std::logic_error (heterogeneous array contents)"},
  {"uniform2f_array \"x\" {\n uniform 1 2;\n uniform 3;\n};", "uniforms.txt:3: std::logic_error (heterogeneous array contents)"},
};

TEST(ProgramDataLoader, FailuresNameTheirLine) {
  for (const FailureCase &c : failure_cases)
    EXPECT_EQ(load_failure(c.text), c.want) << c.text;
}

// A throw partway through a file leaves the values of earlier statements stored, and the rejected
// array leaves no record for "b".
TEST(ProgramDataLoader, AFailingStatementKeepsTheEarlierValues) {
  ProgramData data;
  EXPECT_THROW(load(data, "uniform \"a\" 1.5;\nuniform_array \"b\" { uniform 1; uniform 2.5; };"), Qel::DataFile::data_error);
  EXPECT_EQ(stored(data, "a"), (Stored{FLOAT, 1, {1.5}}));
  EXPECT_EQ(data.find_uniform("b"), nullptr);
}

}  // namespace

}  // namespace program_data_loader_test
}  // namespace
