#ifndef QEL_GL_CORE_VERTEX_SETUP_H
#define QEL_GL_CORE_VERTEX_SETUP_H

#include <cstdint>
#include "gl/backends/opengl/vertex_setup.h"
#include "gl/core/data_type.h"
#include "gl/core/vertex_format.h"

namespace Qel::GL {

class Buffer;
class VertexArray;

// What a draw reads besides its indices: a per-vertex array, optionally a per-instance
// array, and the index buffer. Formats are fixed first and checked against the device;
// arrays must match them exactly. Changes are recorded and reach GL at refresh, which
// the pipeline state calls before a draw.
class VertexSetup: public OpenGLVertexSetup {
public:
  VertexSetup() = default;

  // std::invalid_argument "VertexSetup::set_format" for an empty format or a location
  // beyond the device's attributes; invalid_operation "VertexSetup::set_format" when a
  // format is set.
  void set_format(const VertexFormat &format);
  // The same checks, named "VertexSetup::set_format_instanced".
  void set_format_instanced(const VertexFormat &vertex_format, const VertexFormat &instance_format);
  // invalid_operation without a format, incompatible_data for an array of another
  // format, std::invalid_argument for an array in no buffer; each named
  // "VertexSetup::set_vertex_array" or "VertexSetup::set_instance_array".
  void set_vertex_array(const VertexArray &array);
  void set_instance_array(const VertexArray &array);
  void set_index_buffer(const Buffer &buffer, DataType type);

  void refresh() {
    update(changes);
    changes = 0;
  }
  // Detaches the buffers from GL and forgets arrays, formats and index buffer.
  void unload();

  const VertexArray *get_vertex_array() const { return vertex_array; }
  const VertexFormat &get_vertex_format() const { return vertex_format; }
  const VertexArray *get_instance_array() const { return instance_array; }
  const VertexFormat &get_instance_format() const { return instance_format; }
  const Buffer *get_index_buffer() const { return index_buffer; }
  DataType get_index_type() const { return index_type; }
  unsigned get_changes() const { return changes; }

private:
  void set_array(const VertexArray &array, const VertexArray *&slot, const VertexFormat &format, unsigned change,
                 const char *name);

  unsigned changes = 0;
  const VertexArray *vertex_array = nullptr;
  VertexFormat vertex_format;
  const VertexArray *instance_array = nullptr;
  VertexFormat instance_format;
  const Buffer *index_buffer = nullptr;
  DataType index_type = UNSIGNED_SHORT;
};

}  // namespace Qel::GL

#endif
