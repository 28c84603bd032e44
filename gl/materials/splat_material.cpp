/*
 * Handles the draw-time side of SplatMaterial. It picks the shader specialization from which
 * texture arrays have storage, gives the renderer textures and samplers by tag, and packs
 * sub-material values into a uniform block. The block buffer is packed on the first bind_blocks,
 * at offsets read from a compatible program's reflection, and reused after that. If the program
 * has no such block, no buffer is made and packing is tried again at each bind.
 */
#include "gl/materials/splat_material.h"

#include "gl/core/buffer.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/materials/pbr_material.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Qel::GL {

namespace {

bool has_color(const Color &c) {
  // Inequality, so that NaN counts as set.
  return c.r != 0.0f || c.g != 0.0f || c.b != 0.0f;
}

// Kept in Property order, so the position of a match is the index into SubMaterial::maps.
const char *const layer_members[] = {"base_color_layer", "normal_layer",    "metalness_layer",
                                     "roughness_layer",  "occlusion_layer", "emission_layer"};

// The same tag finds the block in the reflection and binds the buffer to it.
const Tag block_tag("SplatMaterial");

// The index and member of "splat_materials[<index>].<member>"; false for any other name.
bool split_member(const std::string &name, unsigned &index, std::string &member) {
  // Example: "splat_materials[12].roughness" gives index 12 and member "roughness".
  // "splat_materials[3]" has no "]." and gives false.
  static const std::string prefix = "splat_materials[";
  if (name.compare(0, prefix.size(), prefix))
    return false;
  const std::size_t close = name.find("].", prefix.size());
  if (close == std::string::npos)
    return false;
  index = static_cast<unsigned>(std::stoul(name.substr(prefix.size(), close - prefix.size())));
  member = name.substr(close + 2);
  return true;
}

}  // namespace

// The first six entries follow Property order, the Fresnel lookup sits at PROPERTY_COUNT, and the
// zero tag ends the list.
const Tag SplatMaterial::texture_tags[] = {"base_color_array", "normal_array",   "metalness_array", "roughness_array",
                                           "occlusion_array",  "emission_array", "fresnel_lookup",  Tag()};

SplatMaterial::SplatMaterial() {
  fresnel_lookup = PbrMaterial::get_or_create_fresnel_lookup();
  fresnel_sampler = &Resources::get_global().get<Sampler>("_linear_clamp.samp");
}

SplatMaterial::~SplatMaterial() = default;

// A map flag is on when that property's array has a declared format. Emission is also switched on
// by any sub-material with a nonzero emission color, even without a map.
void SplatMaterial::fill_program_info(std::string &module_name, SpecializationValues &values) const {
  module_name = "splat.glsl";
  values["use_base_color_map"] = arrays[BASE_COLOR].format != 0;
  values["use_normal_map"] = arrays[NORMAL].format != 0;
  values["use_metalness_map"] = arrays[METALNESS].format != 0;
  values["use_roughness_map"] = arrays[ROUGHNESS].format != 0;
  values["use_occlusion_map"] = arrays[OCCLUSION].format != 0;
  bool emission = arrays[EMISSION].format != 0;
  for (const SubMaterial &sub : sub_materials)
    emission = emission || has_color(sub.emission);
  values["use_emission"] = emission;
  values["use_emission_map"] = arrays[EMISSION].format != 0;
}

const Texture *SplatMaterial::get_texture(Tag tag) const {
  // The zero tag ends the list and matches no array.
  if (tag == Tag())
    return nullptr;
  // An array with a format but no built texture yields null from get().
  for (unsigned i = 0; i < PROPERTY_COUNT; ++i)
    if (texture_tags[i] == tag)
      return arrays[i].texture.get();
  if (tag == texture_tags[PROPERTY_COUNT])
    return fresnel_lookup;
  return nullptr;
}

const Sampler *SplatMaterial::get_sampler(Tag tag) const {
  return tag == texture_tags[PROPERTY_COUNT] ? fresnel_sampler : sampler;
}

void SplatMaterial::bind_blocks(Renderer &renderer) const {
  // When packing found no usable block, block_buffer stays null and nothing is bound.
  if (!block_buffer)
    pack_block();
  if (block_buffer)
    renderer.set_uniform_block(block_tag, *block_buffer);
}

// Sub-materials past the list stay zero, with no layers.
void SplatMaterial::pack_block() const {
  const ProgramReflection &reflection = create_compatible_shader({})->get_reflection();
  const auto block = std::find_if(reflection.uniform_blocks.begin(), reflection.uniform_blocks.end(),
                                  [](const ProgramReflection::UniformBlockInfo &b) { return b.tag == block_tag; });
  // A missing or zero-size block leaves block_buffer null.
  if (block == reflection.uniform_blocks.end() || !block->data_size)
    return;
  // The vector is zero-filled, so members that are never written stay zero.
  std::vector<char> data(block->data_size);
  for (const ProgramReflection::UniformInfo *uniform : block->uniforms) {
    unsigned index = 0;
    std::string member;
    // Block members not of the "splat_materials[i].member" form are skipped.
    if (!split_member(uniform->name, index, member))
      continue;
    char *at = data.data() + uniform->location;
    const SubMaterial *sub = index < sub_materials.size() ? &sub_materials[index] : nullptr;
    const auto layer = std::find(std::begin(layer_members), std::end(layer_members), member);
    if (layer != std::end(layer_members)) {
      // Layer members are written for every index, with -1 past the list or for a property without
      // a map. Example: "normal_layer" is position 1 and reads maps[NORMAL].layer.
      const std::int32_t value = sub ? sub->maps[layer - std::begin(layer_members)].layer : -1;
      std::memcpy(at, &value, sizeof(value));
    } else if (!sub)
      continue;
    else if (member == "metalness")
      std::memcpy(at, &sub->metalness, sizeof(float));
    else if (member == "roughness")
      std::memcpy(at, &sub->roughness, sizeof(float));
    else {
      // Any other member name is treated as emission. Colors are written as four floats in RGBA
      // order.
      const Color &color = member == "base_color" ? sub->base_color : member == "tint" ? sub->tint : sub->emission;
      const float rgba[4] = {color.r, color.g, color.b, color.a};
      std::memcpy(at, rgba, sizeof(rgba));
    }
  }
  // The buffer is filled before it is assigned, so block_buffer is never left half-filled.
  auto buffer = std::make_unique<Buffer>();
  buffer->storage(data.size(), STATIC);
  buffer->sub_data(data.data());
  block_buffer = std::move(buffer);
}

}  // namespace Qel::GL
