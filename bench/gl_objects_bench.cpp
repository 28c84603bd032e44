// Uploads through the renderer's objects beside the bare GL calls they stand on: a
// 1024 x 1024 RGBA8 Texture2D::sub_image against glTextureSubImage2D, and a 64 KB
// Buffer::sub_data against glNamedBufferSubData, the same bytes each. Needs an X display
// with OpenGL 4.5 (make bench runs it under Xvfb).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/support/gl_context.h"
#include "gl/core/buffer.h"
#include "gl/core/texture_2d.h"

namespace GL = Qel::GL;

namespace {

// Texture side in pixels: one RGBA8 level of 1024 x 1024 is 4,194,304 bytes per upload.
constexpr unsigned side = 1024;
constexpr std::size_t buffer_bytes = 64 * 1024;

// Built once and shared by all four benchmarks, the bytes following i * 7 truncated to eight bits;
// the buffer uploads read only the first 65,536 of them.
const std::vector<std::uint8_t> &pixels() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b(std::size_t{side} * side * 4);
    for (std::size_t i = 0; i < b.size(); ++i)
      b[i] = static_cast<std::uint8_t>(i * 7);
    return b;
  }();
  return bytes;
}

void BM_SubImage_Qel(benchmark::State &state) {
  QelBench::gl_context();
  GL::Texture2D texture;
  // A single mip level, allocated once outside the loop, so each iteration times only the upload.
  texture.storage(GL::RGBA8, side, side, 1);
  const std::uint8_t *data = pixels().data();
  for (auto _: state) {
    texture.sub_image(0, 0, 0, side, side, data);
    // Waiting for the driver makes each iteration include the upload's completion, not just the
    // queueing of the call.
    glFinish();
  }
  // Counted as the full image each iteration: 1024 x 1024 x 4 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * side * side * 4);
}
BENCHMARK(BM_SubImage_Qel)->Unit(benchmark::kMicrosecond);

void BM_SubImage_glTextureSubImage2D(benchmark::State &state) {
  QelBench::gl_context();
  // The direct-state-access entry points are looked up by name and called through typed function
  // pointers.
  auto create = QelBench::gl_entry<PFNGLCREATETEXTURESPROC>("glCreateTextures");
  auto storage = QelBench::gl_entry<PFNGLTEXTURESTORAGE2DPROC>("glTextureStorage2D");
  auto upload = QelBench::gl_entry<PFNGLTEXTURESUBIMAGE2DPROC>("glTextureSubImage2D");
  GLuint texture = 0;
  create(GL_TEXTURE_2D, 1, &texture);
  storage(texture, 1, GL_RGBA8, side, side);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const std::uint8_t *data = pixels().data();
  for (auto _: state) {
    upload(texture, 0, 0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, data);
    glFinish();
  }
  // Deleted after the timed loop, so clean-up is not measured.
  glDeleteTextures(1, &texture);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * side * side * 4);
}
BENCHMARK(BM_SubImage_glTextureSubImage2D)->Unit(benchmark::kMicrosecond);

void BM_SubData_Qel(benchmark::State &state) {
  QelBench::gl_context();
  GL::Buffer buffer;
  buffer.storage(buffer_bytes, GL::DYNAMIC);
  const std::uint8_t *data = pixels().data();
  for (auto _: state) {
    buffer.sub_data(0, buffer_bytes, data);
    glFinish();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * buffer_bytes);
}
BENCHMARK(BM_SubData_Qel)->Unit(benchmark::kMicrosecond);

void BM_SubData_glNamedBufferSubData(benchmark::State &state) {
  QelBench::gl_context();
  auto create = QelBench::gl_entry<PFNGLCREATEBUFFERSPROC>("glCreateBuffers");
  auto storage = QelBench::gl_entry<PFNGLNAMEDBUFFERSTORAGEPROC>("glNamedBufferStorage");
  auto upload = QelBench::gl_entry<PFNGLNAMEDBUFFERSUBDATAPROC>("glNamedBufferSubData");
  auto remove = QelBench::gl_entry<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers");
  GLuint buffer = 0;
  create(1, &buffer);
  // Immutable storage accepts glNamedBufferSubData only when created with GL_DYNAMIC_STORAGE_BIT.
  storage(buffer, buffer_bytes, nullptr, GL_MAP_READ_BIT | GL_MAP_WRITE_BIT | GL_DYNAMIC_STORAGE_BIT);
  const std::uint8_t *data = pixels().data();
  for (auto _: state) {
    upload(buffer, 0, buffer_bytes, data);
    glFinish();
  }
  // Deleted after the timed loop, so clean-up is not measured.
  remove(1, &buffer);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * buffer_bytes);
}
BENCHMARK(BM_SubData_glNamedBufferSubData)->Unit(benchmark::kMicrosecond);

}  // namespace
