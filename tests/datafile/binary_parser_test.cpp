/*
 * Tests the binary data-file parser by building inputs with BinaryWriter, whose encoding does not
 * depend on the reader, then comparing the parsed Statements, their dumps or the located error
 * text. Definition statements (__kwd, __str, __flt) set the keyword numbers, string numbers and
 * float precision that later argument bytes refer to, so most inputs start with those writer calls
 * before any raw argument bytes. Float decoding is checked against a table, then against Python's
 * struct module run through popen. The last tests cover how KeywordDefinition lays out argument
 * slots and how ArgumentStore reads, copies and assigns typed values in them.
 */
#include "datafile/binary_parser.h"

#include "core/except.h"
#include "datafile/argument_store.h"
#include "datafile/except.h"
#include "datafile/parser.h"
#include "io/memory.h"
#include "tests/datafile/binary_helpers.h"
#include "tests/datafile/datafile_helpers.h"
#include "tests/datafile/loader_helpers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace {
namespace binary_parser_test {

using namespace Qel::DataFile;
using QelTest::BinaryWriter;
using QelTest::failure;
using namespace std::string_literals;

namespace {

// Parses until a statement comes back with valid false, which marks the end of input. Errors
// thrown by parse propagate to the caller, and parse_failure relies on that.
std::vector<Statement> parse_all(const std::string &bytes, const std::string &source = "x.bin") {
  Qel::IO::Memory stream(bytes.data(), bytes.size());
  Parser parser(stream, source);
  std::vector<Statement> result;
  for (;;) {
    Statement statement = parser.parse();
    if (!statement.valid)
      return result;
    result.push_back(std::move(statement));
  }
}

// Renders every statement through dump_all, so tests compare one line of text instead of fields.
std::string dump_bytes(const std::string &bytes) { return QelTest::dump_all(parse_all(bytes)); }

// Returns the text that failure() builds from the exception the parse throws.
std::string parse_failure(const std::string &bytes) {
  return failure([&] { parse_all(bytes); });
}

// The short section: "__kwd" 1 size ii, "__str" 1 label, then size 640 480.
const std::string example = std::string("__bin;\n") +
                            "\x7F\x01\x04size\x02ii\x00"
                            "\x7E\x01\x05label\x00"
                            "\x01\x85\x00\x83\x60\x00"s;

TEST(BinaryParser, ReadsTheExampleSection) {
  std::vector<Statement> got = parse_all(example, "a.bin");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].keyword, "size");
  EXPECT_EQ(got[0].get_signature(), "ii");
  EXPECT_EQ(got[0].args[0].get<long>(), 640);
  EXPECT_EQ(got[0].args[1].get<long>(), 480);
  EXPECT_EQ(got[0].source, "a.bin");
  EXPECT_EQ(got[0].line, 0);
  EXPECT_FALSE(got[0].control);
  EXPECT_EQ(got[0].get_location(), "a.bin");
}

struct VarintCase {
  std::string bytes;
  long want;
};
// From the encoding's examples, and two overlong numbers: ten bytes 81 80..80 00 carry 1
// followed by 63 zero bits (bit 63 alone: the most negative long); eleven bytes 82 80..00
// carry 2 << 70, whose low 64 bits are 0.
const VarintCase varint_cases[] = {
    {"\x3F", 63},      {"\x7F", -1},    {"\x40"s, -64},   {"\x80\x40", 64},         {"\xFF\x7F", -1},
    {"\x85\x00"s, 640}, {"\xC0\x00"s, -8192}, {"\x00"s, 0}, {"\xBF\x7F", 8191},
    {"\x81\x80\x80\x80\x80\x80\x80\x80\x80\x00"s, std::numeric_limits<long>::min()},
    {"\x82\x80\x80\x80\x80\x80\x80\x80\x80\x80\x00"s, 0},
};

TEST(BinaryParser, ReadsVariableLengthIntegers) {
  for (const auto &c : varint_cases) {
    BinaryWriter w;
    // Defines keyword 1 as "v" with one integer, then writes a statement with keyword number 1.
    // The case's bytes are the argument, and the trailing 0 is the sub-statement count.
    w.kwd(1, "v", "i").varint(1);
    w.bytes += c.bytes;
    w.varint(0);
    std::vector<Statement> got = parse_all(w.bytes);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].args[0].get<long>(), c.want);
  }
}

TEST(BinaryParser, WriterMatchesTheVarintTable) {
  // substr(7) skips the seven-byte "__bin;\n" header that every BinaryWriter starts with.
  EXPECT_EQ(BinaryWriter().varint(640).bytes.substr(7), "\x85\x00"s);
  EXPECT_EQ(BinaryWriter().varint(-8192).bytes.substr(7), "\xC0\x00"s);
  // 64 is just past one group's range of -64..63, so it takes a leading 0x80 carrying zero bits
  // and then 0x40. Alone, 0x40 reads as -64, as in the varint table.
  EXPECT_EQ(BinaryWriter().varint(64).bytes.substr(7), "\x80\x40"s);
}

struct FloatCase {
  int precision;
  std::string bytes;
  double want;
};
const FloatCase float_cases[] = {
    {16, "\x3C\x00"s, 1.0},      {16, "\xC0\x00"s, -2.0},     {16, "\x7C\x00"s, INFINITY},
    {16, "\x7E\x00"s, INFINITY}, {16, "\xFE\x00"s, -INFINITY}, {16, "\x80\x00"s, 0.0},
    {16, "\x00\x01"s, 0.0},      {32, "\x3F\x80\x00\x00"s, 1.0}, {64, "\x3F\xF0\x00\x00\x00\x00\x00\x00"s, 1.0},
    // 24 bits: 6 exponent bits (bias 31), 17 fraction bits; 0x3E0000 is 1.0, 0x3F0000 is 1.5.
    {24, "\x3F\x00\x00"s, 1.5},  // 8 bits: 2 exponent bits (bias 1), 5 fraction bits; 0x30 is 1.5.
    {8, "\x30"s, 1.5},
};

TEST(BinaryParser, ReadsFloatsAtEachPrecision) {
  for (const auto &c : float_cases) {
    BinaryWriter w;
    w.kwd(1, "v", "f");
    // 32 is the precision in force before any __flt statement, so only the other widths need one.
    if (c.precision != 32)
      w.flt(c.precision);
    w.varint(1);
    w.bytes += c.bytes;
    w.varint(0);
    std::vector<Statement> got = parse_all(w.bytes);
    ASSERT_EQ(got.size(), 1u);
    double v = got[0].args[0].get<double>();
    EXPECT_EQ(v, c.want) << c.precision;
    // == cannot tell -0.0 from +0.0, so the sign is compared separately.
    EXPECT_EQ(std::signbit(v), std::signbit(c.want)) << c.precision;
  }
}

// Random bit patterns of binary16, binary32 and binary64 decoded by Python's struct; the
// script applies the reader's three documented departures (NaN reads as infinity of its
// sign, subnormals and -0 read as +0.0) and prints the expected double in hex.
TEST(BinaryParser, FloatsMatchPythonStruct) {
  const char *script = R"(
import random, struct
random.seed(11)
for fmt, bits, expo in (('>e', 16, 5), ('>f', 32, 8), ('>d', 64, 11)):
    for _ in range(3000):
        n = random.getrandbits(bits)
        if random.random() < 0.1:
            n &= ~(((1 << expo) - 1) << (bits - 1 - expo))
        raw = n.to_bytes(bits // 8, 'big')
        v = struct.unpack(fmt, raw)[0]
        e = (n >> (bits - 1 - expo)) & ((1 << expo) - 1)
        if v != v:
            v = float('-inf') if n >> (bits - 1) else float('inf')
        elif e == 0:
            v = 0.0
        print(bits, raw.hex(), 'inf' if v == float('inf') else '-inf' if v == float('-inf') else v.hex())
)";
  // Needs python3 on the PATH. The script is wrapped in double quotes for the shell, so it must
  // contain none of its own.
  FILE *pipe = popen(("python3 -c \"" + std::string(script) + "\"").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
    out.append(buffer, n);
  // A nonzero exit status from the script fails the test before anything is parsed.
  ASSERT_EQ(pclose(pipe), 0);
  std::istringstream lines(out);
  int precision;
  std::string hex, want_text;
  BinaryWriter w;
  w.kwd(1, "v", "f");
  std::vector<double> want;
  // Tracks the precision in force and writes a flt statement only when a line's width differs. The
  // script prints all of one width before the next, so this happens once per width.
  int current = 32;
  while (lines >> precision >> hex >> want_text) {
    if (precision != current)
      w.flt(current = precision);
    w.varint(1);
    for (std::size_t i = 0; i < hex.size(); i += 2)
      w.byte(std::stoi(hex.substr(i, 2), nullptr, 16));
    w.varint(0);
    want.push_back(std::strtod(want_text.c_str(), nullptr));
  }
  // Three widths of 3000 samples each.
  ASSERT_EQ(want.size(), 9000u);
  std::vector<Statement> got = parse_all(w.bytes);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    double v = got[i].args[0].get<double>();
    EXPECT_TRUE(v == want[i] && std::signbit(v) == std::signbit(want[i])) << i << ": " << v << " != " << want[i];
  }
}

TEST(BinaryParser, ReadsStringsSymbolsAndBooleans) {
  BinaryWriter w;
  w.kwd(1, "s", "s").kwd(2, "e", "e").kwd(3, "b", "bb").str(1, "label");
  // A string argument is written as a number: -1 selects the string defined as 1 by str, and 0
  // gives the empty string. A positive number is an inline length followed by the text, as
  // string() writes.
  w.varint(1).varint(-1).varint(0);
  w.varint(1).varint(0).varint(0);
  w.varint(2).varint(1).varint(0);
  // Boolean arguments are single raw bytes rather than varints; here 2 reads as true and 0 as
  // false.
  w.varint(3).byte(2).byte(0).varint(0);
  EXPECT_EQ(dump_bytes(w.bytes), "s s:\"label\"; s s:\"\"; e e:label; b b:true b:false;");
}

TEST(BinaryParser, ReadsSubStatementsWithTheirOwnCounts) {
  BinaryWriter w;
  w.kwd(1, "a", "").kwd(2, "b", "i");
  // Keyword 1 with count 2 takes the next two statements as its children. The first child b has
  // count 1, so it takes the a after it; the second child has count 0, and the final b is
  // top-level.
  w.varint(1).varint(2);
  w.varint(2).varint(5).varint(1).varint(1).varint(0);
  w.varint(2).varint(6).varint(0);
  w.varint(2).varint(7).varint(0);
  EXPECT_EQ(dump_bytes(w.bytes), "a { b i:5 { a; }; b i:6; }; b i:7;");
}

TEST(BinaryParser, DefinitionsCanBeReplacedAndSwitchingModesForgetsThem) {
  BinaryWriter w;
  // Keyword number 1 is defined twice; the statement is parsed with the later definition, "b" with
  // one string.
  w.kwd(1, "a", "i").kwd(1, "b", "s").varint(1).string("x").varint(0);
  EXPECT_EQ(dump_bytes(w.bytes), "b s:\"x\";");
  BinaryWriter back;
  back.kwd(1, "a", "").varint(1).varint(0).kwd(2, "__text", "").varint(2).varint(0);
  back.bytes += "\nt 1;\n__bin;\n";
  back.varint(1).varint(0);
  EXPECT_EQ(parse_failure(back.bytes), "x.bin:5: Qel::key_error (int(1))");
}

struct FailureCase {
  const char *what;
  std::string bytes;  // after "__bin;\n" with keyword 1 "v" "s" and string 1 "label" defined
  const char *want;
};
const FailureCase failure_cases[] = {
    {"undefined keyword", "\x09\x00"s, "x.bin:2: Qel::key_error (int(9))"},
    {"undefined string", "\x01\x7E\x00"s, "x.bin:2: Qel::key_error (unsigned int(2))"},
    {"cut in the argument", "\x01"s, "x.bin:2: Qel::DataFile::parse_error (at end of input)"},
    {"cut in a varint", "\x01\x85"s, "x.bin:2: Qel::DataFile::parse_error (at end of input)"},
    {"cut in the string", "\x01\x05" "ab"s, "x.bin:2: Qel::DataFile::parse_error (at end of input)"},
    {"huge string", "\x01\x87\xFF\xFF\xFF\x7F" "abc"s, "x.bin:2: Qel::DataFile::parse_error (at end of input)"},
    {"no count", "\x01\x00"s, "x.bin:2: Qel::DataFile::parse_error (at end of input)"},
    {"missing sub-statements", "\x01\x00\x02\x01\x00\x00"s, "x.bin:2: Qel::DataFile::parse_error (at end of input)"},
    {"huge count", "\x01\x00\x87\xFF\xFF\xFF\x7F"s, "x.bin:2: Qel::DataFile::parse_error (at end of input)"},
    {"negative count", "\x01\x00\x7F"s, "x.bin:2: Qel::DataFile::syntax_error (at '-1')"},
    {"kwd number 0", "\x7F\x00\x01x\x00\x00"s, "x.bin:2: Qel::DataFile::bad_definition (__kwd)"},
    {"kwd letter x", "\x7F\x02\x01x\x02ix\x00"s, "x.bin:2: Qel::DataFile::bad_definition (__kwd)"},
    {"str number 0", "\x7E\x00\x00\x00"s, "x.bin:2: Qel::DataFile::bad_definition (__str)"},
    {"flt 7", "\x7D\x07\x00"s, "x.bin:2: Qel::DataFile::bad_definition (__flt)"},
    {"flt 65", "\x7D\x80\x41\x00"s, "x.bin:2: Qel::DataFile::bad_definition (__flt)"},
    {"flt 0", "\x7D\x00\x00"s, "x.bin:2: Qel::DataFile::bad_definition (__flt)"},
};

TEST(BinaryParser, BadInputIsALocatedError) {
  for (const auto &c : failure_cases) {
    BinaryWriter w;
    w.kwd(1, "v", "s").str(1, "label");
    w.bytes += c.bytes;
    EXPECT_EQ(parse_failure(w.bytes), c.want) << c.what;
  }
}

TEST(BinaryParser, ControlKeywordsWithAnotherSignatureAreTypeMismatches) {
  BinaryWriter w;
  w.kwd(1, "__flt", "s").varint(1).string("x").varint(0);
  // __flt needs an integer argument, so a string signature gives type_mismatch. The expected text
  // is built from the typeids so it doesn't depend on how names demangle.
  EXPECT_EQ(parse_failure(w.bytes),
            "x.bin:2: Qel::type_mismatch (" +
                std::string(Qel::type_mismatch(typeid(long), typeid(std::string)).what()) + ")");
}

TEST(BinaryParser, DeepNestingHitsTheLimit) {
  BinaryWriter w;
  w.kwd(1, "a", "");
  // Each statement has count 1, nesting the next one inside it, so 1002 levels plus the last
  // exceed the limit of 1000.
  for (int i = 0; i < 1002; ++i)
    w.varint(1).varint(1);
  w.varint(1).varint(0);
  EXPECT_EQ(parse_failure(w.bytes), "x.bin:2: Qel::DataFile::nesting_error (blocks nested deeper than 1000)");
}

TEST(BinaryParser, EndsCleanlyAfterACompleteStatement) {
  BinaryWriter w;
  w.kwd(1, "a", "").varint(1).varint(0);
  Qel::IO::Memory stream(w.bytes.data(), w.bytes.size());
  Parser parser(stream, "x.bin");
  EXPECT_EQ(parser.parse().keyword, "a");
  EXPECT_FALSE(parser.parse().valid);
  // After the last statement, parse returns an invalid statement and the parser itself tests
  // false.
  EXPECT_FALSE(parser);
}

// Line feeds inside binary data count like any other: four in the float 0x0A0A0A0A, two
// in the string, seventy in the long string (one per thousand bytes, across the 64 KiB
// pieces), so the text after "__text" starts on line 2 + 76.
TEST(BinaryParser, CountsLineFeedsInsideFloatsAndStrings) {
  std::string long_text(70000, 'y');
  for (std::size_t i = 999; i < long_text.size(); i += 1000)
    long_text[i] = '\n';
  BinaryWriter w;
  w.kwd(1, "v", "fs").kwd(2, "__text", "").kwd(3, "w", "s");
  w.varint(1).raw({0x0A, 0x0A, 0x0A, 0x0A}).string("a\nb\n").varint(0);
  w.varint(3).string(long_text).varint(0);
  w.varint(2).varint(0);
  w.bytes += "t 1;";
  std::vector<Statement> got = parse_all(w.bytes);
  ASSERT_EQ(got.size(), 3u);
  // The four 0x0A bytes are the float's bits at the default 32-bit precision, so the value is that
  // pattern read as a float.
  EXPECT_EQ(got[0].args[0].get<double>(), std::bit_cast<float>(0x0A0A0A0Au));
  EXPECT_EQ(got[0].args[1].get<std::string>(), "a\nb\n");
  EXPECT_EQ(got[1].args[0].get<std::string>(), long_text);
  EXPECT_EQ(got[2].keyword, "t");
  EXPECT_EQ(got[2].line, 78);
}

// Eleven floats in a row at 16 bits (1.0 0x3C00, -2.0 0xC000, 1.5 0x3E00, 0.5 0x3800, each
// from the binary16 layout) and an integer after them, through statements and directly.
TEST(BinaryParser, ReadsLongRunsOfFloats) {
  const int halves[] = {0x3C00, 0xC000, 0x3E00, 0x3800, 0x3C00, 0xC000, 0x3E00, 0x3800, 0x3C00, 0xC000, 0x3E00};
  BinaryWriter w;
  w.kwd(1, "v", "fffffffffffi").flt(16).varint(1);
  for (int h : halves)
    w.byte(h >> 8).byte(h & 0xFF);
  w.varint(7).varint(0);
  // The 16-bit precision applies only to floats; the trailing integer is still a varint.
  EXPECT_EQ(dump_bytes(w.bytes), "v f:1 f:-2 f:1.5 f:0.5 f:1 f:-2 f:1.5 f:0.5 f:1 f:-2 f:1.5 i:7;");
  std::vector<std::string> log;
  QelTest::RecordingLoader loader(log);
  loader.add_keyword("v", QelTest::record("fffffffffffi", "v"));
  Qel::IO::Memory stream(w.bytes.data(), w.bytes.size());
  Parser parser(stream, "x.bin");
  // The same bytes go through a loader, which must receive all twelve arguments in order.
  loader.load(parser);
  EXPECT_EQ(log, (std::vector<std::string>{"v(1 -2 1.5 0.5 1 -2 1.5 0.5 1 -2 1.5 7)"}));
  // Cut inside the tenth float.
  const std::string cut = w.bytes.substr(0, w.bytes.size() - 6);
  EXPECT_EQ(parse_failure(cut), "x.bin:2: Qel::DataFile::parse_error (at end of input)");
}

TEST(KeywordDefinition, AlignsEverySlot) {
  KeywordDefinition sif("k", "sif");
  const std::uint64_t S = sizeof(std::string);
  // Integers and floats take 8 bytes each: string at 0, int at S, float at S+8, total S+16.
  EXPECT_EQ(sif.argument_offsets, (std::vector<std::uint64_t>{0, S, S + 8}));
  EXPECT_EQ(sif.argument_size, S + 16);
  KeywordDefinition bfs("k", "bfsb");
  // A bool still takes a full 8-byte slot: float at 8, string at 16, the last bool at 16+S, and
  // the total padded to 16+S+8.
  EXPECT_EQ(bfs.argument_offsets, (std::vector<std::uint64_t>{0, 8, 16, 16 + S}));
  EXPECT_EQ(bfs.argument_size, 16 + S + 8);
}

TEST(ArgumentStore, ReadsCopiesAndAssigns) {
  KeywordDefinition def("k", "bfsie");
  ArgumentStore store(def);
  store.set_bool(0, true);
  store.set_float(1, 2.5);
  store.string_slot(2) = std::string(100, 'x');
  store.set_int(3, -7);
  store.string_slot(4) = "name";
  EXPECT_TRUE(store.get<bool>(0));
  EXPECT_EQ(store.get<float>(1), 2.5f);
  // An integer slot also reads as double and as int.
  EXPECT_EQ(store.get<double>(3), -7.0);
  EXPECT_EQ(store.get<int>(3), -7);
  ArgumentStore copy(store);
  EXPECT_EQ(copy.get<std::string>(2), std::string(100, 'x'));
  ArgumentStore other(def);
  other = store;
  EXPECT_EQ(other.get<std::string>(4), "name");
  EXPECT_EQ(other.get<long>(3), -7);
  KeywordDefinition def2("k", "bfsie");
  ArgumentStore foreign(def2);
  // Stores built from two different KeywordDefinition objects can't be assigned, even with
  // identical signatures; failure() reports the throwing function.
  EXPECT_EQ(failure([&] { foreign = store; }), "ArgumentStore::operator=");
}

TEST(ArgumentStore, HoldsManyArguments) {
  // Ten strings take more room than a store keeps inside itself.
  KeywordDefinition def("k", "ssssssssssi");
  ArgumentStore store(def);
  for (std::size_t i = 0; i < 10; ++i)
    store.string_slot(i) = std::string(20 + i, static_cast<char>('a' + i));
  store.set_int(10, 99);
  ArgumentStore copy(store);
  ArgumentStore other(def);
  other = store;
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(copy.get<std::string>(i), std::string(20 + i, static_cast<char>('a' + i)));
    EXPECT_EQ(other.get<std::string>(i), std::string(20 + i, static_cast<char>('a' + i)));
  }
  EXPECT_EQ(copy.get<long>(10), 99);
  // A fresh store's integer slot reads as 0.
  EXPECT_EQ(ArgumentStore(def).get<long>(10), 0);
}

}  // namespace

}  // namespace binary_parser_test
}  // namespace
