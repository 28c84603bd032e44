/*
 * Serves blocks held in memory as named files to a collection. add_file records each block's
 * pointer and size in a map ordered by name. load wraps the block in an IO::Memory stream and
 * passes it through a Parser to the item type's load_item; open returns a bare stream over the
 * block.
 */
#include "datafile/builtin_source.h"

#include "datafile/collection.h"
#include "datafile/parser.h"
#include "io/memory.h"

#include <cstring>
#include <stdexcept>

namespace Qel::DataFile {

BuiltinSource::BuiltinSource() = default;

BuiltinSource::~BuiltinSource() = default;

void BuiltinSource::add_file(const std::string &name, const char *data, std::size_t size) {
  files.insert_or_assign(name, Block{data, size});
}

void BuiltinSource::add_file(const std::string &name, const char *text) {
  if (!text)
    throw std::invalid_argument("BuiltinSource::add_file");
  add_file(name, text, std::strlen(text));
}

bool BuiltinSource::is_loadable(const CollectionItemTypeBase &, const std::string &name) const {
  // The type is not consulted, so any registered name counts as loadable for every type, whereas
  // get_names filters by the type's suffixes.
  return files.count(name) != 0;
}

std::list<std::string> BuiltinSource::get_names(const CollectionItemTypeBase &type) const {
  return names_matching(files, type);
}

void BuiltinSource::load(Collection &collection, const CollectionItemTypeBase &type, const std::string &name) {
  auto found = files.find(name);
  if (found == files.end())
    return;
  IO::Memory memory(found->second.data, found->second.size);
  Parser parser(memory, name);
  type.load_item(collection, parser, name);
}

IO::Seekable *BuiltinSource::open(const std::string &name) {
  auto found = files.find(name);
  if (found == files.end())
    return nullptr;
  return new IO::Memory(found->second.data, found->second.size);
}

}  // namespace Qel::DataFile
