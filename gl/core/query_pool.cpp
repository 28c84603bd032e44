/*
 * Wraps the OpenGL query pool with its type and size. It also gives a scoped activation that
 * begins a query through the renderer on construction and ends it on destruction.
 */
#include "gl/core/query_pool.h"

#include "gl/render/renderer.h"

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

QueryPool::Activate::Activate(Renderer &renderer_, QueryPool &pool_, unsigned index_):
  renderer(renderer_),
  pool(pool_),
  index(index_)
{
  renderer.begin_query(pool, index);
}

QueryPool::Activate::~Activate() { renderer.end_query(pool, index); }

}  // namespace Qel::GL
