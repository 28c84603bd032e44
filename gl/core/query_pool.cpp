#include "gl/core/query_pool.h"

namespace Qel::GL {

QueryPool::QueryPool(QueryType type_, unsigned size_):
  OpenGLQueryPool(type_),
  type(type_)
{
  resize(size_);
}

void QueryPool::resize(unsigned n) {
  size = n;
  OpenGLQueryPool::resize(n);
}

}  // namespace Qel::GL
