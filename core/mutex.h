#ifndef QEL_CORE_MUTEX_H
#define QEL_CORE_MUTEX_H

#include <memory>

#include "core/noncopyable.h"

namespace Qel {

class Semaphore;

// A plain (non-recursive) lock over the system mutex. Failures of the system calls
// throw system_error with the call's name and the result code.
class Mutex : private NonCopyable {
public:
  Mutex();
  ~Mutex() override;

  void lock();
  // True when the lock was taken; false when another holder has it.
  bool trylock();
  void unlock();

private:
  friend class Semaphore;
  struct Private;
  std::unique_ptr<Private> priv_;
};

// Holds a mutex locked for its own lifetime.
class MutexLock {
public:
  explicit MutexLock(Mutex &mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() { mutex_.unlock(); }

  MutexLock(const MutexLock &) = delete;
  MutexLock &operator=(const MutexLock &) = delete;

private:
  Mutex &mutex_;
};

}  // namespace Qel

#endif
