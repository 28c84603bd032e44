// The prototypes let every slot's type be checked against the function of its name.
#define GL_GLEXT_PROTOTYPES
#include "gl/backends/opengl/extensions.h"

#include <type_traits>

namespace Qel::GL {

namespace {

// The slot's type must be that of the GL function it is named after, and the level-1
// function must take arguments of the same sizes (the object-based shader functions
// differ only in handle and const qualification).
template<typename Slot, typename Level1> struct SameShape: std::false_type { };
// Matches only function pointers with the same return type and parameter count, and folds a size
// comparison over each pair of parameters; any other pair falls to the false primary template.
template<typename R, typename... A, typename... B>
  requires(sizeof...(A) == sizeof...(B))
struct SameShape<R (*)(A...), R (*)(B...)>: std::bool_constant<((sizeof(A) == sizeof(B)) && ...)> { };

#define QEL_GL_EXTENSION(object, ...)
// Each table entry is checked at compile time against the prototypes that GL_GLEXT_PROTOTYPES
// declares.
#define QEL_GL_ENTRY(object, slot, type, level1) \
  static_assert(std::is_same_v<type, decltype(&::slot)>, #slot " has the wrong type"); \
  static_assert(SameShape<type, decltype(&::level1)>::value, #level1 " does not fit " #slot);
#include "gl/backends/opengl/extension_table.def"
#undef QEL_GL_EXTENSION
#undef QEL_GL_ENTRY

}  // namespace

#define QEL_GL_EXTENSION(object, ...)
// One global pointer per slot, null until the owning extension's init loads it.
#define QEL_GL_ENTRY(object, slot, type, level1) type slot = nullptr;
#include "gl/backends/opengl/extension_table.def"
#undef QEL_GL_EXTENSION
#undef QEL_GL_ENTRY

namespace {

// One per table entry: store casts a loaded address back to the slot's type and writes it to the
// slot.
struct Loader {
  const Extension *owner;
  const char *name;
  const char *level1_name;
  void (*store)(ProcAddress);
};

const Loader loaders[] = {
#define QEL_GL_EXTENSION(object, ...)
#define QEL_GL_ENTRY(object, slot, type, level1) \
  {&object, #slot, #level1, [](ProcAddress p) { slot = reinterpret_cast<type>(p); }},
#include "gl/backends/opengl/extension_table.def"
#undef QEL_GL_EXTENSION
#undef QEL_GL_ENTRY
};

// Each entry reads the slot's current value, so a slot that was never loaded reports null.
const EntryPoint entry_points[] = {
#define QEL_GL_EXTENSION(object, ...)
#define QEL_GL_ENTRY(object, slot, type, level1) \
  {&object, #slot, #level1, [] { return reinterpret_cast<ProcAddress>(slot); }},
#include "gl/backends/opengl/extension_table.def"
#undef QEL_GL_EXTENSION
#undef QEL_GL_ENTRY
};

// Level 0 loads nothing; level 1 loads the extension's own names and level 2 the core names, only
// for entries owned by this extension, and the level is passed through.
int load(const Extension &owner, int level) {
  if (level > 0) {
    for (const Loader &l: loaders) {
      if (l.owner == &owner)
        l.store(get_proc_address(level == 1 ? l.level1_name : l.name));
    }
  }
  return level;
}

bool core(unsigned major, unsigned minor) {
  return is_version_at_least(Version(major, minor));
}

#define WHEN(test, level) if (test) return level;
// A disabled name returns 0 without loading. Otherwise the table's WHEN tests run in order, and
// the first true one gives the level; if none is true the level is 0. listed() with no argument
// tests the extension's own name.
#define QEL_GL_EXTENSION(object, ...) \
  int init_##object() { \
    const char *self = "GL_" #object; \
    if (is_disabled(self)) \
      return 0; \
    [[maybe_unused]] auto listed = [self](const char *name = nullptr) { return is_supported(name ? name : self); }; \
    return load(object, [&] { __VA_ARGS__ return 0; }()); \
  }
#define QEL_GL_ENTRY(object, slot, type, level1)
#include "gl/backends/opengl/extension_table.def"
#undef QEL_GL_EXTENSION
#undef QEL_GL_ENTRY
#undef WHEN

}  // namespace

// constinit makes these constant-initialised, so code that runs during static initialisation can
// test them without an ordering problem.
#define QEL_GL_EXTENSION(object, ...) constinit Extension object{"GL_" #object, init_##object};
#define QEL_GL_ENTRY(object, slot, type, level1)
#include "gl/backends/opengl/extension_table.def"
#undef QEL_GL_EXTENSION
#undef QEL_GL_ENTRY

namespace {

// Every extension object, in table order.
const Extension *const extensions[] = {
#define QEL_GL_EXTENSION(object, ...) &object,
#define QEL_GL_ENTRY(object, slot, type, level1)
#include "gl/backends/opengl/extension_table.def"
#undef QEL_GL_EXTENSION
#undef QEL_GL_ENTRY
};

}  // namespace

std::span<const Extension *const> get_extensions() {
  return extensions;
}

std::span<const EntryPoint> get_entry_points() {
  return entry_points;
}

}  // namespace Qel::GL
