#include "al/mp3_decoder.h"

#include "al/except.h"
#include "io/base.h"

#include <mad.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace Qel::AL {

struct Mp3Decoder::Private {
  Private() { init(); }
  ~Private() { finish(); }

  void init() {
    mad_stream_init(&stream);
    mad_frame_init(&frame);
    mad_synth_init(&synth);
  }
  void finish() {
    mad_frame_finish(&frame);
    mad_stream_finish(&stream);
  }

  mad_stream stream;
  mad_frame frame;
  mad_synth synth;
};

namespace {

constexpr std::size_t tag_header_size = 10;

// Length of the ID3v2 tag in the 10 bytes, 0 when they start none. libmad could take a false
// sync inside a tag for the first frame, so tags are skipped before it sees the data.
std::int64_t id3v2_length(const unsigned char *h) {
  if (std::memcmp(h, "ID3", 3) != 0 || h[3] == 0xFF || h[4] == 0xFF)
    return 0;
  // The size is synchsafe: seven bits a byte. A footer repeats the header at the end.
  const std::int64_t size = (h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 | (h[9] & 0x7F);
  const bool footer = h[5] & 0x10;
  return static_cast<std::int64_t>(tag_header_size) + size + (footer ? tag_header_size : 0);
}

// Offset of the first byte after the ID3v2 tags at the stream's start.
std::int64_t skip_tags(IO::Seekable &stream) {
  const std::int64_t stream_end = stream.seek(0, IO::END);
  std::int64_t offset = 0;
  for (;;) {
    stream.seek(offset, IO::BEGIN);
    std::array<unsigned char, tag_header_size> header{};
    if (stream.do_read(reinterpret_cast<char *>(header.data()), header.size()) != header.size())
      return offset;
    const std::int64_t length = id3v2_length(header.data());
    if (length == 0)
      return offset;
    offset = std::min(offset + length, stream_end);
  }
}

unsigned samples_per_frame(const mad_header &header) {
  switch (header.layer) {
  case MAD_LAYER_I: return 384;
  case MAD_LAYER_II: return 1152;
  case MAD_LAYER_III: return header.flags & MAD_FLAG_LSF_EXT ? 576 : 1152;
  }
  return 1152;
}

// A layer III frame takes up to 511 bytes of its data from the frames before it, and the
// filter bank carries over one frame; decoding from this far ahead of a frame brings both
// to what a decode from the start would have.
constexpr std::int64_t priming_span = 2048;
// Frame offsets kept by the seek's header walk: more than priming_span bytes of the
// smallest frames.
constexpr std::size_t walk_history = 64;

}  // namespace

Mp3Decoder::Mp3Decoder(IO::Seekable &source)
    : priv(std::make_unique<Private>()), stream(source), buffer(std::make_unique<unsigned char[]>(buffer_size)) {
  data_start = skip_tags(stream);
  restart(data_start);
  if (!decode_frame(true))
    throw std::runtime_error("no mp3 data");
  const mad_header &header = priv->frame.header;
  format = create_format(2, header.mode == MAD_MODE_SINGLE_CHANNEL ? 1 : 2);
  frequency = header.samplerate;
}

Mp3Decoder::~Mp3Decoder() = default;

void Mp3Decoder::restart(std::int64_t offset) {
  stream.seek(offset, IO::BEGIN);
  // Fresh state drops the bit reservoir, overlap and filter history of the old position.
  priv->finish();
  priv->init();
  sample_index = 0;
  buffer_offset = offset;
  buffered = 0;
  guard_added = false;
  fill_buffer();
}

std::int64_t Mp3Decoder::frame_offset() const {
  return buffer_offset + (priv->stream.this_frame - buffer.get());
}

bool Mp3Decoder::fill_buffer() {
  mad_stream &ms = priv->stream;
  const unsigned char *buffered_end = buffer.get() + buffered;
  const unsigned char *from = ms.next_frame ? ms.next_frame : buffered_end;
  const std::uint32_t keep = static_cast<std::uint32_t>(buffered_end - from);
  std::memmove(buffer.get(), from, keep);
  buffer_offset += from - buffer.get();

  std::uint32_t got = static_cast<std::uint32_t>(
      stream.do_read(reinterpret_cast<char *>(buffer.get()) + keep, buffer_size - keep));
  if (got == 0 && !guard_added && keep + MAD_BUFFER_GUARD <= buffer_size) {
    std::memset(buffer.get() + keep, 0, MAD_BUFFER_GUARD);
    got = MAD_BUFFER_GUARD;
    guard_added = true;
  }
  buffered = keep + got;
  mad_stream_buffer(&ms, buffer.get(), buffered);
  ms.error = MAD_ERROR_NONE;
  return got > 0;
}

bool Mp3Decoder::try_decode(bool header_only) {
  if (header_only)
    return mad_header_decode(&priv->frame.header, &priv->stream) == 0;
  return mad_frame_decode(&priv->frame, &priv->stream) == 0;
}

bool Mp3Decoder::decode_frame(bool header_only) {
  for (;;) {
    if (try_decode(header_only)) {
      if (!header_only) {
        sample_index = 0;
        mad_synth_frame(&priv->synth, &priv->frame);
      }
      return true;
    }
    const mad_error error = priv->stream.error;
    if (error == MAD_ERROR_BUFLEN) {
      if (!fill_buffer()) {
        end = true;
        return false;
      }
    } else if (!MAD_RECOVERABLE(error)) {
      throw mp3_error("mad_frame_decode", error);
    }
  }
}

std::uint32_t Mp3Decoder::read(char *destination, std::uint32_t size) {
  const unsigned channels = get_n_channels(format);
  const std::uint32_t unit = 2 * channels;
  auto *out = reinterpret_cast<unsigned char *>(destination);
  std::uint32_t written = 0;
  while (size - written >= unit) {
    const mad_pcm &pcm = priv->synth.pcm;
    if (sample_index >= pcm.length) {
      if (!decode_frame(false))
        break;
      continue;
    }
    const std::uint32_t count = std::min<std::uint32_t>(pcm.length - sample_index, (size - written) / unit);
    const mad_fixed_t *left = pcm.samples[0] + sample_index;
    // A mono frame in a stereo stream plays on both sides.
    const mad_fixed_t *right = pcm.samples[pcm.channels > 1 ? 1 : 0] + sample_index;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::int16_t l = to_pcm16(left[i]);
      *out++ = static_cast<unsigned char>(l);
      *out++ = static_cast<unsigned char>(l >> 8);
      if (channels == 2) {
        const std::int16_t r = to_pcm16(right[i]);
        *out++ = static_cast<unsigned char>(r);
        *out++ = static_cast<unsigned char>(r >> 8);
      }
    }
    sample_index += count;
    written += count * unit;
  }
  return written;
}

void Mp3Decoder::seek(std::uint32_t position) {
  restart(data_start);
  const std::uint32_t unit = get_unit_size(format);
  if (position < unit)
    return;

  // Walk the headers to the frame that holds the sample frame, noting where frames begin.
  std::uint32_t remaining = position / unit;
  std::array<std::int64_t, walk_history> offsets{};
  std::size_t walked = 0;
  for (;;) {
    if (!decode_frame(true))
      return;
    offsets[walked++ % walk_history] = frame_offset();
    const unsigned samples = samples_per_frame(priv->frame.header);
    if (remaining < samples)
      break;
    remaining -= samples;
  }

  const std::int64_t target = offsets[(walked - 1) % walk_history];
  std::int64_t start = target;
  for (std::size_t back = 1; back < std::min(walked, walk_history) && start > target - priming_span; ++back)
    start = offsets[(walked - 1 - back) % walk_history];

  restart(start);
  do {
    if (!decode_frame(false))
      return;
  } while (frame_offset() < target);
  sample_index = remaining;
}

}  // namespace Qel::AL
