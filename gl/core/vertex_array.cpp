/*
 * Keeps the vertices as one byte vector of stride-sized records. append and modify hand out raw
 * pointers into it and mark it changed. Every vertex operation requires a format, and the format
 * can be set only once.
 */
#include "gl/core/vertex_array.h"

#include <stdexcept>
#include "gl/except.h"

namespace Qel::GL {

VertexArray::VertexArray(const VertexFormat &f) {
  if (!f.empty())
    set_format(f);
}

void VertexArray::set_format(const VertexFormat &f) {
  if (!format.empty())
    throw invalid_operation("VertexArray::set_format");
  format = f;
  stride = f.stride();
}

void VertexArray::reserve(unsigned n) {
  if (format.empty())
    throw invalid_operation("VertexArray::reserve");
  // Widening n to size_t keeps n times stride from overflowing unsigned.
  data.reserve(std::size_t{n} * stride);
}

std::uint8_t *VertexArray::append() {
  if (format.empty())
    throw invalid_operation("VertexArray::append");
  std::size_t at = data.size();
  data.resize(at + stride);
  update_offsets();
  mark_dirty();
  // The pointer holds only until the next append, which may reallocate the vector.
  return data.data() + at;
}

std::uint8_t *VertexArray::modify(unsigned i) {
  if (format.empty())
    throw invalid_operation("VertexArray::modify");
  if (i >= size())
    throw std::out_of_range("VertexArray::modify");
  mark_dirty();
  return data.data() + std::size_t{i} * stride;
}

}  // namespace Qel::GL
