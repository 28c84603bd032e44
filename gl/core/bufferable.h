#ifndef QEL_GL_CORE_BUFFERABLE_H
#define QEL_GL_CORE_BUFFERABLE_H

#include <cstdint>
#include <memory>
#include "core/noncopyable.h"
#include "gl/core/buffer.h"

namespace Qel::GL {

// CPU-side data kept in a GPU buffer: vertex arrays, batches, uniform blocks. Bufferables
// of one buffer form a chain in which each starts where the one before it ends, rounded
// up to its own alignment. Each tracks whether its data changed since it was uploaded and
// whether its place moved; owners upload only what changed, one member at a time or the
// whole chain through one mapping (AsyncUpdater).
class Bufferable: public NonCopyable {
public:
  class AsyncUpdater;

  Bufferable() = default;
  Bufferable(Bufferable &&other) noexcept;
  // Leaves the chain; the members after it move up.
  ~Bufferable() override;

  virtual std::uint64_t get_data_size() const = 0;
  virtual const void *get_data_pointer() const = 0;
  // Of the offset in bytes.
  virtual unsigned get_alignment() const { return 1; }

  // Places the data in buf, directly after `after` or as the first of a chain of its
  // own; a null buf takes it out of any buffer. std::invalid_argument
  // "Bufferable::use_buffer" when after is in another buffer.
  void use_buffer(Buffer *buf, Bufferable *after = nullptr);
  // Moves the whole chain to buf, keeping the offsets: after its owner replaced a buffer
  // that became too small.
  void change_buffer(Buffer *buf);

  Buffer *get_buffer() const { return buffer; }
  std::uint64_t get_offset() const { return offset; }
  bool is_dirty() const { return dirty; }
  // Where the chain ends; with align, rounded up to its first member's alignment.
  std::uint64_t get_required_buffer_size(bool align = false) const;

  // Uploads the data when it changed. frame is the renderer's frame count.
  void refresh(unsigned frame) {
    if (dirty)
      upload_data(frame, nullptr);
  }
  // Writes the data when bit 0 of the dirty mask is set: to target (the caller has added
  // the offset) or, without one, into the buffer. invalid_operation
  // "Bufferable::upload_data" when not placed; buffer_too_small when the buffer cannot
  // hold the data at its place.
  void upload_data(unsigned frame, void *target);

  // invalid_operation "Bufferable::create_async_updater" when not placed.
  std::unique_ptr<AsyncUpdater> create_async_updater() const;

protected:
  void mark_dirty() { dirty = 0xFF; }
  // After the size or the alignment changed: recomputes the offsets from here to the end
  // of the chain. Returns the buffer.
  Buffer *update_offsets();

private:
  void unlink();

  Buffer *buffer = nullptr;
  std::uint64_t offset = 0;
  Bufferable *next = nullptr;
  Bufferable *prev = nullptr;
  bool location_dirty = false;
  std::uint8_t dirty = 0;
};

// Uploads a chain through one mapping of its buffer, which stays mapped until the
// updater ends.
class Bufferable::AsyncUpdater {
public:
  explicit AsyncUpdater(const Bufferable &b);

  // The bufferable it was made from, then the changed members before and after it.
  void upload_data();

private:
  Bufferable *bufferable;
  Buffer::AsyncTransfer transfer;
};

}  // namespace Qel::GL

#endif
