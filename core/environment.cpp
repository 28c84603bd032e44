#include "core/environment.h"

#include <cstdlib>

#include "core/mutex.h"

namespace Qel {

namespace {

Mutex &environment_lock() {
  static Mutex mutex;
  return mutex;
}

}  // namespace

std::string getenv(const std::string &name) {
  MutexLock lock(environment_lock());
  // The copy is made under the lock: the value may go away with the next setenv.
  const char *value = ::getenv(name.c_str());
  return value ? std::string(value) : std::string();
}

void setenv(const std::string &name, const std::string &value) {
  MutexLock lock(environment_lock());
  ::setenv(name.c_str(), value.c_str(), 1);
}

void unsetenv(const std::string &name) {
  MutexLock lock(environment_lock());
  ::unsetenv(name.c_str());
}

}  // namespace Qel
