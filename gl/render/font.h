#ifndef QEL_GL_RENDER_FONT_H
#define QEL_GL_RENDER_FONT_H

#include <map>
#include <string>
#include <utility>
#include "datafile/object_loader.h"
#include "strings/codec.h"

namespace Qel::GL {

class PrimitiveBuilder;
class Texture2D;

// A bitmap font: every glyph is a rectangle of one texture. Strings are measured and laid
// out in the font's own unit, pen starting at the origin on the baseline; whoever places
// the text scales it. Strings arrive as bytes with the decoder that reads their code points.
class Font {
public:
  class Loader;

  // Where a character's image lies in the texture and how it sits on the pen.
  struct Glyph {
    class Loader;

    unsigned code = 0;
    // Texture coordinates of the image's lower-left and upper-right corners.
    float x1 = 0;
    float y1 = 0;
    float x2 = 1;
    float y2 = 1;
    float width = 1;
    float height = 1;
    // The quad's lower-left corner from the pen on the baseline.
    float offset_x = 0;
    float offset_y = 0;
    // Pen movement after the glyph.
    float advance = 1;
  };

  // std::logic_error "No texture" while none is set.
  const Texture2D &get_texture() const;
  // The texture stays its owner's (usually the collection's).
  void set_texture(const Texture2D *t) { texture = t; }
  // key_error with the code when a glyph has it already.
  void add_glyph(const Glyph &glyph);
  // Extra advance between two code points, negative to tighten.
  void set_kerning(unsigned left, unsigned right, float value);

  float get_native_size() const { return native_size; }
  float get_ascent() const { return ascent; }
  float get_descent() const { return descent; }
  float get_cap_height() const { return cap_height; }
  float get_x_height() const { return x_height; }

  // The glyph's advance plus the kerning of (code, next) when next is not 0; 0 for a code
  // without a glyph.
  float get_glyph_advance(unsigned code, unsigned next) const;
  // The sum of the advances, kerned between neighbours that both have glyphs. Ligatures
  // are not formed here, so this may differ from the laid-out width.
  float get_string_width(const std::string &text, StringCodec::Codec::Decoder &decoder) const;
  // One TRIANGLE_STRIP quad per glyph drawn, through the builder's matrix, which is moved
  // along the pen and put back afterwards, also when the decoder throws. Characters
  // without a glyph are skipped without moving the pen.
  void build_string(const std::string &text, StringCodec::Codec::Decoder &decoder, PrimitiveBuilder &builder) const;

private:
  using CodePair = std::pair<unsigned, unsigned>;

  // The code drawn for the pair, 0 when they form no ligature.
  unsigned get_ligature(unsigned first, unsigned second) const;
  void build_glyph(const Glyph &glyph, PrimitiveBuilder &builder) const;

  const Texture2D *texture = nullptr;
  float native_size = 1;
  float ascent = 1;
  float descent = 0;
  float cap_height = 1;
  float x_height = 0.5f;
  std::map<unsigned, Glyph> glyphs;
  std::map<CodePair, float> kerning;
  std::map<CodePair, unsigned> ligatures;
};

// A font's data file: the metrics "native_size", "ascent", "cap_height", "descent" and
// "x_height"; "texture" by the name of a collection item or as a block defining one, which
// joins the collection as the source's file name followed by ".tex"; "glyph" with a code
// and a block, the first definition of a code winning; "kerning" with two codes and a
// value, and "ligature" with two codes and the code drawn for them, later ones replacing.
class Font::Loader: public DataFile::CollectionObjectLoader<Font> {
public:
  explicit Loader(Font &font);
  Loader(Font &font, DataFile::Collection &collection);

protected:
  void init_actions() override;

private:
  void texture_inline();
  void texture_named(const std::string &name);
  void glyph(unsigned code);
  void kerning(unsigned left, unsigned right, float value);
  void ligature(unsigned first, unsigned second, unsigned code);
};

// A glyph block: "texcoords" x1 y1 x2 y2, "size", "offset" and "advance".
class Font::Glyph::Loader: public DataFile::ObjectLoader<Glyph> {
public:
  explicit Loader(Glyph &glyph);

protected:
  void init_actions() override;

private:
  void texcoords(float x1, float y1, float x2, float y2);
};

}  // namespace Qel::GL

#endif
