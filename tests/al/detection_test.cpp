/*
 * Tests how SoundDecoder::open_io and open_file choose a decoder from a stream's first eight
 * bytes. An unknown start raises unsupported_sound, whose text is those bytes in hex, zero-padded
 * for short streams, and the stream is left at position 0. Known fixture files give an OggDecoder
 * or Mp3Decoder. An MPEG sync or an ID3 start with nothing decodable after it reaches the MP3
 * decoder's "no mp3 data" error. open_file passes on IO::file_not_found.
 */
#include "al/except.h"
#include "al/mp3_decoder.h"
#include "al/ogg_decoder.h"
#include "al/sound_decoder.h"
#include "io/except.h"
#include "io/file.h"
#include "io/memory.h"
#include "tests/al/sound_helpers.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace detection_test {

using namespace Qel;
using namespace Qel::AL;
using QelTest::sound_fixture;

namespace {

struct RefusedCase {
  std::string bytes;
  const char *want;
};

// Each want is the exact message: eight bytes as uppercase two-digit hex joined by single spaces.
// The cases include near misses of accepted starts: FF DF against the FF E0 sync, ID2 against ID3,
// and OggZ against OggS. Strings with zero bytes are built with a length, since a bare literal
// would end at the first zero.
const RefusedCase refused_cases[] = {
    {std::string("RIFF\0\0\0\0WAVE", 12), "52 49 46 46 00 00 00 00"},
    {std::string("\xFF\xDF\x90\x44\x00\x00\x00\x00\x00", 9), "FF DF 90 44 00 00 00 00"},
    {std::string("fLaC\0\0\0\x22", 8), "66 4C 61 43 00 00 00 22"},
    {"ID2 tag!", "49 44 32 20 74 61 67 21"},
    {"OggZxxxx", "4F 67 67 5A 78 78 78 78"},
    // A stream shorter than 8 bytes counts as zero-filled.
    {"ABC", "41 42 43 00 00 00 00 00"},
    {"", "00 00 00 00 00 00 00 00"},
};

}  // namespace

TEST(SoundDetection, RefusesUnknownBytesListingThemInHexadecimal) {
  for (const auto &c : refused_cases) {
    IO::Memory stream(c.bytes.data(), c.bytes.size());
    try {
      // Deleting the result keeps a wrongly opened decoder from leaking while ADD_FAILURE records
      // the case.
      delete SoundDecoder::open_io(stream, "stream");
      ADD_FAILURE() << c.want;
    } catch (const unsupported_sound &e) {
      EXPECT_STREQ(e.what(), c.want);
    }
    EXPECT_EQ(stream.tell(), 0) << c.want;
  }
}

TEST(SoundDetection, LooksFromTheCurrentPositionAndLeavesTheStreamAtZero) {
  const std::string bytes = std::string("xyzRIFF\0\0\0\0", 11);
  IO::Memory stream(bytes.data(), bytes.size());
  // The hex in the message shows the bytes from offset 3, so detection reads from the current
  // position, yet the stream ends at 0 rather than 3.
  stream.seek(3, IO::BEGIN);
  try {
    delete SoundDecoder::open_io(stream, "stream");
    ADD_FAILURE();
  } catch (const unsupported_sound &e) {
    EXPECT_STREQ(e.what(), "52 49 46 46 00 00 00 00");
  }
  EXPECT_EQ(stream.tell(), 0);
}

namespace {

enum Kind { OGG, MP3 };

struct FileCase {
  const char *file;
  const char *first_bytes;  // what the case shows, checked against the file
  Kind kind;
};

const FileCase file_cases[] = {
    {"stereo.mp3", "\xFF\xFB", MP3},        // MPEG-1 layer III
    {"stereo-22050.mp3", "\xFF\xF3", MP3},  // MPEG-2 layer III
    {"layer2.mp2", "\xFF\xFD", MP3},        // MPEG-1 layer II
    {"tagged.mp3", "ID3", MP3},
    {"mono-44100.ogg", "OggS", OGG},
};

}  // namespace

TEST(SoundDetection, PicksTheDecoderByTheFirstBytes) {
  for (const auto &c : file_cases) {
    IO::BufferedFile file(sound_fixture(c.file), IO::READ);
    std::string start(std::char_traits<char>::length(c.first_bytes), '\0');
    file.do_read(start.data(), start.size());
    ASSERT_EQ(start, c.first_bytes) << c.file;
    // The fixture's first bytes are checked before the case is trusted. The file is then rewound,
    // because open_io reads from the current position.
    file.seek(0, IO::BEGIN);
    std::unique_ptr<SoundDecoder> decoder(SoundDecoder::open_io(file, c.file));
    if (c.kind == OGG)
      EXPECT_NE(dynamic_cast<OggDecoder *>(decoder.get()), nullptr) << c.file;
    else
      EXPECT_NE(dynamic_cast<Mp3Decoder *>(decoder.get()), nullptr) << c.file;
  }
}

TEST(SoundDetection, TakesAnyFrameSyncAsMpegAudio) {
  // Sync bytes with nothing decodable after them reach the MPEG decoder, which finds no frame.
  for (const char *sync : {"\xFF\xE0", "\xFF\xFB", "\xFF\xF3", "ID3"}) {
    std::string bytes = sync + std::string(2000, '\0');
    IO::Memory stream(bytes.data(), bytes.size());
    try {
      delete SoundDecoder::open_io(stream, "stream");
      ADD_FAILURE() << sync;
    } catch (const std::runtime_error &e) {
      EXPECT_STREQ(e.what(), "no mp3 data");
    }
  }
}

TEST(SoundDetection, OpenFileOwnsItsStreamAndPassesOnAMissingFile) {
  std::unique_ptr<SoundDecoder> decoder(SoundDecoder::open_file(sound_fixture("mono-44100.ogg")));
  EXPECT_EQ(decoder->get_frequency(), 44100u);
  EXPECT_EQ(decoder->get_format(), MONO16);
  EXPECT_THROW(SoundDecoder::open_file(sound_fixture("no-such.ogg")), IO::file_not_found);

  QelTest::ScratchDir dir;
  QelTest::write_bytes(dir / "riff.wav", std::string("RIFF\0\0\0\0WAVE", 12));
  EXPECT_THROW(SoundDecoder::open_file(dir / "riff.wav"), unsupported_sound);
}

}  // namespace detection_test
}  // namespace
