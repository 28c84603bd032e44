/*
 * Tests across the texture kinds. It covers description files that make each class from its type
 * statement, 1D limits and image loads, 3D and array textures cut from a column of squares, and
 * layer uploads. It also covers multisample sample counts, data sizes summed over levels, and
 * which levels the sampler reaches after partial uploads. The table rows hold std::function
 * builders, made by stored and with_storage, so each row makes its own texture when the loop runs
 * it.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "gl/backends/opengl/extensions.h"
#include "gl/core/texture_1d.h"
#include "gl/core/texture_2d.h"
#include "gl/core/texture_2d_array.h"
#include "gl/core/texture_2d_multisample.h"
#include "gl/core/texture_3d.h"
#include "gl/core/texture_cube.h"
#include "gl/except.h"
#include "graphics/image.h"
#include "tests/gl/core/texture_files_helpers.h"
#include "tests/gl/core/texture_helpers.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace texture_kinds_test {

namespace GL = Qel::GL;
using Bytes = std::vector<std::uint8_t>;
using QelTest::error_text;
using QelTest::texture_fixture;

namespace {

class TextureKindsTest: public QelTest::GLTest {
protected:
  QelTest::TextureFiles files;
};

// Decodes a generated fixture into an Image.
Qel::Graphics::Image decoded(const std::string &name) {
  Qel::Graphics::Image image;
  image.load_file(texture_fixture(name));
  return image;
}

// ImageMagick's samples of a fixture, bottom row first as GL keeps them.
Bytes reference(const std::string &name, const char *kind, std::size_t row_bytes) {
  return QelTest::bottom_row_first(QelTest::convert_raw(texture_fixture(name), kind), row_bytes);
}

// begin + size must not pass the end of bytes.
Bytes slice(const Bytes &bytes, std::size_t begin, std::size_t size) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
               bytes.begin() + static_cast<std::ptrdiff_t>(begin + size));
}

}  // namespace

TEST_F(TextureKindsTest, DescriptionsCreateEveryKind) {
  struct Case { const char *text; bool (*is_kind)(const GL::Texture *); };
  // In the C++ source, \\1d puts \1d into the description text.
  const Case cases[] = {
    {"type \\1d; storage RGBA8 16;", [](const GL::Texture *t) { return !!dynamic_cast<const GL::Texture1D *>(t); }},
    {"type \\2d; storage RGBA8 16 16;", [](const GL::Texture *t) { return !!dynamic_cast<const GL::Texture2D *>(t); }},
    {"type \\3d; storage R8 4 4 4;",
     [](const GL::Texture *t) { return dynamic_cast<const GL::Texture3D *>(t) && t->get_target() == 0x806F; }},
    {"type \\2d_array; storage R8 4 4 4 1;",
     [](const GL::Texture *t) { return !!dynamic_cast<const GL::Texture2DArray *>(t); }},
    {"type cube; storage RGBA8 8 2;",
     [](const GL::Texture *t) { return !!dynamic_cast<const GL::TextureCube *>(t); }},
  };
  for (const Case &c: cases) {
    // Checks the class through dynamic_cast, and that storage made at least one level.
    auto t = files.load_text(c.text);
    EXPECT_TRUE(c.is_kind(t.get())) << c.text;
    EXPECT_NE(t->get_levels(), 0u) << c.text;
  }
  // The cube's second storage number sets its level count, here 2.
  EXPECT_EQ(files.load_text(cases[4].text)->get_levels(), 2u);
}

TEST_F(TextureKindsTest, OneDimensional) {
  GL::Texture1D wide, single;
  // Levels 0 gives the full chain: 256 down to 1 is 9 levels, and a width of 1 leaves only one.
  wide.storage(GL::RGBA8, 256, 0);
  single.storage(GL::R16F, 1, 0);
  EXPECT_EQ(wide.get_levels(), 9u);
  EXPECT_EQ(single.get_levels(), 1u);

  GL::Texture1D span;
  span.storage(GL::RGBA8, 300);
  Bytes texel(4);
  // The arguments are level, x and width. x 300 with width 0 ends exactly at the edge and fits,
  // and x 301 does not. 10 + 0xFFFFFFF8 wraps in 32 bits to 2 and must still fail.
  EXPECT_NO_THROW(span.sub_image(0, 300, 0, texel.data()));
  EXPECT_THROW(span.sub_image(0, 301, 0, texel.data()), std::out_of_range);
  EXPECT_THROW(span.sub_image(1, 150, 1, texel.data()), std::out_of_range);  // level 1 is 150 wide
  EXPECT_THROW(span.sub_image(0, 10, 0xFFFFFFF8u, texel.data()), std::out_of_range);

  GL::Texture1D tall, row;
  // A 1D texture takes only a single-row image.
  EXPECT_EQ(error_text([&] { tall.image(decoded("rgb-256x2.png"), 0); }), "Texture1D::image");
  EXPECT_THROW(tall.image(decoded("rgb-256x2.png"), 0), GL::incompatible_data);
  row.image(decoded("rgb-256x1.png"), 0);
  EXPECT_EQ(row.get_format(), GL::RGB8);
  EXPECT_EQ(row.get_levels(), 9u);
  EXPECT_EQ(QelTest::read_level(row, 0), reference("rgb-256x1.png", "rgb", 256 * 3));
}

// A column of squares: slice (or layer) k is the k-th square from the bottom.
TEST_F(TextureKindsTest, ColumnsOfSquares) {
  // 256 rows of width 32 make 8 squares, so both kinds come out 32x32x8.
  Bytes samples = reference("rgb-32x256.png", "rgb", 32 * 3);
  GL::Texture3D volume;
  GL::Texture2DArray layers;
  // The array is taken through the Texture3D interface, so one loop body checks both kinds.
  for (GL::Texture3D *t: {&volume, static_cast<GL::Texture3D *>(&layers)}) {
    t->image(decoded("rgb-32x256.png"), 0);
    // Packs width, height and depth into one number: 32 x 10000 + 32 x 100 + 8 = 323208.
    EXPECT_EQ(t->get_width() * 10000 + t->get_height() * 100 + t->get_depth(), 323208u);
    Bytes level = QelTest::read_level(*t, 0);
    EXPECT_EQ(level, samples);
    // The first slice is the bottom square, the first 3072 bytes once the rows run bottom first.
    EXPECT_EQ(slice(level, 0, 32 * 32 * 3), slice(samples, 0, 32 * 32 * 3));
  }
  // The 32-texel side halves 5 times down to 1, which gives 6 levels for both kinds.
  EXPECT_EQ(volume.get_levels(), 6u);
  EXPECT_EQ(layers.get_levels(), 6u);

  GL::Texture3D odd, empty;
  // 250 rows do not split into 32-row squares; an empty image throws and leaves the level count at
  // 0.
  EXPECT_EQ(error_text([&] { odd.image(decoded("rgb-32x250.png"), 0); }), "Texture3D::load_image");
  EXPECT_THROW(empty.image(Qel::Graphics::Image(), 0), GL::incompatible_data);
  EXPECT_EQ(empty.get_levels(), 0u);
}

TEST_F(TextureKindsTest, LayerImages) {
  GL::Texture2DArray none;
  // With no storage, a layer image is refused with invalid_operation.
  EXPECT_EQ(error_text([&] { none.layer_image(0, 0, decoded("rgba-32x32.png")); }), "Texture2DArray::layer_image");
  EXPECT_THROW(none.layer_image(0, 0, decoded("rgba-32x32.png")), GL::invalid_operation);

  GL::Texture2DArray layers;
  // Three layers are indexed 0 to 2, so layer 3 is out of range.
  layers.storage(GL::SRGB8_ALPHA8, 64, 64, 3);
  Qel::Graphics::Image big = decoded("rgba-64x64.png"), small = decoded("rgba-32x32.png");
  EXPECT_THROW(layers.layer_image(0, 3, big), std::out_of_range);
  // Level 1 is 32x32, so a 64x64 image does not fit it, and an RGB image does not fit RGBA
  // storage; a 32x32 RGBA image does go to level 1, layer 2 of this sRGB storage.
  EXPECT_THROW(layers.layer_image(1, 0, big), GL::incompatible_data);
  EXPECT_THROW(layers.layer_image(0, 0, decoded("rgb-32x32.png")), GL::incompatible_data);
  layers.layer_image(1, 2, small);
  Bytes level1 = QelTest::read_level(layers, 1);
  // Layers follow each other within a level: layer 2 of 32x32 RGBA starts at 2 x 32 x 32 x 4 =
  // 8192.
  EXPECT_EQ(slice(level1, 2 * 32 * 32 * 4, 32 * 32 * 4), reference("rgba-32x32.png", "rgba", 32 * 4));

  GL::Texture2DArray rg;
  rg.storage(GL::RG8, 8, 8, 4, 1);
  // 8x8 RG8 is 128 bytes a layer, 512 over 4 layers.
  EXPECT_EQ(rg.get_level_data_size(0), 512u);
  Bytes whole = QelTest::counting_bytes(512);
  EXPECT_THROW(rg.image(0, whole.data(), 511), GL::incompatible_data);
  rg.image(0, whole.data(), 512);
  EXPECT_EQ(QelTest::read_level(rg, 0), whole);
}

TEST_F(TextureKindsTest, ArrayLayerFromADescription) {
  // external_image 1 fills layer 1 of level 0, the second block of 4096 bytes.
  auto t = files.load_text("type \\2d_array;\nstorage RGBA8 32 32 2;\nexternal_image 1 \"rgba-32x32.png\";\n");
  Bytes level = QelTest::read_level(*t, 0);
  EXPECT_EQ(slice(level, 32 * 32 * 4, 32 * 32 * 4), reference("rgba-32x32.png", "rgba", 32 * 4));
  // Without a storage statement the layer statement fails, and the message names that statement's
  // line.
  EXPECT_EQ(error_text([&] { files.load_text("type \\2d_array;\nexternal_image 0 \"rgba-32x32.png\";\n"); }),
            "t.tex:2: Qel::GL::invalid_operation (Texture2DArray::layer_image)");
}

TEST_F(TextureKindsTest, Multisample) {
  // The device's sample limit: one more than the limit, or zero, is refused, and the limit itself
  // is accepted.
  unsigned limit = QelTest::gl_device().get_info().limits.max_samples;
  GL::Texture2DMultisample a, b;
  EXPECT_EQ(error_text([&] { a.storage(GL::RGBA8, 4, 4, limit + 1); }), "Texture2DMultisample::storage");
  EXPECT_EQ(error_text([&] { a.storage(GL::RGBA8, 4, 4, 0); }), "Texture2DMultisample::storage");
  b.storage(GL::RGBA8, 4, 4, limit);
  // Remaking storage with another sample count is refused.
  EXPECT_THROW(b.storage(GL::RGBA8, 4, 4, limit - 1), GL::incompatible_data);
  // The file is decoded first: a missing one fails as such.
  EXPECT_THROW(b.load_image(texture_fixture("missing.png"), 0), std::runtime_error);
  // The decoded image then fails with invalid_operation from Texture2DMultisample::image.
  EXPECT_EQ(error_text([&] { b.load_image(texture_fixture("rgb-32x32.png"), 0); }), "Texture2DMultisample::image");
  EXPECT_THROW(b.load_image(texture_fixture("rgb-32x32.png"), 0), GL::invalid_operation);
}

// Every level at its own size, each dimension halved and at least 1; RGBA8 pixels of 4
// bytes, summed by hand.
struct DataSizeCase {
  const char *what;
  // Builds a fresh texture each time it is called; want is the total over all levels.
  std::function<std::unique_ptr<GL::Texture>()> make;
  std::uint64_t want;
};

template<typename Kind, typename... Args>
std::function<std::unique_ptr<GL::Texture>()> stored(Args... args) {
  // Captures args by value and calls storage(RGBA8, args...) each time, so the arguments must
  // match that kind's storage after the format.
  return [=] {
    auto texture = std::make_unique<Kind>();
    texture->storage(GL::RGBA8, args...);
    return std::unique_ptr<GL::Texture>(std::move(texture));
  };
}

TEST_F(TextureKindsTest, DataSizeCountsEachLevel) {
  // For 3D 4x4x4, level 0 is 4 x 4 x 4 x 4 = 256 bytes, then 2x2x2 gives 32 and 1x1x1 gives 4;
  // arrays count every layer at each level, and the cube counts six faces.
  const DataSizeCase cases[] = {
    {"1D 4, 3 levels", stored<GL::Texture1D>(4u, 3u), 16 + 8 + 4},
    {"2D 4x1, 3 levels", stored<GL::Texture2D>(4u, 1u, 3u), 16 + 8 + 4},
    {"2D 8x8, 4 levels", stored<GL::Texture2D>(8u, 8u, 4u), 256 + 64 + 16 + 4},
    {"3D 4x4x4, 3 levels", stored<GL::Texture3D>(4u, 4u, 4u, 3u), 256 + 32 + 4},
    {"2D array 4x4, 3 layers, 3 levels", stored<GL::Texture2DArray>(4u, 4u, 3u, 3u), 3 * (64 + 16 + 4)},
    {"cube 4, 3 levels", stored<GL::TextureCube>(4u, 3u), 6 * (64 + 16 + 4)},
  };
  // get_data_size is compared with the sum of every level of the storage.
  for (const DataSizeCase &c: cases)
    EXPECT_EQ(c.make()->get_data_size(), c.want) << c.what;
}

// Sampling stops at the levels filled from level 0 on: of 3 levels, whatever path filled
// some, GL_TEXTURE_MAX_LEVEL is the last filled one (0 when only level 0 or a part of it
// holds data).
struct SampledLevelsCase {
  const char *what;
  std::function<std::unique_ptr<GL::Texture>()> fill;
  GLint want;
};

template<typename Kind>
std::unique_ptr<GL::Texture> with_storage(std::function<void(Kind &)> storage, std::function<void(Kind &)> fill) {
  auto texture = std::make_unique<Kind>();
  // Storage runs before fill, so each fill finds its storage in place.
  storage(*texture);
  fill(*texture);
  return texture;
}

TEST_F(TextureKindsTest, SamplingStopsAtTheFilledLevels) {
  // 256 bytes is the largest level any row uploads, 4x4x4 RGBA8; smaller levels read only their
  // own size from the same pointer.
  const Bytes pixels(4 * 4 * 4 * 4);
  const void *data = pixels.data();
  auto array_2x3 = [](GL::Texture2DArray &t) { t.storage(GL::RGBA8, 4, 4, 2, 3); };
  auto cube_3 = [](GL::TextureCube &t) { t.storage(GL::RGBA8, 4, 3); };
  const SampledLevelsCase cases[] = {
    {"1D, level 0", [&] {
       return with_storage<GL::Texture1D>([](auto &t) { t.storage(GL::RGBA8, 4, 3); },
                                          [&](auto &t) { t.image(0, data); });
     }, 0},
    {"2D, level 0", [&] {
       return with_storage<GL::Texture2D>([](auto &t) { t.storage(GL::RGBA8, 4, 4, 3); },
                                          [&](auto &t) { t.image(0, data); });
     }, 0},
    {"2D, levels 0 and 1", [&] {
       return with_storage<GL::Texture2D>([](auto &t) { t.storage(GL::RGBA8, 4, 4, 3); }, [&](auto &t) {
         t.image(0, data);
         t.image(1, data);
       });
     }, 1},
    {"3D, level 0", [&] {
       return with_storage<GL::Texture3D>([](auto &t) { t.storage(GL::RGBA8, 4, 4, 4, 3); },
                                          [&](auto &t) { t.image(0, data); });
     }, 0},
    {"2D array, both layers of level 0", [&] {
       return with_storage<GL::Texture2DArray>(array_2x3, [&](auto &t) {
         t.layer_image(0, 0, data);
         t.layer_image(0, 1, data);
       });
     }, 0},
    {"2D array, one layer of level 0", [&] {
       return with_storage<GL::Texture2DArray>(array_2x3, [&](auto &t) { t.layer_image(0, 0, data); });
     }, 0},
    {"2D array, both layers of levels 0 and 1", [&] {
       return with_storage<GL::Texture2DArray>(array_2x3, [&](auto &t) {
         for (unsigned level: {0u, 1u})
           for (unsigned layer: {0u, 1u})
             t.layer_image(level, layer, data);
       });
     }, 1},
    {"cube, every face of level 0", [&] {
       return with_storage<GL::TextureCube>(cube_3, [&](auto &t) {
         for (unsigned face = 0; face < 6; ++face)
           t.image(static_cast<GL::TextureCubeFace>(face), 0, data);
       });
     }, 0},
    {"cube, level 0 whole and one face of level 1", [&] {
       return with_storage<GL::TextureCube>(cube_3, [&](auto &t) {
         // The temporary vector lives until the end of the full expression, so it outlives the
         // upload; 384 bytes fill all six faces of level 0.
         t.image(0, Bytes(6 * 4 * 4 * 4).data());
         // Five faces of level 1 stay empty, so level 1 is not sampled and the maximum stays 0.
         t.image(GL::POSITIVE_X, 1, data);
       });
     }, 0},
  };
  for (const SampledLevelsCase &c: cases) {
    auto texture = c.fill();
    GLint max_level = -1;
    // Asks GL directly, not the texture's own count.
    GL::glGetTextureParameteriv(texture->get_id(), GL_TEXTURE_MAX_LEVEL, &max_level);
    EXPECT_EQ(max_level, c.want) << c.what;
  }
}

}  // namespace texture_kinds_test
}  // namespace
