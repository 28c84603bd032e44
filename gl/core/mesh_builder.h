#ifndef QEL_GL_CORE_MESH_BUILDER_H
#define QEL_GL_CORE_MESH_BUILDER_H

#include <memory>
#include "gl/core/mesh.h"
#include "gl/core/primitive_builder.h"

namespace Qel::GL {

// Fills a mesh in immediate style: each begin/end pair becomes a batch of the mesh, which
// joins it to the last batch when their type allows. Its end brings the vertex buffer up
// to the vertices added; a primitive still open then is left out.
class MeshBuilder: public PrimitiveBuilder {
public:
  explicit MeshBuilder(Mesh &mesh);
  ~MeshBuilder() override;

  // Element numbers count from the next vertex added.
  void auto_offset() { offset(mesh.get_n_vertices()); }

protected:
  void begin_primitive(PrimitiveType type) override;
  void end_primitive() override;
  void add_element(unsigned index) override;

private:
  Mesh &mesh;
  std::unique_ptr<Batch> batch;
};

}  // namespace Qel::GL

#endif
