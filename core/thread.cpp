#include "core/thread.h"

#include <pthread.h>

#include "core/except.h"

namespace Qel {

struct Thread::Handle {
  pthread_t id;
};

Thread::Thread(const std::string &name) : name_(name), state_(CREATED) {}

Thread::~Thread() {
  kill();
  join();
}

void Thread::launch() {
  int expected = CREATED;
  // Running is set before the thread exists, so that the body's own end always
  // comes after it.
  if (!state_.compare_exchange_strong(expected, RUNNING))
    throw already_called("Thread::launch");
  auto handle = std::make_unique<Handle>();
  if (int err = pthread_create(&handle->id, nullptr, &Thread::entry, this)) {
    state_ = CREATED;
    throw system_error("pthread_create", err);
  }
  handle_ = std::move(handle);
}

void Thread::join() {
  int state = state_;
  if (state == CREATED || state == JOINED)
    return;
  pthread_join(handle_->id, nullptr);
  state_ = JOINED;
}

void Thread::kill() {
  int expected = RUNNING;
  state_.compare_exchange_strong(expected, KILLED);
}

bool Thread::is_killed() const {
  return state_ == KILLED;
}

void *Thread::entry(void *arg) {
  Thread *self = static_cast<Thread *>(arg);
  // The system refuses names longer than 15 bytes; the thread then runs unnamed.
  if (!self->name_.empty())
    pthread_setname_np(pthread_self(), self->name_.c_str());
  self->main();
  // A killed thread stays killed; only a running one becomes finished.
  int expected = RUNNING;
  self->state_.compare_exchange_strong(expected, FINISHED);
  return nullptr;
}

}  // namespace Qel
