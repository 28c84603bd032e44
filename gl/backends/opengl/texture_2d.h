#ifndef QEL_GL_BACKENDS_OPENGL_TEXTURE_2D_H
#define QEL_GL_BACKENDS_OPENGL_TEXTURE_2D_H

#include <cstdint>
#include <memory>
#include "gl/core/texture.h"

namespace Qel::GL {

class Buffer;
class Texture2D;

// The GL half of a Texture2D; the only kind whose object can be dropped and made again,
// and the only one that uploads through a pixel-unpack buffer.
class OpenGLTexture2D: public Texture {
public:
  class AsyncTransfer;

  // Deletes the GL object; the recorded sizes and formats stay.
  void unload() override;

protected:
  OpenGLTexture2D();
  ~OpenGLTexture2D() override;

  // Storage for every level of the front end's size and level count.
  void allocate();
  // data is a client pointer, or an offset into a bound GL_PIXEL_UNPACK_BUFFER.
  void sub_image(unsigned level, unsigned x, unsigned y, unsigned width, unsigned height, const void *data);
};

// One upload of a rectangle through a staging buffer: memory mapped by allocate is
// written by a loader, and finalize lets GL copy it into the texture.
class OpenGLTexture2D::AsyncTransfer {
public:
  AsyncTransfer();
  AsyncTransfer(AsyncTransfer &&) noexcept;
  AsyncTransfer &operator=(AsyncTransfer &&) noexcept;
  ~AsyncTransfer();

protected:
  // Creates the staging buffer for the transfer's size and maps it: where the pixels go.
  void *allocate();
  void finalize();

private:
  std::unique_ptr<Buffer> staging;
};

}  // namespace Qel::GL

#endif
