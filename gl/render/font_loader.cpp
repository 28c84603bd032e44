/*
 * Binds the statements of font and glyph data files to loader actions. Both font-loader
 * constructors share one action table built by init_actions. The metric statements write straight
 * into the Font's fields. The texture, glyph, kerning and ligature statements go through member
 * functions that read any sub-block before storing the result in the font.
 */
#include <memory>
#include "datafile/collection.h"
#include "datafile/loader_actions.h"
#include "fs/path.h"
#include "gl/core/texture_2d.h"
#include "gl/render/font.h"

namespace Qel::GL {

Font::Loader::Loader(Font &font) : CollectionObjectLoader<Font>(font) { set_actions(shared_actions<Loader>()); }

Font::Loader::Loader(Font &font, DataFile::Collection &collection) : CollectionObjectLoader<Font>(font, collection) {
  set_actions(shared_actions<Loader>());
}

void Font::Loader::init_actions() {
  using namespace DataFile;
  add_keyword("native_size", new LoadValue1<Font, float>(&Font::native_size));
  add_keyword("ascent", new LoadValue1<Font, float>(&Font::ascent));
  add_keyword("cap_height", new LoadValue1<Font, float>(&Font::cap_height));
  add_keyword("descent", new LoadValue1<Font, float>(&Font::descent));
  // There are two forms of "texture", told apart by their arguments: none, with a block defining
  // the texture, or a single name.
  add_keyword("texture", new LoaderFunc0<Loader>(&Loader::texture_inline));
  add_keyword("texture", new LoaderFunc1<Loader, const std::string &>(&Loader::texture_named));
  add_keyword("glyph", new LoaderFunc1<Loader, unsigned>(&Loader::glyph));
  add_keyword("kerning", new LoaderFuncN<Loader, unsigned, unsigned, float>(&Loader::kerning));
  add_keyword("ligature", new LoaderFuncN<Loader, unsigned, unsigned, unsigned>(&Loader::ligature));
  add_keyword("x_height", new LoadValue1<Font, float>(&Font::x_height));
}

void Font::Loader::texture_inline() {
  // The unique_ptr frees the texture if the block or the collection's add throws; ownership is
  // released only after add returns.
  auto texture = std::make_unique<Texture2D>();
  Texture2D::Loader loader(*texture);
  load_sub(loader);
  // The block is read before the collection is asked for, so its own errors come first.
  get_collection().add(FS::get_file_name(get_source()) + ".tex", texture.get());
  obj.texture = texture.release();
}

// Only a pointer to the collection's item is kept; the font does not own it.
void Font::Loader::texture_named(const std::string &name) { obj.texture = &get_collection().get<Texture2D>(name); }

void Font::Loader::glyph(unsigned code) {
  // Statements missing from the block leave the Glyph defaults in place, such as a unit size and
  // advance.
  Glyph glyph;
  glyph.code = code;
  Glyph::Loader loader(glyph);
  load_sub(loader);
  // A later definition of a code is read, for its errors, and dropped.
  obj.glyphs.emplace(code, glyph);
}

void Font::Loader::kerning(unsigned left, unsigned right, float value) { obj.set_kerning(left, right, value); }

// Written directly, so a later ligature for the same pair replaces the earlier one.
void Font::Loader::ligature(unsigned first, unsigned second, unsigned code) { obj.ligatures[{first, second}] = code; }

Font::Glyph::Loader::Loader(Glyph &glyph) : ObjectLoader<Glyph>(glyph) { set_actions(shared_actions<Loader>()); }

void Font::Glyph::Loader::init_actions() {
  using namespace DataFile;
  add_keyword("texcoords", new LoaderFuncN<Loader, float, float, float, float>(&Loader::texcoords));
  // "size" sets width and height, and "offset" sets both offsets, each in a single statement.
  add_keyword("size", new LoadValue2<Glyph, float, float>(&Glyph::width, &Glyph::height));
  add_keyword("offset", new LoadValue2<Glyph, float, float>(&Glyph::offset_x, &Glyph::offset_y));
  add_keyword("advance", new LoadValue1<Glyph, float>(&Glyph::advance));
}

void Font::Glyph::Loader::texcoords(float x1, float y1, float x2, float y2) {
  obj.x1 = x1;
  obj.y1 = y1;
  obj.x2 = x2;
  obj.y2 = y2;
}

}  // namespace Qel::GL
