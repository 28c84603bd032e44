/*
 * Captures the stack with backtrace() and names each address through dladdr, demangling symbol
 * names. The two stream operators print the frames one per line.
 */
#include "core/backtrace.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <ostream>

#include "core/demangle.h"

namespace Qel::Debug {

Backtrace Backtrace::create() {
  void *addresses[max_frames];
  // Frames beyond max_frames are dropped; count is how many were actually filled.
  int count = ::backtrace(addresses, max_frames);
  Backtrace result;
  result.frames.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    StackFrame frame;
    frame.address = addresses[i];
    Dl_info info;
    // When dladdr fails or gives no file name, the frame has "<unknown>" and no symbol.
    if (dladdr(addresses[i], &info) && info.dli_fname) {
      frame.file = info.dli_fname;
      if (info.dli_sname)
        frame.symbol = demangle(info.dli_sname);
    } else {
      frame.file = "<unknown>";
    }
    result.frames.push_back(std::move(frame));
  }
  return result;
}

std::ostream &operator<<(std::ostream &out, const Backtrace::StackFrame &frame) {
  out << frame.address;
  if (!frame.symbol.empty())
    out << " in " << frame.symbol;
  return out << " from " << frame.file;
}

std::ostream &operator<<(std::ostream &out, const Backtrace &backtrace) {
  for (const auto &frame : backtrace.get_frames())
    out << frame << '\n';
  return out;
}

}  // namespace Qel::Debug
