#ifndef QEL_DATAFILE_DIRECTORY_SOURCE_H
#define QEL_DATAFILE_DIRECTORY_SOURCE_H

#include "datafile/collection_source.h"
#include "fs/path.h"

#include <map>
#include <string>

namespace Qel::DataFile {

// Items in plain files of directories. The entries of a directory are listed once, when
// it is added, and served by their bare names; subdirectories are not entered (one is
// listed under its own name, like a file).
class DirectorySource : public CollectionSource {
public:
  DirectorySource();
  ~DirectorySource() override;

  // Maps every entry name of the directory to its path. A name seen in an earlier
  // directory keeps that one's path unless replace is set.
  void add_directory(const FS::Path &directory, bool replace);

  bool is_loadable(const CollectionItemTypeBase &type, const std::string &name) const override;
  std::list<std::string> get_names(const CollectionItemTypeBase &type) const override;
  void load(Collection &collection, const CollectionItemTypeBase &type, const std::string &name) override;
  // A new IO::BufferedFile on the named entry, or null.
  IO::Seekable *open(const std::string &name) override;

private:
  std::map<std::string, FS::Path> files;
};

}  // namespace Qel::DataFile

#endif
