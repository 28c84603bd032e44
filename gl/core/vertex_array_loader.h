#ifndef QEL_GL_CORE_VERTEX_ARRAY_LOADER_H
#define QEL_GL_CORE_VERTEX_ARRAY_LOADER_H

#include "datafile/object_loader.h"
#include "gl/core/vertex_array_builder.h"

namespace Qel::GL {

// A vertex array's block of a data file: the vertex builder's operations as keywords
// ("vertex", "normal", "tangent", "texcoord", "multitexcoord", "color", "generic",
// "group", "weight"), each taking the operation's arguments, so that a value stated once
// holds for the following vertices. The array needs its format before the first "vertex".
class VertexArray::Loader: public DataFile::Loader, public VertexArrayBuilder {
public:
  explicit Loader(VertexArray &array);

protected:
  void init_actions() override;
};

}  // namespace Qel::GL

#endif
