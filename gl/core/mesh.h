#ifndef QEL_GL_CORE_MESH_H
#define QEL_GL_CORE_MESH_H

#include <cstdint>
#include <memory>
#include <vector>
#include "gl/core/batch.h"
#include "gl/core/buffer.h"
#include "datafile/object_loader.h"
#include "gl/core/face_cull.h"
#include "gl/core/vertex_array.h"
#include "gl/core/vertex_setup.h"
#include "gl/resources/resource.h"

namespace Qel::GL {

class Renderer;

// Drawable geometry: one vertex array, the batches that index it, the two buffers that
// hold them, the vertex setup that binds them, and the front-face winding. Buffers are
// made and sized lazily, so a mesh is built or loaded without touching the GPU until its
// first draw (or its loader's synchronous steps). Batches of one type are joined and all
// share one index type, so a mesh usually draws with one call per primitive type.
class Mesh: public Resource {
public:
  class Loader;
  class AsyncLoader;

  // Without a format; storage or a loader gives it one.
  Mesh() = default;
  explicit Mesh(const VertexFormat &format);
  // The vertex setup follows the vertices to the new mesh; the old one keeps no buffers.
  Mesh(Mesh &&other);
  ~Mesh() override;

  // Once: invalid_operation "Mesh::storage" when the vertices have a format, unless an
  // unloaded mesh is given its own format again.
  void storage(const VertexFormat &format);

  const VertexArray &get_vertices() const { return vertices; }
  const std::vector<Batch> &get_batches() const { return batches; }
  FaceWinding get_winding() const { return winding; }
  void set_winding(FaceWinding w) { winding = w; }
  const Buffer *get_vertex_buffer() const { return vertex_buffer.get(); }
  const Buffer *get_index_buffer() const { return index_buffer.get(); }
  const VertexSetup &get_vertex_setup() const { return vertex_setup; }
  unsigned get_n_vertices() const { return vertices.size(); }
  // Vertex i, marked changed. invalid_operation "Mesh::modify_vertex" without a format.
  std::uint8_t *modify_vertex(unsigned i);
  // Removes the vertices and batches; format, buffers, setup and winding stay.
  void clear();

  // Joins the batch to the last one when their type allows, else keeps it as the new
  // last batch; the wider index type then wins for every batch.
  void add_batch(Batch &&batch);
  // Makes sure the buffers named (1 vertex, 2 index) exist and can hold the data; a
  // too small one is replaced.
  void check_buffers(unsigned mask);

  // Every batch through the renderer with the mesh's setup and winding; nothing while
  // loading or without batches. A managed mesh reports the use to its manager first,
  // which may start loading it. std::out_of_range "Mesh::draw" for a batch reaching
  // beyond the last vertex.
  void draw(Renderer &renderer);
  // The same, count instances of each batch with a setup whose per-vertex array is this
  // mesh's (std::invalid_argument "Mesh::draw_instanced" otherwise); count 0 draws each
  // batch once with it.
  void draw_instanced(Renderer &renderer, const VertexSetup &setup, unsigned count);

  // The mesh's part of a draw with an instancing setup (null: the mesh's own), before the
  // renderer takes the setup, the winding and the batches: false when nothing is to be
  // drawn (loading, or no batches); otherwise new buffers get their storage.
  // std::invalid_argument "Mesh::draw_instanced" for a setup of other vertices,
  // std::out_of_range "Mesh::draw" for a batch reaching beyond the last vertex.
  bool prepare_draw(const VertexSetup *setup);
  bool is_loading() const { return loading; }

  int get_load_priority() const override { return 1; }
  // Reads the mesh in steps from io, which must outlive the loader.
  Resource::AsyncLoader *load(IO::Seekable &io, const Resources *resources) override;
  std::uint64_t get_data_size() const override;
  // Drops vertices, batches and buffers, keeping the format; loading it again, or the
  // next buffer check, gives the setup its format back.
  void unload() override;

private:
  friend class MeshBuilder;

  void allocate_storage();

  VertexArray vertices;
  std::vector<Batch> batches;
  std::unique_ptr<Buffer> vertex_buffer;
  std::unique_ptr<Buffer> index_buffer;
  VertexSetup vertex_setup;
  // Buffers made but not yet given storage: 1 vertex, 2 index.
  std::uint16_t buffer_changes = 0;
  bool loading = false;
  // Since unload, until a format is given again: a loader may then repeat the kept one.
  bool unloaded = false;
  FaceWinding winding = NON_MANIFOLD;
};

// A mesh's data file: "storage" with vertex attributes; "vertices" with a block of
// vertex statements, after "storage" or with the attributes itself; "batch" with a
// primitive type and a block of "indices"; "winding" with a FaceWinding.
class Mesh::Loader: public DataFile::ObjectLoader<Mesh> {
public:
  explicit Loader(Mesh &mesh);

  // False on a loading thread: the vertex buffer is then checked in a synchronous step.
  bool allow_gl_calls = true;

protected:
  void init_actions() override;

private:
  void batch(PrimitiveType type);
  // std::invalid_argument "No vertex attributes" for none.
  void storage(const std::vector<VertexAttribute> &attributes);
  void vertices();
  void storage_and_vertices(const std::vector<VertexAttribute> &attributes);
  void winding(FaceWinding w);
};

// Loads a mesh in four steps: parsing (any thread), storage and mapping (GL thread),
// copying into the mapped buffers (any thread), unmapping (GL thread). The mesh draws
// nothing while the loader exists.
class Mesh::AsyncLoader: public Resource::AsyncLoader {
public:
  AsyncLoader(Mesh &mesh, IO::Seekable &io);
  ~AsyncLoader() override;

  bool needs_sync() const override { return phase == 1 || phase == 3; }
  bool process() override;

private:
  Mesh &mesh;
  IO::Seekable &io;
  std::unique_ptr<Bufferable::AsyncUpdater> vertex_updater;
  std::unique_ptr<Bufferable::AsyncUpdater> index_updater;
  unsigned phase = 0;
};

}  // namespace Qel::GL

#endif
