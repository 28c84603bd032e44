/*
 * Builds the messages of the I/O exceptions: an access mode becomes a word, and a seek request
 * becomes its offset together with its origin.
 */
#include "io/except.h"

#include "strings/format.h"
#include "strings/lexical.h"

namespace Qel::IO {

namespace {

const char *access_name(Mode m) {
  switch (static_cast<int>(m)) {
    case READ: return "read";
    case WRITE: return "write";
    case READ_WRITE: return "read-write";
    // Option bits such as APPEND or NONBLOCK make the value match none of the cases, so READ |
    // APPEND gives "generic".
    default: return "generic";
  }
}

std::string seek_text(SeekOffset offset, SeekType origin) {
  switch (origin) {
    case BEGIN: return lexical_cast<std::string>(offset);
    // Offset -4 from CURRENT reads "CUR-4"; the same offset from BEGIN is just the number.
    case CURRENT: return format("CUR%+d", offset);
    case END: return format("END%+d", offset);
  }
  // Reached only for a value outside the enum, which is shown by its number.
  return format("SeekType(%d)", static_cast<int>(origin));
}

}  // namespace

invalid_access::invalid_access(Mode requested) : std::logic_error(access_name(requested)) {}

bad_seek::bad_seek(SeekOffset offset, SeekType origin) : std::runtime_error(seek_text(offset, origin)) {}

file_not_found::file_not_found(const std::string &name) : std::runtime_error(name) {}

file_already_exists::file_already_exists(const std::string &name) : std::runtime_error(name) {}

}  // namespace Qel::IO
