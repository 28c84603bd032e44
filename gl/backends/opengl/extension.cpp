/*
 * Decides which OpenGL features may be used. The driver's extension list and a disabled list,
 * built from QELGL_DISABLE_EXTENSIONS and renderer rules, are each read once into a NameSet.
 * Version tests compare the current device's API version with a required and a removed version,
 * taking the profile into account. Version texts are parsed with their prefix dropped and may be
 * lowered by environment variables. The caches are process-wide statics filled from whichever
 * device is current on first use, and Extension::decide keeps each extension's level after its
 * init function runs once.
 */
#include "gl/backends/opengl/extension.h"

#include <set>
#include <stdexcept>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include "core/environment.h"
#include "gl/core/device.h"
#include "gl/except.h"
#include "strings/utils.h"

namespace Qel::GL {

namespace {

const char *const blanks = " \t\r\n";

// A name set filled on first need and kept for the process; a fill that throws leaves
// it unbuilt, so the next question starts again.
struct NameSet {
  // std::less<> allows lookups by string views or character pointers without building a
  // std::string.
  std::set<std::string, std::less<>> names;
  bool built = false;
};

void insert_words(NameSet &set, const std::string &text) {
  for (std::string &word: split(text, blanks))
    set.names.insert(std::move(word));
}

const Version &current_api_version() {
  return Device::get_current().get_info().api_version;
}

const char *gl_text(GLenum name) {
  return reinterpret_cast<const char *>(glGetString(name));
}

void build_disabled(NameSet &set) {
  // Cleared first, so a fill that threw partway starts again from empty.
  set.names.clear();
  insert_words(set, Qel::getenv("QELGL_DISABLE_EXTENSIONS"));
  // These drivers are known to mishandle primitive restart, and uniform buffers on old versions.
  if (const char *renderer = gl_text(GL_RENDERER)) {
    std::string text = renderer;
    // Case-sensitive substring tests of the renderer text.
    if (text.find("Radeon") != std::string::npos || text.find("AMD") != std::string::npos) {
      set.names.insert("GL_QEL_primitive_restart");
      if (current_api_version() < Version(2, 0))
        set.names.insert("GL_ARB_uniform_buffer_object");
    }
  }
  set.built = true;
}

void build_supported(NameSet &set) {
  set.names.clear();
  const DeviceInfo &info = Device::get_current().get_info();
  // The indexed query is used only for api 0 at version 3.0 or newer; otherwise the single
  // blank-separated list is split.
  if (info.api == 0 && info.api_version >= Version(3, 0)) {
    auto get_string_i = reinterpret_cast<PFNGLGETSTRINGIPROC>(get_proc_address("glGetStringi"));
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    // When glGetStringi has no entry point the loop never runs and the set stays empty, yet it
    // still counts as built.
    for (GLint i = 0; get_string_i && i < count; ++i) {
      // A driver that gives no name for an index has nothing to offer there.
      if (const GLubyte *name = get_string_i(GL_EXTENSIONS, i))
        set.names.insert(reinterpret_cast<const char *>(name));
    }
  } else if (const char *text = gl_text(GL_EXTENSIONS)) {
    insert_words(set, text);
  }
  set.built = true;
}

// QELGL_FORCE_VERSION and QELGL_FORCE_GLSL_VERSION can only lower a version.
Version lowered_by(const char *variable, const Version &version) {
  std::string forced = Qel::getenv(variable);
  if (forced.empty())
    return version;
  Version v{forced};
  // Forced "3.3" over a context at 4.6 gives 3.3; forced "4.6" over 3.3 keeps 3.3.
  return v < version ? v : version;
}

}  // namespace

int Extension::decide() const {
  if (!init_done) {
    // init_done is set only after init returns, so an init that throws runs again on the next
    // test.
    support = init_func();
    init_done = true;
  }
  return support;
}

void Extension::require() const {
  if (decide() < 1)
    throw unsupported_extension(name);
}

bool is_disabled(const std::string &name) {
  static NameSet disabled;
  if (!disabled.built)
    build_disabled(disabled);
  return disabled.names.contains(name);
}

bool is_supported(const std::string &name) {
  if (is_disabled(name))
    return false;
  static NameSet supported;
  if (!supported.built)
    build_supported(supported);
  return supported.names.contains(name);
}

bool is_version_at_least(const Version &required, const Version &removed) {
  const Version &version = current_api_version();
  // With required 3.0 and removed 3.1, a 3.2 core context gives false and a 3.2 compatibility
  // context true.
  if (removed != Version() && version >= removed && !is_compatibility_profile())
    return false;
  return version >= required;
}

bool is_compatibility_profile() {
  // Decided once per process, from the device current on the first call.
  static bool decided = false;
  static bool compatibility = true;
  if (!decided) {
    const DeviceInfo &info = Device::get_current().get_info();
    compatibility = true;
    if (info.api == 0 && info.api_version >= Version(3, 0)) {
      // A context that does not answer keeps a value that is not the core bit.
      GLint mask = 0;
      glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
      compatibility = mask != GL_CONTEXT_CORE_PROFILE_BIT;
    }
    decided = true;
  }
  return compatibility;
}

const Version &get_glsl_version() {
  static bool decided = false;
  static Version version;
  if (!decided) {
    const char *text = gl_text(GL_SHADING_LANGUAGE_VERSION);
    if (!text)
      throw std::runtime_error("GLSL version not available");
    // "OpenGL ES GLSL ES 3.00 text" gives 3.00; "4.60 text" gives 4.60.
    version = lowered_by("QELGL_FORCE_GLSL_VERSION", parse_version_text(text, "OpenGL ES GLSL ES "));
    decided = true;
  }
  return version;
}

Version read_api_version(const Version &without_text) {
  const char *text = gl_text(GL_VERSION);
  if (!text)
    return without_text;
  return lowered_by("QELGL_FORCE_VERSION", parse_version_text(text, "OpenGL ES "));
}

Version parse_version_text(const std::string &text, const std::string &prefix) {
  std::string_view rest = text;
  if (rest.starts_with(prefix))
    rest.remove_prefix(prefix.size());
  // Without a blank, find gives npos and the whole rest is kept.
  return Version(std::string(rest.substr(0, rest.find(' '))));
}

ProcAddress get_proc_address(const std::string &name) {
  return glXGetProcAddressARB(reinterpret_cast<const GLubyte *>(name.c_str()));
}

GraphicsApi get_backend_api() {
  return OPENGL;
}

}  // namespace Qel::GL
