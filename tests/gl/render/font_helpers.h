#ifndef QEL_TESTS_GL_RENDER_FONT_HELPERS_H
#define QEL_TESTS_GL_RENDER_FONT_HELPERS_H

#include <array>
#include <string>
#include <vector>
#include "datafile/collection.h"
#include "datafile/directory_source.h"
#include "gl/core/mesh.h"
#include "gl/render/font.h"

namespace QelTest {

// What tests/fixtures/make-font.py wrote, made once per program: a collection over its
// directory that holds the glyph sheet as the 2D texture "glyphs.png", and the font
// "test.font" read from it. Needs the GL device.
struct FontFixture {
  Qel::DataFile::DirectorySource source;
  Qel::DataFile::Collection collection;
  Qel::GL::Font font;

  FontFixture();
};
FontFixture &font_fixture();
// The path of a file make-font.py wrote, such as "probes.txt".
std::string font_fixture_file(const std::string &name);

// Reads a font text through the loader, named `source_name` as if read from that file.
Qel::GL::Font load_font(const std::string &text, Qel::DataFile::Collection *collection,
                        const std::string &source_name = "test.font");

// The vertices of a mesh of texture coordinates and positions, two floats each, as
// {s, t, x, y}.
using TextVertex = std::array<float, 4>;
std::vector<TextVertex> text_vertices(const Qel::GL::Mesh &mesh);

}  // namespace QelTest

#endif
