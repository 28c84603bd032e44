/*
 * Checks and records what a vertex setup draws from: its vertex and instance formats, which are
 * set once until unload, the arrays that must match those formats and carry a buffer, and an index
 * buffer. Each setter raises a bit in changes for what it altered.
 */
#include "gl/core/vertex_setup.h"

#include <stdexcept>
#include "gl/core/device.h"
#include "gl/core/vertex_array.h"
#include "gl/except.h"

namespace Qel::GL {

namespace {

// The limit of the current device, which need not be the one of an earlier check.
bool is_valid(const VertexFormat &format) {
  const unsigned max_attributes = Device::get_current().get_info().limits.max_vertex_attributes;
  if (format.empty())
    return false;
  for (VertexAttribute a: format) {
    unsigned location = get_attribute_semantic(a);
    // Padding is never bound, so only other semantics are held to the device limit.
    if (location != PADDING_SEMANTIC && location >= max_attributes)
      return false;
  }
  return true;
}

}  // namespace

void VertexSetup::set_format(const VertexFormat &format) {
  // Validity is checked before whether a format is already set, so a bad format reports
  // invalid_argument even on a setup that has one.
  if (!is_valid(format))
    throw std::invalid_argument("VertexSetup::set_format");
  if (!vertex_format.empty())
    throw invalid_operation("VertexSetup::set_format");
  require_format(format, false);
  vertex_format = format;
}

void VertexSetup::set_format_instanced(const VertexFormat &vf, const VertexFormat &inf) {
  // Both formats are validated before either is required or stored.
  if (!is_valid(vf) || !is_valid(inf))
    throw std::invalid_argument("VertexSetup::set_format_instanced");
  if (!vertex_format.empty())
    throw invalid_operation("VertexSetup::set_format_instanced");
  require_format(vf, false);
  require_format(inf, true);
  vertex_format = vf;
  instance_format = inf;
}

void VertexSetup::set_array(const VertexArray &array, const VertexArray *&slot, const VertexFormat &format,
                            unsigned change, const char *name) {
  if (format.empty())
    throw invalid_operation(name);
  if (!(array.get_format() == format))
    throw incompatible_data(name);
  if (!array.get_buffer())
    throw std::invalid_argument(name);
  // Only the array's address is kept, so the array must outlive its use here.
  slot = &array;
  changes |= change;
}

void VertexSetup::set_vertex_array(const VertexArray &array) {
  set_array(array, vertex_array, vertex_format, 0x1, "VertexSetup::set_vertex_array");
}

void VertexSetup::set_instance_array(const VertexArray &array) {
  set_array(array, instance_array, instance_format, 0x2, "VertexSetup::set_instance_array");
}

void VertexSetup::set_index_buffer(const Buffer &buffer, DataType type) {
  index_buffer = &buffer;
  index_type = type;
  changes |= 0x4;
}

void VertexSetup::unload() {
  OpenGLVertexSetup::unload();
  vertex_array = nullptr;
  instance_array = nullptr;
  index_buffer = nullptr;
  // Clearing the formats lets set_format be called again.
  vertex_format = VertexFormat();
  instance_format = VertexFormat();
}

}  // namespace Qel::GL
