/*
 * Creates a texture for each attachment of the frame format and attaches it. With more than one
 * sample, each attachment gets a multisample texture followed by a single-sample resolve texture,
 * stored in pairs, so lookup by index knows where the readable texture sits.
 */
#include "gl/render/render_target.h"

#include <stdexcept>
#include "core/except.h"
#include "gl/core/texture_2d.h"
#include "gl/core/texture_2d_multisample.h"

namespace Qel::GL {

RenderTarget::RenderTarget(unsigned w, unsigned h, const FrameFormat &format):
  width(w),
  height(h),
  framebuffer(format)
{
  const unsigned samples = format.get_samples();
  const bool multisampled = samples > 1;
  // Two textures per attachment when multisampled; for example, three attachments at 4 samples
  // give six.
  textures.reserve(multisampled ? format.size() * 2 : format.size());
  for (FrameAttachment a: format) {
    const PixelFormat pixel_format = get_attachment_pixelformat(a);
    auto resolved = std::make_unique<Texture2D>();
    Texture2D &resolve = *resolved;
    if (!multisampled) {
      // Pushed before storage, so the vector owns the texture if storage throws.
      textures.push_back(std::move(resolved));
      resolve.storage(pixel_format, width, height, 1);
      framebuffer.attach(a, resolve);
      continue;
    }
    auto multisample = std::make_unique<Texture2DMultisample>();
    Texture2DMultisample &samples_texture = *multisample;
    textures.push_back(std::move(multisample));
    textures.push_back(std::move(resolved));
    resolve.storage(pixel_format, width, height, 1);
    samples_texture.storage(pixel_format, width, height, samples);
    framebuffer.attach(a, samples_texture, &resolve);
  }
}

RenderTarget::~RenderTarget() = default;

const Texture2D &RenderTarget::get_target_texture(unsigned i) const {
  if (i >= framebuffer.get_format().size())
    throw std::out_of_range("RenderTarget::get_target_texture");
  // A multisampled attachment's resolve texture follows its multisample texture.
  const bool multisampled = textures.size() > framebuffer.get_format().size();
  // For example, attachment 1 of a multisampled target is textures[3], its resolve texture.
  return static_cast<const Texture2D &>(*textures[multisampled ? i * 2 + 1 : i]);
}

const Texture2D &RenderTarget::get_target_texture(FrameAttachment a) const {
  const int i = framebuffer.get_format().index(a);
  if (i < 0)
    throw key_error(a);
  return get_target_texture(static_cast<unsigned>(i));
}

}  // namespace Qel::GL
