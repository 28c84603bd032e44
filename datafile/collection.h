#ifndef QEL_DATAFILE_COLLECTION_H
#define QEL_DATAFILE_COLLECTION_H

#include "core/noncopyable.h"
#include "core/refptr.h"
#include "core/variant.h"
#include "datafile/loader.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace Qel::IO {
class Seekable;
}

namespace Qel::DataFile {

class CollectionItemTypeBase;
class CollectionSource;
template <typename T>
class CollectionItemType;
template <typename T>
class LoadableCollectionItemType;

// Named items of many classes: the store through which resources are found. An item it
// does not hold yet is made by its type's creator or loaded from the first source that
// has it, and then kept until the collection goes. Each item class is registered as an
// item type (datafile/collection_item_type.h) that says how to recognise, make, load and
// convert it.
class Collection : private NonCopyable {
public:
  class Loader;
  template <typename T, bool with_collection>
  class ItemLoader;

  // Whether T's loader is built over a collection as well as the object.
  template <typename T>
  static constexpr bool loader_takes_collection = std::is_constructible_v<typename T::Loader, T &, Collection &>;

  Collection();
  ~Collection() override;

  // The loader that reads this collection's collection files, as a pack source does; a
  // collection whose files define more than its item types' keywords gives its own.
  virtual std::unique_ptr<Loader> create_file_loader();

  // Appends a source; earlier sources win. The source must outlive its use here.
  void add_source(CollectionSource &source);
  // Another collection asked for items this one cannot provide; null for none.
  void set_fallback(Collection *fallback);

  // The stored value under the name, made or loaded on demand when a type is given
  // (without one, neither sources nor the fallback are asked). key_error when absent.
  Variant &get_item(const std::string &name, const CollectionItemTypeBase *type);
  // As get_item, null when absent.
  Variant *find_item(const std::string &name, const CollectionItemTypeBase *type);
  // The first registered type that accepts the stored value, or null.
  const CollectionItemTypeBase *get_type_for_item(const Variant &value) const;
  // Stores a copy of the value and runs the type's notify callbacks (type may be null).
  // key_error when the name is taken; when a callback throws, the item is removed again.
  void add_item(const std::string &name, const CollectionItemTypeBase *type, const Variant &value);
  // A new stream over a file that is not an item, from the first source that has it; owned
  // by the caller, null when no source has the name.
  IO::Seekable *open_raw(const std::string &name) const;
  // The stored items the type accepts (every item when type is null), in name order: their
  // values into `values` and names into `names` (either may be null). With
  // `include_sources`, `names` then gets the names only the sources have, sorted, once each.
  void list_items(std::vector<Variant *> *values, std::vector<std::string> *names,
                  const CollectionItemTypeBase *type, bool include_sources);
  // Loads every item of the type that some source offers and that is not held yet.
  void load_items(const CollectionItemTypeBase *type);

  // The registered item types, in registration order.
  const std::vector<std::unique_ptr<CollectionItemTypeBase>> &get_types() const { return types; }

  // Registers an item type for T (a loadable one for a concrete class with a nested
  // Loader) and returns it for configuration: keyword, suffixes, bases, creator, notify.
  template <typename T>
  CollectionItemType<T> &add_type();
  // The type of T, else of the types with an extractor to T the first whose suffix the
  // name has, else the last of them; null when none.
  template <typename T>
  const CollectionItemTypeBase *get_item_type(std::string_view name) const;
  // The T a stored value holds, directly or through its type's extractor to T;
  // type_mismatch otherwise.
  template <typename T>
  T *extract(const Variant &value) const;
  // The item as a T, made or loaded on demand. key_error when absent, type_mismatch when
  // it is of another class that converts to no T.
  template <typename T>
  T &get(std::string_view name);
  // As get, null when absent.
  template <typename T>
  T *find(std::string_view name);
  // Takes ownership of the item on success. std::invalid_argument "Collection::add(item)"
  // for null; when adding fails, the exception passes on and the caller keeps the object.
  template <typename T>
  void add(const std::string &name, T *item);

protected:
  // For a creator: whether its item was asked for with get, which fails without it, rather
  // than with find, which gives null; a creator can then report what it lacks.
  bool is_required() const { return !loading.empty() && loading.back().required; }

private:
  using ItemMap = std::map<std::string, Variant, std::less<>>;

  Variant *find_stored(std::string_view name) {
    auto i = index.find(name);
    return i == index.end() ? nullptr : i->second;
  }
  // 0 unavailable (or held with another class), 1 held, 2 loadable from a source.
  int get_status(const std::string &name, const CollectionItemTypeBase &type) const;
  const CollectionItemTypeBase *find_compatible_type(const CollectionItemTypeBase &type) const;
  // The search of find_item; `required` tells creators that get_item asked.
  Variant *request(const std::string &name, const CollectionItemTypeBase *type, bool required);
  // Makes or loads a missing item into this collection; false when nothing provides it.
  bool provide(const std::string &name, const CollectionItemTypeBase &type, bool required);
  class LoadingGuard;

  std::vector<std::unique_ptr<CollectionItemTypeBase>> types;
  ItemMap items;
  // The same items by hash, for look-ups: keys view the names held in `items`.
  std::unordered_map<std::string_view, Variant *> index;
  std::vector<CollectionSource *> sources;
  Collection *fallback = nullptr;
  struct Loading {
    std::string_view name;
    bool required;
  };
  // Items being made or loaded right now, to catch items that refer to themselves.
  std::vector<Loading> loading;
};

// Reads a collection file: each loadable item type's keyword with a name and a block of
// sub-statements defines an item of that type inline.
class Collection::Loader : public DataFile::Loader {
public:
  explicit Loader(Collection &collection);
  ~Loader() override;

  Collection &get_collection() const { return coll; }
  // For the running statement: applies its block to a new T and adds it under the name.
  template <typename T>
  void load_item(const std::string &name);

private:
  Collection &coll;
};

// T's own loader, built over the object and, when it takes one, the collection.
template <typename T, bool with_collection>
class Collection::ItemLoader : public T::Loader {
public:
  ItemLoader(T &object, Collection &collection)
    requires with_collection
      : T::Loader(object, collection) {}
  ItemLoader(T &object, Collection &)
    requires(!with_collection)
      : T::Loader(object) {}
};

}  // namespace Qel::DataFile

// The item types and the typed operations above, which need each other.
#include "datafile/collection_item_type.h"

#endif
