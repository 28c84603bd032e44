#ifndef QEL_CORE_THROW_HOOK_H
#define QEL_CORE_THROW_HOOK_H

#include "core/backtrace.h"

namespace Qel::Debug {

// Every throw compiled into the program passes through the program's own __cxa_throw,
// which forwards to the runtime's. With tracing on it first records the stack of the
// throw as the thread's last exception backtrace. Throws inside shared libraries (the
// standard library's own range errors, for instance) go straight to the runtime and are
// not recorded.

// Off at start.
void enable_exception_trace(bool enable);

// The calling thread's backtrace of its last traced throw; empty if none yet.
const Backtrace &get_exception_backtrace();

}  // namespace Qel::Debug

#endif
