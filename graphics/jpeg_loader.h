#ifndef QEL_GRAPHICS_JPEG_LOADER_H
#define QEL_GRAPHICS_JPEG_LOADER_H

#include "graphics/image_loader.h"

namespace Qel::Graphics {

// JPEG through libjpeg, always decoded to RGB, grey pictures included.
class JpegLoader : public ImageLoader {
public:
  explicit JpegLoader(IO::Seekable &io);
  ~JpegLoader() override;

  static unsigned get_signature_size() { return 3; }
  static bool detect(const std::string &signature);

  // The decoder's state, known to the library callbacks only.
  struct Private;

protected:
  void load_headers_impl(Image &image) override;
  void load_pixels_impl(Image &image) override;

private:
  Private *priv;
};

}  // namespace Qel::Graphics

#endif
