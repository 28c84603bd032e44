#ifndef QEL_TESTS_SUPPORT_DATA_FILE_TEXT_H
#define QEL_TESTS_SUPPORT_DATA_FILE_TEXT_H

#include "datafile/parser.h"
#include "io/memory.h"

#include <exception>
#include <string>

namespace QelTest {

// Applies a data-file text, named `source` as if read from that file, through a loader.
template <typename L>
void load_text(L &loader, const std::string &text, const std::string &source = "test.txt") {
  Qel::IO::Memory io(text.data(), text.size());
  Qel::DataFile::Parser parser(io, source);
  loader.load(parser);
}

// The message of the exception f throws, or "no error".
template <typename F>
std::string error_of(F f) {
  try {
    f();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "no error";
}

}  // namespace QelTest

#endif
