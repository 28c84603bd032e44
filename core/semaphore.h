#ifndef QEL_CORE_SEMAPHORE_H
#define QEL_CORE_SEMAPHORE_H

#include <memory>

#include "core/noncopyable.h"
#include "core/time.h"

namespace Qel {

// A counting semaphore whose count never exceeds its limit: a signal given while the
// count is at the limit is lost. The count starts at 0.
class Semaphore : private NonCopyable {
public:
  explicit Semaphore(unsigned limit);
  ~Semaphore() override;

  // Raises the count by one (unless at the limit) and wakes one waiter.
  void signal();
  // Blocks until the count is above 0, then takes one.
  void wait();
  // As wait, but gives up when the time-out has passed: true when a count was taken.
  // The deadline is taken on the wall clock.
  bool wait(Time::Duration timeout);

private:
  struct Private;
  std::unique_ptr<Private> priv_;
};

}  // namespace Qel

#endif
