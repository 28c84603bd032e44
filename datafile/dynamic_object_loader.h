#ifndef QEL_DATAFILE_DYNAMIC_OBJECT_LOADER_H
#define QEL_DATAFILE_DYNAMIC_OBJECT_LOADER_H

#include "core/type_registry.h"
#include "datafile/except.h"
#include "datafile/loader.h"
#include "datafile/loader_actions.h"
#include "datafile/statement.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace Qel::DataFile {

class Collection;

// Loads an object whose class, derived from T, is named by the block's "type" statement:
//
//   type cube;
//   size 64;
//
// The name is looked up in the registry that get_type_registry returns; the registered
// class U is created with its own loader (U::Loader, given the collection when it takes one),
// which then receives every other statement of the block. A subclass only supplies the
// registry:
//
//   class Texture::GenericLoader : public DataFile::DynamicObjectLoader<Texture> {
//     const TypeRegistry &get_type_registry() const override;  // register_type<U>("cube")...
//   };
template <typename T, typename Coll = Collection>
class DynamicObjectLoader : public Loader {
public:
  // The registry's action for a class U: make a U and its loader.
  struct CreateObject {
    template <typename U>
    static void create_type(const std::string &, DynamicObjectLoader &loader) {
      loader.template create<U>();
    }
  };
  using TypeRegistry = Qel::TypeRegistry<CreateObject, DynamicObjectLoader &>;

  explicit DynamicObjectLoader(Coll *collection) : coll(collection) {
    set_actions(shared_actions<DynamicObjectLoader>());
  }
  ~DynamicObjectLoader() override = default;

  // Adds the object to a collection under its own class; the collection owns it then. When
  // the collection refuses it, the object stays here. "no store function" before a "type"
  // statement.
  void store_object(Coll &collection, const std::string &name) {
    if (!store_func)
      throw std::logic_error("no store function");
    store_func(collection, name, object.get());
    object.release();
  }

  // Takes the object out: the caller owns it. Null before a "type" statement.
  T *get_object() { return object.release(); }

protected:
  void init_actions() override {
    add_keyword("type", new LoaderFunc1<DynamicObjectLoader, const Symbol &>(&DynamicObjectLoader::type));
  }

  // "duplicate type statement" when the block named its class already; key_error for a
  // name the registry does not know, before anything is made.
  virtual void type(const Symbol &name) {
    if (object_loader)
      throw std::logic_error("duplicate type statement");
    get_type_registry().invoke(name.name, *this);
  }

  virtual const TypeRegistry &get_type_registry() const = 0;

  // The object the "type" statement made, still owned here; null before.
  T *get_created_object() const { return object.get(); }

private:
  using StoreFunc = void (*)(Coll &, const std::string &, T *);

  template <typename U>
  void create() {
    object.reset(new U);
    U &created = static_cast<U &>(*object);
    using ULoader = typename U::Loader;
    if constexpr (std::is_constructible_v<ULoader, U &, Coll &>) {
      if (!coll)
        throw no_collection(typeid(U));
      object_loader = std::make_unique<ULoader>(created, *coll);
    } else {
      object_loader = std::make_unique<ULoader>(created);
    }
    add_auxiliary_loader(*object_loader);
    store_func = &store_as<U>;
  }

  template <typename U>
  static void store_as(Coll &collection, const std::string &name, T *item) {
    collection.template add<U>(name, static_cast<U *>(item));
  }

  Coll *coll;
  std::unique_ptr<T> object;
  // Destroyed before the object it refers to.
  std::unique_ptr<Loader> object_loader;
  StoreFunc store_func = nullptr;
};

}  // namespace Qel::DataFile

#endif
