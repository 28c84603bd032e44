#ifndef QEL_FS_LOCATIONS_H
#define QEL_FS_LOCATIONS_H

#include <string>
#include <vector>

#include "fs/path.h"

namespace Qel {
namespace FS {

// Where the program is and where its installed files lie.

// The real path of the first directory of PATH that holds an entry of that name, or the
// empty path. Empty elements of PATH are skipped (they do not mean the current
// directory); only existence is tested, not whether the file can be run.
Path find_in_path(const std::string &name);
// The same over the given directories.
Path find_in_directories(const std::string &name, const std::vector<Path> &dirs);

// The real directory of the executable run as command. The result is kept for the next
// call with the same command, which does not touch the disk; a call with another
// command replaces what the returned reference sees.
const Path &get_program_directory(const std::string &command);

// An installed program's directories, from the directory of the start-up command: a
// program in bin or sbin finds ../etc (/etc for /usr), ../share/<name> and
// ../lib/<name>; one in a bundle's MacOS directory finds its data in ../Resources;
// anywhere else all three are the program's own directory. Throw invalid_state
// "no startup command" before the application frame has recorded one.
Path get_config_directory();
Path get_data_directory();
Path get_library_directory();

}  // namespace FS
}  // namespace Qel

#endif
