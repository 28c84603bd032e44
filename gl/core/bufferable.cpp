/*
 * Keeps the bufferables of one buffer in a doubly linked chain in which each offset comes from the
 * member before it, rounded up to the member's own alignment. Linking, unlinking and size changes
 * recompute offsets from the changed point on and mark moved members dirty. Uploads copy changed
 * members through Buffer::sub_data or into one shared mapping.
 */
#include "gl/core/bufferable.h"

#include <cstring>
#include <stdexcept>
#include <utility>
#include "gl/except.h"

namespace Qel::GL {

namespace {

// Alignment 0 or 1 leaves the value; otherwise it rounds up, e.g. 10 with alignment 16 gives
// 25/16*16 = 16.
std::uint64_t align_up(std::uint64_t value, unsigned alignment) {
  return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}

}  // namespace

Bufferable::Bufferable(Bufferable &&other) noexcept:
  buffer{std::exchange(other.buffer, nullptr)},
  offset{other.offset},
  next{std::exchange(other.next, nullptr)},
  prev{std::exchange(other.prev, nullptr)},
  location_dirty{other.location_dirty},
  dirty{other.dirty}
{
  if (next)
    next->prev = this;
  if (prev)
    prev->next = this;
}

Bufferable::~Bufferable() {
  unlink();
}

void Bufferable::unlink() {
  Bufferable *successor = next;
  if (prev)
    prev->next = next;
  if (next)
    next->prev = prev;
  buffer = nullptr;
  offset = 0;
  next = nullptr;
  prev = nullptr;
  // The successor now follows the old predecessor, or starts the chain at offset 0, so its offset
  // and every later one are recomputed.
  if (successor)
    successor->update_offsets();
}

void Bufferable::use_buffer(Buffer *buf, Bufferable *after) {
  if (after && after->buffer != buf)
    throw std::invalid_argument("Bufferable::use_buffer");
  unlink();
  buffer = buf;
  if (buf && after) {
    next = after->next;
    prev = after;
    if (next)
      next->prev = this;
    after->next = this;
  }
  location_dirty = true;
  mark_dirty();
  update_offsets();
}

void Bufferable::change_buffer(Buffer *buf) {
  Bufferable *first = this;
  while (first->prev)
    first = first->prev;
  for (Bufferable *b = first; b; b = b->next) {
    b->buffer = buf;
    b->location_dirty = true;
    b->mark_dirty();
  }
}

std::uint64_t Bufferable::get_required_buffer_size(bool align) const {
  const Bufferable *last = this;
  while (last->next)
    last = last->next;
  // The chain ends at the last member's offset plus its size; e.g. offset 48 and 20 bytes give 68,
  // which alignment 16 rounds to 80.
  std::uint64_t end = last->offset + last->get_data_size();
  if (!align)
    return end;
  const Bufferable *first = this;
  while (first->prev)
    first = first->prev;
  return align_up(end, first->get_alignment());
}

Buffer *Bufferable::update_offsets() {
  for (Bufferable *b = this; b; b = b->next) {
    std::uint64_t end = b->prev ? b->prev->offset + b->prev->get_data_size() : 0;
    std::uint64_t new_offset = align_up(end, b->get_alignment());
    if (new_offset != b->offset) {
      b->offset = new_offset;
      b->location_dirty = true;
      b->mark_dirty();
    }
    // Only the last member is checked: a buffer shorter than the chain's end marks it moved, so
    // its next upload runs require_size and throws buffer_too_small.
    if (!b->next && b->buffer && b->buffer->get_size() < b->offset + b->get_data_size()) {
      b->location_dirty = true;
      b->mark_dirty();
    }
  }
  return buffer;
}

void Bufferable::upload_data(unsigned, void *target) {
  if (!buffer)
    throw invalid_operation("Bufferable::upload_data");
  if (!(dirty & 1))
    return;
  std::uint64_t n = get_data_size();
  // The size is checked only after the place changed; later uploads at the same place skip it.
  if (location_dirty) {
    buffer->require_size(offset + n);
    location_dirty = false;
  }
  if (target)
    std::memcpy(target, get_data_pointer(), n);
  else
    buffer->sub_data(offset, n, get_data_pointer());
  dirty = 0;
}

std::unique_ptr<Bufferable::AsyncUpdater> Bufferable::create_async_updater() const {
  if (!buffer)
    throw invalid_operation("Bufferable::create_async_updater");
  return std::make_unique<AsyncUpdater>(*this);
}

// The mapping runs from the buffer start to the chain's unaligned end, so each offset added to the
// address stays inside it.
Bufferable::AsyncUpdater::AsyncUpdater(const Bufferable &b):
  bufferable{const_cast<Bufferable *>(&b)},
  transfer{b.buffer->sub_data_async(0, b.get_required_buffer_size())}
{ }

void Bufferable::AsyncUpdater::upload_data() {
  char *address = static_cast<char *>(transfer.get_address());
  // This member goes through even when clean, since upload_data returns on a clear bit 0; the
  // others are visited only when dirty.
  bufferable->upload_data(0, address + bufferable->offset);
  for (Bufferable *b = bufferable->prev; b; b = b->prev)
    if (b->dirty)
      b->upload_data(0, address + b->offset);
  for (Bufferable *b = bufferable->next; b; b = b->next)
    if (b->dirty)
      b->upload_data(0, address + b->offset);
}

}  // namespace Qel::GL
