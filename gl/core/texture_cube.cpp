/*
 * Manages a cube texture's six square faces. storage fixes the format, face size and level count,
 * and sub_image checks bounds before passing to the GL layer. Whole-face uploads keep a bit per
 * face for every level, so a level counts as uploaded once all six faces are in. The image forms
 * take one square face or a column of six, and the byte-count form checks the length first. The
 * file also gives each face's view and coordinate directions and the direction through a texel
 * centre. A loader maps data-file statements, including face names, onto these calls.
 */
#include "gl/core/texture_cube.h"

#include <stdexcept>
#include <vector>
#include "datafile/loader_actions.h"
#include "gl/core/enum_text.h"
#include "gl/except.h"
#include "io/memory.h"

namespace Qel::GL {

namespace {

// read_enum matches these spellings; each value equals its face index.
const EnumName face_names[] = {
    {"POSITIVE_X", POSITIVE_X}, {"NEGATIVE_X", NEGATIVE_X}, {"POSITIVE_Y", POSITIVE_Y},
    {"NEGATIVE_Y", NEGATIVE_Y}, {"POSITIVE_Z", POSITIVE_Z}, {"NEGATIVE_Z", NEGATIVE_Z},
};

// Indexed by face value, in the order +X, -X, +Y, -Y, +Z, -Z.
const TextureCube::Direction directions[6] = {
    {1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
    {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f},
};

// The directions of s and t on each face, as indices into the face directions.
const unsigned char st_directions[6][2] = {{5, 3}, {4, 3}, {0, 4}, {0, 5}, {0, 3}, {1, 3}};

}  // namespace

void operator>>(const LexicalBuffer &buffer, TextureCubeFace &face) {
  face = static_cast<TextureCubeFace>(read_enum(buffer, face_names, "TextureCubeFace"));
}

void TextureCube::storage(PixelFormat f, unsigned s, unsigned l) {
  if (size) {
    if (f != format || s != size || (l && l != levels))
      throw incompatible_data("TextureCube::storage");
    return;
  }
  if (!s)
    throw std::invalid_argument("TextureCube::storage");
  set_format(f);
  size = s;
  levels = choose_levels(s, l);
  allocate();
}

void TextureCube::sub_image(TextureCubeFace face, unsigned level, unsigned x, unsigned y, unsigned w, unsigned h,
                            const void *data) {
  if (!size)
    throw invalid_operation("TextureCube::sub_image");
  // The size is held in 64 bits so x + width cannot wrap.
  std::uint64_t s = get_level_size(level);
  if (level >= levels || x + std::uint64_t{w} > s || y + std::uint64_t{h} > s)
    throw std::out_of_range("TextureCube::sub_image");
  OpenGLTextureCube::sub_image(face, level, x, y, w, h, data);
}

void TextureCube::image(TextureCubeFace face, unsigned level, const void *data) {
  unsigned s = get_level_size(level);
  sub_image(face, level, 0, 0, s, s, data);
  // Resizing keeps earlier bits. 0x3F is all six bits set: faces 0 to 4 give 0x1F, and adding face
  // 5 completes it.
  filled_faces.resize(levels);
  filled_faces[level] |= static_cast<std::uint8_t>(1U << (face & 7));
  if (filled_faces[level] == 0x3F)
    level_uploaded(level);
  else
    sample_filled_levels();
}

void TextureCube::image(TextureCubeFace face, unsigned level, const void *data, std::uint64_t bytes) {
  std::uint64_t s = get_level_size(level);
  // Without storage the size check is skipped, and sub_image then throws invalid_operation. With
  // 4-byte pixels, level 1 of a 64 face needs 32 * 32 * 4 = 4096 bytes.
  if (size && bytes != s * s * get_pixel_size(storage_format))
    throw incompatible_data("TextureCube::image");
  image(face, level, data);
}

void TextureCube::image(unsigned level, const void *data) {
  std::uint64_t s = get_level_size(level);
  // Face n starts n * face_bytes into the data, in face order.
  std::uint64_t face_bytes = s * s * get_pixel_size(storage_format);
  for (unsigned face = 0; face < 6; ++face)
    image(static_cast<TextureCubeFace>(face), level, static_cast<const char *>(data) + face * face_bytes);
}

void TextureCube::image(TextureCubeFace face, const Graphics::Image &img) {
  if (img.get_width() != img.get_height())
    throw incompatible_data("TextureCube::image");
  // storage compares the whole format with any existing one, colour space included, unlike the
  // stacked form below.
  storage(pixelformat_from_image(img, srgb_images), img.get_width(), 0);
  std::vector<unsigned char> scratch;
  image(face, 0, packed_pixels(img, scratch));
  sample_first_level_only();
}

void TextureCube::image(const Graphics::Image &img, unsigned l) {
  unsigned w = img.get_width();
  // The multiply is done in 64 bits so a huge width cannot wrap into a match.
  if (std::uint64_t{w} * 6 != img.get_height())
    throw incompatible_data("TextureCube::image");
  PixelFormat f = pixelformat_from_image(img, srgb_images);
  // Existing storage is compared on size, components and component type only.
  if (!size)
    storage(f, w, l);
  else if (w != size || get_components(f) != get_components(format) ||
           get_component_type(f) != get_component_type(format))
    throw incompatible_data("TextureCube::image");
  std::vector<unsigned char> scratch;
  image(0, packed_pixels(img, scratch));
  sample_first_level_only();
}

std::uint64_t TextureCube::get_level_data_size(unsigned level) const {
  std::uint64_t s = get_level_size(level);
  // All six faces of the level.
  return 6 * s * s * get_pixel_size(storage_format);
}

const TextureCube::Direction &TextureCube::get_face_direction(TextureCubeFace face) {
  return directions[face];
}

const TextureCube::Direction &TextureCube::get_s_direction(TextureCubeFace face) {
  return directions[st_directions[face][0]];
}

const TextureCube::Direction &TextureCube::get_t_direction(TextureCubeFace face) {
  return directions[st_directions[face][1]];
}

TextureCube::Direction TextureCube::get_texel_direction(TextureCubeFace face, unsigned u, unsigned v) const {
  // Maps the texel centre into -1 to 1. With size 4, u 0 gives -0.75 and u 3 gives 0.75.
  float s = (static_cast<float>(u) + 0.5f) * 2.0f / static_cast<float>(size) - 1.0f;
  float t = (static_cast<float>(v) + 0.5f) * 2.0f / static_cast<float>(size) - 1.0f;
  // The result lies on the face plane, at 1 along the face's axis.
  return get_face_direction(face) + s * get_s_direction(face) + t * get_t_direction(face);
}

TextureCube::Loader::Loader(TextureCube &t):
  DerivedObjectLoader(t)
{
  add_keywords();
}

TextureCube::Loader::Loader(TextureCube &t, DataFile::Collection &c):
  DerivedObjectLoader(t, c)
{
  add_keywords();
}

void TextureCube::Loader::add_keywords() {
  using DataFile::LoaderFuncN;
  using FaceString = LoaderFuncN<Loader, TextureCubeFace, const std::string &>;
  // Each per-face statement takes the face name first.
  add_keyword("external_image", new FaceString(&Loader::external_image));
  add_keyword("image_data", new FaceString(&Loader::image_data));
  add_keyword("raw_data", new FaceString(&Loader::raw_data));
  // The argument count selects between the two forms; the two-argument form passes 0 levels,
  // letting storage choose.
  add_keyword("storage", new LoaderFuncN<Loader, PixelFormat, unsigned>(&Loader::storage));
  add_keyword("storage", new LoaderFuncN<Loader, PixelFormat, unsigned, unsigned>(&Loader::storage_levels));
}

void TextureCube::Loader::storage(PixelFormat f, unsigned s) {
  obj.storage(f, s, 0);
}

void TextureCube::Loader::storage_levels(PixelFormat f, unsigned s, unsigned l) {
  obj.storage(f, s, l);
}

void TextureCube::Loader::external_image(TextureCubeFace face, const std::string &name) {
  Graphics::Image decoded;
  read_image(name, decoded);
  obj.image(face, decoded);
}

void TextureCube::Loader::image_data(TextureCubeFace face, const std::string &bytes) {
  // The statement's bytes are decoded as an image file rather than raw pixels.
  IO::Memory io(bytes.data(), bytes.size());
  Graphics::Image decoded;
  decoded.load_io(io);
  obj.image(face, decoded);
}

void TextureCube::Loader::raw_data(TextureCubeFace face, const std::string &bytes) {
  // Raw bytes always go to level 0 and must be exactly that face's size.
  obj.image(face, 0, bytes.data(), bytes.size());
  obj.sample_first_level_only();
}

}  // namespace Qel::GL
