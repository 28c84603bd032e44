/*
 * Tests the zlib compression layer in both directions, with StringStream as the stream below and
 * Python's zlib as the reference on the other side. Sample data is repetitive text followed by
 * random bytes, and Python's compressed form of each fixed size is built once and cached. The
 * cases cover round trips, exactly when the end is marked, bytes after the stream, tiny reads from
 * below, corrupt and truncated input, flush signals, a sink that takes nothing, direction checks,
 * unsupported operations and error texts.
 */
#include "io/zlib_compressed.h"

#include "core/except.h"
#include "io/except.h"
#include "tests/io/python_zlib.h"
#include "tests/io/string_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>
#include <random>
#include <string>

namespace {
namespace zlib_compressed_test {

using Qel::IO::READ;
using Qel::IO::READ_WRITE;
using Qel::IO::WRITE;
using Qel::IO::ZlibCompressed;
using QelTest::StringStream;

namespace {

// Text that compresses well followed by noise that does not, so both paths of deflate run.
std::string sample(std::size_t size, unsigned seed = 1) {
  // A fixed seed gives the same bytes on every run, which the cached Python output depends on.
  std::mt19937 random(seed);
  std::string text;
  for (std::size_t i = 0; i < size; ++i)
    text += i < size / 2 ? "data file line\n"[i % 15] : static_cast<char>(random());
  return text;
}

std::string read_all(Qel::IO::Base &stream, std::size_t chunk) {
  std::string result;
  std::string buffer(chunk, '\0');
  // The loop stops at the first read that returns 0. Exceptions are not caught here.
  while (std::size_t n = stream.do_read(buffer.data(), chunk))
    result.append(buffer, 0, n);
  return result;
}

std::string compress_ours(const std::string &data, std::size_t chunk) {
  StringStream sink(WRITE);
  {
    // The inner scope destroys the compressor before sink.data is returned; the WriteOfNothing
    // test below shows the sink only gets output after that destruction.
    ZlibCompressed zlib(sink, WRITE, 9);
    // The last piece may be shorter than chunk, and every piece must be accepted in full.
    for (std::size_t pos = 0; pos < data.size(); pos += chunk)
      EXPECT_EQ(zlib.do_write(data.data() + pos, std::min(chunk, data.size() - pos)),
                std::min(chunk, data.size() - pos));
  }
  return sink.data;
}

const std::size_t sizes[] = {0, 1, 100, 1023, 1024, 1025, 2048, 4000, 5000, 200000};

// sample(size) of each size, compressed by Python at level 9; made once for all tests.
const std::string &python_compressed(std::size_t size) {
  // The function-local static runs the lambda on the first call only. One Python call compresses
  // all samples, and its results line up with sizes.
  static const std::vector<std::string> compressed = [] {
    std::vector<std::string> plain;
    for (std::size_t size : sizes)
      plain.push_back(sample(size));
    return QelTest::python_bytes("zlib.compress(data, 9)", plain);
  }();
  // A size missing from sizes gives the end index, and at() then throws out_of_range.
  return compressed.at(std::find(std::begin(sizes), std::end(sizes), size) - std::begin(sizes));
}

}  // namespace

TEST(ZlibCompressed, ReadsWhatPythonCompressed) {
  for (std::size_t size : sizes) {
    StringStream below(READ, python_compressed(size));
    ZlibCompressed zlib(below, READ, 9);
    // Chunks of 333 bytes do not divide any tested size evenly, so some reads cross internal
    // buffer edges.
    EXPECT_EQ(read_all(zlib, 333), sample(size)) << size;
    EXPECT_TRUE(zlib.at_end());
  }
}

TEST(ZlibCompressed, WritesWhatPythonDecompresses) {
  std::vector<std::string> plain, ours;
  for (std::size_t size : sizes)
    for (std::size_t chunk : {std::size_t(1), std::size_t(700), std::size_t(4096)}) {
      // Only 200000 exceeds 5000, so single-byte writes are skipped for that size alone. That
      // leaves 29 cases.
      if (size > 5000 && chunk == 1)
        continue;
      // Seed 7 is used, so these inputs differ from the cached seed-1 samples.
      plain.push_back(sample(size, 7));
      ours.push_back(compress_ours(plain.back(), chunk));
    }
  EXPECT_EQ(QelTest::python_bytes("zlib.decompress(data)", ours), plain);
}

TEST(ZlibCompressed, WriteOfNothingStillMakesAWholeStream) {
  StringStream sink(WRITE);
  {
    ZlibCompressed zlib(sink, WRITE, 9);
    // A zero-length write returns 0 and sends nothing below. The sink is checked again once the
    // compressor has been destroyed.
    EXPECT_EQ(zlib.do_write("x", 0), 0u);
    EXPECT_TRUE(sink.data.empty());
  }
  EXPECT_FALSE(sink.data.empty());
  EXPECT_EQ(QelTest::python_decompress(sink.data), "");
}

TEST(ZlibCompressed, ByteByByteAndPutThroughTheBaseDefaults) {
  std::string plain = sample(3000, 3);
  StringStream sink(WRITE);
  {
    ZlibCompressed zlib(sink, WRITE, 9);
    // put() and get() here go through Base's default one-byte paths, and get() returns -1 once no
    // byte is left.
    for (char c : plain)
      ASSERT_EQ(zlib.put(c), 1u);
  }
  StringStream below(READ, sink.data);
  ZlibCompressed zlib(below, READ, 9);
  std::string back;
  for (int c; (c = zlib.get()) != -1;)
    back += static_cast<char>(c);
  EXPECT_EQ(back, plain);
  EXPECT_TRUE(zlib.at_end());
}

TEST(ZlibCompressed, EndIsMarkedByTheReadAfterTheLastByte) {
  std::string plain = sample(100);
  StringStream below(READ, python_compressed(100));
  ZlibCompressed zlib(below, READ, 9);
  int ends = 0;
  // Counts how often the end signal fires, to show it fires exactly once.
  zlib.signal_reached_end.connect([&] { ++ends; });

  std::string buffer(150, '\0');
  // There are 100 bytes in all: 60 come now, then only 40 of the 90 requested.
  EXPECT_EQ(zlib.do_read(buffer.data(), 60), 60u);
  // Crossing the end gives what is there, without an error and without the end yet.
  EXPECT_EQ(zlib.do_read(buffer.data() + 60, 90), 40u);
  EXPECT_EQ(buffer.substr(0, 100), plain);
  EXPECT_FALSE(zlib.at_end());
  // Only a read that finds nothing marks the end. A further read returns 0 again without
  // signalling again, so ends stays 1.
  EXPECT_EQ(zlib.do_read(buffer.data(), 10), 0u);
  EXPECT_TRUE(zlib.at_end());
  EXPECT_EQ(zlib.do_read(buffer.data(), 10), 0u);
  EXPECT_EQ(ends, 1);
}

TEST(ZlibCompressed, ExactLengthReadLeavesTheEndForTheNextRead) {
  std::string plain = sample(2048);
  StringStream below(READ, python_compressed(2048));
  ZlibCompressed zlib(below, READ, 9);
  std::string buffer(plain.size(), '\0');
  // Reading exactly all 2048 bytes does not yet mark the end.
  EXPECT_EQ(zlib.do_read(buffer.data(), buffer.size()), plain.size());
  EXPECT_EQ(buffer, plain);
  EXPECT_FALSE(zlib.at_end());
  EXPECT_EQ(zlib.do_read(buffer.data(), 1), 0u);
  EXPECT_TRUE(zlib.at_end());
}

TEST(ZlibCompressed, BytesBehindTheStreamAreNotInterpreted) {
  std::string plain = sample(1024);
  // read_all() still returns exactly plain, so the bytes after the compressed stream never reach
  // the output.
  StringStream below(READ, python_compressed(1024) + "trailing garbage \x01\x02");
  ZlibCompressed zlib(below, READ, 9);
  EXPECT_EQ(read_all(zlib, 64), plain);
}

TEST(ZlibCompressed, SmallReadsFromBelowStillInflateEverything) {
  std::string plain = sample(5000);
  StringStream below(READ, python_compressed(5000));
  // Below hands over at most 3 bytes per read, so the compressor must read many times to fill one
  // 1000-byte request.
  below.max_transfer = 3;
  ZlibCompressed zlib(below, READ, 9);
  EXPECT_EQ(read_all(zlib, 1000), plain);
}

TEST(ZlibCompressed, CorruptDataRaisesAnInflateError) {
  std::string data = python_compressed(1025);
  data[0] = 0x79;  // not a zlib header: its check bits no longer fit
  StringStream below(READ, data);
  ZlibCompressed zlib(below, READ, 9);
  char buffer[16];
  try {
    zlib.do_read(buffer, sizeof buffer);
    FAIL() << "no error";
  } catch (const Qel::IO::zlib_error &e) {
    // code() carries zlib's own return code, and what() starts with the failing call's name.
    EXPECT_EQ(e.code(), Z_DATA_ERROR);
    EXPECT_EQ(std::string(e.what()).substr(0, 9), "inflate: ");
  }
}

TEST(ZlibCompressed, DataCutBeforeTheEndMarkerRaisesAnError) {
  std::string plain = sample(4000);
  std::string data = python_compressed(4000);
  // The cuts are empty input, 1 byte, 2 bytes, half, and one byte short. Each must raise an error
  // rather than end quietly.
  for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(2), data.size() / 2, data.size() - 1}) {
    StringStream below(READ, data.substr(0, cut));
    ZlibCompressed zlib(below, READ, 9);
    std::string got;
    char buffer[100];
    try {
      while (std::size_t n = zlib.do_read(buffer, sizeof buffer))
        got.append(buffer, n);
      ADD_FAILURE() << "cut at " << cut << " ended quietly";
    } catch (const Qel::IO::zlib_error &e) {
      EXPECT_STREQ(e.what(), "inflate: compressed data ends early") << cut;
      // Truncation keeps zlib's Z_BUF_ERROR code but uses its own message rather than zlib's text.
      EXPECT_EQ(e.code(), Z_BUF_ERROR);
    }
    // Whatever was inflated before the cut was handed out intact.
    EXPECT_EQ(got, plain.substr(0, got.size())) << cut;
  }
}

TEST(ZlibCompressed, BelowYieldingNothingWithoutEndDoesNotSpin) {
  const std::string &data = python_compressed(4000);
  StringStream below(READ, data.substr(0, data.size() / 2));
  // Below now returns 0 without marking the end, so only the compressor itself can decide to stop.
  below.quiet_end = true;
  ZlibCompressed zlib(below, READ, 9);
  char buffer[100000];
  // What was inflated comes first; the read after it finds the cut.
  EXPECT_GT(zlib.do_read(buffer, sizeof buffer), 0u);
  EXPECT_THROW(zlib.do_read(buffer, sizeof buffer), Qel::IO::zlib_error);
  // Fewer than 10 reads from below shows the compressor gives up rather than retrying forever.
  EXPECT_LT(below.reads, 10u);
}

TEST(ZlibCompressed, FlushAnnouncedBelowPushesWrittenDataThrough) {
  std::string first = sample(3000, 11), second = "and more";
  StringStream sink(WRITE);
  ZlibCompressed zlib(sink, WRITE, 9);
  zlib.do_write(first.data(), first.size());
  // Emitting the sink's flush signal makes the compressor push its pending output. decompressobj()
  // is then able to recover first without a stream end.
  sink.signal_flush_needed.emit();
  // A second flush with nothing written in between is no error.
  sink.signal_flush_needed.emit();
  std::string partial = QelTest::python_bytes("zlib.decompressobj().decompress(data)", sink.data);
  EXPECT_EQ(partial, first);
  // Writing after the flush continues the same stream.
  zlib.do_write(second.data(), second.size());
}

TEST(ZlibCompressed, BelowThatTakesNothingStopsTheWriteEarly) {
  std::string plain = sample(50000, 2);
  StringStream sink(WRITE);
  sink.max_transfer = 0;
  ZlibCompressed zlib(sink, WRITE, 9);
  // Even though the sink accepts nothing, the call returns a count that is more than zero but less
  // than the whole input.
  std::size_t taken = zlib.do_write(plain.data(), plain.size());
  EXPECT_GT(taken, 0u);
  EXPECT_LT(taken, plain.size());
}

TEST(ZlibCompressed, ModeMustBeExactlyOneDirectionBelowAllows) {
  StringStream both(READ_WRITE), read_only(READ), write_only(WRITE);
  // The mode must come down to one direction: READ_WRITE over a READ_WRITE stream is refused, and
  // so is any direction the stream below lacks. A requested READ_WRITE narrows to the one
  // direction below allows.
  EXPECT_THROW(ZlibCompressed(both, READ_WRITE, 9), Qel::IO::invalid_access);
  EXPECT_THROW(ZlibCompressed(write_only, READ, 9), Qel::IO::invalid_access);
  EXPECT_THROW(ZlibCompressed(read_only, WRITE, 9), Qel::IO::invalid_access);
  ZlibCompressed reader(read_only, READ_WRITE, 9);
  EXPECT_EQ(reader.get_mode(), READ);
  ZlibCompressed writer(write_only, READ_WRITE, 9);
  EXPECT_EQ(writer.get_mode(), WRITE);

  char c = 0;
  EXPECT_THROW(reader.do_write(&c, 1), Qel::IO::invalid_access);
  EXPECT_THROW(writer.do_read(&c, 1), Qel::IO::invalid_access);
}

TEST(ZlibCompressed, HandlesBlockingAndInheritanceAreUnsupported) {
  StringStream below(READ);
  ZlibCompressed zlib(below, READ, 9);
  auto message = [](auto operation) {
    try {
      operation();
    } catch (const Qel::unsupported &e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  // Each message is exactly the class and method name.
  EXPECT_EQ(message([&] { zlib.set_block(true); }), "ZlibCompressed::set_block");
  EXPECT_EQ(message([&] { zlib.set_inherit(true); }), "ZlibCompressed::set_inherit");
  EXPECT_EQ(message([&] { zlib.get_handle(READ); }), "ZlibCompressed::get_handle");
}

TEST(ZlibError, NamesTheCallAndZlibsText) {
  // Texts from zlib's own table of error messages.
  EXPECT_STREQ(Qel::IO::zlib_error("inflate", Z_DATA_ERROR).what(), "inflate: data error");
  EXPECT_STREQ(Qel::IO::zlib_error("deflateInit", Z_STREAM_ERROR).what(), "deflateInit: stream error");
  EXPECT_EQ(Qel::IO::zlib_error("inflate", Z_MEM_ERROR).code(), Z_MEM_ERROR);
}

TEST(ZlibCompressed, BadLevelIsRefusedByDeflateInit) {
  StringStream sink(WRITE);
  try {
    // Level 42 is outside zlib's range, so the constructor throws deflateInit's Z_STREAM_ERROR.
    ZlibCompressed zlib(sink, WRITE, 42);
    FAIL() << "no error";
  } catch (const Qel::IO::zlib_error &e) {
    EXPECT_EQ(e.code(), Z_STREAM_ERROR);
    EXPECT_STREQ(e.what(), "deflateInit: stream error");
  }
}

}  // namespace zlib_compressed_test
}  // namespace
