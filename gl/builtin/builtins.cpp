/*
 * Registers embedded texts with one built-in data source under file names, so they can be looked
 * up like files. Each text is passed as a pointer and a length taken from a string_view. Names
 * starting with an underscore hold the effects' shaders, samplers and meshes and the placeholder
 * image; the rest are shader modules for materials, lighting and shadows. get_builtins returns a
 * function-local static source that all callers share.
 */
#include "gl/resources/resources.h"

#include "datafile/builtin_source.h"
#include "gl/builtin/texts.h"

#include <string>
#include <string_view>

namespace Qel::GL {

namespace {

// The size is passed rather than relying on a terminator, so a text may contain zero bytes, as
// binary image data can.
void add(DataFile::BuiltinSource &source, const std::string &name, std::string_view text) {
  // The texts are program data: the source keeps the pointer, not a copy.
  source.add_file(name, text.data(), text.size());
}

// The effects' modules, samplers and meshes, the placeholder image and the language's
// built-in module.
void add_internal_texts(DataFile::BuiltinSource &source) {
  // Each name carries the extension (.glsl, .mesh, .samp or .png) that a file of its kind would
  // have.
  add(source, "_builtin.glsl", Embedded::builtin_glsl);
  add(source, "_occluder.mesh", Embedded::occluder_mesh);
  add(source, "_envmap_irradiance.glsl", Embedded::envmap_irradiance_glsl);
  add(source, "_pbr_fresnel_lookup.glsl", Embedded::pbr_fresnel_lookup_glsl);
  add(source, "_pbr_prefilter.glsl", Embedded::pbr_prefilter_glsl);
  add(source, "_sky_transmittance.glsl", Embedded::sky_transmittance_glsl);
  add(source, "_sky_backdrop.glsl", Embedded::sky_backdrop_glsl);
  add(source, "_sky.glsl", Embedded::sky_glsl);
  add(source, "_mip_clamp.samp", Embedded::mip_clamp_samp);
  add(source, "_colorcurve.glsl", Embedded::colorcurve_glsl);
  add(source, "_ambientocclusion_occlude.glsl", Embedded::ambientocclusion_occlude_glsl);
  add(source, "_linear_clamp_shadow.samp", Embedded::linear_clamp_shadow_samp);
  add(source, "_nearest_clamp.samp", Embedded::nearest_clamp_samp);
  add(source, "_ambientocclusion_combine.glsl", Embedded::ambientocclusion_combine_glsl);
  add(source, "_bloom_blur.glsl", Embedded::bloom_blur_glsl);
  add(source, "_ambientocclusion.glsl", Embedded::ambientocclusion_glsl);
  add(source, "_fullscreen_quad.mesh", Embedded::fullscreen_quad_mesh);
  // Binary image data, unlike the other texts, so it depends on the length that add passes.
  add(source, "_placeholder.png", Embedded::placeholder_png);
  add(source, "_bloom_combine.glsl", Embedded::bloom_combine_glsl);
  add(source, "_bloom.glsl", Embedded::bloom_glsl);
  add(source, "_envmap_specular.glsl", Embedded::envmap_specular_glsl);
  add(source, "_linear_clamp.samp", Embedded::linear_clamp_samp);
  add(source, "_linear_clamp_v.samp", Embedded::linear_clamp_v_samp);
  add(source, "_nearest.samp", Embedded::nearest_samp);
  add(source, "_sky_distant.glsl", Embedded::sky_distant_glsl);
}

// The modules of the materials, lighting and shadows, which data files import by name.
void add_library_modules(DataFile::BuiltinSource &source) {
  // These names have no underscore, matching what data files write when they import a module.
  add(source, "shadow.glsl", Embedded::shadow_glsl);
  add(source, "occluder.glsl", Embedded::occluder_glsl);
  add(source, "occluder_thsm.glsl", Embedded::occluder_thsm_glsl);
  add(source, "pbr_material.glsl", Embedded::pbr_material_glsl);
  add(source, "cubemap_effect.glsl", Embedded::cubemap_effect_glsl);
  add(source, "unlit.glsl", Embedded::unlit_glsl);
  add(source, "splat.glsl", Embedded::splat_glsl);
  add(source, "qel_interface.glsl", Embedded::qel_interface_glsl);
  add(source, "phong.glsl", Embedded::phong_glsl);
  add(source, "flat_effect.glsl", Embedded::flat_effect_glsl);
  add(source, "environment.glsl", Embedded::environment_glsl);
  add(source, "cooktorrance.glsl", Embedded::cooktorrance_glsl);
  add(source, "lighting.glsl", Embedded::lighting_glsl);
  add(source, "common.glsl", Embedded::common_glsl);
}

}  // namespace

DataFile::BuiltinSource &Resources::get_builtins() {
  // A function-local static, constructed once on the first call, with initialization that C++
  // makes thread-safe.
  static DataFile::BuiltinSource source;
  add_internal_texts(source);
  add_library_modules(source);
  return source;
}

}  // namespace Qel::GL
