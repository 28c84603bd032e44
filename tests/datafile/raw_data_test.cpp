/*
 * Tests RawData, which reads and writes a binary container of a magic, a size, flags and a payload
 * that may be zlib compressed. A Python script writes the sample containers and the expected
 * payload once per suite. open_io or open_file reads and checks the header, attaches the input and
 * makes get_size available. load or load_into then reads the payload, and write_io writes a
 * container back. The tests also fix the order of calls. Loading with nothing attached fails with
 * "no input", and attaching twice fails with "input already exists". A successful load detaches
 * the input, while a failed one keeps it.
 */
#include "datafile/raw_data.h"

#include "core/except.h"
#include "datafile/collection.h"
#include "datafile/directory_source.h"
#include "datafile/except.h"
#include "io/except.h"
#include "io/file.h"
#include "io/zlib_compressed.h"
#include "tests/datafile/loader_helpers.h"
#include "tests/datafile/source_helpers.h"
#include "tests/io/string_stream.h"
#include "tests/support/project_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace raw_data_test {

using Qel::DataFile::RawData;
using Qel::DataFile::data_error;
using QelTest::ScratchDir;
using QelTest::failure;
using QelTest::StringStream;

namespace {

// The containers come from tests/datafile/raw_blob.py, written once for all tests.
class RawDataTest : public testing::Test {
protected:
  // The directory and payload live on the heap so that every test in the suite shares them. They
  // are freed in TearDownTestSuite.
  static void SetUpTestSuite() {
    dir = new ScratchDir;
    QelTest::run_lines("python3 " + script() + " write " + QelTest::shell_quote(dir->str()));
    payload = new std::string(QelTest::read_bytes(*dir / "payload.bin"));
  }
  static void TearDownTestSuite() {
    delete payload;
    delete dir;
  }

  static std::string script() { return QelTest::source_dir() + "/tests/datafile/raw_blob.py"; }
  static std::string path(const std::string &name) { return *dir / name; }
  static std::string bytes(const std::string &name) { return QelTest::read_bytes(path(name)); }
  // Python's view of a container: "<magic hex> <size> <flags hex> <same|differs>".
  static std::string python_check(const std::string &container) {
    std::string file = path("written.qdr");
    QelTest::write_bytes(file, container);
    auto lines = QelTest::run_lines("python3 " + script() + " check " + QelTest::shell_quote(file) + " " +
                                    QelTest::shell_quote(path("payload.bin")));
    // An empty result makes the comparison fail instead of throwing. run_lines itself throws when
    // the script exits nonzero.
    return lines.empty() ? "" : lines.front();
  }
  static std::string loaded(const RawData &raw) {
    return std::string(static_cast<const char *>(raw.get_data()), raw.get_size());
  }

  static ScratchDir *dir;
  static std::string *payload;
};

ScratchDir *RawDataTest::dir = nullptr;
std::string *RawDataTest::payload = nullptr;

// An output that takes `budget` bytes in all, a few at a time, then refuses.
class RefusingSink : public Qel::IO::Base {
public:
  // Each write takes at most 5 bytes and at most the remaining budget, then 0 for good. A budget
  // of 13 takes 5, 5 and 3, then refuses.
  explicit RefusingSink(std::size_t budget) : budget(budget) { mode = Qel::IO::WRITE; }
  void set_block(bool) override {}
  void set_inherit(bool) override {}
  const Qel::IO::NativeHandle &get_handle(Qel::IO::Mode) override { throw Qel::unsupported("get_handle"); }
  std::size_t do_read(char *, std::size_t) override { return 0; }
  std::size_t do_write(const char *, std::size_t size) override {
    std::size_t n = std::min({size, budget, std::size_t(5)});
    budget -= n;
    return n;
  }
  std::size_t budget;
};

TEST_F(RawDataTest, LoadsContainersWrittenByPythonByteExact) {
  // Plain, compressed, flags 0x0100 (bit 8 is no compression flag) and 0x0101, and
  // bytes behind the payload that must stay unread.
  for (const char *name : {"plain.qdr", "compressed.qdr", "flags0100.qdr", "flags0101.qdr", "trailing.qdr"}) {
    SCOPED_TRACE(name);
    Qel::IO::BufferedFile file(path(name));
    RawData raw;
    // The header is read here, so the size is known before the payload is loaded.
    raw.open_io(file, name);
    EXPECT_EQ(raw.get_size(), payload->size());
    raw.load();
    EXPECT_TRUE(loaded(raw) == *payload);

    // The same into the caller's memory.
    Qel::IO::BufferedFile again(path(name));
    RawData into;
    into.open_io(again, name);
    std::vector<char> memory(into.get_size());
    into.load_into(memory.data());
    // load_into fills the caller's buffer, which must hold get_size bytes, and get_data then
    // points into it.
    EXPECT_EQ(into.get_data(), memory.data());
    EXPECT_TRUE(std::string(memory.begin(), memory.end()) == *payload);
  }
}

TEST_F(RawDataTest, LoadsFromStreamsWithoutALengthInSmallPieces) {
  // No seek, so the reader cannot learn the length beforehand and grows its buffer.
  for (const char *name : {"plain.qdr", "compressed.qdr"}) {
    SCOPED_TRACE(name);
    StringStream stream(Qel::IO::READ, bytes(name));
    RawData raw;
    raw.open_io(stream, name);
    // The limit is set only after open_io, because a header split over several reads is refused.
    stream.max_transfer = 777;
    raw.load();
    EXPECT_TRUE(loaded(raw) == *payload);
  }
}

TEST_F(RawDataTest, EmptyPayloadLoadsAnEmptyBuffer) {
  for (const char *name : {"empty.qdr", "empty_compressed.qdr"}) {
    SCOPED_TRACE(name);
    Qel::IO::BufferedFile file(path(name));
    RawData raw;
    raw.open_io(file, name);
    EXPECT_EQ(raw.get_size(), 0u);
    // Before a load an empty container has no buffer. After it get_data is non-null though the
    // size stays 0, and the input is detached.
    EXPECT_EQ(raw.get_data(), nullptr);
    raw.load();
    EXPECT_NE(raw.get_data(), nullptr);
    EXPECT_EQ(raw.get_size(), 0u);
    EXPECT_EQ(failure([&] { raw.load(); }), "no input");
  }
}

TEST_F(RawDataTest, BadContainersFailWithTheirMessages) {
  struct Case {
    const char *name;
    const char *open_error;
    const char *load_error;
  };
  // A header error comes from open_io and attaches nothing. A payload error comes from load.
  const Case cases[] = {
      {"short_header.qdr", "Missing header", nullptr},
      {"bad_magic.qdr", "Bad header", nullptr},
      {"short_plain.qdr", nullptr, "Truncated data"},
      {"short_compressed.qdr", nullptr, "Truncated data"},
      {"short_inflated.qdr", nullptr, "Truncated data"},
      // Declared sizes of 2^62 bytes: refused before anything that size is allocated.
      {"huge_plain.qdr", nullptr, "Truncated data"},
      {"huge_compressed.qdr", nullptr, "Truncated data"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Qel::IO::BufferedFile file(path(c.name));
    RawData raw;
    std::string label = std::string("blobs/") + c.name;
    if (c.open_error) {
      EXPECT_EQ(failure([&] { raw.open_io(file, label); }), label + ": " + c.open_error);
      // Nothing was attached.
      EXPECT_EQ(failure([&] { raw.load(); }), "no input");
      continue;
    }
    raw.open_io(file, label);
    try {
      raw.load();
      ADD_FAILURE() << "loaded";
    } catch (const data_error &e) {
      EXPECT_EQ(std::string(e.what()), label + ": " + c.load_error);
      EXPECT_EQ(e.get_source(), label);
      EXPECT_EQ(e.get_line(), 0);
    }
  }
}

TEST_F(RawDataTest, HugeSizeOverAStreamWithoutLengthFailsWithoutTakingTheMemory) {
  StringStream stream(Qel::IO::READ, bytes("huge_plain.qdr"));
  RawData raw;
  raw.open_io(stream, "huge");
  // The declared size is taken from the header as it stands. Over a stream that cannot tell its
  // length, the load still fails as truncated.
  EXPECT_EQ(raw.get_size(), std::uint64_t(1) << 62);
  EXPECT_EQ(failure([&] { raw.load(); }), "huge: Truncated data");
}

TEST_F(RawDataTest, TruncatedLoadLeavesTheReaderLoaded) {
  // Over a stream without a length, over a file that tells its length, and compressed.
  const std::pair<const char *, bool> inputs[] = {
      {"short_plain.qdr", false}, {"short_plain.qdr", true}, {"short_compressed.qdr", true}};
  for (const auto &[name, as_file] : inputs) {
    SCOPED_TRACE(std::string(name) + (as_file ? " as a file" : " as a stream"));
    StringStream stream(Qel::IO::READ, bytes(name));
    Qel::IO::BufferedFile file(path(name));
    // The cast gives both branches one type for the conditional.
    Qel::IO::Base &input = as_file ? static_cast<Qel::IO::Base &>(file) : stream;
    RawData raw;
    raw.open_io(input, "short");
    EXPECT_EQ(failure([&] { raw.load(); }), "short: Truncated data");
    EXPECT_NE(raw.get_data(), nullptr);
    // A failed load keeps its buffer and counts as loaded, and the input stays attached. After a
    // successful load the answer is "no input" instead.
    EXPECT_EQ(failure([&] { raw.load(); }), "already loaded");
    EXPECT_EQ(failure([&] { raw.open_io(input, "again"); }), "input already exists");
  }
}

TEST_F(RawDataTest, CorruptCompressedPayloadIsAZlibError) {
  Qel::IO::BufferedFile file(path("corrupt.qdr"));
  RawData raw;
  raw.open_io(file, "corrupt");
  EXPECT_THROW(raw.load(), Qel::IO::zlib_error);
}

TEST_F(RawDataTest, HeaderMustArriveInOneRead) {
  StringStream stream(Qel::IO::READ, bytes("plain.qdr"));
  // 13 bytes per read is less than the 14-byte header of 4 magic, 8 size and 2 flag bytes.
  stream.max_transfer = 13;
  RawData raw;
  EXPECT_EQ(failure([&] { raw.open_io(stream, "pieces"); }), "pieces: Missing header");
}

TEST_F(RawDataTest, MisuseIsRefused) {
  RawData raw;
  EXPECT_EQ(failure([&] { raw.load(); }), "no input");
  EXPECT_EQ(failure([&] { raw.load_into(nullptr); }), "no input");
  StringStream out(Qel::IO::WRITE);
  // Writing before anything is loaded fails before any byte reaches the output.
  EXPECT_EQ(failure([&] { raw.write_io(out, false); }), "no data");
  EXPECT_TRUE(out.data.empty());

  StringStream in(Qel::IO::READ, bytes("plain.qdr"));
  raw.open_io(in, "plain");
  EXPECT_EQ(failure([&] { raw.open_io(in, "plain"); }), "input already exists");
  raw.load();
  // A successful load detached the input.
  EXPECT_EQ(failure([&] { raw.load(); }), "no input");
}

TEST_F(RawDataTest, AttachingAgainAfterALoadReadsTheNewInput) {
  RawData raw;
  {
    // The first input, and the decompressor over it, are gone before the second load.
    StringStream first(Qel::IO::READ, bytes("compressed.qdr"));
    raw.open_io(first, "first");
    raw.load();
  }
  StringStream second(Qel::IO::READ, bytes("plain.qdr"));
  raw.open_io(second, "second");
  std::vector<char> memory(raw.get_size());
  raw.load_into(memory.data());
  EXPECT_TRUE(std::string(memory.begin(), memory.end()) == *payload);
}

TEST_F(RawDataTest, OpensFilesThroughACollection) {
  Qel::DataFile::Collection collection;
  Qel::DataFile::DirectorySource source;
  source.add_directory(dir->str(), false);
  collection.add_source(source);

  for (const char *name : {"plain.qdr", "compressed.qdr"}) {
    SCOPED_TRACE(name);
    RawData raw;
    // open_file opens the stream through the collection, and the reader owns it.
    raw.open_file(collection, name);
    EXPECT_EQ(failure([&] { raw.open_file(collection, name); }), "input already exists");
    raw.load();
    EXPECT_TRUE(loaded(raw) == *payload);
  }
  {
    // The reader owns the stream: it goes as soon as the empty payload is loaded, or
    // with the reader when nothing is loaded.
    RawData empty, unloaded;
    empty.open_file(collection, "empty.qdr");
    empty.load();
    unloaded.open_file(collection, "plain.qdr");
  }

  RawData raw;
  EXPECT_THROW(raw.open_file(collection, "missing.qdr"), Qel::IO::file_not_found);
  // file_not_found carries the bare name as its message.
  EXPECT_EQ(failure([&] { raw.open_file(collection, "missing.qdr"); }), "missing.qdr");
  // A header error deletes the stream it opened and leaves the reader unattached.
  EXPECT_EQ(failure([&] { raw.open_file(collection, "bad_magic.qdr"); }), "bad_magic.qdr: Bad header");
  EXPECT_EQ(failure([&] { raw.load(); }), "no input");
}

TEST(RawDataSignature, OnlyTheFourMagicBytesMatch) {
  // detect_signature needs exactly the four bytes: a longer, shorter or differently cased string
  // fails.
  const std::pair<std::string, bool> cases[] = {
      {std::string("QDR\x01", 4), true},
      {std::string("QDR\x01\0", 5), false},  // the magic with a trailing zero
      {std::string("QDR"), false},
      {std::string(""), false},
      {std::string("QDR\x02", 4), false},
      {std::string("qdr\x01", 4), false},
  };
  for (const auto &[bytes, want] : cases)
    EXPECT_EQ(RawData::detect_signature(bytes), want) << testing::PrintToString(bytes);
}

TEST_F(RawDataTest, WrittenContainersReadBackInPython) {
  StringStream in(Qel::IO::READ, bytes("plain.qdr"));
  RawData raw;
  raw.open_io(in, "plain");
  raw.load();
  const std::string size = std::to_string(payload->size());
  for (bool compress : {false, true}) {
    SCOPED_TRACE(compress);
    // An output that takes a few bytes per write must still receive everything.
    StringStream out(Qel::IO::WRITE);
    out.max_transfer = 7;
    raw.write_io(out, compress);
    // The script prints the magic, the declared size, the flags ("0001" when compressed) and
    // whether the payload matches its own copy.
    EXPECT_EQ(python_check(out.data), "51445201 " + size + (compress ? " 0001 same" : " 0000 same"));
    // The header as Python's struct module packs it: ">4sQH".
    EXPECT_EQ(out.data.substr(12, 2), compress ? std::string("\0\x01", 2) : std::string("\0\0", 2));

    StringStream back(Qel::IO::READ, out.data);
    RawData again;
    again.open_io(back, "back");
    again.load();
    EXPECT_TRUE(loaded(again) == *payload);
  }
}

TEST_F(RawDataTest, WriteFailsWhenTheOutputRefusesBytes) {
  StringStream in(Qel::IO::READ, bytes("plain.qdr"));
  RawData raw;
  raw.open_io(in, "plain");
  raw.load();
  for (bool compress : {false, true}) {
    StringStream whole(Qel::IO::WRITE);
    raw.write_io(whole, compress);
    // Refusals in the magic, the size, the flags, the payload, and the last byte (for a
    // compressed payload, in the tail the compressor writes when it is finished).
    for (std::size_t budget : {std::size_t(0), std::size_t(2), std::size_t(6), std::size_t(13), std::size_t(14),
                               std::size_t(1000), whole.data.size() - 1}) {
      SCOPED_TRACE(std::to_string(budget) + (compress ? " compressed" : " plain"));
      RefusingSink sink(budget);
      // Any refused byte ends in a std::runtime_error, not a short file.
      EXPECT_THROW(raw.write_io(sink, compress), std::runtime_error);
    }
  }
}

}  // namespace

}  // namespace raw_data_test
}  // namespace
