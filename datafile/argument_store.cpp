/*
 * Lays out, copies and tears down an ArgumentStore's slots by its definition's signature and
 * argument_offsets. Plain slots ('b', 'i', 'f') are raw bytes copied with memcpy, while 's' and
 * 'e' slots hold std::string objects built in place and destroyed through destroy_strings.
 */
#include "datafile/argument_store.h"

#include <stdexcept>

namespace Qel::DataFile {

namespace {

// Bytes of a slot that is copied as it is.
std::size_t plain_size(char letter) {
  // String letters give 0 because their slots are copied as strings; any other letter copies
  // nothing.
  return letter == 'b' ? 1 : letter == 'i' || letter == 'f' ? 8 : 0;
}

}  // namespace

// Zeroed either way, so plain slots read 0 until set. It runs from the initializer lists, which is
// possible because definition is declared before data.
char *ArgumentStore::allocate() {
  const std::size_t size = definition->argument_size;
  if (size <= inline_size) {
    std::memset(inline_data, 0, size);
    return inline_data;
  }
  heap.reset(new char[size]());
  return heap.get();
}

ArgumentStore::ArgumentStore(const KeywordDefinition &definition) : definition(&definition), data(allocate()) {
  const std::string &signature = definition.signature;
  std::size_t i = 0;
  // When a string constructor throws at index i, only the strings before i exist, so exactly those
  // are destroyed before rethrowing.
  try {
    for (; i < signature.size(); ++i)
      if (is_string(signature[i]))
        new (data + offset(i)) std::string();
  } catch (...) {
    destroy_strings(i);
    throw;
  }
}

ArgumentStore::ArgumentStore(const ArgumentStore &other) : definition(other.definition), data(allocate()) {
  const std::string &signature = definition->signature;
  std::size_t i = 0;
  try {
    for (; i < signature.size(); ++i) {
      if (is_string(signature[i]))
        new (data + offset(i)) std::string(other.string_slot(i));
      else
        std::memcpy(data + offset(i), other.data + offset(i), plain_size(signature[i]));
    }
  } catch (...) {
    destroy_strings(i);
    throw;
  }
}

ArgumentStore &ArgumentStore::operator=(const ArgumentStore &other) {
  // Slot offsets and kinds only line up between stores of one definition.
  if (other.definition != definition)
    throw std::invalid_argument("ArgumentStore::operator=");
  if (&other == this)
    return *this;
  const std::string &signature = definition->signature;
  for (std::size_t i = 0; i < signature.size(); ++i) {
    if (is_string(signature[i]))
      string_slot(i) = other.string_slot(i);
    else
      std::memcpy(data + offset(i), other.data + offset(i), plain_size(signature[i]));
  }
  return *this;
}

ArgumentStore::~ArgumentStore() { destroy_strings(definition->signature.size()); }

void ArgumentStore::destroy_strings(std::size_t count) {
  const std::string &signature = definition->signature;
  for (std::size_t i = 0; i < count; ++i)
    if (is_string(signature[i]))
      string_slot(i).~basic_string();
}

}  // namespace Qel::DataFile
