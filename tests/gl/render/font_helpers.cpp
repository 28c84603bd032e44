/*
 * Makes the font fixture once per program and offers helpers that read a font from text and copy
 * text-mesh vertices out. fixture_dir runs make-font.py into a scratch directory on its first
 * call. FontFixture's constructor then loads the glyph sheet into the collection as "glyphs.png"
 * before it reads "test.font", so the font can find its texture by that name.
 */
#include "tests/gl/render/font_helpers.h"

#include <cstring>
#include <memory>
#include "fs/path.h"
#include "gl/core/texture_2d.h"
#include "tests/support/data_file_text.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

namespace QelTest {

namespace {

// Both statics are set up on the first call only, so the script runs once, after the directory
// exists.
const ScratchDir &fixture_dir() {
  static const ScratchDir dir;
  static const bool made =
      (shell_output("python3 '" + QelTest::source_dir() + "/tests/fixtures/make-font.py' '" + dir.str() + "'"), true);
  (void)made;
  return dir;
}

}  // namespace

FontFixture::FontFixture() {
  source.add_directory(Qel::FS::Path(fixture_dir().str()), false);
  collection.add_source(source);
  auto sheet = std::make_unique<Qel::GL::Texture2D>();
  Qel::GL::Texture2D::Loader sheet_loader(*sheet, collection);
  load_text(sheet_loader, "external_image \"glyphs.png\";", "sheet.tex");
  collection.add("glyphs.png", sheet.get());
  // The release comes only after add returns, so an add that throws still lets the unique_ptr
  // delete the sheet.
  sheet.release();
  font = load_font(read_bytes(fixture_dir() / "test.font"), &collection);
}

FontFixture &font_fixture() {
  static FontFixture fixture;
  return fixture;
}

std::string font_fixture_file(const std::string &name) { return fixture_dir() / name; }

Qel::GL::Font load_font(const std::string &text, Qel::DataFile::Collection *collection,
                        const std::string &source_name) {
  Qel::GL::Font font;
  if (collection) {
    Qel::GL::Font::Loader loader(font, *collection);
    load_text(loader, text, source_name);
  } else {
    Qel::GL::Font::Loader loader(font);
    load_text(loader, text, source_name);
  }
  return font;
}

std::vector<TextVertex> text_vertices(const Qel::GL::Mesh &mesh) {
  std::vector<TextVertex> out(mesh.get_n_vertices());
  if (!out.empty())
    std::memcpy(out.data(), mesh.get_vertices().get_data_pointer(), out.size() * sizeof(TextVertex));
  return out;
}

}  // namespace QelTest
