#ifndef QEL_FUZZ_DATAFILE_PARSE_H
#define QEL_FUZZ_DATAFILE_PARSE_H

#include "datafile/except.h"
#include "datafile/parser.h"
#include "io/memory.h"

#include <string>

namespace QelFuzz {

// Reads every statement of a data file until its end or its first error; every failure
// must be a data_error.
inline void parse_all(const std::string &text) {
  Qel::IO::Memory stream(text.data(), text.size());
  Qel::DataFile::Parser parser(stream, "fuzz.tex");
  try {
    while (parser) {
      if (!parser.parse().valid)
        break;
    }
  } catch (const Qel::DataFile::data_error &) {
  }
}

}  // namespace QelFuzz

#endif
