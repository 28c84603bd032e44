#include "core/throw_hook.h"

#include <dlfcn.h>

#include <atomic>
#include <exception>

// No throw expression may appear in this file: the compiler's own declaration of
// __cxa_throw would clash with the definition below.

namespace Qel::Debug {

namespace {

using ThrowEntry = void (*)(void *, void *, void (*)(void *));

std::atomic<bool> trace_enabled{false};
std::atomic<ThrowEntry> runtime_throw{nullptr};

ThrowEntry find_runtime_throw() {
  ThrowEntry entry = nullptr;
  if (void *self = dlopen(nullptr, RTLD_LAZY)) {
    entry = reinterpret_cast<ThrowEntry>(dlvsym(self, "__cxa_throw", "CXXABI_1.3"));
    dlclose(self);
  }
  runtime_throw.store(entry, std::memory_order_relaxed);
  return entry;
}

// Found during static initialisation; a throw from an earlier static initialiser looks
// it up itself.
const bool runtime_throw_found [[maybe_unused]] = find_runtime_throw() != nullptr;

Backtrace &last_backtrace() {
  thread_local Backtrace backtrace;
  return backtrace;
}

}  // namespace

void enable_exception_trace(bool enable) {
  trace_enabled.store(enable, std::memory_order_relaxed);
}

const Backtrace &get_exception_backtrace() {
  return last_backtrace();
}

}  // namespace Qel::Debug

// Hidden, so that it takes the throws compiled into the program and no others: exported,
// it would also take over the throws of every shared library. Under AddressSanitizer the
// program's throws thus bypass the sanitizer's own interceptor of __cxa_throw; that is
// harmless, because the compiler already unpoisons the stack before every throw.
extern "C" __attribute__((visibility("hidden"), noreturn)) void __cxa_throw(void *object, void *type,
                                                                              void (*destructor)(void *)) {
  using namespace Qel::Debug;
  if (trace_enabled.load(std::memory_order_relaxed)) {
    try {
      last_backtrace() = Backtrace::create();
    } catch (...) {
      // Out of memory while tracing: the exception being thrown matters more.
    }
  }
  ThrowEntry entry = runtime_throw.load(std::memory_order_relaxed);
  if (!entry)
    entry = find_runtime_throw();
  if (entry)
    entry(object, type, destructor);
  std::terminate();
}
