#ifndef QEL_GRAPHICS_PNG_LOADER_H
#define QEL_GRAPHICS_PNG_LOADER_H

#include "graphics/image_loader.h"

namespace Qel::Graphics {

// PNG through libpng, with no transformation: the image gets the file's own 8-bit
// samples, so palette images give indices and grey images stay grey.
class PngLoader : public ImageLoader {
public:
  // sig_bytes: how many bytes of the signature the caller has already taken.
  explicit PngLoader(IO::Seekable &io, unsigned sig_bytes = 0);
  ~PngLoader() override;

  static unsigned get_signature_size() { return 8; }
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
