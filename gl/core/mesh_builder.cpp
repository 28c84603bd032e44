#include "gl/core/mesh_builder.h"

#include <utility>

namespace Qel::GL {

MeshBuilder::MeshBuilder(Mesh &m):
  PrimitiveBuilder(m.vertices),
  mesh(m)
{ }

MeshBuilder::~MeshBuilder() {
  // A destructor must not throw; a buffer that could not be replaced here fails the
  // next draw's upload instead.
  try {
    mesh.check_buffers(1);
  } catch (...) {
  }
}

void MeshBuilder::begin_primitive(PrimitiveType type) {
  batch = std::make_unique<Batch>(type);
}

void MeshBuilder::add_element(unsigned index) {
  batch->append(index);
}

void MeshBuilder::end_primitive() {
  // Dropped whether or not the mesh takes it.
  std::unique_ptr<Batch> ended = std::move(batch);
  mesh.add_batch(std::move(*ended));
}

}  // namespace Qel::GL
