#ifndef QEL_GL_CORE_TAG_H
#define QEL_GL_CORE_TAG_H

#include "strings/lexical.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Qel::GL {

// The 32-bit identity of a name (FNV-1a; 0 for the empty name), hashed once so that names
// are matched as integers in sorted tables. Two names may share a tag; nothing checks.
struct Tag {
  std::uint32_t id = 0;

  constexpr Tag() = default;
  // The bytes up to the terminating zero; a null pointer is the empty name.
  constexpr Tag(const char *name) : id(name ? hash(std::string_view(name)) : 0) {}
  // Every byte of the string, zeros included.
  Tag(const std::string &name) : id(hash(name)) {}

  friend constexpr bool operator==(Tag a, Tag b) { return a.id == b.id; }
  friend constexpr bool operator<(Tag a, Tag b) { return a.id < b.id; }

private:
  static constexpr std::uint32_t hash(std::string_view name) {
    if (name.empty())
      return 0;
    std::uint32_t h = 2166136261u;
    for (char c : name) {
      h ^= static_cast<unsigned char>(c);
      h *= 16777619u;
    }
    return h;
  }
};

// "Tag(<id>)", the id unsigned.
std::string to_text(Tag tag);
void operator<<(LexicalBuffer &buffer, Tag tag);

}  // namespace Qel::GL

#endif
