/*
 * Lays out a keyword's arguments in one buffer, as a struct would be laid out. Each signature
 * letter gets an offset aligned for its type, and the total is rounded to the strictest alignment.
 */
#include "datafile/keyword_definition.h"

#include <algorithm>
#include <cstddef>

namespace Qel::DataFile {

namespace {

struct Slot {
  std::size_t size;
  std::size_t align;
};

// A letter not listed takes no bytes and no alignment, so it shares the offset of the argument
// that follows it.
Slot slot_of(char letter) {
  switch (letter) {
  case 'b':
    return {1, 1};
  case 'f':
    return {sizeof(double), alignof(double)};
  case 'i':
    return {sizeof(long), alignof(long)};
  case 's':
  case 'e':
    return {sizeof(std::string), alignof(std::string)};
  default:
    return {0, 1};
  }
}

}  // namespace

KeywordDefinition::KeywordDefinition(const std::string &keyword, const std::string &signature)
    : keyword(keyword), signature(signature) {
  // Offsets are rounded up so that every slot is properly aligned for its type.
  std::uint64_t total = 0;
  std::size_t max_align = 1;
  argument_offsets.reserve(signature.size());
  for (char letter : signature) {
    Slot slot = slot_of(letter);
    // Rounds up to a multiple of align. With an 8-byte double, "bf" puts b at 0 and f at 8, giving
    // a total of 16.
    total = (total + slot.align - 1) / slot.align * slot.align;
    argument_offsets.push_back(total);
    total += slot.size;
    max_align = std::max(max_align, slot.align);
  }
  // An empty signature gives a size of 0.
  argument_size = (total + max_align - 1) / max_align * max_align;
}

}  // namespace Qel::DataFile
