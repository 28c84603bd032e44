/*
 * Builds the messages of the sound exceptions. A vorbisfile code becomes text through a fixed
 * table, a libmad code stays a decimal number, and an unsupported sound carries its message
 * unchanged.
 */
#include "al/except.h"

#include "strings/format.h"

namespace Qel::AL {

namespace {

// vorbisfile's codes (OV_FALSE, OV_HOLE, OV_EREAD...) by value, so that the text does not
// depend on the library's header here.
std::string ogg_error_text(int code) {
  switch (code) {
  case -1: return "No data available";
  case -3: return "Missing or corrupt data";
  case -128: return "Read error";
  case -129: return "Internal inconsistency";
  case -130: return "Not implemented";
  case -131: return "Invalid argument";
  case -132: return "Not Vorbis data";
  case -133: return "Corrupt Vorbis header";
  case -134: return "Unsupported version";
  case -137: return "Bad link";
  case -138: return "Stream is not seekable";
  }
  // A code outside the table keeps its number, as in "Unknown error (-2)".
  return format("Unknown error (%d)", code);
}

}  // namespace

unsupported_sound::unsupported_sound(const std::string &message) : std::runtime_error(message) {}
unsupported_sound::~unsupported_sound() = default;

// For example, function "ov_read" with code -132 gives "ov_read: Not Vorbis data".
ogg_error::ogg_error(const std::string &function, int code)
    : std::runtime_error(format("%s: %s", function, ogg_error_text(code))) {}
ogg_error::~ogg_error() = default;

mp3_error::mp3_error(const std::string &function, int code)
    : std::runtime_error(format("%s: %d", function, code)) {}
mp3_error::~mp3_error() = default;

}  // namespace Qel::AL
