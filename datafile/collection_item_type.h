#ifndef QEL_DATAFILE_COLLECTION_ITEM_TYPE_H
#define QEL_DATAFILE_COLLECTION_ITEM_TYPE_H

// Included first or through collection.h alike: Collection is complete below.
#include "datafile/collection.h"

#include "core/except.h"
#include "core/refptr.h"
#include "core/variant.h"
#include "datafile/loader.h"
#include "datafile/loader_actions.h"
#include "datafile/parser.h"
#include "datafile/statement.h"

#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace Qel::DataFile {

// What a collection knows about one item class: the keyword that defines such an item in
// a collection file, the file-name suffixes of its files, the base classes it can be
// handed out as, and how to test, create, load and announce an item.
class CollectionItemTypeBase {
public:
  // Turns a stored item into a pointer to a base class of it.
  class ExtractorBase {
  public:
    virtual ~ExtractorBase();
    // The item as a pointer to the extractor's target class; type_mismatch for a value of
    // another class.
    virtual void *extract(const Variant &value) const = 0;
  };
  // Marks an extractor whose target is B.
  template <typename B>
  class Extractor : public ExtractorBase {};

  CollectionItemTypeBase();
  virtual ~CollectionItemTypeBase();
  CollectionItemTypeBase(const CollectionItemTypeBase &) = delete;
  CollectionItemTypeBase &operator=(const CollectionItemTypeBase &) = delete;

  // Also adds the suffix "." + keyword when no suffix was added yet.
  void set_keyword(const std::string &keyword);
  // The keyword under which collection files define an item of this type or of others of
  // its group, the item's block naming which; the collection's file loader reads those.
  void set_group_keyword(const std::string &keyword) { group_keyword = keyword; }
  // Whether a collection file's item of that keyword may be one of this type.
  bool is_defined_by(std::string_view keyword) const {
    return keyword == this->keyword || (!group_keyword.empty() && keyword == group_keyword);
  }
  void add_suffix(const std::string &suffix);
  // Whether the name ends with one of the suffixes and is longer than it.
  bool match_name(std::string_view name) const;
  const std::string &get_keyword() const { return keyword; }
  const std::vector<std::string> &get_suffixes() const { return suffixes; }
  // The first extractor to B, or null.
  template <typename B>
  const Extractor<B> *get_extractor() const {
    for (const auto &e : extractors)
      if (auto *found = dynamic_cast<const Extractor<B> *>(e.get()))
        return found;
    return nullptr;
  }

  // Whether the other type is one of the same class.
  virtual bool is_same_type(const CollectionItemTypeBase &other) const = 0;
  // Whether a stored value is an item of this type's class.
  virtual bool check_item_type(const Variant &value) const = 0;
  // Adds the keyword that defines such an item inline in a collection file, if any.
  virtual void add_to_loader(Collection::Loader &loader) const = 0;
  virtual bool can_create() const = 0;
  // Makes the item from its name with the creator and adds it (nothing when the creator
  // gives none); std::runtime_error "no creator" without one.
  virtual void create_item(Collection &collection, const std::string &name) const = 0;
  // Reads a new item from the parser and adds it under the name; std::runtime_error
  // "this type cannot be loaded" for a class without a loader.
  virtual void load_item(Collection &collection, Parser &parser, const std::string &name) const = 0;
  // Runs the notify callbacks for a stored item; type_mismatch for another class.
  virtual void notify_item(const std::string &name, const Variant &value) const = 0;

protected:
  void add_extractor(std::unique_ptr<ExtractorBase> extractor);

private:
  std::string keyword;
  std::string group_keyword;
  std::vector<std::string> suffixes;
  std::vector<std::unique_ptr<ExtractorBase>> extractors;
};

// The names of a source's name map that the type's suffix test accepts, in the map's order.
template <typename NameMap>
std::list<std::string> names_matching(const NameMap &files, const CollectionItemTypeBase &type) {
  std::list<std::string> names;
  for (const auto &entry : files)
    if (type.match_name(entry.first))
      names.push_back(entry.first);
  return names;
}

// The item type of a class T whose items are made in code or by a creator.
template <typename T>
class CollectionItemType : public CollectionItemTypeBase {
public:
  using Creator = std::function<T *(const std::string &name)>;
  using NotifyCallback = std::function<void(const std::string &name, T &item)>;

  template <typename B>
  class Extractor : public CollectionItemTypeBase::Extractor<B> {
  public:
    void *extract(const Variant &value) const override {
      return static_cast<B *>(value.value<RefPtr<T>>().get());
    }
  };

  // Configuration, chained after Collection::add_type<T>.
  CollectionItemType &keyword(const std::string &keyword) {
    set_keyword(keyword);
    return *this;
  }
  CollectionItemType &group_keyword(const std::string &keyword) {
    set_group_keyword(keyword);
    return *this;
  }
  CollectionItemType &suffix(const std::string &suffix) {
    add_suffix(suffix);
    return *this;
  }
  // Items can also be handed out as a B.
  template <typename B>
  CollectionItemType &base() {
    static_assert(std::is_convertible_v<T *, B *>, "an item type's base must be a base class of the item");
    add_extractor(std::make_unique<Extractor<B>>());
    return *this;
  }
  // Returns a new T for a name, or null when it cannot make that one.
  CollectionItemType &creator(Creator func) {
    creator_func = std::move(func);
    return *this;
  }
  // Called in order of registration whenever an item of this type is added.
  CollectionItemType &notify(NotifyCallback func) {
    notify_callbacks.push_back(std::move(func));
    return *this;
  }

  bool is_same_type(const CollectionItemTypeBase &other) const override {
    return dynamic_cast<const CollectionItemType<T> *>(&other) != nullptr;
  }
  bool check_item_type(const Variant &value) const override { return value.check_type<RefPtr<T>>(); }
  void add_to_loader(Collection::Loader &) const override {}
  bool can_create() const override { return static_cast<bool>(creator_func); }
  void create_item(Collection &collection, const std::string &name) const override {
    if (!creator_func)
      throw std::runtime_error("no creator");
    // Held until the collection owns it, so a refused add does not leak it.
    std::unique_ptr<T> item(creator_func(name));
    if (item) {
      collection.add<T>(name, item.get());
      item.release();
    }
  }
  void load_item(Collection &, Parser &, const std::string &) const override {
    throw std::runtime_error("this type cannot be loaded");
  }
  void notify_item(const std::string &name, const Variant &value) const override {
    // Our own reference, so a callback cannot pull the item away under the others.
    RefPtr<T> item = value.value<RefPtr<T>>();
    for (const auto &callback : notify_callbacks)
      callback(name, *item);
  }

private:
  Creator creator_func;
  std::vector<NotifyCallback> notify_callbacks;
};

// The item type of a class with a nested Loader, whose items are read from data files and
// may be defined inline in collection files.
template <typename T>
class LoadableCollectionItemType : public CollectionItemType<T> {
public:
  void add_to_loader(Collection::Loader &loader) const override {
    if (!this->get_keyword().empty())
      loader.add_keyword(this->get_keyword(),
                         new LoaderFunc1<Collection::Loader, const std::string &>(&Collection::Loader::load_item<T>));
  }
  void load_item(Collection &collection, Parser &parser, const std::string &name) const override {
    std::unique_ptr<T> item(new T);
    Collection::ItemLoader<T, Collection::loader_takes_collection<T>> loader(*item, collection);
    loader.load(parser);
    collection.add<T>(name, item.get());
    item.release();
  }
};

// Typed operations of Collection.

template <typename T>
CollectionItemType<T> &Collection::add_type() {
  std::unique_ptr<CollectionItemType<T>> type;
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T> &&
                requires { typename T::Loader; })
    type = std::make_unique<LoadableCollectionItemType<T>>();
  else
    type = std::make_unique<CollectionItemType<T>>();
  CollectionItemType<T> &result = *type;
  types.push_back(std::move(type));
  return result;
}

template <typename T>
const CollectionItemTypeBase *Collection::get_item_type(std::string_view name) const {
  for (const auto &type : types)
    if (dynamic_cast<const CollectionItemType<T> *>(type.get()))
      return type.get();
  const CollectionItemTypeBase *last = nullptr;
  for (const auto &type : types) {
    if (!type->template get_extractor<T>())
      continue;
    if (!name.empty() && type->match_name(name))
      return type.get();
    last = type.get();
  }
  return last;
}

template <typename T>
T *Collection::extract(const Variant &value) const {
  if (value.check_type<RefPtr<T>>())
    return value.value<RefPtr<T>>().get();
  if (const CollectionItemTypeBase *type = get_type_for_item(value))
    if (auto *extractor = type->template get_extractor<T>())
      if (void *item = extractor->extract(value))
        return static_cast<T *>(item);
  throw type_mismatch(typeid(RefPtr<T>), value.get_type());
}

template <typename T>
T &Collection::get(std::string_view name) {
  // A held item needs neither its type nor a copy of the name.
  if (Variant *stored = find_stored(name))
    return *extract<T>(*stored);
  const std::string key(name);
  return *extract<T>(get_item(key, get_item_type<T>(name)));
}

template <typename T>
T *Collection::find(std::string_view name) {
  if (Variant *stored = find_stored(name))
    return extract<T>(*stored);
  const std::string key(name);
  Variant *stored = find_item(key, get_item_type<T>(name));
  return stored ? extract<T>(*stored) : nullptr;
}

template <typename T>
void Collection::add(const std::string &name, T *item) {
  if (!item)
    throw std::invalid_argument("Collection::add(item)");
  Variant value{RefPtr<T>(item)};
  try {
    add_item(name, get_item_type<T>(name), value);
  } catch (...) {
    // No stored copy is left, so this holder is the only owner: give the object back.
    value.value<RefPtr<T>>().release();
    throw;
  }
}

template <typename T>
void Collection::Loader::load_item(const std::string &name) {
  std::unique_ptr<T> item(new T);
  ItemLoader<T, loader_takes_collection<T>> loader(*item, coll);
  load_sub(loader);
  coll.add<T>(name, item.get());
  item.release();
}

}  // namespace Qel::DataFile

#endif
