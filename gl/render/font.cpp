/*
 * Measures and lays out strings in a bitmap font whose glyphs, kerning and ligatures are maps
 * keyed by code point or code pair. Code points come from the caller's decoder through next_code.
 * get_string_width adds up advances, kerned between neighbours. build_string also joins pairs into
 * ligatures and emits one textured quad per glyph through the builder's matrix, which it moves
 * along the pen and then restores.
 */
#include "gl/render/font.h"

#include <stdexcept>
#include "core/except.h"
#include "gl/core/primitive_builder.h"

namespace Qel::GL {

namespace {

// The next code point at the cursor; a character the decoder dropped counts as none.
unsigned next_code(const std::string &text, std::string::const_iterator &i, StringCodec::Codec::Decoder &decoder) {
  StringCodec::UnicodeChar c = decoder.decode_char(text, i);
  // A negative result from the decoder becomes 0, the same value that stands for "no next
  // character" in the advance and ligature lookups.
  return c < 0 ? 0 : static_cast<unsigned>(c);
}

}  // namespace

const Texture2D &Font::get_texture() const {
  if (!texture)
    throw std::logic_error("No texture");
  return *texture;
}

void Font::add_glyph(const Glyph &glyph) {
  // emplace refuses a code already present, so the first glyph with a code stays and the call
  // throws.
  if (!glyphs.emplace(glyph.code, glyph).second)
    throw key_error(glyph.code);
}

// A later value for the same ordered pair replaces the earlier one.
void Font::set_kerning(unsigned left, unsigned right, float value) { kerning[{left, right}] = value; }

float Font::get_glyph_advance(unsigned code, unsigned next) const {
  auto g = glyphs.find(code);
  if (g == glyphs.end())
    return 0;
  float advance = g->second.advance;
  // A next of 0, as at the end of a string, looks up no kerning.
  if (next) {
    auto k = kerning.find({code, next});
    if (k != kerning.end())
      advance += k->second;
  }
  return advance;
}

unsigned Font::get_ligature(unsigned first, unsigned second) const {
  auto l = ligatures.find({first, second});
  return l == ligatures.end() ? 0 : l->second;
}

float Font::get_string_width(const std::string &text, StringCodec::Codec::Decoder &decoder) const {
  float width = 0;
  unsigned previous = 0;
  unsigned current = 0;
  // Each step adds the previous character's advance, kerned against the current one; the last
  // character's advance is added unkerned after the loop. For "AV" with advances 5 and 6 and
  // kerning (A,V) = -1, the loop adds 5 - 1 = 4 and the return adds 6, giving 10.
  for (auto i = text.begin(); i != text.end();) {
    current = next_code(text, i, decoder);
    if (previous)
      width += get_glyph_advance(previous, current);
    previous = current;
  }
  return width + get_glyph_advance(current, 0);
}

void Font::build_string(const std::string &text, StringCodec::Codec::Decoder &decoder,
                        PrimitiveBuilder &builder) const {
  // Kept so the caller's matrix comes back unchanged on both the normal and the throwing path.
  const Matrix saved = builder.matrix;
  try {
    unsigned drawn = 0;
    unsigned pending = 0;
    // pending holds a decoded code not yet drawn, and lookahead holds the code after it. For "fi"
    // with a ligature (f,i) to X, X is drawn and pending is cleared. Without the ligature, f is
    // drawn, i becomes pending and is drawn on the next pass with a lookahead of 0. A drawn
    // ligature is not checked again against the code that follows it.
    for (auto i = text.begin();;) {
      if (!pending) {
        if (i == text.end())
          break;
        pending = next_code(text, i, decoder);
      }
      const unsigned lookahead = i == text.end() ? 0 : next_code(text, i, decoder);
      unsigned code = get_ligature(pending, lookahead);
      if (code) {
        pending = 0;
      } else {
        code = pending;
        pending = lookahead;
      }
      auto g = glyphs.find(code);
      if (g == glyphs.end())
        continue;
      // The pen moves by the previous drawn glyph's advance, kerned against this one, before the
      // quad is drawn. The first glyph sits at the origin, and skipped codes never move the pen.
      if (drawn)
        builder.matrix.translate({get_glyph_advance(drawn, code), 0, 0});
      build_glyph(g->second, builder);
      drawn = code;
    }
  } catch (...) {
    builder.matrix = saved;
    throw;
  }
  builder.matrix = saved;
}

// The quad spans offset to offset plus size from the pen. The top corners take y2 and the bottom
// corners y1, in left-top, left-bottom, right-top, right-bottom order, so the strip makes two
// triangles.
void Font::build_glyph(const Glyph &glyph, PrimitiveBuilder &builder) const {
  const float left = glyph.offset_x;
  const float right = glyph.offset_x + glyph.width;
  const float bottom = glyph.offset_y;
  const float top = glyph.offset_y + glyph.height;
  builder.begin(TRIANGLE_STRIP);
  builder.texcoord(glyph.x1, glyph.y2);
  builder.vertex(left, top);
  builder.texcoord(glyph.x1, glyph.y1);
  builder.vertex(left, bottom);
  builder.texcoord(glyph.x2, glyph.y2);
  builder.vertex(right, top);
  builder.texcoord(glyph.x2, glyph.y1);
  builder.vertex(right, bottom);
  builder.end();
}

}  // namespace Qel::GL
