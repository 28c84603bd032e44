#ifndef QEL_FS_STAT_H
#define QEL_FS_STAT_H

#include "core/time.h"
#include "fs/path.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Qel {
namespace FS {

enum FileType {
  UNKNOWN = 0,  // devices, FIFOs, sockets, and a missing file
  REGULAR = 1,
  DIRECTORY = 2,
  SYMLINK = 3
};

// The status of one file as stat or lstat found it. A missing file is a normal
// result: exists() is false and every other field is zero or empty. The owner and
// group names are looked up on first demand, both at once.
class Stat {
public:
  struct OwnerInfo {
    std::int32_t uid;
    std::int32_t gid;
  };

  // The status of a missing file.
  Stat();
  Stat(const Stat &other);
  Stat &operator=(const Stat &other);
  ~Stat();

  bool exists() const { return exists_; }
  FileType get_type() const { return type; }
  std::uint64_t get_size() const { return size; }
  // Space allocated on disk, in bytes.
  std::uint64_t get_alloc_size() const { return alloc_size; }
  // Whole seconds only; the fraction is dropped.
  Time::Instant get_modify_time() const { return modify_time; }
  // "None" for the id -1, the decimal id when the databases have no entry.
  const std::string &get_owner() const;
  const std::string &get_group() const;

private:
  friend Stat stat(const Path &);
  friend Stat lstat(const Path &);
  // Runs stat or lstat; a missing file gives the default status.
  static Stat query(const Path &path, bool follow_links);
  void look_up_names() const;

  bool exists_ = false;
  FileType type = UNKNOWN;
  std::uint64_t size = 0;
  std::uint64_t alloc_size = 0;
  Time::Instant modify_time = 0;
  mutable std::string owner;
  mutable std::string group;
  std::unique_ptr<OwnerInfo> owner_info;
};

// Status following symbolic links.
Stat stat(const Path &path);
// Status of the entry itself; a symbolic link gives SYMLINK.
Stat lstat(const Path &path);
// Whether the path can be reached; a dangling symbolic link does not exist.
bool exists(const Path &path);

}  // namespace FS
}  // namespace Qel

#endif
