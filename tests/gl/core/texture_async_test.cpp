/*
 * Tests Texture2D's asynchronous loader by driving it step by step, as a resource manager would.
 * It checks the step pattern, compares texels with a synchronous load, and covers mipmap
 * generation after upload, container files with plain and zlib payloads, and the errors of cut
 * headers and short payloads. run_steps owns the loader and records two things for each process
 * call: whether needs_sync asked for it, and whether it reported done.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "datafile/except.h"
#include "gl/core/texture_2d.h"
#include "gl/except.h"
#include "io/memory.h"
#include "tests/gl/core/texture_files_helpers.h"
#include "tests/gl/core/texture_helpers.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/scratch_dir.h"

namespace {
namespace texture_async_test {

namespace GL = Qel::GL;
using Bytes = std::vector<std::uint8_t>;

namespace {

class TextureAsyncTest: public QelTest::GLTest { };

// A file's bytes with a memory stream over them.
struct FileStream {
  // Declared before io, so the string is built first and io can point into its data; io is only
  // usable while this FileStream lives.
  std::string bytes;
  Qel::IO::Memory io;
  explicit FileStream(const std::string &path): bytes(QelTest::read_bytes(path)), io(bytes.data(), bytes.size()) { }
};

struct Step { bool needs_sync, done; };

// Runs every step as a resource manager would, recording what the loader said.
std::vector<Step> run_steps(GL::Texture2D &texture, Qel::IO::Seekable &io) {
  std::unique_ptr<GL::Resource::AsyncLoader> loader(texture.load(io, nullptr));
  std::vector<Step> steps;
  bool done = false;
  // The cap of 8 ends the loop for a loader that never reports done, so the test sees more steps
  // than expected instead of hanging.
  while (!done && steps.size() < 8) {
    // Read before process, so each record says whether that step needed the sync context.
    bool sync = loader->needs_sync();
    done = loader->process();
    steps.push_back({sync, done});
  }
  return steps;
}

}  // namespace

TEST_F(TextureAsyncTest, FourStepsGiveTheSynchronousTexels) {
  for (const std::string &path: {QelTest::texture_fixture("rgb-64x64.png"), QelTest::image_fixture("bgr-3x2.bmp")}) {
    GL::Texture2D sync, async;
    sync.load_image(path, 0);
    FileStream file(path);
    std::vector<Step> steps = run_steps(async, file.io);
    ASSERT_EQ(steps.size(), 4u) << path;
    // Steps 2 and 4 need sync, and only the fourth finishes, for both the PNG and the BMP.
    const Step expected[] = {{false, false}, {true, false}, {false, false}, {true, true}};
    for (unsigned i = 0; i < 4; ++i) {
      EXPECT_EQ(steps[i].needs_sync, expected[i].needs_sync) << path << " step " << i;
      EXPECT_EQ(steps[i].done, expected[i].done) << path << " step " << i;
    }
    EXPECT_EQ(async.get_format(), sync.get_format()) << path;
    EXPECT_EQ(async.get_levels(), sync.get_levels()) << path;
    EXPECT_EQ(QelTest::read_level(async, 0), QelTest::read_level(sync, 0)) << path;
    // Without auto mipmap only level 0 is sampled; the next test sets it and gets all 7 levels of
    // 64x64.
    EXPECT_EQ(async.get_sampled_levels(), 1u) << path;
  }
}

TEST_F(TextureAsyncTest, MipmapsAfterTheUploadWhenAsked) {
  GL::Texture2D t;
  t.set_auto_mipmap(true);
  FileStream file(QelTest::texture_fixture("rgb-64x64.png"));
  run_steps(t, file.io);
  EXPECT_EQ(t.get_sampled_levels(), 7u);
}

TEST_F(TextureAsyncTest, ContainersFillTheStorageTheTextureHas) {
  Bytes payload = QelTest::file_bytes(QelTest::texture_fixture("rgba-4x4.bin"));
  GL::Texture2D t;
  // The container fills the storage the texture already has, here 4x4 RGBA8 with one level.
  t.storage(GL::RGBA8, 4, 4, 1);
  FileStream plain(QelTest::texture_fixture("rgba-4x4.qdr"));
  EXPECT_EQ(run_steps(t, plain.io).size(), 4u);
  EXPECT_EQ(QelTest::read_level(t, 0), payload);

  // Unloaded, it is filled again from the compressed twin into new GL storage.
  t.unload();
  FileStream compressed(QelTest::texture_fixture("rgba-4x4-zlib.qdr"));
  run_steps(t, compressed.io);
  EXPECT_EQ(QelTest::read_level(t, 0), payload);
}

TEST_F(TextureAsyncTest, ContainerErrors) {
  GL::Texture2D t;
  FileStream cut(QelTest::texture_fixture("cut-header.qdr"));
  try {
    // The header is read while the loader is constructed, so a cut header throws here, with source
    // "async".
    GL::Texture2D::AsyncLoader loader(t, cut.io);
    ADD_FAILURE() << "no error";
  } catch (const Qel::DataFile::data_error &e) {
    EXPECT_EQ(e.get_source(), "async");
    EXPECT_EQ(std::string(e.what()), "async: Missing header");
  }

  FileStream short_payload(QelTest::texture_fixture("rgba-4x4-short.qdr"));
  GL::Texture2D::AsyncLoader without_storage(t, short_payload.io);
  // With no storage, the first step passes and the second throws invalid_operation.
  without_storage.process();
  EXPECT_THROW(without_storage.process(), GL::invalid_operation);

  t.storage(GL::RGBA8, 4, 4, 1);
  // The first loader has read the stream, so it is rewound before a second loader reads it again.
  short_payload.io.seek(0, Qel::IO::BEGIN);
  GL::Texture2D::AsyncLoader loader(t, short_payload.io);
  loader.process();
  // With 4x4 RGBA8 storage in place, the short payload throws incompatible_data instead.
  EXPECT_THROW(loader.process(), GL::incompatible_data);
}

}  // namespace texture_async_test
}  // namespace
