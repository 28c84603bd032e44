#ifndef QEL_GL_CORE_MODULE_H
#define QEL_GL_CORE_MODULE_H

#include <string>
#include "core/noncopyable.h"
#include "gl/glsl/features.h"
#include "gl/glsl/source_map.h"

namespace Qel::IO {
class Base;
}

namespace Qel::DataFile {
class Collection;
}

namespace Qel::GL {

namespace SL {
class Compiler;
}

// A compiled and checked shader source: the unit programs are built from. Checked against
// the newest language of the device's API without optional extensions, so that what the
// driver lacks shows only when a program is built.
class Module: public NonCopyable {
public:
  enum Format : unsigned { GLSL = 0, SPIRV = 1 };

  // 0 GLSL, 1 SPIR-V.
  virtual unsigned get_format() const = 0;

  // Each replaces what the module held, and only once the compiler has succeeded. The
  // name is the one diagnostics and source markers show. Imports are read from the
  // collection as "<name>.glsl"; without one, only the renderer's built-in texts are
  // found.
  void load_source(IO::Base &input, DataFile::Collection *resources, const std::string &name);
  void load_source(IO::Base &input, const std::string &name);
  // Named "<string>".
  void set_source(const std::string &text);

  // Needs a current device.
  static SL::Features get_compile_features();

protected:
  // Takes the result of a compiler that holds a parsed source.
  virtual void compile(SL::Compiler &compiler) = 0;
};

// The combined GLSL of a module's stages, compiled again per program.
class GlslModule: public Module {
public:
  unsigned get_format() const override { return GLSL; }

  const std::string &get_prepared_source() const { return source; }
  const SL::SourceMap &get_source_map() const { return source_map; }

protected:
  void compile(SL::Compiler &compiler) override;

private:
  std::string source;
  SL::SourceMap source_map;
};

}  // namespace Qel::GL

#endif
