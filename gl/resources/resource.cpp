#include "gl/resources/resource.h"

namespace Qel::GL {

Resource::AsyncLoader::~AsyncLoader() = default;

}  // namespace Qel::GL
