/*
 * Converts monitor rotations between Xrandr's single-bit values and VideoRotation, and builds the
 * message carried by unsupported_video_mode.
 */
#include "graphics/video_mode.h"
#include "strings/format.h"

namespace Qel::Graphics {

namespace {

// Xrandr's rotation bits: RR_Rotate_0, _90, _180 and _270.
const unsigned rr_rotate_0 = 1;
const unsigned rr_rotate_90 = 2;
const unsigned rr_rotate_180 = 4;
const unsigned rr_rotate_270 = 8;

}  // namespace

// The message names only the size: a 1024 by 768 mode reads "1024x768", with no rate, monitor or
// rotation.
unsupported_video_mode::unsupported_video_mode(const VideoMode &mode):
  std::runtime_error(format("%dx%d", mode.width, mode.height))
{ }

VideoRotation rotation_from_randr(unsigned rotation) {
  switch (rotation) {
  case rr_rotate_90: return ROTATE_LEFT;
  case rr_rotate_180: return ROTATE_INVERTED;
  case rr_rotate_270: return ROTATE_RIGHT;
  // Any value that is not exactly one rotation bit, zero included, lands here.
  default: return ROTATE_NORMAL;
  }
}

unsigned rotation_to_randr(VideoRotation rotation) {
  switch (rotation) {
  case ROTATE_RIGHT: return rr_rotate_270;
  case ROTATE_LEFT: return rr_rotate_90;
  case ROTATE_INVERTED: return rr_rotate_180;
  // ROTATE_ANY and ROTATE_NORMAL both map to the unrotated bit.
  default: return rr_rotate_0;
  }
}

}  // namespace Qel::Graphics
