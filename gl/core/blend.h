#ifndef QEL_GL_CORE_BLEND_H
#define QEL_GL_CORE_BLEND_H

#include "datafile/object_loader.h"
#include "gl/core/color.h"
#include "strings/lexical.h"

#include <cstdint>

namespace Qel::GL {

enum BlendEquation : std::uint8_t {
  ADD = 0,
  SUBTRACT = 1,
  REVERSE_SUBTRACT = 2,
  MIN = 3,
  MAX = 4,
};

enum BlendFactor : std::uint8_t {
  ZERO = 0,
  ONE = 1,
  SRC_COLOR = 2,
  ONE_MINUS_SRC_COLOR = 3,
  SRC_ALPHA = 4,
  ONE_MINUS_SRC_ALPHA = 5,
  DST_COLOR = 6,
  ONE_MINUS_DST_COLOR = 7,
  DST_ALPHA = 8,
  ONE_MINUS_DST_ALPHA = 9,
  CONSTANT_COLOR = 10,
  ONE_MINUS_CONSTANT_COLOR = 11,
  CONSTANT_ALPHA = 12,
  ONE_MINUS_CONSTANT_ALPHA = 13,
};

// The channels a draw writes. Its text joins channel names with "_" ("RED_BLUE"), "ALL"
// standing for all four.
enum ColorWriteMask : std::uint8_t {
  WRITE_RED = 1,
  WRITE_GREEN = 2,
  WRITE_BLUE = 4,
  WRITE_ALPHA = 8,
  WRITE_ALL = 15,
};

void operator<<(LexicalBuffer &buffer, BlendEquation equation);
void operator>>(const LexicalBuffer &buffer, BlendEquation &equation);
void operator<<(LexicalBuffer &buffer, BlendFactor factor);
void operator>>(const LexicalBuffer &buffer, BlendFactor &factor);
void operator<<(LexicalBuffer &buffer, ColorWriteMask mask);
void operator>>(const LexicalBuffer &buffer, ColorWriteMask &mask);

// How fragments combine with the framebuffer. The write mask takes effect only while
// blending is enabled; alpha to coverage applies to multisampled targets, enabled or not.
struct Blend {
  class Loader;

  bool enabled = false;
  BlendEquation equation = ADD;
  BlendFactor src_factor = ONE;
  BlendFactor dst_factor = ZERO;
  Color constant;
  ColorWriteMask write_mask = WRITE_ALL;
  bool alpha_to_coverage = false;

  Blend() = default;
  // Enabled blending.
  Blend(BlendFactor src, BlendFactor dst) : Blend(ADD, src, dst) {}
  Blend(BlendEquation eq, BlendFactor src, BlendFactor dst)
      : enabled(true), equation(eq), src_factor(src), dst_factor(dst) {}

  bool operator==(const Blend &) const = default;
};

// "equation" with a BlendEquation and "factors" with two BlendFactors enable blending;
// "constant" with four numbers and "alpha_to_coverage" with a boolean do not.
class Blend::Loader : public DataFile::ObjectLoader<Blend> {
public:
  explicit Loader(Blend &blend);

protected:
  void init_actions() override;

private:
  void equation(BlendEquation eq);
  void factors(BlendFactor src, BlendFactor dst);
  void constant(float r, float g, float b, float a);
};

}  // namespace Qel::GL

#endif
