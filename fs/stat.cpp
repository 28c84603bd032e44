/*
 * Reads a file's status through stat or lstat into a Stat and names its owner and group from the
 * system user and group databases. query fills every field and keeps the numeric ids in
 * owner_info; get_owner and get_group call look_up_names once a name is still empty, which fills
 * both names. A default Stat has no owner_info, so its names stay empty.
 */
#include "fs/stat.h"

#include "core/except.h"
#include "strings/format.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Qel {
namespace FS {

namespace {

FileType file_type(mode_t mode) {
  switch (mode & S_IFMT) {
  case S_IFREG: return REGULAR;
  case S_IFDIR: return DIRECTORY;
  case S_IFLNK: return SYMLINK;
  default: return UNKNOWN;
  }
}

std::string user_name(std::int32_t uid) {
  if (uid == -1)
    return "None";
  char buf[1024];
  struct passwd entry;
  struct passwd *found = nullptr;
  // A failed lookup, a missing entry, or an entry too large for the 1024-byte buffer all fall back
  // to the decimal id.
  if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buf, sizeof(buf), &found) != 0 || !found)
    return format("%d", uid);
  return entry.pw_name;
}

std::string group_name(std::int32_t gid) {
  if (gid == -1)
    return "None";
  char buf[1024];
  struct group entry;
  struct group *found = nullptr;
  if (::getgrgid_r(static_cast<gid_t>(gid), &entry, buf, sizeof(buf), &found) != 0 || !found)
    return format("%d", gid);
  return entry.gr_name;
}

}  // namespace

Stat::Stat() = default;

Stat::Stat(const Stat &other)
    : exists_(other.exists_), type(other.type), size(other.size), alloc_size(other.alloc_size),
      modify_time(other.modify_time), owner(other.owner), group(other.group),
      owner_info(other.owner_info ? new OwnerInfo(*other.owner_info) : nullptr) {
}

Stat &Stat::operator=(const Stat &other) {
  if (this != &other) {
    // The copy is made before any field changes, so a failed allocation leaves this Stat as it
    // was.
    std::unique_ptr<OwnerInfo> info(other.owner_info ? new OwnerInfo(*other.owner_info) : nullptr);
    exists_ = other.exists_;
    type = other.type;
    size = other.size;
    alloc_size = other.alloc_size;
    modify_time = other.modify_time;
    owner = other.owner;
    group = other.group;
    owner_info = std::move(info);
  }
  return *this;
}

Stat::~Stat() = default;

void Stat::look_up_names() const {
  owner = user_name(owner_info->uid);
  group = group_name(owner_info->gid);
}

const std::string &Stat::get_owner() const {
  if (owner_info && owner.empty())
    look_up_names();
  return owner;
}

const std::string &Stat::get_group() const {
  if (owner_info && group.empty())
    look_up_names();
  return group;
}

Stat Stat::query(const Path &path, bool follow_links) {
  struct stat st;
  int rc = follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) {
    // errno is saved before format runs, since that call may change it.
    int err = errno;
    if (err == ENOENT)
      return Stat();
    throw system_error(format(follow_links ? "stat(%s)" : "lstat(%s)", path), err);
  }
  Stat s;
  s.exists_ = true;
  s.type = file_type(st.st_mode);
  s.size = static_cast<std::uint64_t>(st.st_size);
  // st_blocks counts 512-byte units: 8 blocks give 8 << 9 = 4096 bytes.
  s.alloc_size = static_cast<std::uint64_t>(st.st_blocks) << 9;
  // The nanoseconds of st_mtim are dropped; the seconds are scaled by 1000000 into the Instant.
  s.modify_time = Time::Instant(static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000);
  s.owner_info.reset(new OwnerInfo{static_cast<std::int32_t>(st.st_uid), static_cast<std::int32_t>(st.st_gid)});
  return s;
}

Stat stat(const Path &path) {
  return Stat::query(path, true);
}

Stat lstat(const Path &path) {
  return Stat::query(path, false);
}

bool exists(const Path &path) {
  // Only existence is asked, so no Stat is built and no error is thrown.
  return ::access(path.c_str(), F_OK) == 0;
}

}  // namespace FS
}  // namespace Qel
