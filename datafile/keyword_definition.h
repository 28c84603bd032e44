#ifndef QEL_DATAFILE_KEYWORD_DEFINITION_H
#define QEL_DATAFILE_KEYWORD_DEFINITION_H

#include <cstdint>
#include <string>
#include <vector>

namespace Qel::DataFile {

// A keyword with its argument signature, and where each argument lives in an ArgumentStore
// made for it. Keyword then signature is also the key of a loader's keyword table.
class KeywordDefinition {
public:
  std::string keyword;
  std::string signature;
  // Bytes an ArgumentStore for this keyword needs.
  std::uint64_t argument_size = 0;
  // One per signature letter: the byte offset of that argument, aligned for its type.
  std::vector<std::uint64_t> argument_offsets;

  KeywordDefinition() = default;
  KeywordDefinition(const std::string &keyword, const std::string &signature);
};

}  // namespace Qel::DataFile

#endif
