#ifndef QEL_GL_CORE_TEXTURE_H
#define QEL_GL_CORE_TEXTURE_H

#include <cstdint>
#include <string>
#include <vector>
#include "datafile/dynamic_object_loader.h"
#include "datafile/object_loader.h"
#include "gl/backends/opengl/texture.h"
#include "gl/core/pixel_format.h"
#include "gl/resources/resource.h"

namespace Qel::GL {

// The base of every texture kind. It records what the kinds share: the requested and the
// stored pixel format, the swizzle that makes the stored components read as the requested
// ones (luminance is stored as red, blue-first as red-first), and the level count. Each
// kind checks its own arguments and hands its sizes to its OpenGL half.
//
// A texture filled from an image or a level-0 blob samples level 0 only until its other
// levels are generated or uploaded, so that no undefined texels are ever read.
class Texture: public OpenGLTexture, public Resource {
public:
  class Loader;
  class GenericLoader;

  // Kinds without asynchronous loading give no loader.
  AsyncLoader *load(IO::Seekable &, const Resources *) override { return nullptr; }
  // Each level at its own size, as stored; 0 before storage.
  std::uint64_t get_data_size() const override;
  void unload() override { }

  // Uploads one whole level, in the requested format's layout with tightly packed rows.
  virtual void image(unsigned level, const void *data) = 0;
  // The same from `size` bytes; incompatible_data "Texture::image" unless they are
  // exactly the level's (once storage exists).
  void image(unsigned level, const void *data, std::uint64_t size);
  // Storage from the image's size and layout (sRGB when srgb_images is set), then level 0
  // from its pixels.
  virtual void image(const Graphics::Image &image, unsigned levels) = 0;
  // Decodes the file named by its path and passes it to image.
  void load_image(const std::string &file_name, unsigned levels);

  // Bytes of one whole level in the upload layout; 0 beyond the chain.
  virtual std::uint64_t get_level_data_size(unsigned level) const = 0;

  // Fills the levels after the first from level 0, and lets sampling reach them.
  void generate_mipmap();

  // The levels of a full mipmap chain for the largest dimension: its bit length.
  static unsigned count_levels(unsigned size);

  PixelFormat get_format() const { return format; }
  PixelFormat get_storage_format() const { return storage_format; }
  ComponentSwizzle get_swizzle() const { return swizzle; }
  unsigned get_levels() const { return levels; }
  // How many levels sampling reaches.
  unsigned get_sampled_levels() const { return sampled_levels ? sampled_levels : levels; }
  bool get_auto_mipmap() const { return auto_mipmap; }
  void set_auto_mipmap(bool a) { auto_mipmap = a; }
  bool get_srgb_images() const { return srgb_images; }
  void set_srgb_images(bool s) { srgb_images = s; }

protected:
  explicit Texture(std::uint32_t target);
  Texture(Texture &&) noexcept = default;

  // Records the format with its swizzle and stored format, once the driver is known to
  // support them; a failure records nothing.
  void set_format(PixelFormat format);
  // The full count, or a smaller nonzero request.
  static unsigned choose_levels(unsigned largest_size, unsigned requested);

  // After storage is allocated: every level is sampled, and none counts as filled.
  void reset_sampled_levels() {
    sampled_levels = 0;
    filled_levels = 0;
  }
  // Only level 0 holds data: sampling stops there.
  void sample_first_level_only();
  // A whole level was uploaded: sampling reaches the levels filled from level 0 on
  // without a gap, and level 0 at least.
  void level_uploaded(unsigned level);
  // The same after a part of a level was uploaded, which fills no level.
  void sample_filled_levels();

  // The image's pixel rows tightly packed: the image's own buffer when its rows are, else
  // a packed copy in `scratch`.
  static const void *packed_pixels(const Graphics::Image &image, std::vector<unsigned char> &scratch);

  PixelFormat format{};
  PixelFormat storage_format{};
  ComponentSwizzle swizzle = NO_SWIZZLE;
  unsigned levels = 0;
  bool srgb_images = false;
  bool auto_mipmap = false;

private:
  void set_sampled_levels(unsigned count);

  // The levels sampling reaches; 0 for all.
  unsigned sampled_levels = 0;
  // A bit per level wholly uploaded or generated.
  std::uint32_t filled_levels = 0;
};

// Fills a texture from raw-data containers, image files, inline images and inline pixel
// bytes, all into level 0; files are opened through the collection. Each kind's loader
// adds its "storage" forms. For a texture with a resource manager the file statements
// only record the file as its location, and inline data takes it out of management.
class Texture::Loader: public DataFile::CollectionObjectLoader<Texture> {
public:
  explicit Loader(Texture &texture);
  Loader(Texture &texture, DataFile::Collection &collection);

protected:
  // Generates the mipmap chain when "generate_mipmap" asked for it.
  void finish() override;

  // Decodes an image file that a source of the collection has; IO::file_not_found with
  // its name when none has it.
  void read_image(const std::string &name, Graphics::Image &image);

  // Image statements pass it to the texture; 0 for a full chain.
  unsigned levels = 0;

private:
  void add_keywords();
  void external_data(const std::string &name);
  void external_image(const std::string &name);
  void external_image_srgb(const std::string &name);
  void generate_mipmap(bool generate);
  void image_data(const std::string &bytes);
  void mipmap_levels(unsigned count);
  void raw_data(const std::string &bytes);
  void fill_first_level(const void *data, std::uint64_t size);
  // For a managed texture, records the file as its location and is true: the manager
  // reads it later. DataFile::no_collection without a collection.
  bool record_location(const std::string &name);
  void leave_management();
};

// Reads a texture description (".tex"): its "type" statement names the kind ("1d", "2d",
// "3d", "2d_array", "cube"), whose loader takes every other statement.
class Texture::GenericLoader: public DataFile::DynamicObjectLoader<Texture> {
public:
  explicit GenericLoader(DataFile::Collection &collection);
  // Without a collection every kind fails with no_collection, since their loaders open
  // files through one.
  explicit GenericLoader(DataFile::Collection *collection = nullptr);

protected:
  const TypeRegistry &get_type_registry() const override;
};

}  // namespace Qel::GL

#endif
