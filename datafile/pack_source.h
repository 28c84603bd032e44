#ifndef QEL_DATAFILE_PACK_SOURCE_H
#define QEL_DATAFILE_PACK_SOURCE_H

#include "core/refptr.h"
#include "datafile/collection_source.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace Qel::IO {
class Seekable;
}

namespace Qel::DataFile {

// Items inside pack files. A pack begins with an index in data-file form (any syntax):
//
//   base_offset 120;                      where the packed bytes begin in the pack
//   file "a.mesh" { slice 0 1042; };      a packed file at base_offset + 0, 1042 bytes
//   file "defs.qdc" { slice 1042 77; object "red.mat" "material"; };
//   __end;
//
// and carries the packed files' bytes behind it. A file without "object" is an item under
// its own name, of any type whose suffix it has; a file with objects is a collection file
// that defines them, loaded whole by the collection's file loader when one of them is
// asked for, as a type that the object's keyword defines; objects it turns out not to
// define are no longer offered. Packs added later win for every name they register.
class PackSource : public CollectionSource {
public:
  class Pack;
  class File;
  struct Object;
  struct FileInfo {
    std::string name;
    std::int64_t size;
  };

  PackSource();
  PackSource(const PackSource &other);
  PackSource &operator=(const PackSource &other);
  ~PackSource() override;

  // Adds the pack file, or the pack read from io (which the caller keeps open while the
  // source is used) under a name for matching and errors. With a filter, only packed
  // files whose names the regular expression matches (anywhere, unless anchored) are
  // registered. A pack added before is not read again; its files are registered anew.
  void add_pack_file(const std::string &filename);
  void add_pack_file(const std::string &filename, const std::string &filter);
  void add_pack_io(IO::Seekable &io, const std::string &filename);
  void add_pack_io(IO::Seekable &io, const std::string &filename, const std::string &filter);

  bool is_loadable(const CollectionItemTypeBase &type, const std::string &name) const override;
  std::list<std::string> get_names(const CollectionItemTypeBase &type) const override;
  void load(Collection &collection, const CollectionItemTypeBase &type, const std::string &name) override;
  IO::Seekable *open(const std::string &name) override;

  // The registered packed files in name order, with their lengths.
  std::vector<FileInfo> list_files() const;

private:
  void add_pack(IO::Seekable *io, const std::string &filename, const std::string &filter);
  void copy_from(const PackSource &other);
  void forget_undefined_objects(Collection &collection, const File &file);

  std::list<Pack> packs;
  std::map<std::string, File *> files;
  std::map<std::string, Object *> objects;
};

// An item a packed file defines; keyword empty for a file that is an item by itself.
struct PackSource::Object {
  File *file;
  std::string name;
  std::string keyword;
};

class PackSource::File {
public:
  class Loader;

  File(Pack &pack, const std::string &filename);

  // A new stream over the packed bytes. For a pack added by name, each stream opens the
  // pack file once more and closes it when the stream goes.
  RefPtr<IO::Seekable> open() const;
  // "<pack>/<file>": the source name of the packed file's errors.
  std::string get_full_name() const;

  Pack *pack;
  std::string filename;
  std::int64_t offset = 0;
  std::int64_t length = 0;
  // Set when the index declared objects for this file.
  bool collection = false;
  std::list<Object> objects;
};

class PackSource::Pack {
public:
  class Loader;

  Pack(const std::string &filename, IO::Seekable *io);

  std::string filename;
  // The caller's stream, or null for a pack read from its file.
  IO::Seekable *io;
  std::int64_t base_offset = 0;
  std::list<File> files;
};

}  // namespace Qel::DataFile

#endif
