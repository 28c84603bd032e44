// Reading vertex attribute texts. Only lexical_error may fail, and every text accepted must
// give an attribute that vertex layouts can hold.
#include "gl/core/vertex_format.h"
#include "strings/lexical.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace Qel::GL;
  const std::string text(reinterpret_cast<const char *>(data), size);
  VertexAttribute a;
  try {
    a = Qel::lexical_cast<VertexAttribute>(text);
  } catch (const Qel::lexical_error &) {
    return 0;
  }
  const unsigned count = get_component_count(a);
  const unsigned bytes = (a >> 4) & 7;
  const bool is_float = a & 0x100;
  const bool is_signed = a & 0x80;
  if (count < 1 || count > 4 || (bytes != 1 && bytes != 2 && bytes != 4) || (a & 0x200) ||
      get_attribute_semantic(a) > PADDING_SEMANTIC || (is_float && (!is_signed || bytes == 1)))
    std::abort();
  return 0;
}
