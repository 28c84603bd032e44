/*
 * Declines every uncaught exception, so the caller reports it instead.
 */
#include "graphics/error_dialog.h"

namespace Qel::Graphics {

bool ErrorDialog::report_uncaught_exception(const std::exception &) {
  return false;
}

}  // namespace Qel::Graphics
