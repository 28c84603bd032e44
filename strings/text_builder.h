#ifndef QEL_STRINGS_TEXT_BUILDER_H
#define QEL_STRINGS_TEXT_BUILDER_H

#include <cstddef>
#include <cstring>
#include <string>

namespace Qel::lexical_detail {

// A text being composed. It starts in an array of its own and moves to the heap only when it
// outgrows it, so a short text costs one allocation: the finished string's.
class TextBuilder {
public:
  TextBuilder() = default;
  TextBuilder(const TextBuilder &) = delete;
  TextBuilder &operator=(const TextBuilder &) = delete;
  ~TextBuilder() {
    if (begin != local) delete[] begin;
  }

  // Room for n more characters at the end; the caller writes them and passes the new end
  // to set_end.
  char *room(std::size_t n) {
    if (static_cast<std::size_t>(limit - end) < n) grow(n);
    return end;
  }
  void set_end(char *p) { end = p; }

  void append(const char *text, std::size_t length) {
    if (length) std::memcpy(room(length), text, length);
    end += length;
  }
  void append(char c) {
    *room(1) = c;
    ++end;
  }

  const char *data() const { return begin; }
  std::size_t size() const { return static_cast<std::size_t>(end - begin); }
  std::string str() const { return std::string(begin, size()); }

private:
  void grow(std::size_t n);

  char local[256];
  char *begin = local;
  char *end = local;
  char *limit = local + sizeof local;
};

}  // namespace Qel::lexical_detail

#endif
