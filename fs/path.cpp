/*
 * Builds and walks lexically normalised paths. The constructor splits text at slashes and
 * backslashes and feeds each piece to add_component, which keeps the text and the offset of every
 * separator in step. The iterator reads a component between two neighbouring offsets, and the free
 * functions compare paths component by component through it.
 */
#include "fs/path.h"

#include <ostream>
#include <stdexcept>

namespace Qel {
namespace FS {

Path::Path(const std::string &text) {
  if (text.empty())
    return;
  std::string::size_type off = 0;
  for (;;) {
    std::string::size_type pos = text.find_first_of("/\\", off);
    // A separator right at the offset is either the leading one (the root) or a
    // repeated one, which yields nothing.
    if (off < pos || off == 0) {
      // A separator at the offset itself can only be the leading one, taken as one character; with
      // no separator left, npos - off takes the rest. Example: "a//b/" yields a, nothing at the
      // repeated slash, b, and stops at the trailing slash.
      std::string::size_type len = pos == off ? 1 : pos - off;
      add_component(text.substr(off, len));
      if (pos == std::string::npos)
        return;
    }
    off = pos + 1;
    if (off >= text.size())
      return;
  }
}

void Path::add_component(const std::string &comp) {
  if (comp.empty())
    return;
  if (comp == "/" || comp == "\\") {
    path = "/";
    separators.assign(1, 0);
  } else if (comp == "..") {
    if (path.empty() || path == ".") {
      path = "..";
      return;
    }
    if (path == "/")
      return;
    // Offset of the last component: "./a/b" with separators {1, 3} gives 4, so b is cut back to
    // "./a"; a last component ".." instead grows the leading run.
    std::uint64_t start = separators.empty() ? 0 : separators.back() + 1;
    if (path.compare(start, std::string::npos, "..") == 0) {
      separators.push_back(path.size());
      path += "/..";
    } else if (separators.empty()) {
      path = ".";
    } else if (separators.back() == 0) {
      path.resize(1);
    } else {
      path.resize(separators.back());
      separators.pop_back();
    }
  } else if (comp == ".") {
    if (path.empty())
      path = ".";
  } else {
    // A relative path starts with ".", so Path("a") holds "./a" with separators {1}.
    if (path.empty())
      path = ".";
    // The root's separator is already recorded at 0, so "/" plus a gives "/a" with separators {0}.
    if (path == "/") {
      path += comp;
    } else {
      separators.push_back(path.size());
      path += '/';
      path += comp;
    }
  }
}

int Path::size() const {
  if (path.empty())
    return 0;
  if (path == "/")
    return 1;
  return static_cast<int>(separators.size()) + 1;
}

std::string Path::operator[](int index) const {
  Iterator e = end();
  if (index >= 0) {
    Iterator it = begin();
    for (int i = 0;; ++i) {
      if (it == e)
        throw std::invalid_argument("Path::operator[]");
      if (i == index)
        return *it;
      ++it;
    }
  }
  // Steps back from end: -1 gives the last component, "b" for "/a/b".
  Iterator b = begin();
  for (int i = index; i < 0; ++i) {
    if (e == b)
      throw std::invalid_argument("Path::operator[]");
    --e;
  }
  return *e;
}

Path::Iterator Path::begin() const {
  return Iterator(*this, 0, path.empty());
}

Path::Iterator Path::end() const {
  return Iterator(*this, separators.size(), true);
}

Path &Path::operator/=(const Path &other) {
  if (other.is_absolute()) {
    *this = other;
    return *this;
  }
  for (const std::string &comp : other)
    add_component(comp);
  return *this;
}

Path Path::operator/(const Path &other) const {
  Path result(*this);
  result /= other;
  return result;
}

Path Path::subpath(int start, int count) const {
  Path result;
  Iterator it = begin();
  Iterator e = end();
  for (int i = 0; i != start && it != e; ++i)
    ++it;
  // A lone component joined as a path adds exactly what add_component adds.
  for (int i = 0; i != count && it != e; ++i, ++it)
    result.add_component(*it);
  return result;
}

Path::Iterator::Iterator(const Path &p, std::size_t i, bool e) : path(&p), index(i), at_end(e) {
  update();
}

bool Path::Iterator::on_root() const {
  return path->path.size() == 1 && path->separators.size() == 1;
}

void Path::Iterator::update() {
  if (at_end) {
    current.clear();
    return;
  }
  const std::string &text = path->path;
  const std::vector<std::uint64_t> &seps = path->separators;
  // A component runs from just after the previous separator to the next one; for "/a/b" with {0,
  // 2}, index 0 gives "/", 1 gives "a" and 2 the rest, "b".
  std::size_t start = index == 0 ? 0 : seps[index - 1] + 1;
  if (index < seps.size()) {
    if (seps[index] == 0)
      current.assign(1, text[0]);
    else
      current.assign(text, start, seps[index] - start);
  } else {
    current.assign(text, start, std::string::npos);
  }
}

Path::Iterator &Path::Iterator::operator++() {
  if (index >= path->separators.size()) {
    at_end = true;
  } else {
    ++index;
    // For the root alone, index 1 would otherwise read an empty component after its only
    // separator.
    if (on_root())
      at_end = true;
  }
  update();
  return *this;
}

Path::Iterator Path::Iterator::operator++(int) {
  Iterator old(*this);
  ++*this;
  return old;
}

Path::Iterator &Path::Iterator::operator--() {
  if (at_end) {
    at_end = false;
    // For the root alone end sits at index 1, but its only component is at 0.
    if (on_root())
      index = 0;
  } else if (index > 0) {
    --index;
  }
  update();
  return *this;
}

Path::Iterator Path::Iterator::operator--(int) {
  Iterator old(*this);
  --*this;
  return old;
}

std::ostream &operator<<(std::ostream &out, const Path &path) {
  return out << path.str();
}

std::string get_file_name(const Path &path) {
  if (path.empty())
    return std::string();
  return path[-1];
}

Path get_directory(const Path &path) {
  int n = path.size();
  if (n == 0)
    return Path();
  // Example: ".." has one component and gives "."; "/a" has two and gives "/".
  if (n == 1)
    return path.is_absolute() ? Path("/") : Path(".");
  return path.subpath(0, n - 1);
}

std::string strip_extension(const std::string &name) {
  std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos)
    return name;
  return name.substr(0, dot);
}

std::string get_extension(const std::string &name) {
  std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos)
    return std::string();
  return name.substr(dot);
}

// After the shared leading components, each base component left adds one ".." and the rest of path
// follows: "/a/b/c" from "/a/d" gives "../b/c"; equal paths give the empty path.
Path relative(const Path &path, const Path &base) {
  if (path.is_absolute() != base.is_absolute())
    throw std::invalid_argument("FS::relative");
  Path::Iterator p = path.begin(), pe = path.end();
  Path::Iterator b = base.begin(), be = base.end();
  for (; p != pe && b != be && *p == *b; ++p, ++b) {
  }
  Path result;
  const Path up("..");
  for (; b != be; ++b)
    result /= up;
  for (; p != pe; ++p)
    result /= Path(*p);
  return result;
}

// Paths with nothing in common, such as an absolute and a relative one, give the empty path.
Path common_ancestor(const Path &a, const Path &b) {
  Path result;
  Path::Iterator i = a.begin(), ie = a.end();
  Path::Iterator j = b.begin(), je = b.end();
  for (; i != ie && j != je && *i == *j; ++i, ++j)
    result /= Path(*i);
  return result;
}

int descendant_depth(const Path &path, const Path &ancestor) {
  if (path.is_absolute() != ancestor.is_absolute())
    throw std::invalid_argument("FS::descendant_depth");
  Path::Iterator p = path.begin(), pe = path.end();
  Path::Iterator a = ancestor.begin(), ae = ancestor.end();
  for (; p != pe && a != ae && *p == *a; ++p, ++a) {
  }
  // An ancestor not used up means path branched off or is shorter; an equal path gives 0, and
  // "/a/b/c" below "/a" gives 2.
  if (a != ae)
    return -1;
  int depth = 0;
  for (; p != pe; ++p)
    ++depth;
  return depth;
}

}  // namespace FS
}  // namespace Qel
