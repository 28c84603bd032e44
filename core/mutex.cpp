/*
 * Wraps a system mutex kept in a Private block, which Semaphore, as a friend, also reaches for its
 * condition waits. lock and unlock throw system_error on any nonzero result, and trylock returns
 * false only for EBUSY.
 */
#include "core/mutex.h"

#include <cerrno>

#include "core/except.h"
#include "core/mutex_private.h"

namespace Qel {

Mutex::Mutex() : priv_(std::make_unique<Private>()) {
  pthread_mutex_init(&priv_->mutex, nullptr);
}

Mutex::~Mutex() {
  pthread_mutex_destroy(&priv_->mutex);
}

void Mutex::lock() {
  if (int err = pthread_mutex_lock(&priv_->mutex))
    throw system_error("pthread_mutex_lock", err);
}

bool Mutex::trylock() {
  int err = pthread_mutex_trylock(&priv_->mutex);
  if (err == EBUSY)
    return false;
  if (err)
    throw system_error("pthread_mutex_trylock", err);
  return true;
}

void Mutex::unlock() {
  if (int err = pthread_mutex_unlock(&priv_->mutex))
    throw system_error("pthread_mutex_unlock", err);
}

}  // namespace Qel
