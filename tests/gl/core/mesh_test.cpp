// Meshes from data files and code; their buffers are read back from GL.
#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "datafile/except.h"
#include "datafile/parser.h"
#include "gl/core/mesh.h"
#include "gl/except.h"
#include "io/memory.h"
#include "tests/gl/core/buffer_helpers.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace mesh_test {

namespace GL = Qel::GL;

namespace {

using Bytes = std::vector<std::uint8_t>;

class MeshTest: public QelTest::GLTest { };

// Written by tests/gl/core/mesh_reference.py.
const Bytes quad_vertices = {0x00, 0x00, 0x80, 0xbf, 0x00, 0x00, 0x80, 0xbf, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x80, 0xbf, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x80, 0xbf, 0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0xff, 0xff, 0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x80, 0x3f, 0xff, 0xff, 0xff, 0xff};
const Bytes quad_indices = {0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x02, 0x00, 0x01, 0x00, 0x03, 0x00};

// VERTEX2 with TEXCOORD2_USHORT gives 8 + 4 = 12 bytes per vertex, the stride checked below.
const char quad_text[] = R"(
vertices VERTEX2 TEXCOORD2_USHORT {
  texcoord 0 0; vertex -1 -1;
  texcoord 1 0; vertex 1 -1;
  texcoord 0 1; vertex -1 1;
  texcoord 1 1; vertex 1 1;
};
batch TRIANGLES {
  indices 0 1 2;
  indices 2 1 3;
};
winding COUNTERCLOCKWISE;
)";

void load(GL::Mesh &mesh, const std::string &text) {
  Qel::IO::Memory io(text.data(), text.size());
  // The name given here prefixes the parse error messages compared in FileErrors.
  Qel::DataFile::Parser parser(io, "mesh.txt");
  GL::Mesh::Loader loader(mesh);
  loader.load(parser);
}

// Only data_error is caught. Any other exception escapes and fails the calling test.
std::string load_failure(const std::string &text) {
  GL::Mesh mesh;
  try {
    load(mesh, text);
  } catch (const Qel::DataFile::data_error &e) {
    return e.what();
  }
  return "no error";
}

// What the renderer does before drawing: the mesh's part, then the uploads of changed data.
bool draw(GL::Mesh &mesh) {
  // A false result means nothing is drawable, so the uploads are skipped.
  if (!mesh.prepare_draw(nullptr))
    return false;
  // The getters return const references, but refresh must change the upload state, hence the
  // casts.
  const_cast<GL::VertexArray &>(mesh.get_vertices()).refresh(1);
  for (const GL::Batch &b: mesh.get_batches())
    const_cast<GL::Batch &>(b).refresh(1);
  return true;
}

std::vector<unsigned> indices_of(const GL::Batch &batch) {
  std::vector<unsigned> out;
  for (unsigned i = 0; i < batch.size(); ++i)
    out.push_back(batch.get_index(i));
  return out;
}

// Emits eight vertices and n batches of four consecutive indices starting at first. For example, n
// = 2 gives "0 1 2 3" and "4 5 6 7".
std::string quads(const char *type, int n, unsigned first = 0) {
  std::string text = "vertices VERTEX2 { vertex 0 0; vertex 1 0; vertex 0 1; vertex 1 1; vertex 2 2; vertex 3 3; vertex 4 4; vertex 5 5; };\n";
  for (int i = 0; i < n; ++i)
    text += std::string("batch ") + type + " { indices " + std::to_string(first + 4 * i) + " " + std::to_string(first + 4 * i + 1) +
            " " + std::to_string(first + 4 * i + 2) + " " + std::to_string(first + 4 * i + 3) + "; };\n";
  return text;
}

}  // namespace

TEST_F(MeshTest, LoadsVerticesAndBatchesThatReadBackExactly) {
  GL::Mesh mesh;
  load(mesh, quad_text);
  EXPECT_EQ(mesh.get_n_vertices(), 4u);
  EXPECT_EQ(mesh.get_vertices().get_stride(), 12u);
  ASSERT_EQ(mesh.get_batches().size(), 1u);
  EXPECT_EQ(mesh.get_batches()[0].size(), 6u);
  EXPECT_EQ(mesh.get_winding(), GL::COUNTERCLOCKWISE);
  // Buffers exist; storage waits for the first draw.
  ASSERT_NE(mesh.get_vertex_buffer(), nullptr);
  // The buffer objects exist after loading, but their size stays 0 until the first draw uploads
  // data.
  EXPECT_EQ(mesh.get_vertex_buffer()->get_size(), 0u);
  ASSERT_TRUE(draw(mesh));
  EXPECT_EQ(QelTest::read_buffer(*mesh.get_vertex_buffer()), quad_vertices);
  EXPECT_EQ(QelTest::read_buffer(*mesh.get_index_buffer()), quad_indices);
  // Four vertices of 12 bytes plus six 2-byte indices give 48 + 12 = 60.
  EXPECT_EQ(mesh.get_data_size(), 60u);
  EXPECT_EQ(mesh.get_vertex_setup().get_vertex_array(), &mesh.get_vertices());
  EXPECT_EQ(mesh.get_vertex_setup().get_index_buffer(), mesh.get_index_buffer());
}

// Also run without primitive restart (MeshPaths).
TEST_F(MeshTest, JoinsStripsAndUnifiesIndexTypes) {
  GL::Mesh mesh;
  load(mesh, quads("TRIANGLE_STRIP", 2) + "batch TRIANGLES { indices 0 1 2; };");
  ASSERT_EQ(mesh.get_batches().size(), 2u);
  // With restart, 0xFFFF, the largest 16-bit index, separates the strips. Without it, repeating 3
  // and 4 adds degenerate triangles, giving ten indices.
  std::vector<unsigned> joined = GL::OpenGLBatch::check_restart(false)
                                     ? std::vector<unsigned>{0, 1, 2, 3, 0xFFFF, 4, 5, 6, 7}
                                     : std::vector<unsigned>{0, 1, 2, 3, 3, 4, 4, 5, 6, 7};
  EXPECT_EQ(indices_of(mesh.get_batches()[0]), joined);
  EXPECT_EQ(indices_of(mesh.get_batches()[1]), (std::vector<unsigned>{0, 1, 2}));

  // An index of 65535 widens every batch, and the second batch moves to a 4-byte place.
  GL::Mesh wide;
  // The first batch's two indices take 4 bytes each once widened, which puts the second batch at
  // offset 8.
  load(wide, "vertices VERTEX2 { vertex 0 0; }; batch LINES { indices 0 0; }; batch POINTS { indices 65535; };");
  for (const GL::Batch &b: wide.get_batches())
    EXPECT_EQ(b.get_index_type(), GL::UNSIGNED_INT);
  EXPECT_EQ(wide.get_batches()[1].get_offset(), 8u);
  EXPECT_EQ(wide.get_vertex_setup().get_index_type(), GL::UNSIGNED_INT);
}

TEST_F(MeshTest, FileErrors) {
  struct FailureCase { const char *text; const char *want; };
  // Loader errors are rethrown as data_error carrying file, line, the original exception class and
  // its message.
  const FailureCase cases[] = {
    {"storage VERTEX2;\nvertices VERTEX2 { };", "mesh.txt:2: Qel::GL::invalid_operation (Mesh::storage)"},
    {"vertices {\n  vertex 0 0;\n};", "mesh.txt:2: Qel::GL::invalid_operation (VertexArray::append)"},
    {"storage;", "mesh.txt:1: std::invalid_argument (No vertex attributes)"},
  };
  for (const FailureCase &c: cases)
    EXPECT_EQ(load_failure(c.text), c.want) << c.text;
}

TEST_F(MeshTest, DrawChecksSetupAndIndices) {
  GL::Mesh mesh, other;
  load(mesh, quad_text);
  load(other, quad_text);
  try {
    // A setup belonging to another mesh is refused with invalid_argument.
    mesh.prepare_draw(&other.get_vertex_setup());
    ADD_FAILURE();
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "Mesh::draw_instanced");
  }
  // The mesh's own setup is accepted and the draw proceeds.
  EXPECT_TRUE(mesh.prepare_draw(&mesh.get_vertex_setup()));

  // Vertices without batches draw nothing, and give no buffer storage.
  GL::Mesh no_batches;
  load(no_batches, "vertices VERTEX2 { vertex 0 0; };");
  // With no batches there is nothing to draw, so no upload happens and the vertex buffer keeps
  // size 0.
  EXPECT_FALSE(no_batches.prepare_draw(nullptr));
  EXPECT_EQ(no_batches.get_vertex_buffer()->get_size(), 0u);

  // The largest index must name a vertex: 4 does not, nor does one near 2^32.
  for (const char *indices: {"0 1 4", "0 1 4294967294"}) {
    GL::Mesh bad;
    load(bad, std::string("vertices VERTEX2 { vertex 0 0; vertex 1 0; vertex 0 1; vertex 1 1; }; batch TRIANGLES { indices ") +
                  indices + "; };");
    try {
      bad.prepare_draw(nullptr);
      ADD_FAILURE() << indices;
    } catch (const std::out_of_range &e) {
      EXPECT_STREQ(e.what(), "Mesh::draw");
    }
  }
}

TEST_F(MeshTest, AsyncLoaderRunsInFourStepsAndMatchesASyncLoad) {
  GL::Mesh mesh;
  // sizeof counts the terminating NUL, which the parser must not see.
  Qel::IO::Memory io(quad_text, sizeof quad_text - 1);
  std::unique_ptr<GL::Resource::AsyncLoader> loader(mesh.load(io, nullptr));
  EXPECT_TRUE(mesh.is_loading());
  // Steps 1 and 3 need synchronous processing; steps 0 and 2 do not.
  const bool want_sync[] = {false, true, false, true};
  for (int step = 0; step < 4; ++step) {
    EXPECT_EQ(loader->needs_sync(), want_sync[step]) << step;
    // While loading is in progress, a draw must report that there is nothing to draw.
    EXPECT_FALSE(draw(mesh)) << step;
    EXPECT_EQ(loader->process(), step == 3) << step;
  }
  // Calling process again after completion keeps returning true.
  EXPECT_TRUE(loader->process());
  loader.reset();
  EXPECT_FALSE(mesh.is_loading());
  // After the asynchronous load the vertex data counts as already uploaded, yet the read-back
  // still matches the synchronous path.
  EXPECT_FALSE(mesh.get_vertices().is_dirty());
  EXPECT_EQ(QelTest::read_buffer(*mesh.get_vertex_buffer()), quad_vertices);
  EXPECT_EQ(QelTest::read_buffer(*mesh.get_index_buffer()), quad_indices);
  EXPECT_TRUE(draw(mesh));
}

// The setup follows the vertices; the old mesh can go first (ASan watches).
TEST_F(MeshTest, MovedMeshDrawsWithItsOwnSetup) {
  auto old = std::make_unique<GL::Mesh>();
  load(*old, quad_text);
  GL::Mesh moved(std::move(*old));
  // The moved-from mesh loses its buffer, so only one mesh owns the GL data.
  EXPECT_EQ(old->get_vertex_buffer(), nullptr);
  old.reset();
  // Checked after the old mesh is freed: a setup still pointing at the old vertices would be a use
  // after free under ASan.
  EXPECT_EQ(moved.get_vertex_setup().get_vertex_array(), &moved.get_vertices());
  ASSERT_TRUE(draw(moved));
  EXPECT_EQ(QelTest::read_buffer(*moved.get_vertex_buffer()), quad_vertices);
}

// Unloading keeps the format; loading the file again gives the setup its format back.
TEST_F(MeshTest, UnloadedMeshLoadsAgain) {
  GL::Mesh mesh;
  load(mesh, quad_text);
  mesh.unload();
  EXPECT_EQ(mesh.get_n_vertices(), 0u);
  EXPECT_TRUE(mesh.get_batches().empty());
  EXPECT_EQ(mesh.get_vertex_buffer(), nullptr);
  // The setup's format is cleared while the mesh keeps its own.
  EXPECT_TRUE(mesh.get_vertex_setup().get_vertex_format().empty());
  EXPECT_EQ(mesh.get_data_size(), 0u);
  load(mesh, quad_text);
  // Reloading gives the setup the mesh's kept format again.
  EXPECT_EQ(mesh.get_vertex_setup().get_vertex_format(), mesh.get_vertices().get_format());
  ASSERT_TRUE(draw(mesh));
  EXPECT_EQ(QelTest::read_buffer(*mesh.get_vertex_buffer()), quad_vertices);
  // Another format is still refused.
  mesh.unload();
  // The kept format is VERTEX2 with TEXCOORD2_USHORT, so asking for VERTEX3 is refused even after
  // unloading.
  EXPECT_THROW(mesh.storage(GL::VERTEX3), GL::invalid_operation);
}

TEST(MeshPaths, WithoutRestart) {
  // The second field names the GL extension string associated with the "no-restart" path.
  QelTest::GLPath path{"no-restart", "GL_QEL_primitive_restart"};
  // Reruns the listed tests under that path, so the no-restart branches of their check_restart
  // expectations are exercised too.
  QelTest::rerun_tests("MeshTest.JoinsStripsAndUnifiesIndexTypes:MeshBuilderTest.*", path);
}

}  // namespace mesh_test
}  // namespace
