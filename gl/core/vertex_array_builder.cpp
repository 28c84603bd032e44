/*
 * Converts a builder's float values into the bytes of a vertex array's format. On the first
 * vertex, make_plan walks the format once into a list of steps, one per written attribute with its
 * byte offset. Each emit_vertex then appends a zeroed vertex and runs the steps: floats are copied
 * directly, and the integer types go through truncation or normalization. Attributes without a
 * step, and semantics the builder never grew to, keep the zeros that append gave them.
 */
#include "gl/core/vertex_array_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace Qel::GL {

namespace {

template <typename T>
void store(std::uint8_t *at, T value) {
  std::memcpy(at, &value, sizeof value);
}

// Toward zero, saturating at the ends of int64, so that no float is out of range.
std::int64_t truncate(float v) {
  if (std::isnan(v))
    return 0;
  // 0x1p63f is 2^63, the first float past int64's largest value; anything below -2^63 likewise
  // saturates to the minimum.
  if (v >= 0x1p63f)
    return std::numeric_limits<std::int64_t>::max();
  if (v < -0x1p63f)
    return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

// Rounded half away from zero, as std::round does; NaN is 0.
double unsigned_normalized(float v, double largest) {
  if (!(v > 0))
    return 0;
  if (v > 1)
    return largest;
  // With largest 255, 0.5 gives round(127.5) = 128; min keeps the rounded product from passing
  // largest.
  return std::min(std::round(v * largest), largest);
}

double signed_normalized(float v, double largest) {
  if (std::isnan(v))
    return 0;
  // For BYTE, -1 gives -127, never -128, because the value is clamped to -1 before scaling.
  return std::min(std::round(std::clamp(v, -1.0f, 1.0f) * largest), largest);
}

template <typename T>
void write_integers(std::uint8_t *out, const VertexBuilder::Value &value, unsigned count, bool integer) {
  using Unsigned = std::make_unsigned_t<T>;
  constexpr double largest = std::numeric_limits<T>::max();
  for (unsigned i = 0; i < count; ++i, out += sizeof(T)) {
    // Integer values wrap to the type's width: -1.5 truncates to -1 and is stored as 0xFF for both
    // BYTE and UNSIGNED_BYTE, and 300 becomes 44 in a byte.
    if (integer)
      store(out, static_cast<Unsigned>(static_cast<std::uint64_t>(truncate(value[i]))));
    else if constexpr (std::is_signed_v<T>)
      store(out, static_cast<T>(signed_normalized(value[i], largest)));
    else
      store(out, static_cast<T>(unsigned_normalized(value[i], largest)));
  }
}

// Fixed sizes let the copies compile to moves.
void copy_floats(std::uint8_t *out, const VertexBuilder::Value &value, unsigned count) {
  // make_plan caps the count at 4, and a count of 0 writes nothing.
  switch (count) {
  case 1:
    std::memcpy(out, value.data(), 4);
    break;
  case 2:
    std::memcpy(out, value.data(), 8);
    break;
  case 3:
    std::memcpy(out, value.data(), 12);
    break;
  case 4:
    std::memcpy(out, value.data(), 16);
    break;
  default:
    break;
  }
}

void write_attribute(std::uint8_t *out, DataType type, unsigned count, bool integer,
                     const VertexBuilder::Value &value) {
  switch (type) {
  case UNSIGNED_BYTE:
    write_integers<std::uint8_t>(out, value, count, integer);
    break;
  case BYTE:
    write_integers<std::int8_t>(out, value, count, integer);
    break;
  case UNSIGNED_SHORT:
    write_integers<std::uint16_t>(out, value, count, integer);
    break;
  case SHORT:
    write_integers<std::int16_t>(out, value, count, integer);
    break;
  case UNSIGNED_INT:
    write_integers<std::uint32_t>(out, value, count, integer);
    break;
  case INT:
    write_integers<std::int32_t>(out, value, count, integer);
    break;
  default:
    break;
  }
}

}  // namespace

void VertexArrayBuilder::make_plan() {
  unsigned offset = 0;
  for (VertexAttribute a: array.get_format()) {
    unsigned semantic = get_attribute_semantic(a);
    DataType type = get_component_type(a);
    // Padding and half floats stay zero.
    if (semantic != PADDING_SEMANTIC && type != HALF_FLOAT)
      plan.push_back({static_cast<std::uint16_t>(offset), static_cast<std::uint8_t>(semantic),
                      static_cast<std::uint8_t>(std::min(get_component_count(a), 4u)), type,
                      is_integer_attribute(a)});
    // Every attribute, whether written or not, advances the offset, so the steps keep the format's
    // layout.
    offset += get_attribute_size(a);
  }
}

void VertexArrayBuilder::emit_vertex(const Value &position) {
  std::uint8_t *out = array.append();
  // The plan is made after append, so an array without a format throws before any plan is built.
  if (plan.empty())
    make_plan();
  for (const Step &step: plan) {
    if (step.semantic >= values.size())
      continue;
    // Semantic 0 is the position, which emit_vertex receives as its argument rather than reading
    // from values.
    const Value &value = step.semantic ? values[step.semantic] : position;
    // Floats first: they are most of what meshes hold.
    if (step.type == FLOAT)
      copy_floats(out + step.offset, value, step.count);
    else
      write_attribute(out + step.offset, step.type, step.count, step.integer, value);
  }
}

}  // namespace Qel::GL
