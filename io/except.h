#ifndef QEL_IO_EXCEPT_H
#define QEL_IO_EXCEPT_H

#include "io/mode.h"

#include <stdexcept>
#include <string>

namespace Qel::IO {

// An operation the stream's access mode forbids; the message names the refused access.
class invalid_access : public std::logic_error {
public:
  explicit invalid_access(Mode requested);
};

// A seek outside the stream; the message shows the caller's offset and origin.
class bad_seek : public std::runtime_error {
public:
  bad_seek(SeekOffset offset, SeekType origin);
};

class file_not_found : public std::runtime_error {
public:
  explicit file_not_found(const std::string &name);
};

class file_already_exists : public std::runtime_error {
public:
  explicit file_already_exists(const std::string &name);
};

}  // namespace Qel::IO

#endif
