#include "core/noncopyable.h"

namespace Qel {

NonCopyable::~NonCopyable() = default;

}  // namespace Qel
