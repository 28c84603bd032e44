#ifndef QEL_TESTS_GL_CORE_TEXTURE_FILES_HELPERS_H
#define QEL_TESTS_GL_CORE_TEXTURE_FILES_HELPERS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "datafile/collection.h"
#include "datafile/directory_source.h"
#include "gl/core/texture.h"
#include "tests/support/scratch_dir.h"

namespace QelTest {

// A file that tests/fixtures/make-textures.py wrote; the script runs once per program.
std::string texture_fixture(const std::string &name);
// A file of tests/fixtures/images.
std::string image_fixture(const std::string &name);
// ImageMagick's decode of an image into raw samples ("rgb", "bgr"...), top row first.
std::string convert_raw(const std::string &path, const std::string &kind);
// Samples made bottom row first, as GL and the images keep them.
std::vector<std::uint8_t> bottom_row_first(const std::string &top_first, std::size_t row_bytes);
std::vector<std::uint8_t> file_bytes(const std::string &path);

// A collection over a scratch directory, then the texture fixtures and the image fixtures.
// Directory sources list their files when made, so the collection is made again after
// every write.
class TextureFiles {
public:
  // Writes a file into the scratch directory.
  void write(const std::string &name, const std::string &text);
  // Loads a description written before, as the resource collection does.
  std::unique_ptr<Qel::GL::Texture> load(const std::string &name);
  // Writes and loads a description in one.
  std::unique_ptr<Qel::GL::Texture> load_text(const std::string &text);
  Qel::DataFile::Collection &get_collection();

private:
  ScratchDir dir;
  std::unique_ptr<Qel::DataFile::DirectorySource> source;
  std::unique_ptr<Qel::DataFile::Collection> collection;
};

// The what() of the exception a call throws; empty when it throws nothing.
template<typename F>
std::string error_text(F &&call) {
  try {
    call();
  } catch (const std::exception &e) {
    return e.what();
  }
  return {};
}

}  // namespace QelTest

#endif
