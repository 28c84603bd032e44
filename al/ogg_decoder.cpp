#include "al/ogg_decoder.h"

#include "al/except.h"
#include "io/base.h"
#include "strings/format.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

namespace Qel::AL {

// What the callbacks reach. vorbisfile is C: an exception from the stream must not unwind
// through it, so the callbacks keep it here and the decoder throws it once the library
// call has returned.
struct OggDecoder::Private {
  explicit Private(IO::Seekable &s) : stream(s) {}
  // Also when the decoder's constructor throws after opening.
  ~Private() {
    if (opened)
      ov_clear(&file);
  }

  // Throws the exception a callback caught during the last library call, if any.
  void rethrow_pending() {
    if (pending)
      std::rethrow_exception(std::exchange(pending, nullptr));
  }

  IO::Seekable &stream;
  OggVorbis_File file{};
  bool opened = false;
  std::exception_ptr pending;
};

namespace {

using Private = OggDecoder::Private;

std::size_t read_callback(void *destination, std::size_t size, std::size_t count, void *source) {
  auto &priv = *static_cast<Private *>(source);
  if (size == 0)
    return 0;
  try {
    return priv.stream.do_read(static_cast<char *>(destination), size * count) / size;
  } catch (...) {
    priv.pending = std::current_exception();
    // vorbisfile tells a read error from the end by errno.
    errno = EIO;
    return 0;
  }
}

int seek_callback(void *source, ogg_int64_t offset, int whence) {
  auto &priv = *static_cast<Private *>(source);
  if (whence < IO::BEGIN || whence > IO::END)
    return -1;
  try {
    priv.stream.seek(offset, static_cast<IO::SeekType>(whence));
    // 0 as fseek gives it: the new position, cut to an int, could read as -1.
    return 0;
  } catch (...) {
    priv.pending = std::current_exception();
    return -1;
  }
}

long tell_callback(void *source) {
  auto &priv = *static_cast<Private *>(source);
  try {
    return static_cast<long>(priv.stream.tell());
  } catch (...) {
    priv.pending = std::current_exception();
    return -1;
  }
}

}  // namespace

OggDecoder::OggDecoder(IO::Seekable &stream, const std::string &name) : priv(std::make_unique<Private>(stream)) {
  const ov_callbacks callbacks{read_callback, seek_callback, nullptr, tell_callback};
  const int result = ov_open_callbacks(priv.get(), &priv->file, nullptr, 0, callbacks);
  // On failure vorbisfile has already cleared the handle itself.
  priv->opened = result >= 0;
  priv->rethrow_pending();
  if (result < 0)
    throw ogg_error("ov_open_callbacks", result);

  const vorbis_info *info = ov_info(&priv->file, -1);
  // The header holds 32 bits: a forged rate would size the streamer's buffers.
  if (info->rate < 1 || info->rate > max_frequency)
    throw unsupported_sound(Qel::format("%s: unsupported sampling rate %d Hz", name, info->rate));
  frequency = static_cast<std::uint32_t>(info->rate);
  format = create_format(2, static_cast<unsigned>(info->channels));
  const ogg_int64_t frames = ov_pcm_total(&priv->file, 0);
  priv->rethrow_pending();
  size = static_cast<std::uint32_t>(get_unit_size(format) * frames);
}

OggDecoder::~OggDecoder() = default;

void OggDecoder::seek(std::uint32_t position) {
  ov_pcm_seek(&priv->file, position / get_unit_size(format));
  priv->rethrow_pending();
}

std::uint32_t OggDecoder::read(char *destination, std::uint32_t size) {
  int bitstream = 0;
  const int length = static_cast<int>(std::min<std::uint32_t>(size, INT_MAX));
  long result;
  // A hole is damaged or missing data that vorbisfile has already stepped over: the
  // music goes on after it, as it does after a damaged MPEG frame.
  do {
    result = ov_read(&priv->file, destination, length, 0, 2, 1, &bitstream);
    priv->rethrow_pending();
  } while (result == OV_HOLE);
  if (result < 0)
    throw ogg_error("ov_read", static_cast<int>(result));
  if (result == 0)
    end = true;
  return static_cast<std::uint32_t>(result);
}

}  // namespace Qel::AL
