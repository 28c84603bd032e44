#ifndef QEL_FS_DIR_H
#define QEL_FS_DIR_H

#include "fs/path.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace Qel {
namespace FS {

// An existing path component that should be a directory but is not; the message is
// that path.
class not_a_directory : public std::runtime_error {
public:
  explicit not_a_directory(const std::string &path);
  ~not_a_directory() override;
};

// Thin layers over the system calls of the same names. A failure throws
// Qel::system_error named after the call.
void mkdir(const Path &path, int mode);
void rmdir(const Path &path);
void unlink(const Path &path);
void rename(const Path &from, const Path &to);
// The link's text as a path, so a relative target x comes back as ./x.
Path readlink(const Path &path);
void chdir(const Path &path);
Path getcwd();

// Creates every missing directory along the path. Throws not_a_directory at the first
// existing component that is no directory; what was made before stays.
void make_directories(const Path &path, int mode);
// Removes a directory with everything below it. Symbolic links are removed, never
// followed.
void remove_tree(const Path &path);
// Names of the entries (without "." and "..") in the system's order. A non-empty
// pattern keeps only names it matches somewhere; anchor it to match whole names.
std::vector<std::string> list_directory(const Path &path, const std::string &pattern);
std::vector<std::string> list_directory(const Path &path);
// The absolute path with every symbolic link resolved (at most 64 per call) and no
// "." or ".." left. Components that do not exist are kept as they are.
Path real_path(const Path &path);
// The path with each component spelt as the existing entry that matches it ignoring
// ASCII letter case; from the first component without a match on, the rest is kept.
Path match_existing_case(const Path &path);

}  // namespace FS
}  // namespace Qel

#endif
