#include "al/sound_decoder.h"

#include "al/except.h"
#include "al/mp3_decoder.h"
#include "al/ogg_decoder.h"
#include "io/file.h"
#include "strings/format.h"

#include <array>
#include <cstring>

namespace Qel::AL {

namespace {

using Signature = std::array<unsigned char, 8>;

bool is_mpeg_audio(const Signature &bytes) {
  // Eleven set sync bits, or an ID3v2 tag in front of the frames.
  return (bytes[0] == 0xFF && bytes[1] > 0xDF) || std::memcmp(bytes.data(), "ID3", 3) == 0;
}

std::string hex_list(const Signature &bytes) {
  std::string text;
  for (unsigned char b : bytes) {
    if (!text.empty())
      text += ' ';
    text += format("%02X", b);
  }
  return text;
}

}  // namespace

SoundDecoder *SoundDecoder::open_io(IO::Seekable &stream, const std::string &name) {
  Signature bytes{};
  std::size_t got = 0;
  // A stream may hand out fewer bytes per call than asked for.
  while (got < bytes.size()) {
    std::size_t n = stream.do_read(reinterpret_cast<char *>(bytes.data()) + got, bytes.size() - got);
    if (n == 0)
      break;
    got += n;
  }
  stream.seek(0, IO::BEGIN);

  if (std::memcmp(bytes.data(), "OggS", 4) == 0)
    return new OggDecoder(stream, name);
  if (is_mpeg_audio(bytes))
    return new Mp3Decoder(stream);
  throw unsupported_sound(hex_list(bytes));
}

SoundDecoder *SoundDecoder::open_file(const std::string &name) {
  auto file = std::make_unique<IO::BufferedFile>(name, IO::READ, IO::File::CREATE | IO::File::TRUNCATE);
  SoundDecoder *decoder = open_io(*file, name);
  decoder->owned_stream = std::move(file);
  return decoder;
}

// The concrete decoder has released its library state by now, so the stream can go.
SoundDecoder::~SoundDecoder() = default;

void SoundDecoder::seek_time(Time::Duration time) {
  const double bytes = static_cast<double>(time) / 1000000.0 * frequency * get_unit_size(format);
  seek(static_cast<std::uint32_t>(bytes));
}

}  // namespace Qel::AL
