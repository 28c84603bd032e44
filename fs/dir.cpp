#include "fs/dir.h"

#include "core/except.h"
#include "fs/stat.h"
#include "strings/regex.h"
#include "strings/utils.h"

#include <cerrno>
#include <cstdio>
#include <deque>
#include <dirent.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace Qel {
namespace FS {

not_a_directory::not_a_directory(const std::string &path) : std::runtime_error(path) {
}

not_a_directory::~not_a_directory() = default;

void mkdir(const Path &path, int mode) {
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0)
    throw system_error("mkdir");
}

void rmdir(const Path &path) {
  if (::rmdir(path.c_str()) != 0)
    throw system_error("rmdir");
}

void unlink(const Path &path) {
  if (::unlink(path.c_str()) != 0)
    throw system_error("unlink");
}

void rename(const Path &from, const Path &to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    throw system_error("rename");
}

Path readlink(const Path &path) {
  char buf[4096];
  ssize_t len = ::readlink(path.c_str(), buf, sizeof(buf));
  if (len < 0)
    throw system_error("readlink");
  return Path(std::string(buf, static_cast<std::size_t>(len)));
}

void chdir(const Path &path) {
  if (::chdir(path.c_str()) != 0)
    throw system_error("chdir");
}

Path getcwd() {
  char buf[1024];
  if (!::getcwd(buf, sizeof(buf)))
    throw system_error("getcwd");
  return Path(buf);
}

void make_directories(const Path &path, int mode) {
  Path done;
  for (const std::string &comp : path) {
    done /= Path(comp);
    Stat st = stat(done);
    if (!st.exists())
      mkdir(done, mode);
    else if (st.get_type() != DIRECTORY)
      throw not_a_directory(done.str());
  }
}

void remove_tree(const Path &path) {
  for (const std::string &name : list_directory(path)) {
    Path entry = path / Path(name);
    if (lstat(entry).get_type() == DIRECTORY)
      remove_tree(entry);
    else
      unlink(entry);
  }
  rmdir(path);
}

std::vector<std::string> list_directory(const Path &path, const std::string &pattern) {
  // Compiled first, so a bad pattern fails before the directory is opened.
  std::optional<Regex> regex;
  if (!pattern.empty())
    regex.emplace(pattern);

  std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir)
    throw system_error("opendir");
  std::vector<std::string> names;
  for (;;) {
    // readdir gives null both at the end and on failure; only errno tells them apart,
    // and a failure must not pass for a shorter listing.
    errno = 0;
    const struct dirent *entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0)
        throw system_error("readdir");
      break;
    }
    std::string name = entry->d_name;
    if (name != "." && name != ".." && (!regex || regex->match(name)))
      names.push_back(name);
  }
  return names;
}

std::vector<std::string> list_directory(const Path &path) {
  return list_directory(path, std::string());
}

Path real_path(const Path &path) {
  std::deque<std::string> queue(path.begin(), path.end());
  if (!path.is_absolute()) {
    Path cwd = getcwd();
    queue.insert(queue.begin(), cwd.begin(), cwd.end());
  }
  Path result;
  int links = 0;
  while (!queue.empty()) {
    Path candidate = result / Path(queue.front());
    queue.pop_front();
    if (lstat(candidate).get_type() == SYMLINK) {
      if (++links > 64)
        throw std::runtime_error("too many symbolic links");
      // The result stays at the link's directory, so a relative target is taken from
      // there and an absolute one starts again at the root.
      Path target = readlink(candidate);
      queue.insert(queue.begin(), target.begin(), target.end());
    } else {
      result = candidate;
    }
  }
  return result;
}

Path match_existing_case(const Path &path) {
  Path result;
  bool found = true;
  for (const std::string &comp : path) {
    if (!found || (result.empty() && (comp == "/" || comp == "."))) {
      result /= Path(comp);
      continue;
    }
    // An entry spelt exactly as asked wins over other spellings; otherwise the first
    // in listing order is taken.
    const std::string *match = nullptr;
    std::vector<std::string> names = list_directory(result.empty() ? Path(".") : result);
    for (const std::string &name : names) {
      if (name == comp) {
        match = &name;
        break;
      }
      if (!match && compare_nocase(name, comp) == 0)
        match = &name;
    }
    if (match) {
      result /= Path(*match);
    } else {
      result /= Path(comp);
      found = false;
    }
  }
  return result;
}

}  // namespace FS
}  // namespace Qel
