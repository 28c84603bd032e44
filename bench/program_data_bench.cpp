// Applying a uniform store to a program beside packing the same block by hand and
// uploading it with one GL call: 1,000 frames, once with a value changed every frame and
// once unchanged. Counters: allocations per frame after the first (must be 0 unchanged)
// and the GL buffers the store went through (at most 2 when it changes every frame).
// Needs an X display with OpenGL 4.5 (make bench runs it under Xvfb).
#include <benchmark/benchmark.h>

#include "bench/support/allocation_count.h"
#include "bench/support/gl_context.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <set>

#include "gl/core/buffer.h"
#include "gl/core/module.h"
#include "gl/core/pipeline_state.h"
#include "gl/core/program.h"
#include "gl/materials/program_data.h"

namespace GL = Qel::GL;

namespace {

constexpr unsigned frames = 1000;

const char *const source =
  "#version 450\n"
  "layout(std140, binding = 0) uniform Surface { vec4 tint; float gloss; mat4 basis; };\n"
  "#pragma QEL stage(vertex)\n"
  "void main() { gl_Position = basis * vec4(0.0, 0.0, 0.0, 1.0); }\n"
  "#pragma QEL stage(fragment)\n"
  "out vec4 color;\n"
  "void main() { color = tint * gloss; }\n";

struct Scene {
  QelBench::GLContext &context = QelBench::gl_context();
  GL::Program program;

  Scene() {
    GL::GlslModule module;
    module.set_source(source);
    program.add_stages(module, {});
  }
};

Scene &scene() {
  static Scene s;
  return s;
}

void fill(GL::ProgramData &data) {
  data.uniform("tint", 1.0f, 0.5f, 0.25f, 1.0f);
  data.uniform("gloss", 1.0f);
  data.uniform("basis", GL::Matrix());
}

void BM_Apply_Qel(benchmark::State &bench, bool change) {
  Scene &s = scene();
  GL::ProgramData data;
  fill(data);
  GL::PipelineState state;
  data.apply(s.program, state, 0);
  std::set<const GL::Buffer *> buffers{data.get_buffer()};
  long allocations = 0;
  for (auto _ : bench) {
    for (unsigned frame = 1; frame <= frames; ++frame) {
      if (change)
        data.uniform("gloss", static_cast<float>(frame));
      const long before = QelBench::allocations;
      data.apply(s.program, state, frame);
      allocations += QelBench::allocations - before;
    }
    buffers.insert(data.get_buffer());
  }
  glFinish();
  bench.counters["allocations/frame"] = static_cast<double>(allocations) / (frames * bench.iterations());
  bench.counters["buffers"] = static_cast<double>(buffers.size());
}

// The peer: the block as a struct laid out by hand, written whole and uploaded whole.
struct SurfaceBlock {
  float tint[4];
  float gloss;
  float pad[3];
  float basis[16];
};

void BM_Apply_Bare(benchmark::State &bench, bool change) {
  scene();
  auto create = QelBench::gl_entry<PFNGLCREATEBUFFERSPROC>("glCreateBuffers");
  auto storage = QelBench::gl_entry<PFNGLNAMEDBUFFERSTORAGEPROC>("glNamedBufferStorage");
  auto upload = QelBench::gl_entry<PFNGLNAMEDBUFFERSUBDATAPROC>("glNamedBufferSubData");
  auto bind = QelBench::gl_entry<PFNGLBINDBUFFERRANGEPROC>("glBindBufferRange");
  auto destroy = QelBench::gl_entry<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers");
  GLuint buffer = 0;
  create(1, &buffer);
  storage(buffer, sizeof(SurfaceBlock), nullptr, GL_DYNAMIC_STORAGE_BIT);
  SurfaceBlock block{};
  const GL::Matrix identity;
  for (auto _ : bench) {
    for (unsigned frame = 1; frame <= frames; ++frame) {
      if (change || frame == 1) {
        const float tint[] = {1.0f, 0.5f, 0.25f, 1.0f};
        std::memcpy(block.tint, tint, sizeof tint);
        block.gloss = static_cast<float>(frame);
        std::memcpy(block.basis, identity.data(), sizeof block.basis);
        upload(buffer, 0, sizeof block, &block);
      }
      bind(GL_UNIFORM_BUFFER, 0, buffer, 0, sizeof block);
    }
  }
  glFinish();
  destroy(1, &buffer);
}

BENCHMARK_CAPTURE(BM_Apply_Qel, changed_every_frame, true);
BENCHMARK_CAPTURE(BM_Apply_Bare, changed_every_frame, true);
BENCHMARK_CAPTURE(BM_Apply_Qel, unchanged, false);
BENCHMARK_CAPTURE(BM_Apply_Bare, unchanged, false);

}  // namespace
