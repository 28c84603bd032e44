/*
 * Defines ResourceObserver's virtual destructor, giving the class one out-of-line definition.
 */
#include "gl/resources/resource_observer.h"

namespace Qel::GL {

ResourceObserver::~ResourceObserver() = default;

}  // namespace Qel::GL
