#ifndef QEL_GL_CORE_QUERY_TYPE_H
#define QEL_GL_CORE_QUERY_TYPE_H

#include <cstdint>

namespace Qel::GL {

enum QueryType : std::uint32_t {
  OCCLUSION_QUERY = 0,  // did any sample pass
};

}  // namespace Qel::GL

#endif
