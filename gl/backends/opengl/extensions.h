#ifndef QEL_GL_BACKENDS_OPENGL_EXTENSIONS_H
#define QEL_GL_BACKENDS_OPENGL_EXTENSIONS_H

#include <span>
#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/backends/opengl/extension.h"

// The extension objects and the entry-point slots they fill (extension_table.def).
// A slot is null until its object has been tested and found supported; the back end
// calls it like the GL function of the same name.

namespace Qel::GL {

// The header of the GL library declares these functions without pointer types.
using PFNGLDRAWBUFFERPROC = decltype(&::glDrawBuffer);
using PFNGLREADBUFFERPROC = decltype(&::glReadBuffer);
using PFNGLTEXIMAGE1DPROC = decltype(&::glTexImage1D);
using PFNGLTEXSUBIMAGE1DPROC = decltype(&::glTexSubImage1D);

#define QEL_GL_EXTENSION(object, ...) extern Extension object;
#define QEL_GL_ENTRY(object, slot, type, level1) extern type slot;
#include "gl/backends/opengl/extension_table.def"
#undef QEL_GL_EXTENSION
#undef QEL_GL_ENTRY

// One slot of the table, for reports and tests.
struct EntryPoint {
  const Extension *owner;
  const char *name;         // loaded at level 2
  const char *level1_name;  // loaded at level 1
  ProcAddress (*value)();   // what the slot holds
};

std::span<const Extension *const> get_extensions();
std::span<const EntryPoint> get_entry_points();

}  // namespace Qel::GL

#endif
