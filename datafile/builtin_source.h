#ifndef QEL_DATAFILE_BUILTIN_SOURCE_H
#define QEL_DATAFILE_BUILTIN_SOURCE_H

#include "datafile/collection_source.h"

#include <cstddef>
#include <map>
#include <string>

namespace Qel::DataFile {

// Items in byte blocks the program carries, served under file names without any file
// system. The blocks are not copied: they must stay valid and unchanged while the source
// is used (texts with static lifetime).
class BuiltinSource : public CollectionSource {
public:
  BuiltinSource();
  ~BuiltinSource() override;

  // Registers a block under the name, replacing an earlier one of that name.
  void add_file(const std::string &name, const char *data, std::size_t size);
  // A zero-terminated text, without its terminating zero; std::invalid_argument for null.
  void add_file(const std::string &name, const char *text);

  bool is_loadable(const CollectionItemTypeBase &type, const std::string &name) const override;
  std::list<std::string> get_names(const CollectionItemTypeBase &type) const override;
  void load(Collection &collection, const CollectionItemTypeBase &type, const std::string &name) override;
  // A new read-only IO::Memory over the block, or null.
  IO::Seekable *open(const std::string &name) override;

private:
  struct Block {
    const char *data;
    std::size_t size;
  };

  std::map<std::string, Block> files;
};

}  // namespace Qel::DataFile

#endif
