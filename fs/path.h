#ifndef QEL_FS_PATH_H
#define QEL_FS_PATH_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <string>
#include <vector>

namespace Qel {
namespace FS {

// A file-system path, normalised lexically when it is built: no repeated, trailing or
// backslash separators, no "." inside, ".." only in the leading run of a relative path,
// and a relative path always starts with "." or "..". Nothing here touches the disk.
// The separator positions are kept so components can be walked without rescanning.
class Path {
public:
  // Walks the components in either direction. Borrows the path, which must outlive
  // the iterator and stay unchanged while it is used.
  class Iterator {
  public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string *;
    using reference = const std::string &;

    Iterator() = default;

    reference operator*() const { return current; }
    pointer operator->() const { return &current; }
    Iterator &operator++();
    Iterator operator++(int);
    Iterator &operator--();
    Iterator operator--(int);
    bool operator==(const Iterator &other) const {
      return index == other.index && at_end == other.at_end;
    }

  private:
    friend class Path;
    Iterator(const Path &p, std::size_t i, bool e);
    bool on_root() const;
    void update();

    const Path *path = nullptr;
    std::size_t index = 0;
    bool at_end = true;
    std::string current;
  };

  Path() = default;
  Path(const std::string &text);
  Path(const char *text) : Path(std::string(text)) {}

  const std::string &str() const { return path; }
  const char *c_str() const { return path.c_str(); }
  bool empty() const { return path.empty(); }
  bool is_absolute() const { return !path.empty() && path[0] == '/'; }

  // Number of components; the root of an absolute path counts as one.
  int size() const;
  // Component by index: 0 is the first, -1 the last. Throws std::invalid_argument.
  std::string operator[](int index) const;

  Iterator begin() const;
  Iterator end() const;

  // Joins another path: an absolute one replaces this, a relative one is appended
  // component by component, so its ".." climb out of this path.
  Path &operator/=(const Path &other);
  Path operator/(const Path &other) const;

  // The components [start, start + count); a negative start or count runs to the end.
  Path subpath(int start, int count) const;

  bool operator==(const Path &other) const { return path == other.path; }
  bool operator<(const Path &other) const { return path < other.path; }
  bool operator>(const Path &other) const { return path > other.path; }

private:
  void add_component(const std::string &comp);

  std::string path;
  std::vector<std::uint64_t> separators;
};

std::ostream &operator<<(std::ostream &out, const Path &path);

// The last component; an empty string for the empty path.
std::string get_file_name(const Path &path);
// The path without its last component; "." for a single relative component.
Path get_directory(const Path &path);
// Text before / from the last '.' of a bare name. Directories are not skipped.
std::string strip_extension(const std::string &name);
std::string get_extension(const std::string &name);
// The path expressed from base, lexically; both absolute or both relative.
Path relative(const Path &path, const Path &base);
// The leading components both paths share.
Path common_ancestor(const Path &a, const Path &b);
// How many components path has below ancestor, or -1 when it is not below it.
int descendant_depth(const Path &path, const Path &ancestor);

}  // namespace FS
}  // namespace Qel

#endif
