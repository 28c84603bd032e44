#ifndef QEL_AL_EXCEPT_H
#define QEL_AL_EXCEPT_H

#include <stdexcept>
#include <string>

namespace Qel::AL {

// The stream is in no sound format the decoders know; the message lists its first bytes.
class unsupported_sound : public std::runtime_error {
public:
  explicit unsupported_sound(const std::string &message);
  ~unsupported_sound() override;
};

// A vorbisfile call failed: "<call>: <text of the code>".
class ogg_error : public std::runtime_error {
public:
  ogg_error(const std::string &function, int code);
  ~ogg_error() override;
};

// libmad failed beyond recovery: "<call>: <code in decimal>".
class mp3_error : public std::runtime_error {
public:
  mp3_error(const std::string &function, int code);
  ~mp3_error() override;
};

}  // namespace Qel::AL

#endif
