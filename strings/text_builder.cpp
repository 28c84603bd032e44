/*
 * Grows the buffer to the larger of the needed size and twice the current capacity; for example, a
 * full 256 plus 10 gives 512.
 */
#include "strings/text_builder.h"

#include <algorithm>

namespace Qel::lexical_detail {

void TextBuilder::grow(std::size_t n) {
  const std::size_t used = size();
  const std::size_t capacity = std::max(used + n, 2 * static_cast<std::size_t>(limit - begin));
  char *bigger = new char[capacity];
  std::memcpy(bigger, begin, used);
  if (begin != local) delete[] begin;
  begin = bigger;
  end = bigger + used;
  limit = bigger + capacity;
}

}  // namespace Qel::lexical_detail
