/*
 * Implements the store that makes or loads items on demand. A lookup tries the hash index, then
 * the type's creator, then each source in order, then the fallback collection if it offers the
 * name under a compatible type. Items are held once in the name-ordered map, and the index points
 * into its nodes. The loading stack is pushed and popped by LoadingGuard around each creation or
 * load; it catches items that refer to themselves and tells creators whether get or find asked.
 */
#include "datafile/collection.h"

#include "core/except.h"
#include "datafile/collection_source.h"
#include "datafile/except.h"
#include "io/base.h"

#include <set>

namespace Qel::DataFile {

// Marks a name as being made or loaded for as long as it lives. Meeting the name again
// means the item's own loading asked for it: without this, that recursion would only end
// when the stack overflows.
class Collection::LoadingGuard {
public:
  // Scans before pushing, so a throw leaves the stack unchanged; the stored view refers to the
  // caller's name string, which lives for the guard's scope.
  LoadingGuard(Collection &collection, const std::string &name, bool required) : loading(collection.loading) {
    for (const Loading &other : loading)
      if (other.name == name)
        throw data_error(name, 0, "recursive reference: the item is already being loaded");
    loading.push_back({name, required});
  }
  ~LoadingGuard() { loading.pop_back(); }
  LoadingGuard(const LoadingGuard &) = delete;
  LoadingGuard &operator=(const LoadingGuard &) = delete;

private:
  std::vector<Loading> &loading;
};

Collection::Collection() = default;
Collection::~Collection() = default;

std::unique_ptr<Collection::Loader> Collection::create_file_loader() { return std::make_unique<Loader>(*this); }

void Collection::add_source(CollectionSource &source) { sources.push_back(&source); }

void Collection::set_fallback(Collection *other) { fallback = other; }

Variant &Collection::get_item(const std::string &name, const CollectionItemTypeBase *type) {
  Variant *stored = request(name, type, true);
  if (!stored)
    throw key_error(name);
  return *stored;
}

Variant *Collection::find_item(const std::string &name, const CollectionItemTypeBase *type) {
  return request(name, type, false);
}

// Each round tries one collection: its stored value, then its creator and sources, then hands on
// to the fallback with the fallback's own matching type. Example: A lacks "x" and nothing in A
// provides it; B, A's fallback, holds "x" with a compatible class, so get_status gives 1 and the
// next round returns B's value, which stays in B.
Variant *Collection::request(const std::string &name, const CollectionItemTypeBase *type, bool required) {
  Collection *coll = this;
  for (;;) {
    if (Variant *stored = coll->find_stored(name))
      return stored;
    if (!type)
      return nullptr;
    if (coll->provide(name, *type, required))
      return coll->find_stored(name);
    if (!coll->fallback)
      return nullptr;
    const CollectionItemTypeBase *other = coll->fallback->find_compatible_type(*type);
    // Status 0 also covers a name the fallback holds with another class, so the search stops there
    // instead of loading.
    if (!other || coll->fallback->get_status(name, *other) == 0)
      return nullptr;
    coll = coll->fallback;
    type = other;
  }
}

bool Collection::provide(const std::string &name, const CollectionItemTypeBase &type, bool required) {
  LoadingGuard guard(*this, name, required);
  if (type.can_create()) {
    type.create_item(*this, name);
    // A creator may return null for names it cannot make; the sources are then tried.
    if (find_stored(name))
      return true;
  }
  // By index: a source's load may run code that adds sources.
  for (std::size_t i = 0; i < sources.size(); ++i) {
    sources[i]->load(*this, type, name);
    if (find_stored(name))
      return true;
  }
  return false;
}

int Collection::get_status(const std::string &name, const CollectionItemTypeBase &type) const {
  auto i = items.find(name);
  if (i != items.end())
    return type.check_item_type(i->second) ? 1 : 0;
  for (const CollectionSource *source : sources)
    if (source->is_loadable(type, name))
      return 2;
  if (fallback)
    if (const CollectionItemTypeBase *other = fallback->find_compatible_type(type))
      return fallback->get_status(name, *other);
  return 0;
}

const CollectionItemTypeBase *Collection::find_compatible_type(const CollectionItemTypeBase &type) const {
  for (const auto &candidate : types)
    if (type.is_same_type(*candidate))
      return candidate.get();
  return nullptr;
}

const CollectionItemTypeBase *Collection::get_type_for_item(const Variant &value) const {
  for (const auto &type : types)
    if (type->check_item_type(value))
      return type.get();
  return nullptr;
}

void Collection::add_item(const std::string &name, const CollectionItemTypeBase *type, const Variant &value) {
  auto [stored, added] = items.try_emplace(name, value);
  if (!added)
    throw key_error(name);
  try {
    // The index key views the map's own key string, which stays valid because map nodes never move
    // until erased.
    index.emplace(stored->first, &stored->second);
    if (type)
      type->notify_item(name, stored->second);
  } catch (...) {
    // Rolls back in this order so no index entry outlives the node whose key it views.
    index.erase(stored->first);
    items.erase(stored);
    throw;
  }
}

IO::Seekable *Collection::open_raw(const std::string &name) const {
  for (CollectionSource *source : sources)
    if (IO::Seekable *stream = source->open(name))
      return stream;
  return nullptr;
}

void Collection::list_items(std::vector<Variant *> *values, std::vector<std::string> *names,
                            const CollectionItemTypeBase *type, bool include_sources) {
  for (auto &[name, value] : items) {
    if (type && !type->check_item_type(value))
      continue;
    if (values)
      values->push_back(&value);
    if (names)
      names->push_back(name);
  }
  // Sources are asked by type; without one there is nothing to ask them.
  if (!names || !include_sources || !type)
    return;
  // The set sorts the names and drops duplicates, which sources may return; these names follow the
  // held ones rather than merging into their order.
  std::set<std::string> loadable;
  for (const CollectionSource *source : sources)
    for (auto &name : source->get_names(*type))
      if (!items.count(name))
        loadable.insert(std::move(name));
  names->insert(names->end(), loadable.begin(), loadable.end());
}

void Collection::load_items(const CollectionItemTypeBase *type) {
  if (!type)
    return;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    CollectionSource &source = *sources[i];
    for (const auto &name : source.get_names(*type)) {
      // Also skips repeats, since get_names may list a name twice or an earlier source may have
      // loaded it.
      if (find_stored(name))
        continue;
      // A source offers the item, so the creator need not make it.
      LoadingGuard guard(*this, name, false);
      // The creator is still tried first; the source loads only when the creator added nothing.
      if (type->can_create()) {
        type->create_item(*this, name);
        if (find_stored(name))
          continue;
      }
      source.load(*this, *type, name);
    }
  }
}

Collection::Loader::Loader(Collection &collection) : coll(collection) {
  // The table is our own: it depends on this collection's types.
  for (const auto &type : coll.types)
    type->add_to_loader(*this);
}

Collection::Loader::~Loader() = default;

}  // namespace Qel::DataFile
