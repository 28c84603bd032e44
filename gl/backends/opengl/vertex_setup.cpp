/*
 * Builds and edits the vertex array object behind a VertexSetup. Construction creates the object,
 * by name when direct state access exists. update takes a bitmask of what changed and writes the
 * vertex array to binding 0, the instance array to binding 1 with divisor 1, and the index buffer.
 * The writing follows one of two paths, chosen once per process: separate attribute formats and
 * bindings edited by name, or classic attribute pointers issued while the caller has the object
 * bound. unload detaches the buffers again, and the destructor deletes the object only while a
 * device is current.
 */
#include "gl/backends/opengl/vertex_setup.h"

#include <utility>
#include "gl/backends/opengl/buffer.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/backends/opengl/gl_enums.h"
#include "gl/core/device.h"
#include "gl/core/buffer.h"
#include "gl/core/vertex_array.h"
#include "gl/core/vertex_setup.h"

namespace Qel::GL {

namespace {

// Decided on the first update and kept for the process.
bool use_attribute_binding() {
  // Read once, on the first call; the named attribute format and binding calls below need both
  // extensions.
  static const bool decided = ARB_direct_state_access && ARB_vertex_attrib_binding;
  return decided;
}

GLuint buffer_id(const Buffer *buffer) {
  // A missing buffer yields name 0, which detaches whatever was attached.
  return buffer ? buffer->get_id() : 0;
}

// The classic path's entry points: attribute pointers and bound buffers.
void load_classic_calls() {
  // Function-local statics, so each requirement is checked once, on the first classic-path call.
  static const RequireOnce check_buffers{ARB_vertex_buffer_object};
  static const RequireOnce check_attributes{ARB_vertex_shader};
}

// GL wants the byte offset of a bound buffer as an address.
const void *offset_pointer(std::uint64_t offset) {
  // The cast goes through uintptr_t so the integer becomes a pointer of the platform's width;
  // offset 24 becomes an address that GL reads as 24 bytes into the bound buffer.
  return reinterpret_cast<const void *>(static_cast<std::uintptr_t>(offset));
}

}  // namespace

OpenGLVertexSetup::OpenGLVertexSetup() {
  // Checked on the first construction only. glCreateVertexArrays gives an object usable by name at
  // once, while a glGenVertexArrays name becomes an object only when it is first bound.
  static const RequireOnce check{ARB_vertex_array_object};
  if (ARB_direct_state_access)
    glCreateVertexArrays(1, &id);
  else
    glGenVertexArrays(1, &id);
}

// The moved-from object is left with id 0, so its destructor deletes nothing.
OpenGLVertexSetup::OpenGLVertexSetup(OpenGLVertexSetup &&other) noexcept:
  id{std::exchange(other.id, 0)}
{ }

OpenGLVertexSetup::~OpenGLVertexSetup() {
  // Without a current device no GL call is made, and the object is not deleted.
  if (!Device::find_current())
    return;
  if (id)
    glDeleteVertexArrays(1, &id);
}

void OpenGLVertexSetup::require_format(const VertexFormat &format, bool instanced) {
  // One integer attribute is enough to need the extension, so the loop stops at the first.
  for (VertexAttribute a: format) {
    if (is_integer_attribute(a)) {
      static const RequireOnce check{EXT_gpu_shader4};
      break;
    }
  }
  if (instanced) {
    static const RequireOnce check{ARB_instanced_arrays};
  }
}

void OpenGLVertexSetup::update(unsigned mask) const {
  // The static_cast assumes this object is the base of a VertexSetup, which holds the arrays and
  // the index buffer read below.
  const VertexSetup &self = static_cast<const VertexSetup &>(*this);
  // Vertex data goes to binding 0 with divisor 0 and advances per vertex; instance data goes to
  // binding 1 with divisor 1 and advances once per instance.
  if ((mask & 0x1) && self.get_vertex_array())
    update_array(*self.get_vertex_array(), 0, 0);
  if ((mask & 0x2) && self.get_instance_array())
    update_array(*self.get_instance_array(), 1, 1);
  if (mask & 0x4) {
    GLuint index_buffer = buffer_id(self.get_index_buffer());
    if (use_attribute_binding()) {
      glVertexArrayElementBuffer(id, index_buffer);
    } else {
      load_classic_calls();
      // The element binding is part of vertex array state, so this binding is recorded in the
      // object the caller has bound.
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
    }
  }
}

void OpenGLVertexSetup::update_array(const VertexArray &array, unsigned binding, unsigned divisor) const {
  const VertexFormat &format = array.get_format();
  auto stride = static_cast<GLsizei>(format.stride());
  GLuint buffer = buffer_id(array.get_buffer());
  std::uint64_t offset = array.get_offset();
  if (use_attribute_binding()) {
    // The binding starts where the array does: relative offsets are small (2047 bytes may
    // be all a driver allows), so they hold only the attribute's place in the vertex.
    glVertexArrayVertexBuffer(id, binding, buffer, static_cast<GLintptr>(offset), stride);
    glVertexArrayBindingDivisor(id, binding, divisor);
    unsigned relative = 0;
    for (VertexAttribute a: format) {
      unsigned location = get_attribute_semantic(a);
      // Padding only takes up room: no attribute is set up for it, but its size still advances the
      // offset.
      if (location != PADDING_SEMANTIC) {
        auto count = static_cast<GLint>(get_component_count(a));
        GLenum type = get_gl_type(get_component_type(a));
        // Integer attributes reach the shader as integers; the others go through the float path
        // with GL_TRUE, so integer component types are normalized.
        if (is_integer_attribute(a))
          glVertexArrayAttribIFormat(id, location, count, type, relative);
        else
          glVertexArrayAttribFormat(id, location, count, type, GL_TRUE, relative);
        glVertexArrayAttribBinding(id, location, binding);
        glEnableVertexArrayAttrib(id, location);
      }
      // For example, a 12-byte position followed by a normal gives the normal a relative offset of
      // 12.
      relative += get_attribute_size(a);
    }
    return;
  }
  load_classic_calls();
  OpenGLBuffer::unbind_scratch();
  // The pointer calls capture the buffer bound at the time of each call, so unbinding it at the
  // end leaves the attributes attached.
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  for (VertexAttribute a: format) {
    unsigned location = get_attribute_semantic(a);
    if (location != PADDING_SEMANTIC) {
      auto count = static_cast<GLint>(get_component_count(a));
      GLenum type = get_gl_type(get_component_type(a));
      if (is_integer_attribute(a))
        glVertexAttribIPointer(location, count, type, stride, offset_pointer(offset));
      else
        glVertexAttribPointer(location, count, type, GL_TRUE, stride, offset_pointer(offset));
      // Without the extension no divisor is set; require_format demands it for instanced formats.
      if (ARB_instanced_arrays)
        glVertexAttribDivisor(location, divisor);
      glEnableVertexAttribArray(location);
    }
    // Here the offset is absolute: with an array starting at 256, a 12-byte position puts the next
    // attribute at 268.
    offset += get_attribute_size(a);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void OpenGLVertexSetup::unload() {
  // Named editing detaches both bindings and the index buffer without changing which object is
  // bound.
  if (ARB_direct_state_access) {
    glVertexArrayVertexBuffer(id, 0, 0, 0, 0);
    glVertexArrayVertexBuffer(id, 1, 0, 0, 0);
    glVertexArrayElementBuffer(id, 0);
    return;
  }
  load_classic_calls();
  const VertexSetup &self = static_cast<const VertexSetup &>(*this);
  // The classic path must bind the object, since the pointer and element calls act on the bound
  // one.
  glBindVertexArray(id);
  OpenGLBuffer::unbind_scratch();
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Each non-padding attribute of both formats is disabled and reset to a null pointer while no
  // buffer is bound, which drops its reference to the old buffer.
  for (const VertexFormat *format: {&self.get_vertex_format(), &self.get_instance_format()}) {
    for (VertexAttribute a: *format) {
      unsigned location = get_attribute_semantic(a);
      if (location != PADDING_SEMANTIC) {
        glDisableVertexAttribArray(location);
        glVertexAttribPointer(location, 1, GL_FLOAT, GL_FALSE, 0, nullptr);
      }
    }
  }
  // Unbinding the element buffer while the object is bound clears the object's index buffer.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace Qel::GL
