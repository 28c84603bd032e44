#ifndef QEL_GRAPHICS_ERROR_DIALOG_H
#define QEL_GRAPHICS_ERROR_DIALOG_H

#include <exception>
#include "core/error_reporter.h"

namespace Qel::Graphics {

class Display;

// The display's error reporter, current while the display lives. It shows nothing
// yet, so the application frame prints uncaught errors on the console.
class ErrorDialog: public Debug::ErrorReporter {
public:
  explicit ErrorDialog(Display &d): display(d) { }

  bool report_uncaught_exception(const std::exception &) override;

private:
  Display &display;
};

}  // namespace Qel::Graphics

#endif
