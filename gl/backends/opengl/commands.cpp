#include "gl/backends/opengl/commands.h"

#include <stdexcept>
#include "gl/backends/opengl/extensions.h"
#include "gl/core/pipeline_state.h"
#include "gl/core/query_pool.h"

namespace Qel::GL {

void OpenGLCommands::use_pipeline(const PipelineState *state) {
  pipeline = state;
  if (!pipeline)
    OpenGLPipelineState::reset_gl_state();
}

void OpenGLCommands::begin_query(const QueryPool &pool, unsigned index) {
  if (index >= pool.get_query_count())
    throw std::out_of_range("OpenGLCommands::begin_query");
  glBeginQuery(pool.get_target(), pool.get_query(index));
}

void OpenGLCommands::end_query(const QueryPool &pool, unsigned) { glEndQuery(pool.get_target()); }

void OpenGLCommands::submit() { glFlush(); }

}  // namespace Qel::GL
