#ifndef QEL_GL_RENDER_TEXT_H
#define QEL_GL_RENDER_TEXT_H

#include <string>
#include "gl/core/mesh.h"
#include "strings/codec.h"

namespace Qel::GL {

class Font;

// One string in a font, as a mesh of one textured quad per glyph: two texture coordinates,
// then a two-dimensional position per vertex, in the font's unit. Setting the text
// rebuilds the mesh; changing the alignment moves the vertices already there.
class Text {
public:
  // Which part of the text's width lies left of the origin.
  enum HorizontalAlign : unsigned { LEFT = 0, CENTER = 1, RIGHT = 2 };
  // Which line of the font lies on y = 0.
  enum VerticalAlign : unsigned { DESCENT = 0, BASELINE = 1, MIDLINE = 2, ASCENT = 3 };

  // The font stays its owner's and must outlive the text.
  explicit Text(const Font &font);

  // The decoder reads the text twice, for its width and for its glyphs. A text the
  // decoder rejects leaves the mesh empty and the width 0.
  void set_text(const std::string &text, StringCodec::Codec::Decoder &decoder);
  // std::invalid_argument "Text::set_alignment" for a value beyond its enumeration; the
  // mesh and the alignment then stay as they were.
  void set_alignment(HorizontalAlign horizontal, VerticalAlign vertical);
  // No vertices, no batches, width 0.
  void clear();

  const Font &get_font() const { return font; }
  const Mesh &get_mesh() const { return mesh; }
  // In the font's unit, as the font measures the text.
  float get_width() const { return width; }

private:
  const Font &font;
  Mesh mesh;
  // The fraction of the width left of the origin: 0, 0.5 or 1.
  float horizontal_align = 0;
  // The baseline's height above the origin.
  float vertical_offset = 0;
  float width = 0;
};

}  // namespace Qel::GL

#endif
