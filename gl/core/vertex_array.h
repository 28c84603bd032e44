#ifndef QEL_GL_CORE_VERTEX_ARRAY_H
#define QEL_GL_CORE_VERTEX_ARRAY_H

#include <cstdint>
#include <vector>
#include "gl/core/bufferable.h"
#include "gl/core/vertex_format.h"

namespace Qel::GL {

// The vertices of one format as one block of bytes in a GPU buffer.
class VertexArray: public Bufferable {
public:
  class Loader;

  // An empty format leaves the array without one.
  explicit VertexArray(const VertexFormat &format = VertexFormat());

  // Once: invalid_operation "VertexArray::set_format" when a format is set.
  void set_format(const VertexFormat &format);
  // Removes the vertices, keeping the capacity; the data is not marked changed.
  void clear() { data.clear(); }
  // invalid_operation "VertexArray::reserve" without a format.
  void reserve(unsigned n);
  // A zeroed vertex at the end. invalid_operation "VertexArray::append" without a format.
  std::uint8_t *append();
  // Vertex i, marked changed. invalid_operation "VertexArray::modify" without a format,
  // std::out_of_range "VertexArray::modify" beyond the last vertex.
  std::uint8_t *modify(unsigned i);

  const VertexFormat &get_format() const { return format; }
  unsigned get_stride() const { return stride; }
  unsigned size() const { return stride ? static_cast<unsigned>(data.size() / stride) : 0; }

  std::uint64_t get_data_size() const override { return data.size(); }
  const void *get_data_pointer() const override { return data.data(); }

private:
  VertexFormat format;
  std::vector<std::uint8_t> data;
  unsigned stride = 0;
};

}  // namespace Qel::GL

#endif
