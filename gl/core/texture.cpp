/*
 * Holds the logic every texture kind shares. set_format picks the stored format and swizzle, and
 * choose_levels picks the level count. A bit mask of filled levels and a count of sampled levels
 * keep sampling away from levels that hold no data. A kind's storage calls set_format and
 * choose_levels before allocating. Whole-level uploads report through level_uploaded. Paths that
 * fill only level 0 end with sample_first_level_only. The data-file Loader routes its statements
 * into level 0, and GenericLoader picks the kind from a name.
 */
#include "gl/core/texture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include "datafile/collection.h"
#include "datafile/raw_data.h"
#include "gl/backends/opengl/gl_pixel_format.h"
#include "gl/except.h"
#include "gl/resources/resource_manager.h"
#include "graphics/image.h"
#include "gl/core/texture_1d.h"
#include "gl/core/texture_2d.h"
#include "gl/core/texture_2d_array.h"
#include "gl/core/texture_3d.h"
#include "gl/core/texture_cube.h"
#include "io/except.h"
#include "io/memory.h"

namespace Qel::GL {

Texture::Texture(std::uint32_t t):
  OpenGLTexture(t)
{ }

std::uint64_t Texture::get_data_size() const {
  // Without a GL id, as after unload, the size is 0 even though levels is still recorded.
  if (!get_id())
    return 0;
  std::uint64_t total = 0;
  for (unsigned level = 0; level < levels; ++level)
    total += get_level_data_size(level);
  return total;
}

unsigned Texture::count_levels(unsigned size) {
  // bit_width gives the chain length: 256 gives 9 levels (256 down to 1), 300 also gives 9, and 0
  // gives 0.
  return static_cast<unsigned>(std::bit_width(size));
}

unsigned Texture::choose_levels(unsigned largest_size, unsigned requested) {
  unsigned full = count_levels(largest_size);
  // A request of 0, or one not below the full count, gives the full chain: (256, 4) gives 4, while
  // (256, 0) and (256, 12) give 9.
  return requested && requested < full ? requested : full;
}

void Texture::set_format(PixelFormat f) {
  ComponentSwizzle s = get_required_swizzle(get_components(f));
  PixelComponents stored = swizzle_components(get_components(f), s);
  PixelFormat sf = make_pixelformat(stored, get_component_type(f), is_srgb(f));
  // Both checks run before any field is assigned, so a throw leaves the previous format untouched.
  require_pixelformat(sf);
  if (s != NO_SWIZZLE)
    require_swizzle();
  format = f;
  storage_format = sf;
  swizzle = s;
}

void Texture::image(unsigned level, const void *data, std::uint64_t size) {
  // With levels still 0 there is no storage yet, so the size check is skipped and the kind's own
  // image overload decides.
  if (levels && size != get_level_data_size(level))
    throw incompatible_data("Texture::image");
  image(level, data);
}

void Texture::load_image(const std::string &file_name, unsigned l) {
  Graphics::Image decoded;
  decoded.load_file(file_name);
  image(decoded, l);
}

void Texture::generate_mipmap() {
  // A restricted sampling range is widened to the whole chain before the generated levels exist.
  if (sampled_levels)
    set_sampled_levels(levels);
  // Every level is marked filled: 9 levels give 0x1FF. At 32 or more the shift would overflow, so
  // all bits are set instead.
  filled_levels = levels < 32 ? (1U << levels) - 1 : ~0U;
  OpenGLTexture::generate_mipmap();
}

void Texture::sample_first_level_only() {
  if (levels > 1 && get_sampled_levels() != 1)
    set_sampled_levels(1);
}

void Texture::level_uploaded(unsigned level) {
  // Levels from 32 on have no bit in the mask and are never recorded as filled.
  if (level < 32)
    filled_levels |= 1U << level;
  sample_filled_levels();
}

void Texture::sample_filled_levels() {
  // countr_one counts the filled levels from level 0 up to the first gap. A mask of 0b1011 samples
  // 2 levels, and a mask of 0 still samples level 0.
  const unsigned count = std::max(static_cast<unsigned>(std::countr_one(filled_levels)), 1U);
  if (count != get_sampled_levels())
    set_sampled_levels(count);
}

void Texture::set_sampled_levels(unsigned count) {
  // The max level is the last sampled index. Reaching the whole chain is stored as 0, which
  // get_sampled_levels reads as levels.
  set_max_level(count - 1);
  sampled_levels = count < levels ? count : 0;
}

const void *Texture::packed_pixels(const Graphics::Image &image, std::vector<unsigned char> &scratch) {
  std::size_t row = std::size_t{image.get_width()} * Graphics::pixel_size(image.get_format());
  // Rows already packed are used in place. Otherwise each row is copied without its padding: width
  // 3 with 4-byte pixels and stride 16 copies 12 bytes per row.
  if (image.get_stride() == row)
    return image.get_pixels();
  scratch.resize(row * image.get_height());
  for (std::size_t y = 0; y < image.get_height(); ++y)
    std::memcpy(scratch.data() + y * row, image.get_pixels() + y * image.get_stride(), row);
  return scratch.data();
}

Texture::Loader::Loader(Texture &t):
  CollectionObjectLoader(t)
{
  add_keywords();
}

Texture::Loader::Loader(Texture &t, DataFile::Collection &c):
  CollectionObjectLoader(t, c)
{
  add_keywords();
}

void Texture::Loader::add_keywords() {
  using DataFile::LoaderFunc1;
  add_keyword("external_data", new LoaderFunc1<Loader, const std::string &>(&Loader::external_data));
  add_keyword("external_image", new LoaderFunc1<Loader, const std::string &>(&Loader::external_image));
  add_keyword("external_image_srgb", new LoaderFunc1<Loader, const std::string &>(&Loader::external_image_srgb));
  add_keyword("generate_mipmap", new LoaderFunc1<Loader, bool>(&Loader::generate_mipmap));
  add_keyword("image_data", new LoaderFunc1<Loader, const std::string &>(&Loader::image_data));
  add_keyword("mipmap_levels", new LoaderFunc1<Loader, unsigned>(&Loader::mipmap_levels));
  add_keyword("raw_data", new LoaderFunc1<Loader, const std::string &>(&Loader::raw_data));
}

void Texture::Loader::finish() {
  // finish runs after every statement, so generation sees the final storage and the uploaded level
  // 0.
  if (obj.auto_mipmap)
    obj.generate_mipmap();
}

void Texture::Loader::read_image(const std::string &name, Graphics::Image &image) {
  std::unique_ptr<IO::Seekable> io(get_collection().open_raw(name));
  if (!io)
    throw IO::file_not_found(name);
  image.load_io(*io);
}

void Texture::Loader::fill_first_level(const void *data, std::uint64_t size) {
  obj.image(0, data, size);
  // Only level 0 holds data after a blob, so sampling must not reach the others.
  obj.sample_first_level_only();
}

bool Texture::Loader::record_location(const std::string &name) {
  ResourceManager *manager = obj.get_manager();
  if (!manager)
    return false;
  // The manager loads the file when its policy says so, through the texture's load.
  manager->set_resource_location(obj, get_collection(), name);
  return true;
}

void Texture::Loader::leave_management() {
  // The data is in the statement itself: no manager could load it again.
  if (obj.get_manager())
    obj.set_manager(nullptr);
}

void Texture::Loader::external_data(const std::string &name) {
  if (record_location(name))
    return;
  DataFile::RawData raw;
  raw.open_file(get_collection(), name);
  raw.load();
  fill_first_level(raw.get_data(), raw.get_size());
}

void Texture::Loader::external_image(const std::string &name) {
  // The flag is set before a managed texture returns early, so the manager's later load decodes
  // with the same sRGB choice.
  obj.srgb_images = false;
  if (record_location(name))
    return;
  Graphics::Image decoded;
  read_image(name, decoded);
  // levels is the value set by an earlier "mipmap_levels" statement; one that comes after this
  // statement has no effect on it.
  obj.image(decoded, levels);
}

void Texture::Loader::external_image_srgb(const std::string &name) {
  obj.srgb_images = true;
  if (record_location(name))
    return;
  Graphics::Image decoded;
  read_image(name, decoded);
  obj.image(decoded, levels);
}

void Texture::Loader::generate_mipmap(bool generate) {
  obj.auto_mipmap = generate;
}

void Texture::Loader::image_data(const std::string &bytes) {
  leave_management();
  IO::Memory io(bytes.data(), bytes.size());
  Graphics::Image decoded;
  decoded.load_io(io);
  obj.image(decoded, levels);
}

void Texture::Loader::mipmap_levels(unsigned count) {
  levels = count;
}

void Texture::Loader::raw_data(const std::string &bytes) {
  leave_management();
  fill_first_level(bytes.data(), bytes.size());
}

Texture::GenericLoader::GenericLoader(DataFile::Collection &c):
  DynamicObjectLoader(&c)
{ }

Texture::GenericLoader::GenericLoader(DataFile::Collection *c):
  DynamicObjectLoader(c)
{ }

const Texture::GenericLoader::TypeRegistry &Texture::GenericLoader::get_type_registry() const {
  struct Kinds: TypeRegistry {
    Kinds() {
      register_type<Texture1D>("1d");
      register_type<Texture2D>("2d");
      register_type<Texture3D>("3d");
      register_type<Texture2DArray>("2d_array");
      register_type<TextureCube>("cube");
    }
  };
  // The registry is a function-local static, built on the first call and shared by every
  // GenericLoader.
  static const Kinds registry;
  return registry;
}

}  // namespace Qel::GL
