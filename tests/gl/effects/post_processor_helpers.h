#ifndef QEL_TESTS_GL_EFFECTS_POST_PROCESSOR_HELPERS_H
#define QEL_TESTS_GL_EFFECTS_POST_PROCESSOR_HELPERS_H

// Running the effects library's post-processors on pictures made by the tests, with the
// renderer's real built-in modules, meshes and samplers.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "gl/core/program.h"
#include "gl/core/texture_2d.h"
#include "gl/materials/program_data.h"
#include "gl/render/post_processor.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "tests/gl/effects/effects_helpers.h"

namespace QelTest {

using Pixel = std::array<std::uint8_t, 4>;

class PostProcessorTest: public EffectsTest { };

// An RGBA16F picture of w x h, its values given row by row from the bottom, four floats
// a pixel (exactly representable in half precision, so nothing is rounded).
std::unique_ptr<Qel::GL::Texture2D> float_picture(unsigned w, unsigned h, const std::vector<float> &rgba);
// An RGBA8 picture.
std::unique_ptr<Qel::GL::Texture2D> byte_picture(unsigned w, unsigned h, const std::vector<Pixel> &pixels);
// A DEPTH_COMPONENT32F texture with the given depths, row by row from the bottom.
std::unique_ptr<Qel::GL::Texture2D> depth_picture(unsigned w, unsigned h, const std::vector<float> &depths);

// An RGBA8 target with the source's size.
std::unique_ptr<Qel::GL::RenderTarget> rgba8_target(unsigned w, unsigned h);

// One frame: the renderer clears the target to transparent magenta and, with the camera
// when one is given, runs the post-processor into it, expecting the renderer's state as
// it was before. Returns the target's pixels, row by row from the bottom.
std::vector<Pixel> run(Qel::GL::PostProcessor &post, const Qel::GL::Texture2D &color, const Qel::GL::Texture2D &depth,
                       Qel::GL::RenderTarget &target, const Qel::GL::Camera *camera = nullptr);

// The textures a pass samples, by name, each through "_nearest_clamp.samp".
using PassTextures = std::vector<std::pair<std::string, const Qel::GL::Texture *>>;

// One full-screen pass of a program over "_fullscreen_quad.mesh" into a float target of
// w x h (RG32F for 2 components, RGBA32F for 4). Returns its values row by row from the
// bottom.
std::vector<float> draw_pass(const Qel::GL::Program &program, const Qel::GL::ProgramData &data,
                             const PassTextures &textures, unsigned w, unsigned h, unsigned components);

// The largest difference of any component between two pictures of the same size.
int worst_difference(const std::vector<Pixel> &got, const std::vector<Pixel> &want);

// Every texel of an 8-bit texture's level 0 with its components.
std::vector<std::uint8_t> read_bytes(const Qel::GL::Texture &texture, unsigned count, unsigned components);

// The float values a store holds for a uniform; empty when it holds none.
std::vector<float> stored_floats(const Qel::GL::ProgramData &data, const char *name);
// The integer a store holds for an int uniform; -1 when it holds none.
int stored_int(const Qel::GL::ProgramData &data, const char *name);

// Standard output of a reference script of this folder, run with python3 and the arguments.
std::string reference_output(const std::string &script, const std::vector<std::string> &args = {});

}  // namespace QelTest

#endif
