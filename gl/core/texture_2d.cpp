/*
 * Two-dimensional textures: storage, bounds-checked rectangle uploads and per-level sizes.
 * AsyncTransfer stages one rectangle in a mapped buffer and finishes the upload when it completes.
 * AsyncLoader steps through headers, storage, decoding and upload, alternating between worker and
 * GL-thread steps as needs_sync reports. A zero width means no storage has been described, and a
 * zero GL id means the storage is described but not allocated.
 */
#include "gl/core/texture_2d.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include "datafile/loader_actions.h"
#include "datafile/raw_data.h"
#include "gl/except.h"
#include "graphics/image_loader.h"

namespace Qel::GL {

namespace {

// Offset and extent within a size, summed where they cannot wrap.
bool fits(unsigned offset, unsigned extent, unsigned size) {
  // An offset of 0xFFFFFFF0 with an extent of 0x20 would wrap in 32 bits and pass the check.
  return std::uint64_t{offset} + extent <= size;
}

}  // namespace

Texture2D::~Texture2D() {
  set_manager(nullptr);
}

void Texture2D::storage(PixelFormat f, unsigned w, unsigned h, unsigned l) {
  if (width) {
    if (f != format || w != width || h != height || (l && l != levels))
      throw incompatible_data("Texture2D::storage");
    // The values are recorded but the GL object is gone, as after unload. Storage is made again,
    // and the filled and sampled state is reset because the old contents were lost.
    if (!get_id()) {
      allocate();
      reset_sampled_levels();
    }
    return;
  }
  if (!w || !h)
    throw std::invalid_argument("Texture2D::storage");
  set_format(f);
  width = w;
  height = h;
  // The largest dimension sets the chain: 256x64 gives 9 levels.
  levels = choose_levels(std::max(w, h), l);
  allocate();
}

void Texture2D::check_rectangle(unsigned level, unsigned x, unsigned y, unsigned w, unsigned h) const {
  if (!width || !get_id())
    throw invalid_operation("Texture2D::sub_image");
  LevelSize2D size = get_level_size(level);
  // A level beyond the chain has size 0, so any nonzero extent fails there as well.
  if (level >= levels || !fits(x, w, size.width) || !fits(y, h, size.height))
    throw std::out_of_range("Texture2D::sub_image");
}

void Texture2D::sub_image(unsigned level, unsigned x, unsigned y, unsigned w, unsigned h, const void *data) {
  check_rectangle(level, x, y, w, h);
  OpenGLTexture2D::sub_image(level, x, y, w, h, data);
}

void Texture2D::image(unsigned level, const void *data) {
  LevelSize2D size = get_level_size(level);
  sub_image(level, 0, 0, size.width, size.height, data);
  level_uploaded(level);
}

void Texture2D::image(const Graphics::Image &img, unsigned l) {
  storage(pixelformat_from_image(img, srgb_images), img.get_width(), img.get_height(), l);
  std::vector<unsigned char> scratch;
  // The scratch buffer outlives the upload call, which reads from it.
  image(0, packed_pixels(img, scratch));
  sample_first_level_only();
}

std::uint64_t Texture2D::get_level_data_size(unsigned level) const {
  LevelSize2D size = get_level_size(level);
  return std::uint64_t{size.width} * size.height * get_pixel_size(storage_format);
}

Resource::AsyncLoader *Texture2D::load(IO::Seekable &io, const Resources *) {
  return new AsyncLoader(*this, io);
}

LevelSize2D Texture2D::get_level_size(unsigned level) const {
  unsigned w = level < 32 ? width >> level : 0;
  unsigned h = level < 32 ? height >> level : 0;
  // A dimension that reaches 0 is held at 1 while the other is still nonzero. For 256x64, level 7
  // is 2x1, level 8 is 1x1, and level 9 is 0x0.
  if (!w && !h)
    return {0, 0};
  return {std::max(w, 1u), std::max(h, 1u)};
}

Texture2D::AsyncTransfer::AsyncTransfer(Texture2D &t, unsigned l, unsigned x_, unsigned y_, unsigned w, unsigned h):
  texture{&t},
  level{l},
  x{x_},
  y{y_},
  width{w},
  height{h}
{
  t.check_rectangle(l, x_, y_, w, h);
  // The staging size uses the storage format: a 16x16 rectangle of 4-byte pixels takes 1024 bytes.
  size = std::uint64_t{w} * h * get_pixel_size(t.get_storage_format());
  dest = allocate();
}

Texture2D::AsyncTransfer::AsyncTransfer(AsyncTransfer &&other) noexcept:
  OpenGLTexture2D::AsyncTransfer(std::move(other)),
  texture{other.texture},
  level{other.level},
  x{other.x},
  y{other.y},
  width{other.width},
  height{other.height},
  size{other.size},
  dest{std::exchange(other.dest, nullptr)}
{ }

Texture2D::AsyncTransfer &Texture2D::AsyncTransfer::operator=(AsyncTransfer &&other) {
  if (this != &other) {
    // A pending transfer is completed first, so its pixels reach its texture before it is
    // overwritten.
    complete();
    OpenGLTexture2D::AsyncTransfer::operator=(std::move(other));
    texture = other.texture;
    level = other.level;
    x = other.x;
    y = other.y;
    width = other.width;
    height = other.height;
    size = other.size;
    dest = std::exchange(other.dest, nullptr);
  }
  return *this;
}

Texture2D::AsyncTransfer::~AsyncTransfer() {
  complete();
}

void Texture2D::AsyncTransfer::complete() {
  if (dest) {
    // dest is cleared before finalize, so a second call, such as from the destructor, does
    // nothing.
    dest = nullptr;
    finalize();
  }
}

Texture2D::Loader::Loader(Texture2D &t):
  DerivedObjectLoader(t)
{
  add_keywords();
}

Texture2D::Loader::Loader(Texture2D &t, DataFile::Collection &c):
  DerivedObjectLoader(t, c)
{
  add_keywords();
}

void Texture2D::Loader::add_keywords() {
  using DataFile::LoaderFuncN;
  add_keyword("storage", new LoaderFuncN<Loader, PixelFormat, unsigned, unsigned>(&Loader::storage));
  add_keyword("storage",
              new LoaderFuncN<Loader, PixelFormat, unsigned, unsigned, unsigned>(&Loader::storage_levels));
}

void Texture2D::Loader::storage(PixelFormat f, unsigned w, unsigned h) {
  obj.storage(f, w, h, 0);
}

void Texture2D::Loader::storage_levels(PixelFormat f, unsigned w, unsigned h, unsigned l) {
  obj.storage(f, w, h, l);
}

Texture2D::AsyncLoader::AsyncLoader(Texture2D &t, IO::Seekable &stream):
  texture{t},
  io{stream}
{
  if (DataFile::RawData::detect(io)) {
    raw_data = std::make_unique<DataFile::RawData>();
    raw_data->open_io(io, "async");
  } else {
    image_loader.reset(Graphics::ImageLoader::open_io(io));
  }
}

Texture2D::AsyncLoader::~AsyncLoader() = default;

bool Texture2D::AsyncLoader::process() {
  // Steps 1 and 3 are the ones needs_sync reports as needing the GL thread. process reports done
  // after step 3, and later calls only advance the counter.
  switch (step) {
  case 0: read_headers(); break;
  case 1: start_transfer(); break;
  case 2: decode(); break;
  case 3: finish_upload(); break;
  default: break;
  }
  ++step;
  return step > 3;
}

void Texture2D::AsyncLoader::read_headers() {
  if (image_loader)
    image.load_headers(*image_loader);
}

void Texture2D::AsyncLoader::start_transfer() {
  if (image_loader) {
    texture.storage(pixelformat_from_image(image, texture.srgb_images), image.get_width(), image.get_height(), 0);
  } else {
    // A reloaded texture gets its GL storage again from the recorded values.
    if (!texture.width)
      throw invalid_operation("Texture2D::AsyncLoader");
    texture.storage(texture.format, texture.width, texture.height, texture.levels);
    if (raw_data->get_size() != texture.get_level_data_size(0))
      throw incompatible_data("Texture::image");
  }
  // The default transfer being replaced has no dest, so the assignment completes nothing.
  transfer = AsyncTransfer(texture, 0, 0, 0, texture.width, texture.height);
}

void Texture2D::AsyncLoader::decode() {
  if (raw_data) {
    raw_data->load_into(transfer.get_address());
    return;
  }
  std::size_t row = std::size_t{image.get_width()} * Graphics::pixel_size(image.get_format());
  if (image.get_stride() == row) {
    image.load_into(*image_loader, transfer.get_address());
    return;
  }
  // Padded rows would overrun the staging buffer: decode aside and pack them.
  image.load(*image_loader);
  std::vector<unsigned char> scratch;
  std::memcpy(transfer.get_address(), packed_pixels(image, scratch), row * image.get_height());
}

void Texture2D::AsyncLoader::finish_upload() {
  // Assigning an empty transfer completes the staged one, so level 0 is uploaded here, before any
  // mipmaps are generated.
  transfer = AsyncTransfer();
  if (texture.auto_mipmap)
    texture.generate_mipmap();
  else
    texture.sample_first_level_only();
}

}  // namespace Qel::GL
