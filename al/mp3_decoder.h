#ifndef QEL_AL_MP3_DECODER_H
#define QEL_AL_MP3_DECODER_H

#include "al/sound_decoder.h"

#include <cstdint>
#include <memory>

namespace Qel::AL {

// Decodes MPEG audio, layers I to III, through libmad. It cannot know its size beforehand
// (get_size is 0). The format and frequency are the first frame header's; frames of another
// channel count are read with the first one's, a mono frame in stereo on both sides.
class Mp3Decoder : public SoundDecoder {
public:
  // Skips ID3v2 tags at the start and decodes the first frame header; std::runtime_error
  // "no mp3 data" when no frame comes before the data runs out.
  explicit Mp3Decoder(IO::Seekable &stream);
  ~Mp3Decoder() override;

  // Walks the frame headers to the frame holding sample frame position ÷ unit size, then
  // decodes from a little before it, so that the samples come out as a read from the start
  // would give them. Samples pending from before the seek are dropped.
  void seek(std::uint32_t position) override;
  // Whole sample frames only: 0 when size is below one.
  std::uint32_t read(char *destination, std::uint32_t size) override;

  // One decoding attempt, of a header or a whole frame, without refilling or retrying.
  bool try_decode(bool header_only);

  // libmad's fixed-point sample (28 fraction bits) rounded to 16 bits and clamped.
  static std::int16_t to_pcm16(std::int32_t sample) {
    const std::int64_t value = (std::int64_t{sample} + 0x1000) >> 13;
    return static_cast<std::int16_t>(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
  }

  struct Private;

private:
  static constexpr std::uint32_t buffer_size = 16384;

  // Moves the unconsumed bytes to the front and reads after them; false when nothing more
  // came. At the end of the data it adds libmad's guard of zero bytes once, so that the
  // last frame decodes.
  bool fill_buffer();
  // Decodes until a header or frame succeeds, refilling and skipping damaged data; false
  // (with the end flag set) when the data has run out.
  bool decode_frame(bool header_only);
  // Fresh libmad state, reading from that offset of the stream.
  void restart(std::int64_t offset);
  // Offset in the stream of the frame libmad works on.
  std::int64_t frame_offset() const;

  std::unique_ptr<Private> priv;
  IO::Seekable &stream;
  std::unique_ptr<unsigned char[]> buffer;
  std::uint32_t sample_index = 0;
  // Where the frames begin, after any tags.
  std::int64_t data_start = 0;
  // Stream offset of the buffer's first byte, and how many bytes it holds.
  std::int64_t buffer_offset = 0;
  std::uint32_t buffered = 0;
  bool guard_added = false;
};

}  // namespace Qel::AL

#endif
