// A lighting's store applied to a program with the lighting module's "Lighting" block.
#include "gl/backends/opengl/extension.h"
#include "gl/core/buffer.h"
#include "gl/core/pipeline_state.h"
#include "gl/core/program.h"
#include "gl/core/uniform_block.h"
#include "gl/materials/directional_light.h"
#include "gl/materials/lighting.h"
#include "gl/materials/point_light.h"
#include "tests/gl/support/gl_test.h"
#include "tests/gl/support/module_program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

namespace {
namespace lighting_apply_test {

using namespace Qel::GL;

namespace {

// The built-in lighting module's block, every member read so that none is left out.
const char *const lighting_source =
    "import lighting;\n"
    "#pragma QEL stage(vertex)\n"
    "void main() { gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0); }\n"
    "#pragma QEL stage(fragment)\n"
    "out vec4 color;\n"
    "void main() {\n"
    "  vec4 sum = ambient_color + fog_color * fog_density;\n"
    "  for (int i = 0; i < max_lights; ++i)\n"
    "    sum += light_sources[i].position + vec4(light_sources[i].color, float(light_sources[i].type))\n"
    "      + vec4(light_sources[i].attenuation, 0.0);\n"
    "  color = sum;\n"
    "}\n";

// tests/gl/materials/lighting_std140.py.
const std::uint32_t packed_lighting[] = {
    0xbf800000, 0x80000000, 0x80000000, 0x00000000, 0x3f000000, 0x3e800000, 0x3e800000, 0x00000001,
    0x3f800000, 0x00000000, 0x00000000, 0x00000000, 0x3f800000, 0x40000000, 0x40400000, 0x3f800000,
    0x3e000000, 0x3e800000, 0x3ec00000, 0x00000002, 0x3f800000, 0x3f000000, 0x3e800000, 0x00000000,
    0x00000000, 0x00000000, 0x3f800000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x3f800000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x3f800000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x3f800000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x3f800000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x3f800000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x3f800000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x3f800000, 0x00000000, 0x00000000, 0x00000000,
    0x3e000000, 0x3e800000, 0x3ec00000, 0x3f800000, 0x3f000000, 0x3f200000, 0x3f400000, 0x3f800000,
    0x3d800000, 0x00000000, 0x00000000, 0x00000000,
};

// GL's copy of the block, read from its place in its buffer.
std::vector<std::uint32_t> read_back(const UniformBlock &block) {
  // The static looks up the entry point only on the first call and reuses it afterwards.
  static auto read = reinterpret_cast<PFNGLGETNAMEDBUFFERSUBDATAPROC>(get_proc_address("glGetNamedBufferSubData"));
  // The block's size in bytes divided by 4 gives one 32-bit word per float or int, matching
  // packed_lighting's words. Reading starts at the block's offset because the block need not begin
  // its buffer.
  std::vector<std::uint32_t> words(block.get_data_size() / 4);
  read(block.get_buffer()->get_id(), static_cast<GLintptr>(block.get_offset()),
       static_cast<GLsizeiptr>(block.get_data_size()), words.data());
  return words;
}

const UniformBlock *bound_block(const PipelineState &state, std::int32_t binding) {
  // Only a resource marked used at the wanted binding counts, and null means apply bound no block
  // there.
  for (const PipelineState::BoundResource &r : state.get_resources())
    if (r.binding == binding && r.used)
      return r.get_block();
  return nullptr;
}

using LightingApply = QelTest::GLTest;

}  // namespace

TEST_F(LightingApply, TheBlockHoldsTheLightingAsStd140PacksIt) {
  Lighting lighting;
  lighting.set_ambient(Color(0.125f, 0.25f, 0.375f, 1));
  lighting.set_fog_color(Color(0.5f, 0.625f, 0.75f, 1));
  lighting.set_fog_density(0.0625f);
  DirectionalLight sun;
  sun.set_direction(DirectionalLight::Vector3(2.0f, 0.0f, 0.0f));
  sun.set_color(Color(1, 0.5f, 0.25f, 1));
  sun.set_transmittance(Color(0.5f, 0.5f, 1, 1));
  PointLight lamp;
  lamp.set_position(PointLight::Vector3(1.0f, 2.0f, 3.0f));
  lamp.set_attenuation(1, 0.5f, 0.25f);
  lamp.set_color(Color(0.125f, 0.25f, 0.375f, 1));
  // Attach order gives the sun slot 0 and the lamp slot 1 in light_sources.
  lighting.attach(sun);
  lighting.attach(lamp);

  std::unique_ptr<Program> program = QelTest::program_from(lighting_source);
  PipelineState state;
  // Applied as the renderer applies the stores handed to it.
  const_cast<ProgramData &>(lighting.get_shader_data()).apply(*program, state, 0);
  // The binding is asked of the program by block name, so the test does not rely on any fixed
  // binding number.
  const std::int32_t binding = program->get_uniform_block_binding(Tag("Lighting"));
  const UniformBlock *block = bound_block(state, binding);
  ASSERT_NE(block, nullptr);
  std::vector<std::uint32_t> want(std::begin(packed_lighting), std::end(packed_lighting));
  // The whole block must match word for word, padding included.
  EXPECT_EQ(read_back(*block), want);

  // A moved lamp reaches the block at the next apply: light_sources[1].position is at
  // byte 48, and 4, 5, 6 are 0x40800000, 0x40a00000, 0x40c00000 as floats.
  lamp.set_position(PointLight::Vector3(4.0f, 5.0f, 6.0f));
  // Re-applying after set_position changes only the lamp's three position words, and every other
  // word, the sun's included, stays as it was.
  const_cast<ProgramData &>(lighting.get_shader_data()).apply(*program, state, 1);
  // Word index 12 is byte 48 / 4, and 13 and 14 hold y and z.
  want[12] = 0x40800000;
  want[13] = 0x40a00000;
  want[14] = 0x40c00000;
  ASSERT_NE(bound_block(state, binding), nullptr);
  EXPECT_EQ(read_back(*bound_block(state, binding)), want);
}

}  // namespace lighting_apply_test
}  // namespace
