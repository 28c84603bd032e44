#ifndef QEL_GL_ANIMATION_ARMATURE_H
#define QEL_GL_ANIMATION_ARMATURE_H

#include "datafile/object_loader.h"
#include "math/vector.h"

#include <cstdint>
#include <deque>
#include <string>

namespace Qel::GL {

// The skeleton of an animated model: links (bones) with a name, an index into the pose
// matrices, an optional parent and a base point about which the link turns. Filled once
// by its loader, read-only afterwards.
class Armature {
public:
  class Link;
  class Loader;

  // The largest link index a data file may give, so that a pose, which holds an entry for
  // every index up to the largest, stays small.
  static constexpr std::uint32_t max_link_index = 1023;

  Armature() = default;
  // Links point to their parents, so a copy would point into the original.
  Armature(const Armature &) = delete;
  Armature &operator=(const Armature &) = delete;

  // Appends a link with an empty name whose index is the number of links before it.
  Link &add_link();
  // The first link, in definition order, with the index or name; key_error otherwise.
  const Link &get_link(std::uint32_t index) const;
  const Link &get_link(const std::string &name) const;
  // 0 without links.
  std::uint32_t get_max_link_index() const;
  const std::deque<Link> &get_links() const { return links; }

private:
  // A deque keeps every link in place as more are appended, so parent pointers stay valid.
  std::deque<Link> links;
};

class Armature::Link {
public:
  using Vector3 = LinAl::Vector<float, 3>;
  class Loader;

  // A root link with its base at the origin.
  Link(const std::string &name, std::uint32_t index);

  // A link of the same armature, defined earlier.
  void set_parent(const Link *parent);
  void set_base(const Vector3 &base);

  const std::string &get_name() const { return name; }
  std::uint32_t get_index() const { return index; }
  const Link *get_parent() const { return parent; }
  const Vector3 &get_base() const { return base; }

private:
  std::string name;
  std::uint32_t index;
  const Link *parent = nullptr;
  Vector3 base;
};

// "link <name> { ... }" defines a link; without an "index" it takes its position in the file.
class Armature::Loader : public DataFile::ObjectLoader<Armature> {
public:
  explicit Loader(Armature &armature);

protected:
  void init_actions() override;

private:
  void link(const std::string &name);
};

// "base x y z", "index i" (0 to max_link_index) and "parent <name>" of a link defined
// earlier in the same armature.
class Armature::Link::Loader : public DataFile::ObjectLoader<Link> {
public:
  Loader(Link &link, const Armature &armature);

protected:
  void init_actions() override;

private:
  void base(float x, float y, float z);
  void index(long long i);
  void parent(const std::string &name);

  const Armature &armature;
};

}  // namespace Qel::GL

#endif
