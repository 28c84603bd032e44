#ifndef QEL_CORE_NONCOPYABLE_H
#define QEL_CORE_NONCOPYABLE_H

namespace Qel {

// Base of classes that own resources or are referred to by address: they can be
// neither copied nor assigned. Polymorphic, so a derived object's type can be asked.
class NonCopyable {
public:
  NonCopyable(const NonCopyable &) = delete;
  NonCopyable &operator=(const NonCopyable &) = delete;

protected:
  NonCopyable() = default;
  virtual ~NonCopyable();
};

}  // namespace Qel

#endif
