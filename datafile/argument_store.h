#ifndef QEL_DATAFILE_ARGUMENT_STORE_H
#define QEL_DATAFILE_ARGUMENT_STORE_H

#include "datafile/keyword_definition.h"
#include "datafile/statement.h"
#include "strings/lexical.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

namespace Qel::DataFile {

// The arguments of one statement, laid out by a keyword definition, for actions that run
// without a Statement being built (direct loading of binary files). Slots: 'b' one byte,
// 'i' a long, 'f' a double, 's' and 'e' a std::string (a symbol's name).
class ArgumentStore {
public:
  explicit ArgumentStore(const KeywordDefinition &definition);
  ArgumentStore(const ArgumentStore &other);
  // Only between stores of the same definition: std::invalid_argument
  // "ArgumentStore::operator=" otherwise.
  ArgumentStore &operator=(const ArgumentStore &other);
  ~ArgumentStore();

  const KeywordDefinition &get_definition() const { return *definition; }

  // Argument `index` as a T, without a type check: the loader matched the signature before.
  template <typename T>
  T get(std::size_t index) const;

  // Filled by the syntax that reads the statement.
  void set_bool(std::size_t index, bool value) { data[offset(index)] = value ? 1 : 0; }
  void set_int(std::size_t index, long value) { std::memcpy(data + offset(index), &value, sizeof value); }
  void set_float(std::size_t index, double value) { std::memcpy(data + offset(index), &value, sizeof value); }
  std::string &string_slot(std::size_t index) {
    return *std::launder(reinterpret_cast<std::string *>(data + offset(index)));
  }
  const std::string &string_slot(std::size_t index) const {
    return *std::launder(reinterpret_cast<const std::string *>(data + offset(index)));
  }

private:
  std::size_t offset(std::size_t index) const { return definition->argument_offsets[index]; }
  static bool is_string(char letter) { return letter == 's' || letter == 'e'; }
  void destroy_strings(std::size_t count);
  // The slots of a statement of a few arguments live inside the store: one is made for
  // every directly loaded statement.
  char *allocate();

  static constexpr std::size_t inline_size = 256;

  const KeywordDefinition *definition;
  std::unique_ptr<char[]> heap;
  alignas(std::max_align_t) char inline_data[inline_size];
  char *data;
};

template <typename T>
T ArgumentStore::get(std::size_t index) const {
  const char *slot = data + offset(index);
  if constexpr (std::is_same_v<T, bool>) {
    return *slot != 0;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (definition->signature[index] == 'i') {
      long value;
      std::memcpy(&value, slot, sizeof value);
      return static_cast<T>(value);
    }
    double value;
    std::memcpy(&value, slot, sizeof value);
    return static_cast<T>(value);
  } else if constexpr (std::is_integral_v<T>) {
    long value;
    std::memcpy(&value, slot, sizeof value);
    // The same range check as a parsed argument's, so -1 never passes as a size here either.
    return Value('i', value).get<T>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return string_slot(index);
  } else {
    return lexical_cast<T>(string_slot(index));
  }
}

}  // namespace Qel::DataFile

#endif
