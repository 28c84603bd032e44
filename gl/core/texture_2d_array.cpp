/*
 * Uploads whole layers of a 2D array texture and records, for every level, which layers have been
 * filled. A level is reported as uploaded only once all its layers hold data. The image form
 * checks an image against the level's size and the format's components and type, then packs it and
 * passes it to the raw form. The loader reads an image file into level 0 of a chosen layer.
 */
#include "gl/core/texture_2d_array.h"

#include <algorithm>
#include <stdexcept>
#include <vector>
#include "datafile/loader_actions.h"
#include "gl/except.h"

namespace Qel::GL {

void Texture2DArray::layer_image(unsigned level, unsigned layer, const void *data) {
  // Both indices are checked here, before any upload, so a bad call leaves the flags unchanged.
  if (level >= levels || layer >= get_depth())
    throw std::out_of_range("Texture2DArray::layer_image");
  LevelSize3D size = get_level_size(level);
  sub_image(level, 0, 0, layer, size.width, size.height, 1, data);
  const unsigned layers = get_depth();
  // Resizing keeps the flags from earlier calls. The flag for a layer sits at level * layers +
  // layer, so with 4 layers, level 1 layer 2 is entry 6.
  filled_layers.resize(std::size_t{levels} * layers);
  auto first = filled_layers.begin() + static_cast<std::ptrdiff_t>(std::size_t{level} * layers);
  first[layer] = 1;
  // Only when every layer of this level is flagged does the level count as uploaded; until then
  // sample_filled_levels is called instead.
  if (std::all_of(first, first + layers, [](std::uint8_t f) { return f != 0; }))
    level_uploaded(level);
  else
    sample_filled_levels();
}

void Texture2DArray::layer_image(unsigned level, unsigned layer, const Graphics::Image &img) {
  // Without storage, levels is zero. The level and layer ranges are checked later by the raw form.
  if (!levels)
    throw invalid_operation("Texture2DArray::layer_image");
  LevelSize3D size = get_level_size(level);
  PixelFormat f = pixelformat_from_image(img, false);
  if (img.get_width() != size.width || img.get_height() != size.height ||
      get_components(f) != get_components(format) || get_component_type(f) != get_component_type(format))
    throw incompatible_data("Texture2DArray::layer_image");
  // packed_pixels may fill scratch, so it must outlive the upload below.
  std::vector<unsigned char> scratch;
  layer_image(level, layer, packed_pixels(img, scratch));
}

Texture2DArray::Loader::Loader(Texture2DArray &t):
  DerivedObjectLoader(t)
{
  add_keyword("external_image",
              new DataFile::LoaderFuncN<Loader, unsigned, const std::string &>(&Loader::external_layer_image));
}

Texture2DArray::Loader::Loader(Texture2DArray &t, DataFile::Collection &c):
  DerivedObjectLoader(t, c)
{
  add_keyword("external_image",
              new DataFile::LoaderFuncN<Loader, unsigned, const std::string &>(&Loader::external_layer_image));
}

void Texture2DArray::Loader::external_layer_image(unsigned layer, const std::string &name) {
  Graphics::Image decoded;
  read_image(name, decoded);
  // External images always fill level 0, and storage must already exist.
  obj.layer_image(0, layer, decoded);
}

}  // namespace Qel::GL
