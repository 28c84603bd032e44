#ifndef QEL_CORE_ENVIRONMENT_H
#define QEL_CORE_ENVIRONMENT_H

#include <string>

namespace Qel {

// Access to the process environment under one process-wide lock, so that threads
// using these functions never see it half-changed. Direct calls of the C library's
// functions are not covered.

// The variable's value; an empty string when it is unset (or set to the empty text).
std::string getenv(const std::string &name);
// Sets the variable, replacing any value it had.
void setenv(const std::string &name, const std::string &value);
// Removes the variable.
void unsetenv(const std::string &name);

}  // namespace Qel

#endif
