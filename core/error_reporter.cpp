/*
 * Keeps a stack of reporters linked through each one's previous pointer, with current_reporter on
 * top; construction pushes and destruction pops.
 */
#include "core/error_reporter.h"

namespace Qel::Debug {

namespace {

ErrorReporter *current_reporter = nullptr;

}  // namespace

ErrorReporter::ErrorReporter() : previous(current_reporter) {
  current_reporter = this;
}

ErrorReporter::~ErrorReporter() {
  current_reporter = previous;
}

ErrorReporter *get_error_reporter() {
  return current_reporter;
}

}  // namespace Qel::Debug
