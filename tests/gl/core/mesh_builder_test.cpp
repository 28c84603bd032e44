/*
 * Tests a builder that records immediate-mode calls into a Mesh. Attribute calls set current
 * values, vertex appends a vertex carrying them, and begin/end bracket a primitive whose indices
 * become a batch. Indices count from the vertex count at begin unless element and offset supply
 * them, and a primitive of the same joinable type extends the previous batch. Calls out of order
 * throw invalid_operation naming the method, and a primitive still open when the builder goes out
 * of scope is dropped.
 */
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>
#include "gl/core/mesh_builder.h"
#include "gl/except.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace mesh_builder_test {

namespace GL = Qel::GL;

namespace {

class MeshBuilderTest: public QelTest::GLTest { };

// Collecting indices into a vector lets one EXPECT_EQ print the whole list on failure.
std::vector<unsigned> indices_of(const GL::Batch &batch) {
  std::vector<unsigned> out;
  for (unsigned i = 0; i < batch.size(); ++i)
    out.push_back(batch.get_index(i));
  return out;
}

std::vector<GL::PrimitiveType> types_of(const GL::Mesh &mesh) {
  std::vector<GL::PrimitiveType> out;
  for (const GL::Batch &b: mesh.get_batches())
    out.push_back(b.get_type());
  return out;
}

// Texcoord precedes each vertex, so every vertex takes it. The four corners (0,0), (1,0), (0,1),
// (1,1) come in strip order.
void quad(GL::MeshBuilder &builder, GL::PrimitiveType type) {
  builder.begin(type);
  for (int i = 0; i < 4; ++i) {
    builder.texcoord(i & 1, i >> 1);
    builder.vertex(i & 1, i >> 1);
  }
  builder.end();
}

}  // namespace

TEST_F(MeshBuilderTest, EmittedVerticesBecomeTheirPrimitivesElements) {
  GL::Mesh mesh((GL::VertexFormat(GL::VERTEX2), GL::COLOR4, GL::UNSIGNED_BYTE));
  {
    GL::MeshBuilder builder(mesh);
    builder.vertex(5, 5);  // before any primitive: in no batch
    builder.begin(GL::TRIANGLES);
    EXPECT_EQ(builder.get_type(), GL::TRIANGLES);
    builder.color(1, 0, 0);
    builder.vertex(0, 0);
    builder.vertex(1, 0);
    builder.vertex(0, 1);
    builder.end();
  }
  // The stray vertex counts, so four vertices exist but the batch skips index 0.
  EXPECT_EQ(mesh.get_n_vertices(), 4u);
  ASSERT_EQ(mesh.get_batches().size(), 1u);
  EXPECT_EQ(indices_of(mesh.get_batches()[0]), (std::vector<unsigned>{1, 2, 3}));
  // The builder's values reach the vertices: colour of vertex 1 is red.
  const auto *vertex = static_cast<const std::uint8_t *>(mesh.get_vertices().get_data_pointer()) + 12;
  // A vertex here is two floats (8 bytes) then four colour bytes, so vertex 1 starts at byte 12
  // and its colour sits at bytes 8 to 11 of it. Three colour components arrive as 255, 0, 0 with
  // alpha 255.
  EXPECT_EQ(std::vector<std::uint8_t>(vertex + 8, vertex + 12), (std::vector<std::uint8_t>{255, 0, 0, 255}));
  // The builder's end brought the vertex buffer to the vertices.
  ASSERT_NE(mesh.get_vertex_buffer(), nullptr);
  EXPECT_EQ(mesh.get_vertices().get_buffer(), mesh.get_vertex_buffer());

  // Another triangle joins the last TRIANGLES batch.
  GL::MeshBuilder builder(mesh);
  builder.begin(GL::TRIANGLES);
  for (int i = 0; i < 3; ++i)
    builder.vertex(0, 0);
  builder.end();
  // A second builder on the same mesh appends vertices 4 to 6 and extends the existing TRIANGLES
  // batch rather than adding one.
  ASSERT_EQ(mesh.get_batches().size(), 1u);
  EXPECT_EQ(indices_of(mesh.get_batches()[0]), (std::vector<unsigned>{1, 2, 3, 4, 5, 6}));
}

TEST_F(MeshBuilderTest, ElementsCountFromTheOffset) {
  GL::Mesh mesh(GL::VERTEX2);
  GL::MeshBuilder builder(mesh);
  builder.vertex(9, 9);
  // auto_offset sets the offset to the current vertex count, 1, so element(i) refers to vertex i +
  // 1.
  builder.auto_offset();
  for (int i = 0; i < 4; ++i)
    builder.vertex(i & 1, i >> 1);
  builder.begin(GL::TRIANGLES);
  for (unsigned i: {0, 1, 2, 2, 1, 3})
    builder.element(i);
  builder.end();
  EXPECT_EQ(indices_of(mesh.get_batches()[0]), (std::vector<unsigned>{1, 2, 3, 3, 2, 4}));

  // With five vertices, offset 5 is accepted but element(0) would refer to vertex 5, which does
  // not exist yet.
  builder.offset(5);
  builder.begin(GL::POINTS);
  try {
    builder.element(0);
    ADD_FAILURE();
  } catch (const std::out_of_range &e) {
    EXPECT_STREQ(e.what(), "PrimitiveBuilder::element");
  }
  builder.vertex(0, 0);
  // Once vertex 5 exists, the same element call succeeds.
  builder.element(0);
  builder.end();
  // Seven exceeds the six vertices now present, so the offset itself is refused.
  EXPECT_THROW(builder.offset(7), std::out_of_range);
}

TEST_F(MeshBuilderTest, CallsOutOfOrderAreRefused) {
  GL::Mesh mesh(GL::VERTEX2);
  GL::MeshBuilder builder(mesh);
  // Returns the exception text, or "no error" when the call returns. Any other exception type
  // escapes and fails the test.
  auto failure = [](auto call) -> std::string {
    try {
      call();
    } catch (const GL::invalid_operation &e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_EQ(failure([&] { builder.end(); }), "PrimitiveBuilder::end");
  EXPECT_EQ(failure([&] { builder.get_type(); }), "PrimitiveBuilder::get_type");
  EXPECT_EQ(failure([&] { builder.element(0); }), "PrimitiveBuilder::element");
  builder.begin(GL::LINES);
  // A nested begin is refused and leaves the first primitive open with its type.
  EXPECT_EQ(failure([&] { builder.begin(GL::LINES); }), "PrimitiveBuilder::begin");
  EXPECT_EQ(builder.get_type(), GL::LINES);
}

// Also run without primitive restart (MeshPaths), where strips join through degenerates.
TEST_F(MeshBuilderTest, StripsJoinUnlessAnotherTypeComesBetween) {
  GL::Mesh joined((GL::VertexFormat(GL::VERTEX2), GL::TEXCOORD2));
  {
    GL::MeshBuilder builder(joined);
    quad(builder, GL::TRIANGLE_STRIP);
    quad(builder, GL::TRIANGLE_STRIP);
  }
  ASSERT_EQ(types_of(joined), (std::vector<GL::PrimitiveType>{GL::TRIANGLE_STRIP}));
  // With restart, two strips of four join as 4 + 1 + 4 = 9 indices. Without it, repeating the last
  // and first vertex gives 4 + 2 + 4 = 10.
  EXPECT_EQ(joined.get_batches()[0].size(), GL::OpenGLBatch::check_restart(false) ? 9u : 10u);

  GL::Mesh separate((GL::VertexFormat(GL::VERTEX2), GL::TEXCOORD2));
  GL::MeshBuilder builder(separate);
  quad(builder, GL::TRIANGLE_STRIP);
  quad(builder, GL::TRIANGLES);
  quad(builder, GL::TRIANGLE_STRIP);
  // Only adjacent primitives of the same type join, so a TRIANGLES quad between the strips keeps
  // three batches.
  EXPECT_EQ(types_of(separate), (std::vector<GL::PrimitiveType>{GL::TRIANGLE_STRIP, GL::TRIANGLES, GL::TRIANGLE_STRIP}));
}

TEST_F(MeshBuilderTest, AnOpenPrimitiveIsLeftOut) {
  GL::Mesh mesh(GL::VERTEX2);
  {
    GL::MeshBuilder builder(mesh);
    builder.begin(GL::TRIANGLES);
    builder.vertex(0, 0);
    builder.vertex(1, 0);
  }
  // The two vertices stay in the mesh; only the unfinished batch is discarded.
  EXPECT_EQ(mesh.get_n_vertices(), 2u);
  EXPECT_TRUE(mesh.get_batches().empty());
}

}  // namespace mesh_builder_test
}  // namespace
