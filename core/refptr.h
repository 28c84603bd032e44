#ifndef QEL_CORE_REFPTR_H
#define QEL_CORE_REFPTR_H

#include <concepts>
#include <cstdint>
#include <utility>

namespace Qel {

// The count block shared by every RefPtr of one object. Plain integers: a RefPtr
// and its copies belong to one thread.
struct RefCounts {
  std::uint32_t count = 1;
  // Keeps the block alive while not zero; nothing raises it yet.
  std::uint32_t weak_count = 0;
};

// Shared-ownership pointer. The count lives in a small block beside the object, so
// any class can be shared without a base class or an embedded counter. The last
// owner deletes the object (through its virtual destructor when it has one).
template <typename T>
class RefPtr {
public:
  RefPtr() = default;
  // Takes ownership of p, which no other RefPtr may hold; a null p allocates nothing.
  explicit RefPtr(T *p) : data(p), counts(p ? new RefCounts : nullptr) {}
  RefPtr(const RefPtr &other) : data(other.data), counts(other.counts) { add_ref(); }
  RefPtr(RefPtr &&other) noexcept
      : data(std::exchange(other.data, nullptr)), counts(std::exchange(other.counts, nullptr)) {}

  // A pointer to a derived class shares its object and count as a pointer to the base.
  template <typename U>
    requires std::convertible_to<U *, T *>
  RefPtr(const RefPtr<U> &other) : data(other.data), counts(other.counts) {
    add_ref();
  }
  template <typename U>
    requires std::convertible_to<U *, T *>
  RefPtr(RefPtr<U> &&other) noexcept
      : data(std::exchange(other.data, nullptr)), counts(std::exchange(other.counts, nullptr)) {}

  ~RefPtr() { drop(); }

  // The new reference is taken before the old one goes, so assigning a pointer to
  // itself or to a copy of itself keeps the object.
  RefPtr &operator=(const RefPtr &other) { return assign(other.data, other.counts); }
  template <typename U>
    requires std::convertible_to<U *, T *>
  RefPtr &operator=(const RefPtr<U> &other) {
    return assign(other.data, other.counts);
  }
  RefPtr &operator=(RefPtr &&other) noexcept {
    RefPtr moved(std::move(other));
    swap(moved);
    return *this;
  }
  template <typename U>
    requires std::convertible_to<U *, T *>
  RefPtr &operator=(RefPtr<U> &&other) noexcept {
    RefPtr moved(std::move(other));
    swap(moved);
    return *this;
  }

  // Drops this reference and takes ownership of p (null: stays empty).
  void reset(T *p = nullptr) {
    RefPtr fresh(p);
    swap(fresh);
  }

  // Gives up this pointer's claim to delete the object and returns it; the count
  // block stays and is settled when this pointer goes. Meant for the only owner:
  // other owners would still delete the object.
  T *release() { return std::exchange(data, nullptr); }

  T *get() const { return data; }
  // The number of pointers sharing the object; 0 when empty.
  std::uint32_t use_count() const { return counts ? counts->count : 0; }
  T &operator*() const { return *data; }
  T *operator->() const { return data; }
  explicit operator bool() const { return data != nullptr; }

  void swap(RefPtr &other) noexcept {
    std::swap(data, other.data);
    std::swap(counts, other.counts);
  }

private:
  template <typename U>
  friend class RefPtr;

  void add_ref() {
    if (counts)
      ++counts->count;
  }

  RefPtr &assign(T *new_data, RefCounts *new_counts) {
    if (new_counts)
      ++new_counts->count;
    drop();
    data = new_data;
    counts = new_counts;
    return *this;
  }

  void drop() {
    if (!counts)
      return;
    if (--counts->count == 0)
      destroy(data, counts);
    data = nullptr;
    counts = nullptr;
  }

  // Kept out of line: inlined, GCC cannot tell that a count reaching zero leaves no other
  // pointer to the block, and warns of a use after free wherever two pointers meet.
  [[gnu::noinline]] static void destroy(T *data, RefCounts *counts) {
    delete data;
    if (counts->weak_count == 0)
      delete counts;
  }

  T *data = nullptr;
  RefCounts *counts = nullptr;
};

}  // namespace Qel

#endif
