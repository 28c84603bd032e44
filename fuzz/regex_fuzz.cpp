// Regular expressions: the pattern up to the first NUL byte, matched against the rest of
// the input (or against itself when there is no NUL). Only bad_regex may fail.
#include "strings/regex.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  const std::size_t split = input.find('\0');
  const std::string pattern = input.substr(0, split);
  const std::string text = split == std::string::npos ? pattern : input.substr(split + 1);
  // Matching costs the pattern's length times the text's (times its groups): past this,
  // a slow run would only say that the input is big.
  if (pattern.size() * text.size() > (std::size_t(1) << 17))
    return 0;
  try {
    const Qel::Regex regex(pattern);
    const Qel::RegMatch match = regex.match(text);
    if (match && match.size() != regex.get_group_count())
      std::abort();
    for (unsigned i = 0; i < match.size(); ++i) {
      const Qel::RegMatch::Group &group = match.group(i);
      // Every group that took part lies inside the text.
      if (group.matched && (group.begin > group.end || group.end > text.size()))
        std::abort();
    }
  } catch (const Qel::bad_regex &) {
  }
  return 0;
}
