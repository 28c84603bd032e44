// Reading values with lexical_cast. The first byte picks the type; a conversion text up to
// the first line feed, if any, sets the format; the rest is the text read. Only
// lexical_error (and format_error for a malformed conversion) may fail.
#include "strings/format.h"
#include "strings/lexical.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

template <typename T>
void read(const std::string &text, const Qel::FormatSpec &spec) {
  try {
    (void)Qel::lexical_cast<T>(text, spec);
  } catch (const Qel::lexical_error &) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0)
    return 0;
  std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
  Qel::FormatSpec spec;
  const std::size_t line_feed = text.find('\n');
  if (line_feed != std::string::npos) {
    try {
      spec = Qel::FormatSpec(text.substr(0, line_feed));
    } catch (const Qel::format_error &) {
      return 0;
    }
    text.erase(0, line_feed + 1);
  }
  switch (data[0] % 15) {
  case 0: read<bool>(text, spec); break;
  case 1: read<char>(text, spec); break;
  case 2: read<signed char>(text, spec); break;
  case 3: read<unsigned char>(text, spec); break;
  case 4: read<short>(text, spec); break;
  case 5: read<unsigned short>(text, spec); break;
  case 6: read<int>(text, spec); break;
  case 7: read<unsigned int>(text, spec); break;
  case 8: read<long>(text, spec); break;
  case 9: read<unsigned long>(text, spec); break;
  case 10: read<long long>(text, spec); break;
  case 11: read<unsigned long long>(text, spec); break;
  case 12: read<float>(text, spec); break;
  case 13: read<double>(text, spec); break;
  case 14: read<long double>(text, spec); break;
  }
  return 0;
}
