#include "core/variant.h"

#include "core/except.h"

namespace Qel {

Variant::Variant(const Variant &other) {
  if (other.ops) {
    other.ops->copy(storage, other.storage);
    ops = other.ops;
  }
}

Variant &Variant::operator=(const Variant &other) {
  if (this != &other)
    *this = Variant(other);
  return *this;
}

bool Variant::operator==(const Variant &other) const {
  if (!ops || !other.ops)
    return !ops && !other.ops;
  if (ops != other.ops && ops->type() != other.ops->type())
    return false;
  return ops->equals(storage, other.storage);
}

// A moved-from holder is empty: the source's leftover is destroyed at once, so a
// held RefPtr does not keep an owner behind.
void Variant::take_by_move(Variant &other) noexcept {
  other.ops->move(storage, other.storage);
  ops = other.ops;
  other.clear();
}

void Variant::mismatch(const std::type_info &expected) const {
  throw type_mismatch(expected, get_type());
}

}  // namespace Qel
