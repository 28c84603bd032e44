/*
 * Finds files along PATH and works out where the running program and its installed files lie.
 * Every lookup ends in real_path, so what is found is absolute with its links resolved.
 * get_program_directory keeps its answer in function statics, and the three getters rewrite the
 * start-up program directory by its last component.
 */
#include "fs/locations.h"

#include "core/application.h"
#include "core/environment.h"
#include "core/except.h"
#include "fs/dir.h"
#include "fs/stat.h"
#include "strings/utils.h"

namespace Qel {
namespace FS {

namespace {

std::vector<Path> path_directories() {
  std::vector<Path> dirs;
  for (const std::string &piece : split(getenv("PATH"), ':'))
    dirs.emplace_back(piece);
  return dirs;
}

// The program directory of the recorded start-up command.
Path startup_program_directory() {
  const char *argv0 = Application::get_argv0();
  if (!argv0)
    throw invalid_state("no startup command");
  return get_program_directory(argv0);
}

}  // namespace

Path find_in_path(const std::string &name) {
  return find_in_directories(name, path_directories());
}

Path find_in_directories(const std::string &name, const std::vector<Path> &dirs) {
  Path relative_name(name);
  for (const Path &dir : dirs) {
    Path candidate = dir / relative_name;
    // exists follows symbolic links, so a dangling link in an earlier directory is passed over.
    if (exists(candidate))
      return real_path(candidate);
  }
  return Path();
}

const Path &get_program_directory(const std::string &command) {
  static std::string last_command;
  static Path directory;
  if (command == last_command)
    return directory;

  Path found;
  // A command holding a slash is already a path and skips the search; a bare name not found in
  // PATH falls back to a path from the current directory.
  if (command.find('/') == std::string::npos)
    found = find_in_path(command);
  if (found.empty())
    found = real_path(Path(command));
  // Both are replaced only once nothing can throw any more.
  directory = get_directory(found);
  last_command = command;
  return directory;
}

Path get_config_directory() {
  Path dir = startup_program_directory();
  std::string last = dir[-1];
  if (last == "bin" || last == "sbin") {
    // The directory comes from real_path and is absolute, so ".." drops bin lexically: /usr/bin
    // becomes /usr and then /, giving /etc, while /opt/x/bin gives /opt/x/etc.
    dir /= "..";
    if (dir[-1] == "usr")
      dir /= "..";
    dir /= "etc";
  }
  return dir;
}

Path get_data_directory() {
  Path dir = startup_program_directory();
  std::string last = dir[-1];
  if (last == "bin" || last == "sbin")
    dir = dir / ".." / "share" / Application::get_name();
  else if (last == "MacOS")
    dir = dir / ".." / "Resources";
  return dir;
}

Path get_library_directory() {
  Path dir = startup_program_directory();
  std::string last = dir[-1];
  if (last == "bin" || last == "sbin")
    dir = dir / ".." / "lib" / Application::get_name();
  return dir;
}

}  // namespace FS
}  // namespace Qel
