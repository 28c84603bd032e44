#ifndef QEL_CORE_VARIANT_H
#define QEL_CORE_VARIANT_H

#include <concepts>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Qel {

// Holds one value of any copyable type, or nothing, with the value's type identity.
// A value is read back only as exactly its own type: there are no conversions, and
// asking for another type throws type_mismatch. Values of up to 16 bytes live
// inside the holder; larger ones are allocated.
class Variant {
public:
  Variant() = default;
  template <typename T>
    requires(!std::same_as<std::decay_t<T>, Variant>)
  Variant(T &&value) {
    emplace<std::decay_t<T>>(std::forward<T>(value));
  }
  Variant(const Variant &other);
  // The source is left empty.
  Variant(Variant &&other) noexcept { take(other); }
  ~Variant() { clear(); }

  Variant &operator=(const Variant &other);
  Variant &operator=(Variant &&other) noexcept {
    if (this != &other) {
      clear();
      take(other);
    }
    return *this;
  }
  template <typename T>
    requires(!std::same_as<std::decay_t<T>, Variant>)
  Variant &operator=(T &&value) {
    // Built aside first, so a throwing copy leaves the old value in place.
    return *this = Variant(std::forward<T>(value));
  }

  // Whether the held value is a T; false when empty.
  template <typename T>
  bool check_type() const {
    return ops == &ops_of<T> || (ops && ops->type() == typeid(T));
  }

  // The held T; type_mismatch naming T and the held type (void when empty) otherwise.
  template <typename T>
  T &value() {
    if (!check_type<T>())
      mismatch(typeid(T));
    return *address<T>();
  }
  template <typename T>
  const T &value() const {
    if (!check_type<T>())
      mismatch(typeid(T));
    return *address<T>();
  }

  // The held value's type, or void's when empty.
  const std::type_info &get_type() const { return ops ? ops->type() : typeid(void); }

  // Equal when both hold values of one type that compare equal with the type's ==;
  // a type without == never compares equal. Two empty holders are equal.
  bool operator==(const Variant &other) const;

private:
  static constexpr std::size_t storage_size = 16;

  struct Ops {
    const std::type_info &(*type)();
    bool (*equals)(const void *, const void *);
    void (*copy)(void *dest, const void *src);
    // Moves the value over; the source still gets its destroy entry afterwards.
    void (*move)(void *dest, void *src);
    void (*destroy)(void *);
    // Moved by copying the storage bytes (inline trivially copyable values, and the
    // pointer to an allocated one), so the source needs no destroy afterwards.
    bool relocatable;
    // Nothing to do on destruction: inline trivially destructible values.
    bool trivial_destroy;
  };

  template <typename T>
  static constexpr bool inline_stored = sizeof(T) <= storage_size &&
                                        alignof(T) <= alignof(void *) &&
                                        std::is_nothrow_move_constructible_v<T>;

  template <typename T>
  static bool equals(const T &a, const T &b) {
    if constexpr (requires {
                    { a == b } -> std::convertible_to<bool>;
                  })
      return a == b;
    else
      return false;
  }

  template <typename T>
  static T *held(void *storage) {
    if constexpr (inline_stored<T>)
      return std::launder(static_cast<T *>(storage));
    else
      return *static_cast<T **>(storage);
  }
  template <typename T>
  static const T *held(const void *storage) {
    return held<T>(const_cast<void *>(storage));
  }

  template <typename T>
  static constexpr Ops ops_of = {
      []() -> const std::type_info & { return typeid(T); },
      [](const void *a, const void *b) { return equals<T>(*held<T>(a), *held<T>(b)); },
      [](void *dest, const void *src) {
        if constexpr (inline_stored<T>)
          ::new (dest) T(*held<T>(src));
        else
          *static_cast<T **>(dest) = new T(*held<T>(src));
      },
      [](void *dest, void *src) {
        if constexpr (inline_stored<T>)
          ::new (dest) T(std::move(*held<T>(src)));
        else
          *static_cast<T **>(dest) = std::exchange(*static_cast<T **>(src), nullptr);
      },
      [](void *storage) {
        if constexpr (inline_stored<T>)
          held<T>(storage)->~T();
        else
          delete *static_cast<T **>(storage);
      },
      !inline_stored<T> || std::is_trivially_copyable_v<T>,
      inline_stored<T> && std::is_trivially_destructible_v<T>,
  };

  template <typename T, typename A>
  void emplace(A &&arg) {
    static_assert(std::is_copy_constructible_v<T>, "a Variant holds copyable values only");
    if constexpr (inline_stored<T>)
      ::new (static_cast<void *>(storage)) T(std::forward<A>(arg));
    else
      *reinterpret_cast<T **>(storage) = new T(std::forward<A>(arg));
    ops = &ops_of<T>;
  }

  template <typename T>
  T *address() {
    return held<T>(static_cast<void *>(storage));
  }
  template <typename T>
  const T *address() const {
    return held<T>(static_cast<const void *>(storage));
  }

  // Inline, so moving and destroying plain values (the arguments of every parsed
  // statement) takes no calls.
  void clear() noexcept {
    if (ops) {
      if (!ops->trivial_destroy)
        ops->destroy(storage);
      ops = nullptr;
    }
  }
  void take(Variant &other) noexcept {
    if (!other.ops)
      return;
    if (other.ops->relocatable) {
      std::memcpy(storage, other.storage, storage_size);
      ops = std::exchange(other.ops, nullptr);
    } else {
      take_by_move(other);
    }
  }
  void take_by_move(Variant &other) noexcept;
  [[noreturn]] void mismatch(const std::type_info &expected) const;

  const Ops *ops = nullptr;
  alignas(void *) unsigned char storage[storage_size];
};

}  // namespace Qel

#endif
