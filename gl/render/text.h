#ifndef QEL_GL_RENDER_TEXT_H
#define QEL_GL_RENDER_TEXT_H

#include <string>
#include "gl/core/mesh.h"
#include "gl/core/tag.h"
#include "gl/render/object.h"
#include "gl/render/object_instance.h"
#include "strings/codec.h"

namespace Qel::GL {

class Font;
class Sampler;
class Technique;

// One string in a font, placed like any object instance: a mesh of one textured quad per
// glyph (two texture coordinates, then a two-dimensional position per vertex, in the
// font's unit), drawn through an object of its own with the technique it is given, the
// font's texture bound to the technique's sampler uniform for it. Setting the text
// rebuilds the mesh; changing the alignment moves the vertices already there.
//
// The bounding sphere is the empty one measured when the mesh was set, so a text is never
// culled, whatever it shows.
class Text: public ObjectInstance {
public:
  // Which part of the text's width lies left of the origin.
  enum HorizontalAlign : unsigned { LEFT = 0, CENTER = 1, RIGHT = 2 };
  // Which line of the font lies on y = 0.
  enum VerticalAlign : unsigned { DESCENT = 0, BASELINE = 1, MIDLINE = 2, ASCENT = 3 };

  // The font and the technique stay their owners' and must outlive the text. Without a
  // technique the text throws "no technique" when drawn.
  explicit Text(const Font &font, const Technique *technique = nullptr, Tag texture_tag = Tag());
  // The instance refers to the text's own object.
  Text(const Text &) = delete;
  Text &operator=(const Text &) = delete;

  // Draws with the technique, binding the font's texture to the uniform of the tag. With
  // tag 0 the first of "font_tex", "color_tex", "diffuse_map" and "base_color_map" that a
  // method's program uses is taken. The sampler is the first one a method, in pass order,
  // has for the tag; without a lookup the previous one stays. Null clears technique,
  // sampler and tag.
  void set_technique(const Technique *technique, Tag texture_tag);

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
  Tag get_texture_tag() const { return texture_tag; }
  // Null: the renderer's default sampler.
  const Sampler *get_sampler() const { return sampler; }

  // The placement, then the font's texture: std::logic_error "No texture" from a font
  // without one.
  void setup_render(Renderer &renderer, Tag tag) const override;

private:
  const Font &font;
  const Sampler *sampler = nullptr;
  Mesh mesh;
  Object object;
  Tag texture_tag;
  // The fraction of the width left of the origin: 0, 0.5 or 1.
  float horizontal_align = 0;
  // The baseline's height above the origin.
  float vertical_offset = 0;
  float width = 0;
};

}  // namespace Qel::GL

#endif
