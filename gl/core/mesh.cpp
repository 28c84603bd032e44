/*
 * Implements a mesh's life cycle. storage fixes the vertex format, add_batch joins or chains index
 * batches, check_buffers creates or replaces the two buffers, and allocate_storage gives them GPU
 * storage once prepare_draw has checked the indices for a draw. Loader runs data-file keywords
 * against the mesh. AsyncLoader splits a load into parsing, storage and mapping, copying, and
 * release, and its phases alternate between any thread and the GL thread. unload drops the data
 * and the buffers but keeps the format, and sets unloaded so that a later load may give that same
 * format again.
 */
#include "gl/core/mesh.h"

#include <stdexcept>
#include <utility>
#include "datafile/loader_actions.h"
#include "datafile/parser.h"
#include "gl/core/vertex_array_loader.h"
#include "gl/except.h"
#include "gl/render/renderer.h"
#include "gl/resources/resource_manager.h"

namespace Qel::GL {

Mesh::Mesh(const VertexFormat &format) {
  storage(format);
}

// buffer_changes is taken with exchange so that the moved-from mesh, whose buffer pointers are now
// empty, keeps no pending storage flags for them.
Mesh::Mesh(Mesh &&other):
  Resource(std::move(other)),
  vertices(std::move(other.vertices)),
  batches(std::move(other.batches)),
  vertex_buffer(std::move(other.vertex_buffer)),
  index_buffer(std::move(other.index_buffer)),
  vertex_setup(std::move(other.vertex_setup)),
  buffer_changes(std::exchange(other.buffer_changes, 0)),
  loading(other.loading),
  unloaded(other.unloaded),
  winding(other.winding)
{
  // The setup still reads the vertices of the mesh it came from.
  if (vertices.get_buffer() && !vertex_setup.get_vertex_format().empty())
    vertex_setup.set_vertex_array(vertices);
}

Mesh::~Mesh() {
  // A load in progress is finished or abandoned while the mesh is still whole.
  set_manager(nullptr);
  // Batches and vertices let go of the buffers before the buffers themselves are destroyed.
  batches.clear();
  vertices.use_buffer(nullptr);
  vertex_buffer.reset();
  index_buffer.reset();
}

void Mesh::storage(const VertexFormat &format) {
  const VertexFormat &current = vertices.get_format();
  // An unloaded mesh reads its own file again, whose format is the one it kept.
  const bool reloading = unloaded || vertex_setup.get_vertex_format().empty();
  // Example: after unload the vertices keep format F, so storage(F) passes and storage(G) throws;
  // a mesh that never had a format accepts any format.
  if (!current.empty() && !(reloading && format == current))
    throw invalid_operation("Mesh::storage");
  unloaded = false;
  // The setup first: it is the one that can refuse the format.
  if (vertex_setup.get_vertex_format().empty())
    vertex_setup.set_format(format);
  if (current.empty())
    vertices.set_format(format);
  // When a vertex buffer already exists, the setup is pointed at the array now; otherwise
  // check_buffers does it when it creates the buffer.
  if (vertex_buffer)
    vertex_setup.set_vertex_array(vertices);
}

std::uint8_t *Mesh::modify_vertex(unsigned i) {
  if (vertices.get_format().empty())
    throw invalid_operation("Mesh::modify_vertex");
  return vertices.modify(i);
}

void Mesh::clear() {
  vertices.clear();
  batches.clear();
}

void Mesh::add_batch(Batch &&batch) {
  if (batches.empty()) {
    batches.push_back(std::move(batch));
    // The first batch takes the index buffer directly, which may still be null here; check_buffers
    // below supplies it.
    batches.back().use_buffer(index_buffer.get());
  } else if (batches.back().can_append(batch.get_type())) {
    batches.back().append(batch);
  } else {
    // Growing the list moves the batches, and a moved batch takes its place in the chain.
    batches.push_back(std::move(batch));
    Batch &previous = batches[batches.size() - 2];
    batches.back().use_buffer(previous.get_buffer(), &previous);
  }
  // Example: a first batch of 16-bit indices followed by one that needs 32-bit widens every batch
  // to 32-bit, while the reverse case widens only the new last batch.
  DataType first = batches.front().get_index_type();
  DataType last = batches.back().get_index_type();
  // The type code is the index size: the larger one is the wider.
  if (first > last)
    batches.back().set_data_type(first);
  else if (last > first)
    for (Batch &b: batches)
      b.set_data_type(last);
  // Only the index side is checked, since the added indices may need more room than the buffer
  // has.
  check_buffers(2);
}

void Mesh::check_buffers(unsigned mask) {
  if (mask & 1) {
    std::uint64_t needed = vertices.get_required_buffer_size();
    // A size of 0 means storage has not been given yet, so such a buffer is kept; one that has
    // storage but is too small is dropped and made again.
    if (vertex_buffer && vertex_buffer->get_size() && vertex_buffer->get_size() < needed) {
      vertices.use_buffer(nullptr);
      vertex_buffer.reset();
    }
    if (!vertex_buffer) {
      vertex_buffer = std::make_unique<Buffer>();
      vertices.use_buffer(vertex_buffer.get());
      if (!vertices.get_format().empty()) {
        // An unloaded mesh gets its setup's format back.
        if (vertex_setup.get_vertex_format().empty())
          vertex_setup.set_format(vertices.get_format());
        vertex_setup.set_vertex_array(vertices);
      }
    }
    // A new buffer, or one still without storage, is flagged for allocate_storage.
    if (!vertex_buffer->get_size())
      buffer_changes |= 1;
  }
  if (mask & 2) {
    if (!batches.empty()) {
      std::uint64_t needed = batches.front().get_required_buffer_size();
      if (index_buffer && index_buffer->get_size() && index_buffer->get_size() < needed)
        index_buffer.reset();
      if (!index_buffer) {
        index_buffer = std::make_unique<Buffer>();
        batches.front().change_buffer(index_buffer.get());
      }
      // The setup is pointed at the index buffer on every call, since add_batch may have widened
      // the index type.
      vertex_setup.set_index_buffer(*index_buffer, batches.front().get_index_type());
    } else if (!index_buffer) {
      index_buffer = std::make_unique<Buffer>();
    }
    if (!index_buffer->get_size())
      buffer_changes |= 2;
  }
}

void Mesh::allocate_storage() {
  // A buffer with nothing to hold yet keeps its change for a later draw.
  if (buffer_changes & 1) {
    if (std::uint64_t size = vertices.get_required_buffer_size()) {
      // STATIC storage of exactly the needed size; growing past it goes through check_buffers,
      // which replaces the buffer.
      vertex_buffer->storage(size, STATIC);
      buffer_changes &= ~1u;
    }
  }
  if ((buffer_changes & 2) && !batches.empty()) {
    index_buffer->storage(batches.front().get_required_buffer_size(), STATIC);
    buffer_changes &= ~2u;
  }
}

bool Mesh::prepare_draw(const VertexSetup *setup) {
  // The use is reported before any early return, so a mesh that is not loaded is still reported
  // even though nothing is drawn.
  if (ResourceManager *manager = get_manager())
    manager->resource_used(*this);
  if (setup && setup->get_vertex_array() != &vertices)
    throw std::invalid_argument("Mesh::draw_instanced");
  if (loading || batches.empty())
    return false;
  // A bad index would make the GPU read past the vertex buffer.
  unsigned n = vertices.size();
  for (const Batch &b: batches)
    if (b.size() && b.get_max_index() >= n)
      throw std::out_of_range("Mesh::draw");
  if (buffer_changes)
    allocate_storage();
  return true;
}

void Mesh::draw(Renderer &renderer) {
  if (!prepare_draw(nullptr))
    return;
  renderer.set_vertex_setup(&vertex_setup);
  renderer.set_front_face(winding);
  for (const Batch &b: batches)
    renderer.draw(b);
}

void Mesh::draw_instanced(Renderer &renderer, const VertexSetup &setup, unsigned count) {
  if (!prepare_draw(&setup))
    return;
  renderer.set_vertex_setup(&setup);
  renderer.set_front_face(winding);
  for (const Batch &b: batches)
    if (count)
      renderer.draw_instanced(b, count);
    else
      renderer.draw(b);
}

Resource::AsyncLoader *Mesh::load(IO::Seekable &io, const Resources *) {
  // The loader is allocated with new and returned to the caller; its constructor marks the mesh as
  // loading.
  return new AsyncLoader(*this, io);
}

std::uint64_t Mesh::get_data_size() const {
  return (vertex_buffer ? vertex_buffer->get_size() : 0) + (index_buffer ? index_buffer->get_size() : 0);
}

void Mesh::unload() {
  vertices.clear();
  vertices.use_buffer(nullptr);
  batches.clear();
  vertex_setup.unload();
  vertex_buffer.reset();
  index_buffer.reset();
  // The flags are cleared because the buffers they name are gone; the next check_buffers sets them
  // again.
  buffer_changes = 0;
  unloaded = true;
}

Mesh::Loader::Loader(Mesh &mesh):
  ObjectLoader<Mesh>(mesh)
{
  set_actions(shared_actions<Loader>());
}

void Mesh::Loader::init_actions() {
  using Attributes = const std::vector<VertexAttribute> &;
  add_keyword("batch", new DataFile::LoaderFunc1<Loader, PrimitiveType>(&Loader::batch));
  add_keyword("storage", new DataFile::LoaderFunc1<Loader, Attributes>(&Loader::storage));
  add_keyword("vertices", new DataFile::LoaderFunc0<Loader>(&Loader::vertices));
  add_keyword("vertices", new DataFile::LoaderFunc1<Loader, Attributes>(&Loader::storage_and_vertices));
  add_keyword("winding", new DataFile::LoaderFunc1<Loader, FaceWinding>(&Loader::winding));
}

void Mesh::Loader::batch(PrimitiveType type) {
  Batch b(type);
  Batch::Loader loader(b);
  load_sub(loader);
  // The batch is parsed completely before the mesh takes it, so joining and index widening see its
  // final indices.
  obj.add_batch(std::move(b));
}

void Mesh::Loader::storage(const std::vector<VertexAttribute> &attributes) {
  if (attributes.empty())
    throw std::invalid_argument("No vertex attributes");
  VertexFormat format;
  for (VertexAttribute a: attributes)
    format = (format, a);
  obj.storage(format);
}

void Mesh::Loader::vertices() {
  VertexArray::Loader loader(obj.vertices);
  load_sub(loader);
  // On a loading thread this check is skipped, because the AsyncLoader has already created both
  // buffers and gives them storage in its GL-thread step.
  if (allow_gl_calls)
    obj.check_buffers(1);
}

void Mesh::Loader::storage_and_vertices(const std::vector<VertexAttribute> &attributes) {
  storage(attributes);
  vertices();
}

void Mesh::Loader::winding(FaceWinding w) {
  obj.winding = w;
}

Mesh::AsyncLoader::AsyncLoader(Mesh &m, IO::Seekable &stream):
  mesh(m),
  io(stream)
{
  mesh.loading = true;
  // Both buffers are created before parsing, so the parse step finds them in place and only flags
  // them for storage.
  mesh.check_buffers(3);
}

Mesh::AsyncLoader::~AsyncLoader() {
  mesh.loading = false;
}

bool Mesh::AsyncLoader::process() {
  switch (phase) {
  case 0: {
    DataFile::Parser parser(io, "async");
    Mesh::Loader loader(mesh);
    loader.allow_gl_calls = false;
    loader.load(parser);
    phase = 1;
    // Without either buffer there is nothing to allocate or upload, so the GL-thread steps are
    // skipped.
    if (!mesh.vertex_buffer && !mesh.index_buffer) {
      phase = 4;
      return true;
    }
    return false;
  }
  case 1:
    // This step runs synchronously: a buffer needs storage before an updater can map it.
    mesh.allocate_storage();
    // A buffer still without storage has nothing to map.
    if (mesh.vertices.is_dirty() && mesh.vertex_buffer->get_size())
      vertex_updater = mesh.vertices.create_async_updater();
    if (!mesh.batches.empty() && mesh.batches.front().is_dirty())
      index_updater = mesh.batches.front().create_async_updater();
    phase = 2;
    return false;
  case 2:
    // This step may run on any thread, writing into the buffers mapped in the previous step.
    if (vertex_updater)
      vertex_updater->upload_data();
    if (index_updater)
      index_updater->upload_data();
    phase = 3;
    return false;
  case 3:
    // Releasing the updaters in this synchronous step ends the upload begun in step 1.
    vertex_updater.reset();
    index_updater.reset();
    phase = 4;
    return true;
  // Any later call reports the load as finished.
  default:
    return true;
  }
}

}  // namespace Qel::GL
