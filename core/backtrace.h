#ifndef QEL_CORE_BACKTRACE_H
#define QEL_CORE_BACKTRACE_H

#include <iosfwd>
#include <string>
#include <vector>

namespace Qel::Debug {

// A captured call stack, innermost call first and outermost last, at most 50 frames.
class Backtrace {
public:
  struct StackFrame {
    void *address = nullptr;
    // The executable or shared object holding the address, or "<unknown>".
    std::string file;
    // Demangled name of the nearest dynamic symbol; empty when there is none.
    std::string symbol;
  };

  static constexpr int max_frames = 50;

  // The calling thread's stack at the point of the call.
  static Backtrace create();

  const std::vector<StackFrame> &get_frames() const { return frames; }

private:
  std::vector<StackFrame> frames;
};

// "<address> in <symbol> from <file>"; " in <symbol>" only when the symbol is known.
std::ostream &operator<<(std::ostream &out, const Backtrace::StackFrame &frame);
// Every frame in order, each on its own line.
std::ostream &operator<<(std::ostream &out, const Backtrace &backtrace);

}  // namespace Qel::Debug

#endif
