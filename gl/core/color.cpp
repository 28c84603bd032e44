#include "gl/core/color.h"

#include <cmath>

namespace Qel::GL {

namespace {

float srgb_to_linear(float c) {
  // The threshold is compared in double so that a float just above it is not taken as equal.
  if (static_cast<double>(c) <= 0.04045)
    return c / 12.92f;
  return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

Color Color::to_linear() const { return Color(srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b), a); }

}  // namespace Qel::GL
