#include "datafile/directory_source.h"

#include "datafile/collection.h"
#include "datafile/parser.h"
#include "fs/dir.h"
#include "io/file.h"

#include <vector>

namespace Qel::DataFile {

namespace {

// Reading ignores the creation flags; they never touch a file opened this way.
IO::BufferedFile *open_file(const FS::Path &path) {
  return new IO::BufferedFile(path.str(), IO::READ, IO::File::CREATE | IO::File::TRUNCATE);
}

}  // namespace

DirectorySource::DirectorySource() = default;

DirectorySource::~DirectorySource() = default;

void DirectorySource::add_directory(const FS::Path &directory, bool replace) {
  // Listed before anything changes, so a directory that cannot be read leaves the map as it was.
  std::vector<std::string> names = FS::list_directory(directory);
  for (const std::string &name : names) {
    if (replace)
      files.insert_or_assign(name, directory / FS::Path(name));
    else
      files.try_emplace(name, directory / FS::Path(name));
  }
}

bool DirectorySource::is_loadable(const CollectionItemTypeBase &, const std::string &name) const {
  return files.count(name) != 0;
}

std::list<std::string> DirectorySource::get_names(const CollectionItemTypeBase &type) const {
  return names_matching(files, type);
}

void DirectorySource::load(Collection &collection, const CollectionItemTypeBase &type, const std::string &name) {
  auto found = files.find(name);
  if (found == files.end())
    return;
  std::unique_ptr<IO::BufferedFile> file(open_file(found->second));
  Parser parser(*file, found->second.str());
  type.load_item(collection, parser, name);
}

IO::Seekable *DirectorySource::open(const std::string &name) {
  auto found = files.find(name);
  if (found == files.end())
    return nullptr;
  return open_file(found->second);
}

}  // namespace Qel::DataFile
