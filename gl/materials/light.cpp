#include "gl/materials/light.h"

#include "gl/materials/program_data.h"
#include "strings/format.h"

#include <cstring>

namespace Qel::GL {

namespace {

// The tag of base + member; short names are joined on the stack, as lights that change
// every frame write theirs every frame.
Tag member_tag(const std::string &base, const char *member) {
  char name[64];
  const std::size_t length = std::strlen(member);
  if (base.size() + length >= sizeof(name))
    return Tag(base + member);
  std::memcpy(name, base.data(), base.size());
  std::memcpy(name + base.size(), member, length + 1);
  return Tag(name);
}

}  // namespace

Light::~Light() = default;

void Light::set_matrix(const Matrix &m) {
  Placeable::set_matrix(m);
  changed();
}

void Light::set_color(const Color &c) {
  color = c;
  changed();
}

void Light::update_shader_data(ProgramData &data, unsigned index) const {
  fill_shader_data(data, format("light_sources[%d]", index));
}

void Light::write_uniforms(ProgramData &data, const std::string &base, int type, const float (&position)[4],
                           const float (&rgb)[3], const float (&attenuation)[3]) {
  data.uniform(member_tag(base, ".type"), type);
  data.uniform4(member_tag(base, ".position"), position);
  data.uniform3(member_tag(base, ".color"), rgb);
  data.uniform3(member_tag(base, ".attenuation"), attenuation);
}

}  // namespace Qel::GL
