#ifndef QEL_DATAFILE_COLLECTION_SOURCE_H
#define QEL_DATAFILE_COLLECTION_SOURCE_H

#include <list>
#include <string>

namespace Qel::IO {
class Seekable;
}

namespace Qel::DataFile {

class Collection;
class CollectionItemTypeBase;

// Where a collection finds the items it does not hold yet: a directory, a pack, built-in
// texts. The collection asks its sources in the order they were added; the first one that
// has a name provides it.
class CollectionSource {
public:
  virtual ~CollectionSource();

  // Whether the source has a file of that name that it would load as an item of the type.
  virtual bool is_loadable(const CollectionItemTypeBase &type, const std::string &name) const = 0;
  // The names the source could load as the type; any order, duplicates allowed.
  virtual std::list<std::string> get_names(const CollectionItemTypeBase &type) const = 0;
  // When the source has the name: reads it and adds the item to the collection, normally
  // through the type's load_item with a Parser whose source name identifies the file.
  // Otherwise does nothing.
  virtual void load(Collection &collection, const CollectionItemTypeBase &type, const std::string &name) = 0;
  // A new stream over the named file's bytes, owned by the caller; null when the source
  // does not have the name.
  virtual IO::Seekable *open(const std::string &name) = 0;
};

}  // namespace Qel::DataFile

#endif
