#ifndef QEL_TESTS_DEMOSCENE_POST_EFFECT_HELPERS_H
#define QEL_TESTS_DEMOSCENE_POST_EFFECT_HELPERS_H

// Running the demo framework's post effects on pictures made by the tests, with the real
// built-in texts of the renderer and of the framework.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "gl/core/texture_2d.h"
#include "gl/materials/program_data.h"
#include "gl/render/post_processor.h"
#include "gl/resources/resources.h"
#include "tests/gl/support/gl_test.h"

namespace QelTest {

using Pixel = std::array<std::uint8_t, 4>;

// Global resources holding the renderer's built-in library for the test's life; the
// framework's built-in instance is released at its end.
class PostEffectTest : public GLTest {
protected:
  PostEffectTest();
  ~PostEffectTest() override;

  Qel::GL::Resources resources{true};
};

// The test picture of post_effects_reference.py, rows from the bottom.
std::vector<Pixel> pattern_pixels(unsigned w, unsigned h);
// An RGBA8 texture of the pixels.
std::unique_ptr<Qel::GL::Texture2D> byte_picture(unsigned w, unsigned h, const std::vector<Pixel> &pixels);

// One frame of the pass from the picture into an RGBA8 target of its size, first cleared
// to a colour no test expects; the renderer's state must be as before afterwards. The
// picture's pixels, rows from the bottom.
std::vector<Pixel> run_pass(Qel::GL::PostProcessor &pass, const Qel::GL::Texture2D &color);

// Every RGBA8 pixel of a texture's level 0.
std::vector<Pixel> read_pixels(const Qel::GL::Texture2D &texture);
// Every texel of a one-byte texture's level 0, all layers.
std::vector<std::uint8_t> read_red_bytes(const Qel::GL::Texture &texture, std::size_t count);

// The picture post_effects_reference.py computes with the arguments.
std::vector<Pixel> reference_picture(const std::vector<std::string> &args);

// The largest difference of any component between two pictures of one size.
int worst_difference(const std::vector<Pixel> &got, const std::vector<Pixel> &want);

// The floats a store holds for a uniform; empty when it holds none.
std::vector<float> stored_floats(const Qel::GL::ProgramData &data, const char *name);
// The int a store holds for a uniform; -1 when it holds none.
int stored_int(const Qel::GL::ProgramData &data, const char *name);

}  // namespace QelTest

#endif
