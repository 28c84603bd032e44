/*
 * Keeps the process-wide registry of format loaders, picks one by the stream's leading bytes, and
 * drives it through two stages. A loader's state goes from 0 (fresh) to 1 (headers read) to 2
 * (done).
 */
#include "graphics/image_loader.h"

#include "graphics/bmp_loader.h"
#include "graphics/jpeg_loader.h"
#include "graphics/png_loader.h"
#include "io/file.h"
#include "strings/format.h"
#include "strings/utils.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace Qel::Graphics {

ImageLoader::RegisterBase::~RegisterBase() = default;

ImageLoader::Registry::~Registry() {
  for (RegisterBase *entry : loaders)
    delete entry;
}

ImageLoader::~ImageLoader() { delete owned_io; }

ImageLoader::Registry &ImageLoader::get_registry() {
  static Registry registry;
  // Set before registering, because register_loader comes back here.
  static bool builtins_registered = false;
  if (!builtins_registered) {
    builtins_registered = true;
    register_loader<BmpLoader>();
    register_loader<PngLoader>();
    register_loader<JpegLoader>();
  }
  return registry;
}

ImageLoader *ImageLoader::open_io(IO::Seekable &io) {
  Registry &registry = get_registry();
  if (registry.changed) {
    registry.changed = false;
    // Stable, so loaders with equal signature sizes keep their registration order; sorting happens
    // only while changed is set.
    std::stable_sort(registry.loaders.begin(), registry.loaders.end(), [](RegisterBase *a, RegisterBase *b) {
      return a->get_signature_size() < b->get_signature_size();
    });
  }
  if (registry.loaders.empty())
    throw unsupported_image_format("no loaders");

  // Sized to the longest signature; a shorter stream leaves trailing zero bytes, which detect
  // sees.
  std::string signature(registry.loaders.back()->get_signature_size(), '\0');
  std::size_t got = io.do_read(signature.data(), signature.size());

  std::unique_ptr<ImageLoader> loader;
  for (RegisterBase *entry : registry.loaders) {
    if (entry->detect(signature)) {
      // A null result from create passes the turn to the next detecting loader.
      loader.reset(entry->create(io));
      if (loader)
        break;
    }
  }
  // Rewound whether or not a loader was found, so the chosen loader reads from offset 0.
  io.seek(0, IO::BEGIN);
  if (loader)
    return loader.release();

  std::string dump;
  // Lists only the bytes actually read: a file of bytes 1 and 2 gives "01 02".
  for (std::size_t i = 0; i < got; ++i)
    append_separated(dump, " ", format("%02X", static_cast<unsigned char>(signature[i])));
  throw unsupported_image_format(dump);
}

ImageLoader *ImageLoader::open_file(const std::string &name) {
  auto io = std::make_unique<IO::BufferedFile>(name, IO::READ, IO::File::CreateFlags(3));
  ImageLoader *loader;
  try {
    loader = open_io(*io);
  } catch (const unsupported_image_format &e) {
    // Prefixes the file name; any other exception passes unchanged, and io then frees the file.
    throw unsupported_image_format(format("%s: %s", name, e.what()));
  }
  // The loader deletes the file in its destructor.
  loader->owned_io = io.release();
  return loader;
}

bool ImageLoader::detect_signature(const std::string &signature) {
  for (RegisterBase *entry : get_registry().loaders)
    if (entry->detect(signature))
      return true;
  return false;
}

void ImageLoader::load(Image &image) {
  if (state >= 2)
    throw std::logic_error("already loaded");
  if (state == 0)
    load_headers_impl(image);
  if (!image.pixels) {
    // The 64-bit product cannot wrap before the MAX_BYTES test; stride 12 and height 4 need 48
    // bytes.
    std::uint64_t size = std::uint64_t(image.stride) * image.height;
    if (size > MAX_BYTES)
      throw unsupported_image_format(format("image too large: %dx%d", image.width, image.height));
    delete[] image.owned_data;
    // Nulled before the allocation, so a throwing new leaves no freed pointer for the destructor.
    image.owned_data = nullptr;
    image.owned_data = new unsigned char[size];
    image.pixels = image.owned_data;
  }
  load_pixels_impl(image);
  // Set only once the pixels are in; a throw keeps the earlier state.
  state = 2;
}

void ImageLoader::load_headers(Image &image) {
  if (state >= 1)
    throw std::logic_error("headers already loaded");
  load_headers_impl(image);
  state = 1;
}

void ImageLoader::check_size(std::uint64_t width, std::uint64_t height, std::uint64_t stride) {
  if (width > MAX_SIDE || height > MAX_SIDE || stride * height > MAX_BYTES)
    throw unsupported_image_format(format("image too large: %dx%d", width, height));
}

std::uint64_t ImageLoader::bytes_left(IO::Seekable &io) {
  const IO::SeekOffset here = io.tell();
  const IO::SeekOffset end = io.seek(0, IO::END);
  io.seek(here, IO::BEGIN);
  // Zero when the position is at or past the end.
  return end > here ? static_cast<std::uint64_t>(end - here) : 0;
}

void ImageLoader::check_data(IO::Seekable &io, std::uint64_t needed, std::uint64_t ratio) {
  // The ratio allows for compression: needed 4000 with ratio 4 requires 1000 bytes left.
  if (needed / ratio > bytes_left(io))
    throw bad_image_data("premature end of file");
}

}  // namespace Qel::Graphics
