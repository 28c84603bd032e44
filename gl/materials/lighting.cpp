/*
 * Keeps ambient, fog and a list of attached lights, writing the scalars into shader_data as they
 * are set and the lights lazily: get_shader_data rewrites only entries whose generation differs
 * from the stamp taken at their last write, or which a detach shifted.
 */
#include "gl/materials/lighting.h"

#include "gl/materials/light.h"
#include "strings/format.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Qel::GL {

namespace {

// The lighting module's number of light sources.
constexpr int module_lights = 6;

std::string slot_name(std::size_t index, const char *member) {
  return format("light_sources[%d]", index) + member;
}

}  // namespace

// All six slots get type 0 and neutral values so the block has defined contents before any light
// is attached.
Lighting::Lighting() {
  set_ambient(Color(0.2f, 0.2f, 0.2f, 1));
  set_fog_color(Color(0, 0, 0, 0));
  set_fog_density(0);
  for (int i = 0; i < module_lights; ++i) {
    shader_data.uniform(slot_name(i, ".position"), 0.0f, 0.0f, 1.0f, 0.0f);
    shader_data.uniform(slot_name(i, ".color"), 0.0f, 0.0f, 0.0f);
    shader_data.uniform(slot_name(i, ".type"), 0);
    shader_data.uniform(slot_name(i, ".attenuation"), 1.0f, 0.0f, 0.0f);
  }
}

void Lighting::set_ambient(const Color &c) {
  ambient = c;
  shader_data.uniform("ambient_color", c);
}

void Lighting::set_fog_color(const Color &c) {
  fog_color = c;
  shader_data.uniform("fog_color", c);
}

void Lighting::set_fog_density(float density) {
  if (!(density >= 0))
    throw std::invalid_argument("Lighting::set_fog_density");
  fog_density = density;
  shader_data.uniform("fog_density", density);
}

void Lighting::set_fog_half_distance(float distance) {
  // exp(-density * distance) = 0.5
  set_fog_density(static_cast<float>(-std::log(std::pow(0.5, 1.0 / distance))));
}

void Lighting::attach(const Light &light) {
  if (find_light_index(light) < 0)
    lights.push_back(AttachedLight{&light, 0, false});
}

void Lighting::detach(const Light &light) {
  const int index = find_light_index(light);
  if (index < 0)
    return;
  lights.erase(lights.begin() + index);
  // Each later light now sits one index lower, so it must be written again even if unchanged.
  for (auto i = lights.begin() + index; i != lights.end(); ++i)
    i->moved = true;
  // lights.size() after the erase is the old last index: with three lights, detaching any one
  // leaves two and marks slot 2 unused.
  shader_data.uniform(slot_name(lights.size(), ".type"), 0);
}

int Lighting::find_light_index(const Light &light) const {
  auto i = std::find_if(lights.begin(), lights.end(), [&](const AttachedLight &a) { return a.light == &light; });
  return i == lights.end() ? -1 : static_cast<int>(i - lights.begin());
}

const ProgramData &Lighting::get_shader_data() {
  for (std::size_t i = 0; i < lights.size(); ++i) {
    AttachedLight &a = lights[i];
    const std::uint32_t generation = a.light->get_generation();
    // A fresh entry has stamp 0, matching a light still at generation 0.
    if (generation == a.stamp && !a.moved)
      continue;
    a.light->update_shader_data(shader_data, static_cast<unsigned>(i));
    a.stamp = generation;
    a.moved = false;
  }
  return shader_data;
}

}  // namespace Qel::GL
