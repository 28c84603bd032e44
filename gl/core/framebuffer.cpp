/*
 * Tracks which texture fills each attachment of a render target whose FrameFormat is set once. It
 * keeps one slot per format entry, a bit per changed slot and the common size of the attached
 * images. Every attach overload goes through set_attachment, which retypes the attachment with the
 * texture's format and finds its slot by exact match. Completeness needs every slot filled before
 * the back end's own check.
 */
#include "gl/core/framebuffer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include "gl/core/texture_2d.h"
#include "gl/core/texture_2d_multisample.h"
#include "gl/core/texture_3d.h"
#include "gl/core/texture_cube.h"
#include "gl/except.h"

namespace Qel::GL {

namespace {

struct ImageSize {
  unsigned width = 0;
  unsigned height = 0;
  unsigned layers = 1;
};

// Clamped to 1, and shifts of 32 or more give 0 instead of being undefined: 256 at level 3 is 32,
// 5 at level 3 is 0 and so 1.
unsigned at_level(unsigned size, int level) {
  return std::max(level < 32 ? size >> level : 0u, 1u);
}

// Layer -1 marks a layered attachment, which spans the 3D depth or all six cube faces; an unknown
// texture type gives 0 by 0.
ImageSize image_size(const Framebuffer::Attachment &entry) {
  const Texture *t = entry.texture;
  if (auto t2 = dynamic_cast<const Texture2D *>(t))
    return {at_level(t2->get_width(), entry.level), at_level(t2->get_height(), entry.level), 1};
  if (auto ms = dynamic_cast<const Texture2DMultisample *>(t))
    return {ms->get_width(), ms->get_height(), 1};
  if (auto t3 = dynamic_cast<const Texture3D *>(t))
    return {at_level(t3->get_width(), entry.level), at_level(t3->get_height(), entry.level),
            entry.layer < 0 ? t3->get_depth() : 1};
  if (auto cube = dynamic_cast<const TextureCube *>(t)) {
    unsigned s = at_level(cube->get_size(), entry.level);
    return {s, s, entry.layer < 0 ? 6u : 1u};
  }
  return {0, 0, 1};
}

}  // namespace

Framebuffer::Framebuffer(bool system):
  OpenGLFramebuffer(system)
{ }

Framebuffer::Framebuffer():
  Framebuffer(false)
{ }

Framebuffer::Framebuffer(FrameAttachment attachment):
  Framebuffer(FrameFormat(attachment))
{ }

Framebuffer::Framebuffer(const FrameFormat &f):
  Framebuffer(false)
{
  set_format(f);
}

Framebuffer::Framebuffer(Framebuffer &&other) noexcept:
  OpenGLFramebuffer(std::move(other)),
  format{other.format},
  attachments{std::move(other.attachments)},
  width{other.width},
  height{other.height},
  layers{other.layers},
  changes{other.changes}
{
  // A moved-from vector is only valid but unspecified; clearing it leaves other with no slots.
  other.attachments.clear();
}

void Framebuffer::set_format(const FrameFormat &f) {
  if (!format.empty())
    throw invalid_operation("Framebuffer::set_format");
  if (f.empty() || !is_format_supported(f))
    throw std::invalid_argument("Framebuffer::set_format");
  format = f;
  // One empty slot per format entry, in format order; find relies on slot indices matching the
  // format's.
  attachments.assign(f.size(), Attachment());
  format_changed(f);
}

void Framebuffer::set_attachment(FrameAttachment a, Texture &texture, unsigned samples, Texture2D *resolve, int level,
                                 int layer) {
  // The texture's format decides the layout, so it must equal the format's entry exactly; this
  // retyping can throw invalid_argument before the empty check.
  FrameAttachment typed = make_typed_attachment(a, texture.get_format());
  if (attachments.empty())
    throw invalid_operation("Framebuffer::attach");
  unsigned s = format.get_samples();
  // A single-sampled format takes only textures without samples, a multisampled one only textures
  // with the same count.
  if ((s == 1 && samples != 0) || (s >= 2 && samples != s))
    throw incompatible_data("Framebuffer::attach");
  auto found = std::find(format.begin(), format.end(), typed);
  if (found == format.end())
    throw incompatible_data("Framebuffer::attach");
  auto i = static_cast<unsigned>(found - format.begin());
  attachments[i] = Attachment{&texture, resolve, level, layer};
  // i is below seven, so the shift stays in range.
  changes |= 1u << i;
  update_size();
}

void Framebuffer::attach(FrameAttachment a, Texture2D &texture, unsigned level) {
  set_attachment(a, texture, 0, nullptr, static_cast<int>(level), 0);
}

void Framebuffer::attach(FrameAttachment a, Texture2DMultisample &texture, Texture2D *resolve) {
  set_attachment(a, texture, texture.get_samples(), resolve, 0, 0);
}

void Framebuffer::attach(FrameAttachment a, Texture3D &texture, unsigned layer, unsigned level) {
  set_attachment(a, texture, 0, nullptr, static_cast<int>(level), static_cast<int>(layer));
}

void Framebuffer::attach(FrameAttachment a, TextureCube &texture, TextureCubeFace face, unsigned level) {
  set_attachment(a, texture, 0, nullptr, static_cast<int>(level), static_cast<int>(face));
}

void Framebuffer::attach_layered(FrameAttachment a, Texture3D &texture, unsigned level) {
  require_layered();
  set_attachment(a, texture, 0, nullptr, static_cast<int>(level), -1);
}

void Framebuffer::attach_layered(FrameAttachment a, TextureCube &texture, unsigned level) {
  require_layered();
  set_attachment(a, texture, 0, nullptr, static_cast<int>(level), -1);
}

void Framebuffer::detach(FrameAttachment a) {
  if (attachments.empty())
    throw invalid_operation("Framebuffer::detach");
  int i = find(a);
  // An attachment absent from the format is not an error here.
  if (i < 0)
    return;
  // A resolve target without its multisampled source would be resolved from nothing.
  Attachment &entry = attachments[static_cast<unsigned>(i)];
  entry.texture = nullptr;
  entry.resolve = nullptr;
  changes |= 1u << i;
  update_size();
}

int Framebuffer::find(FrameAttachment a) const {
  return attachments.empty() ? -1 : format.index(a);
}

Texture *Framebuffer::get_attachment(FrameAttachment a) const {
  int i = find(a);
  return i < 0 ? nullptr : attachments[static_cast<unsigned>(i)].texture;
}

Texture *Framebuffer::get_attachment(unsigned i) const {
  return i < attachments.size() ? attachments[i].texture : nullptr;
}

Texture2D *Framebuffer::get_resolve_attachment(FrameAttachment a) const {
  int i = find(a);
  return i < 0 ? nullptr : attachments[static_cast<unsigned>(i)].resolve;
}

Texture2D *Framebuffer::get_resolve_attachment(unsigned i) const {
  return i < attachments.size() ? attachments[i].resolve : nullptr;
}

bool Framebuffer::has_resolve_attachments() const {
  return std::any_of(attachments.begin(), attachments.end(), [](const Attachment &a) { return a.resolve; });
}

void Framebuffer::update_size() {
  // The target's size is the smallest over the attached images; with none attached, the old width,
  // height and layers stay. E.g. a 512 2D texture with a 256 cube at level 1 gives 128 by 128.
  bool first = true;
  for (const Attachment &entry: attachments) {
    if (!entry.texture)
      continue;
    ImageSize size = image_size(entry);
    if (first) {
      width = size.width;
      height = size.height;
      layers = size.layers;
      first = false;
    } else {
      width = std::min(width, size.width);
      height = std::min(height, size.height);
      layers = std::min(layers, size.layers);
    }
  }
}

void Framebuffer::require_complete() const {
  if (!attachments.empty()) {
    // Layering is compared with the first slot, so all slots must be layered or none.
    bool first_layered = attachments.front().layer < 0;
    for (const Attachment &entry: attachments) {
      if (!entry.texture)
        throw framebuffer_incomplete("missing attachment");
      if ((entry.layer < 0) != first_layered)
        throw framebuffer_incomplete("inconsistent layering");
    }
  }
  // Without a format the slot checks are skipped and only the back end decides.
  OpenGLFramebuffer::require_complete();
}

}  // namespace Qel::GL
