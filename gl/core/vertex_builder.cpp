/*
 * Implements the builder operations that take an index or integers, mapping each onto its semantic
 * slot, and grows the value table when a slot lies past its end.
 */
#include "gl/core/vertex_builder.h"

#include <stdexcept>

namespace Qel::GL {

namespace {

// The last semantic a value can go to: PADDING, which is never written.
constexpr unsigned last_semantic = 62;

}  // namespace

VertexBuilder::VertexBuilder():
  values{Value{0, 0, 0, 0}, Value{0, 0, 0, 0}, Value{0, 0, 1, 0}}
{ }

void VertexBuilder::grow(unsigned semantic) {
  // Semantics skipped over by the resize read as zeros.
  values.resize(semantic + 1, Value{0, 0, 0, 0});
}

void VertexBuilder::multitexcoord(unsigned i, float s, float t, float r, float q) {
  // i = 56 reaches semantic 62; any larger index throws.
  if (i > last_semantic - 6)
    throw std::out_of_range("VertexBuilder::multitexcoord");
  set(6 + i, {s, t, r, q});
}

void VertexBuilder::generic(unsigned i, float x, float y, float z, float w) {
  if (i > last_semantic - 10)
    throw std::out_of_range("VertexBuilder::generic");
  set(10 + i, {x, y, z, w});
}

void VertexBuilder::group(int a, int b, int c, int d) {
  set(4, {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), static_cast<float>(d)});
}

}  // namespace Qel::GL
