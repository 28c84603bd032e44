// Codecs against independent implementations: Python's codecs and glibc's iconv.
#include "strings/codec.h"

#include "strings/jis_codecs.h"
#include "strings/single_byte_codecs.h"
#include "strings/utf16.h"
#include "strings/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {
namespace codec_reference_test {

namespace {

using namespace Qel::StringCodec;

// The process id keeps the file apart from other test processes in the same temporary directory.
// Within one process the path is reused, which works only because each caller deletes the file
// before the next call.
std::string temp_path(const char *suffix) {
  return ::testing::TempDir() + "codec_" + std::to_string(getpid()) + suffix;
}

// Runs a command and returns its standard output.
std::string run(const std::string &command) {
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen " + command);
  std::string out;
  char buffer[65536];
  // Reads until fread returns 0, at end of output or on a read error.
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // pclose reports the command's exit status, so a command that fails or cannot be started throws
  // and fails the test instead of returning partial output.
  if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  return out;
}

// The script goes to a file, which keeps its quotes and the long number lists out of the shell
// command line.
std::string python(const std::string &script) {
  const std::string path = temp_path(".py");
  // The temporary stream is flushed and closed at the end of this statement, before python3 reads
  // the file.
  std::ofstream(path) << script;
  std::string out = run("python3 " + path);
  unlink(path.c_str());
  return out;
}

// Parses blank-separated integers and stops at the first token that is not a number; the -1
// entries from the scripts are kept.
std::vector<long> numbers(const std::string &text) {
  std::istringstream in(text);
  std::vector<long> values;
  for (long v; in >> v;) values.push_back(v);
  return values;
}

// Two lowercase hex digits per byte, the format of Python's bytes.hex(); for example, FF 41 gives
// "ff41".
std::string hex(const std::string &bytes) {
  std::string text;
  char digits[3];
  for (unsigned char c : bytes) {
    snprintf(digits, sizeof digits, "%02x", c);
    text += digits;
  }
  return text;
}

// A quarter of the draws fall in 0 to 0x7FF, a quarter in the BMP and half over the whole range.
// Draws rejected by is_valid_code_point are dropped, so length counts only the characters kept.
UnicodeString random_text(std::mt19937 &rng, std::size_t length) {
  std::uniform_int_distribution<int> plane(0, 3), value(0, 0x10FFFF), small(0, 0x7FF);
  UnicodeString text;
  while (text.size() < length) {
    const int pick = plane(rng);
    const UnicodeChar ch = pick == 0 ? small(rng) : pick == 1 ? value(rng) & 0xFFFF : value(rng);
    if (is_valid_code_point(ch)) text += ch;
  }
  return text;
}

TEST(CodecReference, UnicodeEncodingsAgreeWithPython) {
  std::mt19937 rng(1234);
  const UnicodeString text = random_text(rng, 20000);
  std::string list;
  for (UnicodeChar ch : text) list += std::to_string(ch) + ",";
  // Python's utf-16-be and utf-16-le write no mark, so the expected hex gets one prepended to
  // match the encoders here.
  const auto lines = python("s = ''.join(map(chr, [" + list + "]))\n"
                            "print(s.encode('utf-8').hex())\n"
                            "print('feff' + s.encode('utf-16-be').hex())\n"
                            "print('fffe' + s.encode('utf-16-le').hex())\n");
  std::istringstream in(lines);
  std::string want_utf8, want_be, want_le;
  in >> want_utf8 >> want_be >> want_le;

  // Plain "utf16" is expected to give the big-endian bytes, mark included.
  const std::pair<const char *, const std::string *> cases[] = {
      {"utf8", &want_utf8}, {"utf16be", &want_be}, {"utf16le", &want_le}, {"utf16", &want_be}};
  for (const auto &[name, want] : cases) {
    std::unique_ptr<Codec> codec(create_codec(name));
    std::unique_ptr<Codec::Encoder> encoder(codec->create_encoder());
    const std::string bytes = encoder->encode(text);
    EXPECT_EQ(hex(bytes), *want) << name;
    std::unique_ptr<Codec::Decoder> decoder(codec->create_decoder());
    UnicodeString back = decoder->decode(bytes);
    // Only "utf16be" and "utf16le" are longer than five characters. Plain "utf16" consumes the
    // mark and utf8 writes none, so only those two decoders need U+FEFF removed.
    if (std::string(name).size() > 5) back.erase(0, 1);  // utf16be and utf16le read the mark as U+FEFF
    EXPECT_TRUE(back == text) << name;
  }
}

// The codecs run in ":ignore" mode, so a refused byte or code point gives -1 or empty output
// instead of throwing, matching the -1 the Python helpers print.
TEST(CodecReference, SingleByteCodecsAgreeWithPython) {
  const std::pair<const char *, const char *> codecs[] = {
      {"ascii", "ascii"}, {"latin1", "latin-1"}, {"latin9", "iso8859-15"}, {"cp1252", "cp1252"}};
  for (const auto &[ours, theirs] : codecs) {
    const auto want = numbers(python(
        std::string("c = '") + theirs + "'\n"
        "def dec(b):\n"
        "  try: return ord(bytes([b]).decode(c))\n"
        "  except UnicodeDecodeError: return -1\n"
        "def enc(u):\n"
        "  try: return bytes(chr(u).encode(c))[0]\n"
        "  except UnicodeEncodeError: return -1\n"
        "print(*[dec(b) for b in range(256)])\n"
        "print(*[enc(u) for u in range(0x3000)])\n"));
    // 256 decode results followed by 0x3000 encode results.
    ASSERT_EQ(want.size(), 256u + 0x3000u) << ours;
    std::unique_ptr<Codec> codec(create_codec(std::string(ours) + ":ignore"));
    std::unique_ptr<Codec::Decoder> decoder(codec->create_decoder());
    std::unique_ptr<Codec::Encoder> encoder(codec->create_encoder());
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      auto i = byte.cbegin();
      EXPECT_EQ(decoder->decode_char(byte, i), want[b]) << ours << " byte " << b;
    }
    for (UnicodeChar u = 0; u < 0x3000; ++u) {
      std::string out;
      encoder->encode_char(u, out);
      // Empty output marks a refusal. Otherwise the single byte is read as unsigned, so it
      // compares with Python's 0 to 255.
      EXPECT_EQ(out.empty() ? -1 : static_cast<unsigned char>(out[0]), want[256 + u]) << ours << " U+" << u;
    }
  }
}

// EUC-JP writes row and cell as 0xA0 plus the number, while the JIS X 0208 codec here uses 0x20
// plus the number. The script prints 0 for refusals and only counts two-byte EUC-JP results, and
// surrogates are skipped because Python cannot encode them.
TEST(CodecReference, JisX0208AgreesWithPythonEucJp) {
  const auto want = numbers(python(
      "def dec(r, c):\n"
      "  try: return ord(bytes([0xA0 + r, 0xA0 + c]).decode('euc_jp'))\n"
      "  except UnicodeDecodeError: return 0\n"
      "print(*[dec(r, c) for r in range(1, 95) for c in range(1, 95)])\n"
      "def enc(u):\n"
      "  try: b = chr(u).encode('euc_jp')\n"
      "  except UnicodeEncodeError: return 0\n"
      "  return (b[0] - 0xA0) << 8 | (b[1] - 0xA0) if len(b) == 2 and b[0] >= 0xA1 and b[1] >= 0xA1 else 0\n"
      "print(*[enc(u) if not 0xD800 <= u < 0xE000 else 0 for u in range(0x10000)])\n"));
  ASSERT_EQ(want.size(), 94u * 94u + 0x10000u);
  JisX0208::Decoder decoder(IGNORE);
  for (int row = 1; row <= 94; ++row)
    for (int cell = 1; cell <= 94; ++cell) {
      const std::string bytes{static_cast<char>(row + 0x20), static_cast<char>(cell + 0x20)};
      auto i = bytes.cbegin();
      // The codec maps row 1, cell 32 to U+005C, as the decode cases show, so that cell is not
      // taken from Python. Python's 0 becomes -1, the IGNORE decoder's skip result.
      const long expected = row == 1 && cell == 32 ? 0x5C : want[(row - 1) * 94 + cell - 1];
      EXPECT_EQ(decoder.decode_char(bytes, i), expected ? expected : -1) << row << "-" << cell;
    }
  JisX0208::Encoder encoder(IGNORE);
  for (UnicodeChar u = 0; u < 0x10000; ++u) {
    std::string out;
    encoder.encode_char(u, out);
    // Row and cell are packed as row << 8 | cell; bytes 24 22 give 0x0402.
    const long got = out.empty() ? 0 : (out[0] - 0x20) << 8 | (out[1] - 0x20);
    // U+005C encodes to row 1, cell 32 (0x0120) and U+FF3C is refused, both as in the codec's own
    // cases, so these two code points do not follow Python.
    const long expected = u == 0x5C ? 0x0120 : u == 0xFF3C ? 0 : want[94 * 94 + u];
    EXPECT_EQ(got, expected) << "U+" << u;
  }
}

TEST(CodecReference, Iso2022JpAgreesWithIconv) {
  // No blank: glibc leaves the Roman set for it, where our encoder, like for letters, stays.
  const UnicodeChar pool[] = {0x41, 0x7A, 0x5C, 0x7E, 0xA5, 0x203E, 0x3042, 0x30A2, 0x4E9C, 0x5C, 0x2015};
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> pick(0, std::size(pool) - 1);
  for (int round = 0; round < 20; ++round) {
    UnicodeString text;
    for (int n = 0; n < 40; ++n) text += pool[pick(rng)];
    // iconv reads UTF-8 written by this library's own encoder; the comparison is only on the
    // ISO-2022-JP side.
    const std::string utf8 = Utf8::Encoder().encode(text);
    const std::string path = temp_path(".txt");
    std::ofstream(path, std::ios::binary) << utf8;
    const std::string want = run("iconv -f UTF-8 -t ISO-2022-JP " + path);
    unlink(path.c_str());
    Iso2022Jp::Encoder encoder;
    // Comparing hex keeps escape bytes readable in a failure message.
    EXPECT_EQ(hex(encoder.encode(text)), hex(want)) << round;
    Iso2022Jp::Decoder decoder;
    // Decoding iconv's bytes must give back the original text, so the decoder is checked against
    // the same reference.
    EXPECT_TRUE(decoder.decode(want) == text) << round;
  }
}

}  // namespace

}  // namespace codec_reference_test
}  // namespace
