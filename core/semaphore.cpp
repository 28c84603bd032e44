#include "core/semaphore.h"

#include <pthread.h>

#include <cerrno>
#include <cstdint>

#include "core/except.h"
#include "core/mutex.h"
#include "core/mutex_private.h"

namespace Qel {

struct Semaphore::Private {
  Mutex mutex;
  pthread_cond_t cond;
  std::uint32_t limit;
  std::uint32_t count = 0;

  explicit Private(unsigned lim) : limit(lim) { pthread_cond_init(&cond, nullptr); }
  ~Private() { pthread_cond_destroy(&cond); }
  pthread_mutex_t *native() { return &mutex.priv_->mutex; }
};

Semaphore::Semaphore(unsigned limit) : priv_(std::make_unique<Private>(limit)) {}

Semaphore::~Semaphore() = default;

void Semaphore::signal() {
  MutexLock lock(priv_->mutex);
  if (priv_->count < priv_->limit)
    ++priv_->count;
  if (int err = pthread_cond_signal(&priv_->cond))
    throw system_error("pthread_cond_signal", err);
}

void Semaphore::wait() {
  MutexLock lock(priv_->mutex);
  while (priv_->count == 0) {
    if (int err = pthread_cond_wait(&priv_->cond, priv_->native()))
      throw system_error("pthread_cond_wait", err);
  }
  --priv_->count;
}

bool Semaphore::wait(Time::Duration timeout) {
  // pthread_cond_timedwait measures against CLOCK_REALTIME, the clock of Time::now.
  Time::Instant start = Time::now();
  // A time-out too long to add is as good as none; a deadline before the clock's epoch
  // has passed as surely as the epoch itself, which the system call still accepts.
  Time::Instant end = timeout > INT64_MAX - start ? INT64_MAX : timeout < -start ? 0 : start + timeout;
  timespec deadline = Time::to_timespec(end);
  MutexLock lock(priv_->mutex);
  while (priv_->count == 0) {
    int err = pthread_cond_timedwait(&priv_->cond, priv_->native(), &deadline);
    if (err == ETIMEDOUT)
      return false;
    if (err)
      throw system_error("pthread_cond_timedwait", err);
  }
  --priv_->count;
  return true;
}

}  // namespace Qel
