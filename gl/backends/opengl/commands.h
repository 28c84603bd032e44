#ifndef QEL_GL_BACKENDS_OPENGL_COMMANDS_H
#define QEL_GL_BACKENDS_OPENGL_COMMANDS_H

namespace Qel::GL {

class PipelineState;
class QueryPool;

// Where the renderer's GL work is issued. The renderer hands it the state of the next
// operation through use_pipeline; every command that draws applies that state right
// before its GL call, so that only the groups that changed reach the driver.
class OpenGLCommands {
public:
  // Not owned. Null also resets the GL state that applied states left behind.
  void use_pipeline(const PipelineState *);

  // std::out_of_range "OpenGLCommands::begin_query" for an index past the pool's
  // query objects, before any GL call.
  void begin_query(const QueryPool &, unsigned index);
  // Ends the pool's active query; one query per target is active at a time.
  void end_query(const QueryPool &, unsigned index);

  void submit();

private:
  const PipelineState *pipeline = nullptr;
};

}  // namespace Qel::GL

#endif
