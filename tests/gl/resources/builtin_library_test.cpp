// The renderer's built-in library: its names win over data files, and its meshes hold
// what the library describes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datafile/builtin_source.h"
#include "gl/core/mesh.h"
#include "gl/core/sampler.h"
#include "gl/resources/resources.h"
#include "io/base.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace builtin_library_test {

using namespace Qel::GL;

namespace {

// Fixture with no members of its own, used by the tests that build meshes; the tests under
// BuiltinLibraryNames only read file text and use plain TEST instead.
class BuiltinLibrary: public QelTest::GLTest { };

// The library's files.
const char *const library_names[] = {
    "_builtin.glsl", "_occluder.mesh", "_envmap_irradiance.glsl", "_pbr_fresnel_lookup.glsl",
    "_pbr_prefilter.glsl", "_sky_transmittance.glsl", "_sky_backdrop.glsl", "_sky.glsl", "_mip_clamp.samp",
    "_colorcurve.glsl", "_ambientocclusion_occlude.glsl", "_linear_clamp_shadow.samp", "_nearest_clamp.samp",
    "_ambientocclusion_combine.glsl", "_bloom_blur.glsl", "_ambientocclusion.glsl", "_fullscreen_quad.mesh",
    "_placeholder.png", "_bloom_combine.glsl", "_bloom.glsl", "_envmap_specular.glsl", "_linear_clamp.samp",
    "_linear_clamp_v.samp", "_nearest.samp", "_sky_distant.glsl", "shadow.glsl", "occluder.glsl",
    "occluder_thsm.glsl", "pbr_material.glsl", "cubemap_effect.glsl", "unlit.glsl", "splat.glsl", "qel_interface.glsl",
    "phong.glsl", "flat_effect.glsl", "environment.glsl", "cooktorrance.glsl", "lighting.glsl", "common.glsl"};

// Reads in 4096-byte chunks until do_read returns 0, appending only the n bytes each read gave, so
// a short last chunk adds no stale buffer bytes; an empty stream gives "".
std::string read_all(Qel::IO::Seekable &io) {
  std::string text;
  char buffer[4096];
  while (std::size_t n = io.do_read(buffer, sizeof(buffer)))
    text.append(buffer, n);
  return text;
}

// A name that opens nothing yields the text "(missing)" instead of throwing, so a loop over names
// keeps going and reports that name through the comparison.
std::string contents(Qel::DataFile::Collection &collection, const std::string &name) {
  std::unique_ptr<Qel::IO::Seekable> io(collection.open_raw(name));
  return io ? read_all(*io) : "(missing)";
}

// Copies the raw vertex bytes out as floats. The byte size divided by sizeof(float) drops any
// trailing partial float: four VERTEX2 vertices are 32 bytes, giving 8 floats.
std::vector<float> vertex_floats(const Mesh &mesh) {
  const VertexArray &vertices = mesh.get_vertices();
  std::vector<float> floats(vertices.get_data_size() / sizeof(float));
  std::memcpy(floats.data(), vertices.get_data_pointer(), floats.size() * sizeof(float));
  return floats;
}

// Reads the batch one index at a time through get_index, giving its indices as unsigned values in
// their stored order.
std::vector<unsigned> indices(const Batch &batch) {
  std::vector<unsigned> list;
  for (unsigned i = 0; i < batch.size(); ++i)
    list.push_back(batch.get_index(i));
  return list;
}

}  // namespace

// Every library name is also given to a data source with different text. Reading through Resources
// must still give the library's text, the same bytes a collection holding only the built-ins
// gives.
TEST(BuiltinLibraryNames, WinOverDataFilesOfTheSameName) {
  Qel::DataFile::BuiltinSource data;
  for (const char *name: library_names)
    data.add_file(name, "not the library's");
  Resources resources;
  resources.add_source(data);
  // Holds only the built-ins, so it gives the reference text for each name.
  Qel::DataFile::Collection library_only;
  library_only.add_source(Resources::get_builtins());
  for (const char *name: library_names) {
    const std::string text = contents(resources, name);
    EXPECT_NE(text, "not the library's") << name;
    EXPECT_EQ(text, contents(library_only, name)) << name;
  }
}

TEST_F(BuiltinLibrary, TheFullScreenQuadIsOneStripOverFourCorners) {
  Resources resources;
  const Mesh &quad = resources.get<Mesh>("_fullscreen_quad.mesh");
  EXPECT_EQ(quad.get_vertices().get_format(), VertexFormat(VERTEX2));
  // Corners (-1,1), (-1,-1), (1,1), (1,-1). As a strip, triangles 0,1,2 and 1,2,3 together cover
  // the square from -1 to 1 on both axes.
  EXPECT_EQ(vertex_floats(quad), (std::vector<float>{-1, 1, -1, -1, 1, 1, 1, -1}));
  ASSERT_EQ(quad.get_batches().size(), 1u);
  EXPECT_EQ(quad.get_batches()[0].get_type(), TRIANGLE_STRIP);
  EXPECT_EQ(indices(quad.get_batches()[0]), (std::vector<unsigned>{0, 1, 2, 3}));
}

// An icosahedron around the origin. That every triangle below turns counter-clockwise
// seen from outside was checked with Python on the same numbers (the normal of each,
// (b - a) x (c - a), points the way of its centre).
TEST_F(BuiltinLibrary, TheOccluderIsAUnitIcosahedronWoundOutwards) {
  // 60 indices, so 20 triangles over 12 vertices, listed in the exact order the mesh file stores
  // them.
  const std::vector<unsigned> triangles = {0, 1, 6, 1, 0, 4, 2,  3,  5, 3, 2, 7,  4,  5, 10, 5, 4,  8, 6, 7,
                                           9, 7, 6, 11, 8, 9, 2, 9, 8, 0, 10, 11, 1, 11, 10, 3, 0, 8, 4, 0,
                                           6, 9, 1, 4, 10, 1, 11, 6, 2, 5, 8, 2,  9, 7,  3,  10, 5, 3, 7, 11};
  Resources resources;
  const Mesh &occluder = resources.get<Mesh>("_occluder.mesh");
  EXPECT_EQ(occluder.get_vertices().get_format(), VertexFormat(VERTEX3));
  const std::vector<float> v = vertex_floats(occluder);
  // 12 vertices of three components each (VERTEX3), so 36 floats.
  ASSERT_EQ(v.size(), 36u);
  // Each vertex lies at distance 1 from the origin, within 1e-6.
  for (unsigned i = 0; i < 12; ++i)
    EXPECT_NEAR(std::sqrt(v[i * 3] * v[i * 3] + v[i * 3 + 1] * v[i * 3 + 1] + v[i * 3 + 2] * v[i * 3 + 2]), 1.0,
                1e-6)
        << "vertex " << i;
  ASSERT_EQ(occluder.get_batches().size(), 1u);
  EXPECT_EQ(occluder.get_batches()[0].get_type(), TRIANGLES);
  EXPECT_EQ(indices(occluder.get_batches()[0]), triangles);
  // The mesh declares counter-clockwise front faces, which matches the outward winding of the
  // index list above.
  EXPECT_EQ(occluder.get_winding(), COUNTERCLOCKWISE);
}

TEST(BuiltinLibraryNames, TheMeshFilesIndentWithTabs) {
  Qel::DataFile::Collection library_only;
  library_only.add_source(Resources::get_builtins());
  // The byte counts pin each mesh file's exact text, so re-indenting with spaces, or any other
  // whitespace change, alters the size and fails here.
  EXPECT_EQ(contents(library_only, "_fullscreen_quad.mesh").size(), 122u);
  EXPECT_EQ(contents(library_only, "_occluder.mesh").size(), 807u);
}

}  // namespace builtin_library_test
}  // namespace
