#ifndef QEL_DATAFILE_OBJECT_LOADER_H
#define QEL_DATAFILE_OBJECT_LOADER_H

#include "datafile/except.h"
#include "datafile/loader.h"

#include <stdexcept>
#include <typeinfo>
#include <utility>

namespace Qel::DataFile {

class Collection;

// Bases of the loader classes that apply a data file to one object.
//
// Keyword tables. Every loader class whose keywords do not depend on the single loader
// keeps one table for all its loaders:
//
//   class Shape::Loader : public DataFile::ObjectLoader<Shape> {
//   public:
//     explicit Loader(Shape &s) : ObjectLoader(s) { set_actions(shared_actions<Loader>()); }
//   protected:
//     void init_actions() override;   // add_keyword(...) for Shape's keywords
//   };
//
//   class Circle::Loader : public DataFile::DerivedObjectLoader<Circle, Shape::Loader> {
//   public:
//     explicit Loader(Circle &c) : DerivedObjectLoader(c) { set_actions(shared_actions<Loader>()); }
//   protected:
//     void init_actions() override;   // Shape::Loader::init_actions(), then Circle's keywords
//   };
//
// That is the whole rule: each loader class binds its own table in its constructors, and
// its init_actions calls its base loader's init_actions first. init_actions runs when the
// table is still empty, from the constructor, so it reaches the class being constructed:
// the base's constructor fills the base's table with the base's keywords, and the derived
// constructor then swaps in its own table, which DerivedObjectLoader::set_actions allows
// once, and fills it with both. A class that adds no keywords (a collection's item loader)
// binds nothing and uses its base's table. A derived loader that does not go through
// DerivedObjectLoader gets "actions already set" when it binds, rather than a table that
// silently lacks keywords.

// Loads one object of class T, held by reference for the life of the loader.
template <typename T>
class ObjectLoader : public virtual Loader {
public:
  explicit ObjectLoader(T &object) : obj(object) {}

  T &get_object() const { return obj; }

protected:
  T &obj;
};

// An object loader whose keywords may refer to items of a collection by name.
template <typename T, typename Coll = Collection>
class CollectionObjectLoader : public ObjectLoader<T> {
public:
  explicit CollectionObjectLoader(T &object, Coll *collection = nullptr)
      : ObjectLoader<T>(object), coll(collection) {}
  CollectionObjectLoader(T &object, Coll &collection) : ObjectLoader<T>(object), coll(&collection) {}

  // no_collection naming T when the loader was made without one.
  Coll &get_collection() const {
    if (!coll)
      throw no_collection(typeid(T));
    return *coll;
  }

protected:
  Coll *coll;
};

// The loader of class T derived from the class that loader B loads: B's keywords and T's in
// one table (see above). The constructor arguments go on to B.
template <typename T, typename B>
class DerivedObjectLoader : public B {
public:
  template <typename... Args>
  explicit DerivedObjectLoader(T &object, Args &&...args) : B(object, std::forward<Args>(args)...), obj(object) {}

  T &get_object() const { return obj; }

  // Replaces the table B's constructor bound, once; "actions already set" after that or
  // when B filled a table of its own with add_keyword.
  void set_actions(Loader::ActionMap &table) {
    if (bound)
      throw std::logic_error("actions already set");
    this->rebind_actions(table);
    bound = true;
  }

protected:
  T &obj;

private:
  bool bound = false;
};

}  // namespace Qel::DataFile

#endif
