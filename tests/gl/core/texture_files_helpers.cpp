/*
 * Finds fixture files and loads texture descriptions the way the resource collection does. A
 * Python script writes the generated fixtures once per program, into a scratch directory that
 * lives until exit. TextureFiles builds its directory source and collection on first use and drops
 * both on each write, so the next load sees the new file.
 */
#include "tests/gl/core/texture_files_helpers.h"

#include <stdexcept>
#include "datafile/parser.h"
#include "fs/path.h"
#include "io/memory.h"
#include "tests/support/project_paths.h"
#include "tests/support/subprocess.h"

namespace QelTest {

namespace {

const ScratchDir &fixture_dir() {
  // Function-local statics are made once, on the first call, even with several threads. The comma
  // expression runs the script inside made's initializer, so it runs after dir exists and only
  // once.
  static const ScratchDir dir;
  static const bool made = (QelTest::shell_output("python3 '" + QelTest::source_dir() + "/tests/fixtures/make-textures.py' '" + dir.str() + "'"),
                            true);
  (void)made;
  return dir;
}

}  // namespace

std::string texture_fixture(const std::string &name) {
  return fixture_dir() / name;
}

std::string image_fixture(const std::string &name) {
  return QelTest::source_dir() + "/tests/fixtures/images/" + name;
}

std::string convert_raw(const std::string &path, const std::string &kind) {
  // convert writes 8-bit raw samples of the given kind to standard output, which shell_output
  // returns as a string.
  return QelTest::shell_output("/usr/bin/convert '" + path + "' -depth 8 " + kind + ":-");
}

std::vector<std::uint8_t> bottom_row_first(const std::string &top_first, std::size_t row_bytes) {
  std::vector<std::uint8_t> out;
  out.reserve(top_first.size());
  // Walks back from the end one row at a time. When the size is not a multiple of row_bytes, the
  // leading remainder is dropped: 20 bytes with 9-byte rows keep bytes 11 to 19, then 2 to 10.
  for (std::size_t end = top_first.size(); end >= row_bytes; end -= row_bytes)
    out.insert(out.end(), top_first.begin() + static_cast<std::ptrdiff_t>(end - row_bytes),
               top_first.begin() + static_cast<std::ptrdiff_t>(end));
  return out;
}

std::vector<std::uint8_t> file_bytes(const std::string &path) {
  std::string bytes = read_bytes(path);
  return {bytes.begin(), bytes.end()};
}

Qel::DataFile::Collection &TextureFiles::get_collection() {
  if (!collection) {
    collection = std::make_unique<Qel::DataFile::Collection>();
    source = std::make_unique<Qel::DataFile::DirectorySource>();
    // The three directories are added in this order: this object's scratch directory, the
    // generated fixtures, then the image fixtures.
    source->add_directory(Qel::FS::Path(dir.str()), false);
    source->add_directory(Qel::FS::Path(fixture_dir().str()), false);
    source->add_directory(Qel::FS::Path(QelTest::source_dir() + "/tests/fixtures/images"), false);
    collection->add_source(*source);
  }
  return *collection;
}

void TextureFiles::write(const std::string &name, const std::string &text) {
  write_bytes(dir / name, text);
  // The collection is dropped before the source it was given.
  collection.reset();
  source.reset();
}

std::unique_ptr<Qel::GL::Texture> TextureFiles::load(const std::string &name) {
  std::string text = read_bytes(dir / name);
  Qel::IO::Memory io(text.data(), text.size());
  // The parser is named after the file, which gives error messages their "t.tex:" prefix.
  Qel::DataFile::Parser parser(io, name);
  Qel::GL::Texture::GenericLoader loader(get_collection());
  loader.load(parser);
  // The unique_ptr takes the pointer the loader returns.
  return std::unique_ptr<Qel::GL::Texture>(loader.get_object());
}

std::unique_ptr<Qel::GL::Texture> TextureFiles::load_text(const std::string &text) {
  write("t.tex", text);
  return load("t.tex");
}

}  // namespace QelTest
