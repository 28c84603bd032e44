/*
 * Builds the shader program variant a material needs and holds the state every material shares.
 * Setters write both a field and a uniform in shdata, so values reach shaders with no further
 * step. collect_program_info gathers the module name and flags, make_variant_name hashes them into
 * a resource name, and create_compatible_shader looks that name up in the global resources before
 * building a Program from the module.
 */
#include "gl/materials/material.h"

#include "core/refptr.h"
#include "core/variant.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture.h"
#include "gl/resources/resources.h"
#include "strings/format.h"

#include <cstdint>
#include <memory>

namespace Qel::GL {

namespace {

constexpr std::uint64_t fnv_offset = 0xcbf29ce484222325;
constexpr std::uint64_t fnv_prime = 0x100000001b3;

// One FNV-1a step: xor the byte in, then multiply, wrapping modulo 2^64.
void hash_byte(std::uint64_t &hash, unsigned char byte) {
  hash ^= byte;
  hash *= fnv_prime;
}

void hash_text(std::uint64_t &hash, const std::string &text) {
  for (char c : text)
    hash_byte(hash, static_cast<unsigned char>(c));
}

}  // namespace

// Calling the setters, not only relying on the field initializers, puts both alpha uniforms into
// shdata from the start.
Material::Material() {
  set_alpha_cutoff(0.0f);
  set_alpha_feather(1.0f);
}

Material::~Material() = default;

void Material::bind_blocks(Renderer &) const {}

void Material::set_alpha_cutoff(float cutoff) {
  alpha_cutoff = cutoff;
  shdata.uniform("alpha_cutoff.cutoff", cutoff);
}

void Material::set_alpha_feather(float feather) {
  alpha_feather = feather;
  shdata.uniform("alpha_cutoff.feather", feather);
}

const Sampler *Material::get_sampler(Tag) const {
  return sampler;
}

void Material::collect_program_info(const SpecializationValues &extra, std::string &module_name,
                                    SpecializationValues &values) const {
  // Both outputs are cleared first, so the caller can reuse the same objects across calls.
  module_name.clear();
  values.clear();
  // Written so that NaN, too, leaves the test off.
  if (alpha_cutoff > 0.0f)
    values["use_alpha_cutoff"] = 1;
  fill_program_info(module_name, values);
  // Extras go last and override a subclass flag of the same name, e.g. {"use_normal_map": 0} turns
  // off a normal map the material has.
  for (const auto &[name, value] : extra)
    values[name] = value;
}

std::string Material::make_variant_name(const std::string &module_name, const SpecializationValues &values) {
  std::uint64_t hash = fnv_offset;
  hash_text(hash, module_name);
  for (const auto &[name, value] : values) {
    hash_text(hash, name);
    // Each value is hashed as four bytes, lowest first; a value of 1 adds 01 00 00 00.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
      hash_byte(hash, static_cast<unsigned char>(bits >> shift));
  }
  return format("_material_%016x.shader", hash);
}

const Program *Material::create_compatible_shader(const SpecializationValues &extra) const {
  std::string module_name;
  SpecializationValues values;
  collect_program_info(extra, module_name, values);
  const std::string name = make_variant_name(module_name, values);

  Resources &resources = Resources::get_global();
  // Equal module and flags give equal names, so materials needing the same variant share one
  // Program.
  if (Program *found = resources.find<Program>(name))
    return found;
  auto program = std::make_unique<Program>(resources.get<Module>(module_name), values);
  resources.add(name, program.get());
  return program.release();
}

}  // namespace Qel::GL
