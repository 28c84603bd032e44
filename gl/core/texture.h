#ifndef QEL_GL_CORE_TEXTURE_H
#define QEL_GL_CORE_TEXTURE_H

#include <cstdint>
#include "gl/backends/opengl/texture.h"
#include "gl/core/pixel_format.h"
#include "gl/resources/resource.h"

namespace Qel::GL {

// The base of every texture kind. It records what the kinds share: the requested and the
// stored pixel format, the swizzle that makes the stored components read as the requested
// ones (luminance is stored as red, blue-first as red-first), and the level count. Each
// kind checks its own arguments and hands its sizes to its OpenGL half.
class Texture: public OpenGLTexture, public Resource {
public:
  // Kinds without asynchronous loading give no loader.
  AsyncLoader *load(IO::Seekable &, const Resources *) override { return nullptr; }
  std::uint64_t get_data_size() const override { return 0; }
  void unload() override { }

  // Uploads one whole level, in the requested format's layout with tightly packed rows.
  virtual void image(unsigned level, const void *data) = 0;

  // The levels of a full mipmap chain for the largest dimension: its bit length.
  static unsigned count_levels(unsigned size);

  PixelFormat get_format() const { return format; }
  PixelFormat get_storage_format() const { return storage_format; }
  ComponentSwizzle get_swizzle() const { return swizzle; }
  unsigned get_levels() const { return levels; }
  bool get_auto_mipmap() const { return auto_mipmap; }
  void set_auto_mipmap(bool a) { auto_mipmap = a; }

protected:
  explicit Texture(std::uint32_t target);
  Texture(Texture &&) noexcept = default;

  // Records the format with its swizzle and stored format, once the driver is known to
  // support them; a failure records nothing.
  void set_format(PixelFormat format);
  // The full count, or a smaller nonzero request.
  static unsigned choose_levels(unsigned largest_size, unsigned requested);

  PixelFormat format{};
  PixelFormat storage_format{};
  ComponentSwizzle swizzle = NO_SWIZZLE;
  unsigned levels = 0;
  bool srgb_images = false;
  bool auto_mipmap = false;
};

}  // namespace Qel::GL

#endif
