// The renderer's effect modules with a main function compiled to SPIR-V, each stage
// accepted by spirv-val.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gl/glsl/compiler.h"
#include "datafile/builtin_source.h"
#include "gl/resources/resources.h"
#include "io/base.h"
#include "tests/gl/glsl/spirv_helpers.h"

namespace {
namespace effect_modules_spirv_test {

namespace SL = Qel::GL::SL;

namespace {

// Each listed built-in module is opened from the built-in resources, compiled to SPIR-V for the
// latest Vulkan features and handed to the validator; SCOPED_TRACE puts the module's name on any
// failure inside the loop.
TEST(EffectModulesSpirV, EveryModulePassesTheValidator) {
  for (const char *name: {"_pbr_fresnel_lookup.glsl", "_envmap_irradiance.glsl", "_envmap_specular.glsl",
                          "_sky_transmittance.glsl", "_sky_distant.glsl", "_sky_backdrop.glsl", "_colorcurve.glsl",
                          "_bloom_blur.glsl", "_bloom_combine.glsl", "_ambientocclusion_occlude.glsl",
                          "_ambientocclusion_combine.glsl"}) {
    SCOPED_TRACE(name);
    // ASSERT_TRUE returns from the whole test when a module can't be opened, so the modules after
    // it go unchecked.
    const std::unique_ptr<Qel::IO::Seekable> io(Qel::GL::Resources::get_builtins().open(name));
    ASSERT_TRUE(io);
    SL::Compiler compiler(SL::Features::latest(Qel::GL::VULKAN));
    compiler.load_source(*io, name);
    compiler.compile(SL::Compiler::SPIRV);
    // A zero exit code means the validator accepted the combined stages; otherwise its text is
    // printed with the failure.
    const QelTest::SpirVCheck check = QelTest::validate_spirv(compiler.get_combined_spirv());
    EXPECT_EQ(check.exit_code, 0) << check.text;
  }
}

}  // namespace

}  // namespace effect_modules_spirv_test
}  // namespace
