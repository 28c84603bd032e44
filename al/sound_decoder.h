#ifndef QEL_AL_SOUND_DECODER_H
#define QEL_AL_SOUND_DECODER_H

#include "al/format.h"
#include "core/noncopyable.h"
#include "core/time.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Qel::IO {
class Seekable;
}

namespace Qel::AL {

// Turns a compressed sound stream into 16-bit little-endian PCM, piece by piece.
// Positions and counts are bytes of the decoded PCM.
class SoundDecoder : private NonCopyable {
public:
  // A decoder for the stream's format, told by its first 8 bytes (a shorter stream counts
  // as zero-filled): "OggS" Ogg Vorbis; an MPEG audio frame sync or "ID3" MPEG audio.
  // Else unsupported_sound listing the 8 bytes in hexadecimal. The stream is left at
  // offset 0 and must outlive the decoder; its name is for the decoder's errors.
  static SoundDecoder *open_io(IO::Seekable &stream, const std::string &name);
  // open_io on the named file, which the decoder then owns.
  static SoundDecoder *open_file(const std::string &name);

  // No OpenAL output runs faster than this; a faster stream plays only resampled down,
  // and too slowly once past 255 times the output's rate. A decoder refuses a stream
  // above it.
  static constexpr std::uint32_t max_frequency = 192000;

  virtual ~SoundDecoder();

  void rewind() { seek(0); }
  // Moves decoding to a byte offset of the PCM; leaves the end flag as it is.
  virtual void seek(std::uint32_t position) = 0;
  void seek_time(Time::Duration time);
  // Writes up to size bytes of PCM and returns the count; 0 when nothing more comes.
  // Fewer bytes than asked for do not mean the end: callers loop.
  virtual std::uint32_t read(char *destination, std::uint32_t size) = 0;

  std::uint32_t get_frequency() const { return frequency; }
  // Total bytes of PCM, or 0 when the decoder cannot know it beforehand.
  std::uint32_t get_size() const { return size; }
  Format get_format() const { return format; }
  // Set once the data has run out.
  bool eof() const { return end; }

protected:
  SoundDecoder() = default;

  std::uint32_t frequency = 0;
  std::uint32_t size = 0;
  Format format = MONO8;
  bool end = false;

private:
  std::unique_ptr<IO::Seekable> owned_stream;
};

}  // namespace Qel::AL

#endif
