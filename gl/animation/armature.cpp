/*
 * Builds an armature's links and looks them up. Links live in a deque and are found by linear
 * search; where indices or names repeat, the first in definition order wins. The data-file loader
 * creates each link with its position in the file as its index, lets its block change base, index
 * and parent, and only then appends a copy. A parent name therefore resolves only against links
 * appended earlier, and the stored parent pointer refers to a deque element that stays in place.
 */
#include "gl/animation/armature.h"

#include "core/except.h"
#include "datafile/loader_actions.h"
#include "strings/format.h"

#include <stdexcept>

namespace Qel::GL {

Armature::Link &Armature::add_link() {
  // The index is the count before the append: the first link gets 0, the third gets 2.
  return links.emplace_back(std::string(), static_cast<std::uint32_t>(links.size()));
}

const Armature::Link &Armature::get_link(std::uint32_t index) const {
  for (const Link &l : links)
    if (l.get_index() == index)
      return l;
  throw key_error(index);
}

const Armature::Link &Armature::get_link(const std::string &name) const {
  for (const Link &l : links)
    if (l.get_name() == name)
      return l;
  throw key_error(name);
}

std::uint32_t Armature::get_max_link_index() const {
  // Starting at 0, an armature with no links and one whose only link has index 0 both report 0.
  std::uint32_t largest = 0;
  for (const Link &l : links)
    if (l.get_index() > largest)
      largest = l.get_index();
  return largest;
}

Armature::Link::Link(const std::string &n, std::uint32_t i) : name(n), index(i) {}

void Armature::Link::set_parent(const Link *p) { parent = p; }

void Armature::Link::set_base(const Vector3 &b) { base = b; }

Armature::Loader::Loader(Armature &armature) : ObjectLoader<Armature>(armature) {
  set_actions(shared_actions<Loader>());
}

void Armature::Loader::init_actions() {
  add_keyword("link", new DataFile::LoaderFunc1<Loader, const std::string &>(&Loader::link));
}

void Armature::Loader::link(const std::string &name) {
  // Loaded before it is appended, so that its block sees only the links defined earlier.
  Link link(name, static_cast<std::uint32_t>(obj.links.size()));
  Link::Loader loader(link, obj);
  load_sub(loader);
  obj.links.push_back(link);
}

Armature::Link::Loader::Loader(Link &link, const Armature &a) : ObjectLoader<Link>(link), armature(a) {
  set_actions(shared_actions<Loader>());
}

void Armature::Link::Loader::init_actions() {
  add_keyword("base", new DataFile::LoaderFuncN<Loader, float, float, float>(&Loader::base));
  add_keyword("index", new DataFile::LoaderFunc1<Loader, long long>(&Loader::index));
  add_keyword("parent", new DataFile::LoaderFunc1<Loader, const std::string &>(&Loader::parent));
}

void Armature::Link::Loader::base(float x, float y, float z) { obj.set_base(Vector3(x, y, z)); }

void Armature::Link::Loader::index(long long i) {
  // With max_link_index 1023, "index 1024" or "index -1" throws out_of_range and leaves the index
  // unchanged.
  if (i < 0 || i > max_link_index)
    throw std::out_of_range(format("link index %d outside 0 to %d", i, max_link_index));
  obj.index = static_cast<std::uint32_t>(i);
}

// Resolves only among links already appended, so naming a later link raises key_error.
void Armature::Link::Loader::parent(const std::string &name) { obj.set_parent(&armature.get_link(name)); }

}  // namespace Qel::GL
