#ifndef QEL_CORE_ERROR_REPORTER_H
#define QEL_CORE_ERROR_REPORTER_H

#include <exception>

#include "core/noncopyable.h"

namespace Qel::Debug {

// Offered every uncaught exception before the application frame prints it (the
// windowing layer shows it in a dialog, for instance). Constructing a reporter makes it
// the current one; destroying it reinstalls the one that was current before, so
// reporters must be destroyed in the reverse order of their construction.
class ErrorReporter : private NonCopyable {
public:
  ErrorReporter();
  ~ErrorReporter() override;

  // True when the exception has been reported and nothing else should be printed.
  virtual bool report_uncaught_exception(const std::exception &error) = 0;

private:
  ErrorReporter *previous;
};

// The current reporter, or null.
ErrorReporter *get_error_reporter();

}  // namespace Qel::Debug

#endif
