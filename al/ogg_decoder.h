#ifndef QEL_AL_OGG_DECODER_H
#define QEL_AL_OGG_DECODER_H

#include "al/sound_decoder.h"

#include <exception>
#include <memory>
#include <string>

namespace Qel::AL {

// Decodes Ogg Vorbis through vorbisfile, which reads the stream through callbacks.
class OggDecoder : public SoundDecoder {
public:
  // ogg_error "ov_open_callbacks: ..." when the stream is no Ogg Vorbis; unsupported_sound
  // "<name>: unsupported sampling rate <rate> Hz" above max_frequency.
  OggDecoder(IO::Seekable &stream, const std::string &name);
  ~OggDecoder() override;

  // Positions at sample frame position ÷ unit size.
  void seek(std::uint32_t position) override;
  // At most one packet's worth; damaged data is skipped. ogg_error "ov_read: ..." when
  // decoding cannot go on.
  std::uint32_t read(char *destination, std::uint32_t size) override;

  struct Private;

private:
  std::unique_ptr<Private> priv;
};

}  // namespace Qel::AL

#endif
