/*
 * Reads a uniform's raw bytes back out of a ProgramData into typed vectors so tests can compare
 * them, and builds a data-file collection that loads lights, which can also be fetched as Light,
 * and lightings from texts held in memory.
 */
#include "tests/gl/materials/light_helpers.h"

#include "gl/core/data_type.h"
#include "gl/materials/directional_light.h"
#include "gl/materials/lighting.h"
#include "gl/materials/point_light.h"

#include <cstring>

namespace QelTest {

StoredUniform stored(const Qel::GL::ProgramData &data, const std::string &name) {
  StoredUniform result;
  const Qel::GL::ProgramData::TaggedUniform *u = data.find_uniform(name);
  if (!u)
    return result;
  result.type = u->type;
  // Every element is taken as four bytes: a FLOAT_VEC4 of 16 bytes gives four floats. INT fills
  // ints and every other type fills floats.
  const std::size_t count = u->data_size / 4;
  if (u->type == Qel::GL::INT) {
    result.ints.resize(count);
    std::memcpy(result.ints.data(), data.get_data(*u), u->data_size);
  } else {
    result.floats.resize(count);
    std::memcpy(result.floats.data(), data.get_data(*u), u->data_size);
  }
  return result;
}

LightCollection::LightCollection() {
  collection.add_type<Qel::GL::DirectionalLight>().base<Qel::GL::Light>();
  collection.add_type<Qel::GL::PointLight>().base<Qel::GL::Light>();
  collection.add_type<Qel::GL::Lighting>().keyword("lighting").suffix(".lightn");
  collection.add_source(source);
}

}  // namespace QelTest
