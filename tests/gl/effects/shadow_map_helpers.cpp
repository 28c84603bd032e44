/*
 * Test helpers that read back what a shadow map publishes. ShadowProbe records, at each render,
 * the tag and the texture and sampler bound under "shadow_map". uniform_values reads a uniform's
 * stored bytes as floats. shadow_entry builds the "shadows[i].member" name and reads it from the
 * map's shader data.
 */
#include "tests/gl/effects/shadow_map_helpers.h"


#include <cstdint>
#include <cstring>

namespace GL = Qel::GL;

namespace QelTest {

void ShadowProbe::render(GL::Renderer &renderer, GL::Tag tag) const {
  rendered.push_back(tag);
  const GL::Renderer::BoundTexture *bound = nullptr;
  // The current state's entries come first; the last of the tag among them is in force.
  const auto &bindings = renderer.get_texture_bindings();
  for (std::uint32_t i = 0; i < renderer.get_state().texture_count; ++i)
    if (bindings[i].tag == GL::Tag("shadow_map"))
      bound = &bindings[i];
  // A null is pushed when no entry carries the tag, so the three vectors keep one element per
  // render call and stay the same length.
  shadow_textures.push_back(bound ? bound->texture : nullptr);
  shadow_samplers.push_back(bound ? bound->sampler : nullptr);
}

std::vector<float> uniform_values(const GL::ProgramData &data, const std::string &name) {
  const GL::ProgramData::TaggedUniform *record = data.find_uniform(GL::Tag(name));
  if (!record)
    return {};
  // Each element is taken as four bytes, so a 16-byte vec4 gives four values.
  const std::size_t count = record->data_size / 4;
  std::vector<float> values(count);
  const auto *bytes = static_cast<const unsigned char *>(data.get_data(*record));
  // Signed integer types carry 0x100 in their kind bits (gl/core/data_type.h).
  const bool is_int = (record->type & 0x300) == 0x100;
  for (std::size_t i = 0; i < count; ++i) {
    if (is_int) {
      std::int32_t v;
      std::memcpy(&v, bytes + i * 4, 4);
      values[i] = static_cast<float>(v);
    } else {
      std::memcpy(&values[i], bytes + i * 4, 4);
    }
  }
  return values;
}

std::vector<float> shadow_entry(const GL::ShadowMap &shadow, int index, const char *member) {
  return uniform_values(shadow.get_shader_data(), "shadows[" + std::to_string(index) + "]." + member);
}

}  // namespace QelTest
