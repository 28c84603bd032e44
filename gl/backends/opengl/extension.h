#ifndef QEL_GL_BACKENDS_OPENGL_EXTENSION_H
#define QEL_GL_BACKENDS_OPENGL_EXTENSION_H

#include <string>
#include "gl/version.h"

namespace Qel::GL {

// One optional OpenGL feature. It is decided on its first test by its init function
// (which also loads the feature's entry points) and keeps that answer for the process.
// Support levels: 0 unsupported, 1 through the extension's own entry points, 2 through
// the core ones.
class Extension {
public:
  using InitFunc = int (*)();

  // Makes no GL call: the objects are built during static initialisation.
  constexpr Extension(const char *name_text, InitFunc init): name{name_text}, init_func{init} { }

  Extension(const Extension &) = delete;
  Extension &operator=(const Extension &) = delete;

  explicit operator bool() const { return decide() > 0; }
  // unsupported_extension with the name when the feature is missing.
  void require() const;

  const char *get_name() const { return name; }
  // The level, deciding it first; for tests and reports.
  int get_support() const { return decide(); }

private:
  int decide() const;

  const char *name;
  InitFunc init_func;
  mutable bool init_done = false;
  mutable int support = 0;
};

// For operations that require a feature on their first execution only: a function-local
// static of this type performs the check while it is constructed, so a failed check
// leaves it unconstructed and the next execution checks again.
//   static const RequireOnce check{ARB_texture_swizzle};
class RequireOnce {
public:
  explicit RequireOnce(const Extension &extension) { extension.require(); }
};

// Whether QELGL_DISABLE_EXTENSIONS or a rule for the renderer turns the name off.
bool is_disabled(const std::string &name);
// Whether the context lists the name and it is not disabled.
bool is_supported(const std::string &name);
// Whether the current device's API version reaches the required one and, for a
// removal version other than 0.0, stays below it (unless the profile keeps removed features).
bool is_version_at_least(const Version &required, const Version &removed = Version());
bool is_compatibility_profile();
// The context's shading-language version, lowered by QELGL_FORCE_GLSL_VERSION;
// std::runtime_error "GLSL version not available" when the context gives no text.
const Version &get_glsl_version();
// The API version of the current context, lowered by QELGL_FORCE_VERSION; the given
// version when the context gives no text.
Version read_api_version(const Version &without_text);

// The version a GL_VERSION or GL_SHADING_LANGUAGE_VERSION text gives: the prefix
// dropped when present, cut at the first blank.
Version parse_version_text(const std::string &text, const std::string &prefix);

using ProcAddress = void (*)();
// The driver's entry point of the name; null when it has none.
ProcAddress get_proc_address(const std::string &name);

GraphicsApi get_backend_api();

}  // namespace Qel::GL

#endif
