#ifndef QEL_CORE_THREAD_H
#define QEL_CORE_THREAD_H

#include <atomic>
#include <memory>
#include <string>

#include "core/noncopyable.h"

namespace Qel {

// A named system thread whose body is main(). The object is created idle; launch
// starts the body once. The system thread carries the name when it fits the
// system's limit of 15 bytes; a longer name leaves it unnamed.
//
// There is no safe way to end a thread from outside, so kill only asks: it marks the
// thread killed, and the body sees that through is_killed() and returns. A body must
// end once killed, since the destructor (kill, then join) waits for it. A subclass
// that wants an orderly end stops its body and joins in its own destructor, before
// its members go away.
class Thread : private NonCopyable {
public:
  explicit Thread(const std::string &name = std::string());
  ~Thread() override;

  // Starts the body; a second call throws already_called "Thread::launch", also
  // after join. A failure to create the system thread throws system_error
  // "pthread_create" and leaves the thread unlaunched.
  void launch();
  // Waits for the body to end; does nothing for a thread never launched or joined.
  void join();
  // Asks a running body to end; does nothing in any other state.
  void kill();

protected:
  virtual void main() = 0;

  // True once kill has been called while the body ran.
  bool is_killed() const;

private:
  enum State { CREATED, RUNNING, FINISHED, KILLED, JOINED };

  static void *entry(void *arg);

  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::string name_;
  std::atomic<int> state_;
};

}  // namespace Qel

#endif
