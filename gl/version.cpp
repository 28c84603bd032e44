#include "gl/version.h"

#include <vector>

#include "strings/lexical.h"
#include "strings/utils.h"

namespace Qel::GL {

Version::Version(unsigned major_number, unsigned minor_number)
    : major(static_cast<std::uint16_t>(major_number)), minor(static_cast<std::uint16_t>(minor_number)) {}

Version::Version(const std::string &text) {
  std::vector<std::string> pieces = split(text, '.');
  // A text without pieces converts its empty first piece, so it fails like any non-number.
  const std::string &first = pieces.empty() ? text : pieces[0];
  major = static_cast<std::uint16_t>(lexical_cast<std::uint32_t>(first));
  if (pieces.size() > 1)
    minor = static_cast<std::uint16_t>(lexical_cast<std::uint32_t>(pieces[1]));
}

std::ostream &operator<<(std::ostream &out, const Version &version) {
  return out << version.major << '.' << version.minor;
}

}  // namespace Qel::GL
