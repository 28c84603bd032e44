#ifndef QEL_GL_CORE_VERTEX_BUILDER_H
#define QEL_GL_CORE_VERTEX_BUILDER_H

#include <array>
#include <cstring>
#include <vector>
#include "gl/core/color.h"
#include "gl/core/matrix.h"

namespace Qel::GL {

// Immediate-mode vertex writing: current values of each semantic (colour, normal, texture
// coordinates...) are kept as floats, and every vertex call hands its position, transformed
// by the builder's matrix, to emit_vertex, which writes a vertex from them. Values persist
// from vertex to vertex. Normals and tangents are transformed as directions, not normalized.
class VertexBuilder {
public:
  using Value = std::array<float, 4>;

  VertexBuilder();
  virtual ~VertexBuilder() = default;

  // Positions pass through it; directions too, with w = 0.
  Matrix matrix;

  void vertex(float x, float y) { vertex(x, y, 0, 1); }
  void vertex(float x, float y, float z) { vertex(x, y, z, 1); }
  void vertex(float x, float y, float z, float w) { emit_vertex(transform(x, y, z, w)); }
  void vertex(const LinAl::Vector<float, 3> &v) { vertex(v.x, v.y, v.z, 1); }
  void normal(float x, float y, float z) { set(2, transform(x, y, z, 0)); }
  void tangent(float x, float y, float z) { set(3, transform(x, y, z, 0)); }
  void texcoord(float s) { set(6, {s, 0, 0, 1}); }
  void texcoord(float s, float t) { set(6, {s, t, 0, 1}); }
  void texcoord(float s, float t, float r) { set(6, {s, t, r, 1}); }
  void texcoord(float s, float t, float r, float q) { set(6, {s, t, r, q}); }
  // Texture coordinates 4 and up are the GENERIC semantics. std::out_of_range
  // "VertexBuilder::multitexcoord" beyond semantic 62.
  void multitexcoord(unsigned i, float s) { multitexcoord(i, s, 0, 0, 1); }
  void multitexcoord(unsigned i, float s, float t) { multitexcoord(i, s, t, 0, 1); }
  void multitexcoord(unsigned i, float s, float t, float r) { multitexcoord(i, s, t, r, 1); }
  void multitexcoord(unsigned i, float s, float t, float r, float q);
  void color(float r, float g, float b) { set(1, {r, g, b, 1}); }
  void color(float r, float g, float b, float a) { set(1, {r, g, b, a}); }
  void color(const Color &c) { set(1, {c.r, c.g, c.b, c.a}); }
  // std::out_of_range "VertexBuilder::generic" beyond semantic 62.
  void generic(unsigned i, float x) { generic(i, x, 0, 0, 1); }
  void generic(unsigned i, float x, float y) { generic(i, x, y, 0, 1); }
  void generic(unsigned i, float x, float y, float z) { generic(i, x, y, z, 1); }
  void generic(unsigned i, float x, float y, float z, float w);
  // Missing components are 0.
  void group(int a) { group(a, 0, 0, 0); }
  void group(int a, int b) { group(a, b, 0, 0); }
  void group(int a, int b, int c) { group(a, b, c, 0); }
  void group(int a, int b, int c, int d);
  void weight(float a) { set(5, {a, 0, 0, 0}); }
  void weight(float a, float b) { set(5, {a, b, 0, 0}); }
  void weight(float a, float b, float c) { set(5, {a, b, c, 0}); }
  void weight(float a, float b, float c, float d) { set(5, {a, b, c, d}); }

protected:
  // Writes a vertex at the transformed position from the current values.
  virtual void emit_vertex(const Value &position) = 0;

  // Indexed by semantic; semantics never set lie beyond its end or hold zeros.
  std::vector<Value> values;

private:
  // Inline and four floats wide: it runs for every vertex and most values.
  Value transform(float x, float y, float z, float w) const {
    using Column = float __attribute__((vector_size(16)));
    Column c[4];
    std::memcpy(c, matrix.data(), sizeof c);
    Column product = c[0] * x + c[1] * y + c[2] * z + c[3] * w;
    Value out;
    std::memcpy(out.data(), &product, sizeof out);
    return out;
  }
  void set(unsigned semantic, const Value &value) {
    if (semantic >= values.size())
      grow(semantic);
    values[semantic] = value;
  }
  void grow(unsigned semantic);
};

}  // namespace Qel::GL

#endif
