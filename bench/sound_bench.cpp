// Full decode of a three-minute track through the system's decoders beside bare vorbisfile and
// libmad loops over the same bytes in memory, each in pieces of a quarter second.
#include "al/mp3_decoder.h"
#include "al/ogg_decoder.h"
#include "bench/support/project_paths.h"
#include "io/memory.h"

#include <benchmark/benchmark.h>
#include <mad.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The streamer's buffer size at 44.1 kHz.
constexpr std::uint32_t piece = 44096;

// The encoded bytes of both formats, read whole into memory so that no timed decode touches the
// disk.
struct Track {
  std::string ogg;
  std::string mp3;
};

// Reads the file in binary mode into one string; a file that cannot be opened yields an empty
// string, not an error.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Encoded once per run by bench/make-track.sh into a scratch directory.
const Track &track() {
  // The lambda runs once per process. If mkdtemp or the script fails, it throws, the static stays
  // unset, and the next call tries again.
  static const Track t = [] {
    char dir[] = "/tmp/qel-sound-bench-XXXXXX";
    if (!mkdtemp(dir))
      throw std::runtime_error("mkdtemp");
    const std::string command = QelBench::source_dir() + "/bench/make-track.sh " + dir;
    if (std::system(command.c_str()) != 0)
      throw std::runtime_error(command);
    Track result{slurp(std::string(dir) + "/track.ogg"), slurp(std::string(dir) + "/track.mp3")};
    // The bytes are already held in result, so the scratch directory is removed before returning.
    std::system((std::string("rm -r ") + dir).c_str());
    return result;
  }();
  return t;
}

template <typename Open>
void decode_with(benchmark::State &state, const std::string &bytes, Open open) {
  std::vector<char> out(piece);
  std::size_t total = 0;
  for (auto _ : state) {
    Qel::IO::Memory stream(bytes.data(), bytes.size());
    auto decoder = open(stream);
    // read returning 0 marks the end of the track and ends the loop.
    while (std::uint32_t got = decoder->read(out.data(), piece))
      total += got;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
}

void BM_DecodeOgg_Qel(benchmark::State &state) {
  decode_with(state, track().ogg,
              [](Qel::IO::Memory &stream) { return std::make_unique<Qel::AL::OggDecoder>(stream, "halvorin.ogg"); });
}

void BM_DecodeMp3_Qel(benchmark::State &state) {
  decode_with(state, track().mp3, [](Qel::IO::Memory &stream) { return std::make_unique<Qel::AL::Mp3Decoder>(stream); });
}

// vorbisfile over memory with the least callbacks that do.
struct MemorySource {
  // Borrowed, so the source must not outlive the string. Here the string is track()'s static.
  const std::string &bytes;
  std::size_t position = 0;
};

std::size_t memory_read(void *to, std::size_t size, std::size_t count, void *source) {
  auto &m = *static_cast<MemorySource *>(source);
  // Clamps to what remains. For example, with 100 bytes left and a request of 1 × 4096, it copies
  // 100 and returns 100. At the end it returns 0, which vorbisfile takes as end of stream.
  const std::size_t n = std::min(size * count, m.bytes.size() - m.position);
  std::memcpy(to, m.bytes.data() + m.position, n);
  m.position += n;
  return n / size;
}

int memory_seek(void *source, ogg_int64_t offset, int whence) {
  auto &m = *static_cast<MemorySource *>(source);
  // SEEK_END counts from the size, so offset 0 lands just past the last byte.
  const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m.position : m.bytes.size();
  m.position = static_cast<std::size_t>(base + offset);
  return 0;
}

long memory_tell(void *source) { return static_cast<long>(static_cast<MemorySource *>(source)->position); }

void BM_DecodeOgg_ov_read(benchmark::State &state) {
  const std::string &bytes = track().ogg;
  std::vector<char> out(piece);
  std::size_t total = 0;
  for (auto _ : state) {
    MemorySource source{bytes};
    OggVorbis_File file;
    // The close callback is null because the source lives on the stack and owns nothing.
    if (ov_open_callbacks(&source, &file, nullptr, 0, {memory_read, memory_seek, nullptr, memory_tell}) < 0)
      throw std::runtime_error("ov_open_callbacks");
    int bitstream = 0;
    // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples. ov_read returns the
    // bytes written, and 0 at the end.
    while (long got = ov_read(&file, out.data(), piece, 0, 2, 1, &bitstream))
      total += static_cast<std::size_t>(got);
    ov_clear(&file);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
}

// libmad over the whole file at once, with its guard bytes, converting as the decoder does.
void BM_DecodeMp3_libmad(benchmark::State &state) {
  std::string bytes = track().mp3;
  // libmad needs MAD_BUFFER_GUARD zero bytes after the data to decode the last frame. The copy is
  // made once, outside the timed loop.
  bytes.append(MAD_BUFFER_GUARD, '\0');
  std::vector<char> out(piece);
  std::size_t total = 0;
  for (auto _ : state) {
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    mad_stream_init(&stream);
    mad_frame_init(&frame);
    mad_synth_init(&synth);
    mad_stream_buffer(&stream, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    std::size_t filled = 0;
    for (;;) {
      // Recoverable errors skip to the next frame. Any other error, including running out of
      // buffer, ends the track.
      if (mad_frame_decode(&frame, &stream) != 0) {
        if (MAD_RECOVERABLE(stream.error))
          continue;
        break;
      }
      mad_synth_frame(&synth, &frame);
      const mad_pcm &pcm = synth.pcm;
      for (unsigned i = 0; i < pcm.length; ++i) {
        // Counts output in pieces as the decoder's reads would, by only adding to total and
        // restarting the buffer. For example, piece 44096 is a multiple of the 4-byte stereo
        // frame, so a flush happens exactly when filled reaches 44096.
        if (filled + 4 > out.size()) {
          total += filled;
          filled = 0;
        }
        for (unsigned c = 0; c < 2; ++c) {
          // A mono source repeats channel 0 into both outputs. Each sample is stored low byte
          // first.
          const std::int16_t s = Qel::AL::Mp3Decoder::to_pcm16(pcm.samples[pcm.channels > 1 ? c : 0][i]);
          out[filled++] = static_cast<char>(s);
          out[filled++] = static_cast<char>(s >> 8);
        }
      }
    }
    // Counts the last, partly filled piece.
    total += filled;
    mad_frame_finish(&frame);
    mad_stream_finish(&stream);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
}

BENCHMARK(BM_DecodeOgg_Qel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOgg_ov_read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMp3_Qel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMp3_libmad)->Unit(benchmark::kMillisecond);

}  // namespace
