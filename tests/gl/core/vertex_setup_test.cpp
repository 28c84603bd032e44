/*
 * VertexSetup is checked against a live GL context. The tests cover which formats and arrays it
 * accepts, and the attribute state its refresh writes into its vertex array object, read back
 * through GL queries. Arrays share one buffer, placed one after another with use_buffer, so the
 * offsets GL reports must include each array's place in the buffer. Several tests run again in
 * child processes on other GL paths, the classic path and a sixteen-attribute device, through
 * rerun_tests. trace_tests also records the GL calls, so a test can check that the padding
 * location is never named to GL.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <stdexcept>
#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/backends/opengl/extension.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/buffer.h"
#include "gl/core/vertex_array.h"
#include "gl/core/vertex_setup.h"
#include "gl/except.h"
#include "strings/lexical.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace vertex_setup_test {

namespace GL = Qel::GL;

namespace {

// The fixture comes from GLTest and supplies the GL context and device the tests query.
class VertexSetupTest: public QelTest::GLTest { };

// What GL holds for an attribute location of the setup's vertex array object. Offset
// and stride are those of the attribute's buffer binding plus its relative offset, which
// describe attribute pointers and separate attribute formats alike.
struct AttributeState {
  GLint enabled, size, type, normalized, integer, stride, divisor;
  GLint64 offset;
};

// Entry points are fetched through get_proc_address. The setup's vertex array object is bound for
// the queries and unbound afterwards, so later GL calls in the test do not change it.
AttributeState attribute_state(const GL::VertexSetup &setup, unsigned location) {
  auto bind_vao = reinterpret_cast<PFNGLBINDVERTEXARRAYPROC>(GL::get_proc_address("glBindVertexArray"));
  auto get = reinterpret_cast<PFNGLGETVERTEXATTRIBIVPROC>(GL::get_proc_address("glGetVertexAttribiv"));
  auto get_indexed = reinterpret_cast<PFNGLGETINTEGER64I_VPROC>(GL::get_proc_address("glGetInteger64i_v"));
  bind_vao(setup.get_id());
  AttributeState s{};
  get(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &s.enabled);
  get(location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &s.size);
  get(location, GL_VERTEX_ATTRIB_ARRAY_TYPE, &s.type);
  get(location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &s.normalized);
  get(location, GL_VERTEX_ATTRIB_ARRAY_INTEGER, &s.integer);
  get(location, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &s.divisor);
  // The values start at -1, so a query that writes nothing stands out in the result.
  GLint binding = -1, relative = -1;
  get(location, GL_VERTEX_ATTRIB_BINDING, &binding);
  get(location, GL_VERTEX_ATTRIB_RELATIVE_OFFSET, &relative);
  GLint64 binding_offset = -1, binding_stride = -1;
  get_indexed(GL_VERTEX_BINDING_OFFSET, static_cast<GLuint>(binding), &binding_offset);
  get_indexed(GL_VERTEX_BINDING_STRIDE, static_cast<GLuint>(binding), &binding_stride);
  // This answer covers both attribute pointers and separate formats. For example, a binding at
  // byte 256 plus a relative offset of 12 reads as 268.
  s.offset = binding_offset + relative;
  s.stride = static_cast<GLint>(binding_stride);
  bind_vao(0);
  return s;
}

GLint integer_state(GLenum name) {
  GLint value = -1;
  glGetIntegerv(name, &value);
  return value;
}

}  // namespace

// These are all refusing paths. Each one must leave get_changes at zero.
TEST_F(VertexSetupTest, FormatsAreCheckedAndSetOnce) {
  GL::VertexSetup setup;
  EXPECT_THROW(setup.set_format(GL::VertexFormat()), std::invalid_argument);
  // GENERIC at the device's limit fails; GENERIC 52 is location 62, padding, on any device.
  unsigned limit = QelTest::gl_device().get_info().limits.max_vertex_attributes;
  // GENERIC starts at location 10, so index limit - 10 is location limit, one past the last valid
  // location. On a device with 16 attributes that is index 6 and location 16.
  EXPECT_THROW(setup.set_format((GL::VertexFormat(GL::GENERIC1), limit - 10)), std::invalid_argument);
  GL::VertexArray unplaced(GL::VERTEX3);
  // Without a format there is nothing to check the array against, so invalid_operation comes
  // before any check of the buffer.
  EXPECT_THROW(setup.set_vertex_array(unplaced), GL::invalid_operation);
  setup.set_format((GL::VertexFormat(GL::GENERIC1), 52u));
  EXPECT_THROW(setup.set_format(GL::VERTEX3), GL::invalid_operation);
  // unload drops the format, which lets set_format be called again.
  setup.unload();
  setup.set_format(GL::VERTEX3);
  // unplaced has no buffer, so it is refused with invalid_argument.
  EXPECT_THROW(setup.set_vertex_array(unplaced), std::invalid_argument);
  GL::VertexArray other((GL::VertexFormat(GL::VERTEX3), GL::NORMAL3));
  GL::Buffer buffer;
  other.use_buffer(&buffer);
  // An array in a buffer but with a different format is refused with incompatible_data.
  EXPECT_THROW(setup.set_vertex_array(other), GL::incompatible_data);
  EXPECT_EQ(setup.get_changes(), 0u);
}

// Also run on the classic path (VertexSetupPaths).
TEST_F(VertexSetupTest, OffsetsIncludeTheArraysPlaceAndThePadding) {
  GL::Buffer buffer;
  buffer.storage(1024, GL::STATIC);
  GL::VertexArray before(GL::VERTEX4);
  GL::VertexFormat format = (GL::VertexFormat(GL::VERTEX3), GL::COLOR4, GL::UNSIGNED_BYTE);
  GL::VertexArray array(format);
  // 16 vertices of 16 bytes put the array at byte 256.
  for (int i = 0; i < 16; ++i)
    before.append();
  array.append();
  before.use_buffer(&buffer);
  // Passing before places array directly after it in the same buffer: 16 vertices of 16 bytes put
  // it at 256.
  array.use_buffer(&buffer, &before);
  ASSERT_EQ(array.get_offset(), 256u);
  GL::VertexSetup setup;
  setup.set_format(format);
  setup.set_vertex_array(array);
  setup.set_index_buffer(buffer, GL::UNSIGNED_SHORT);
  GL::OpenGLBuffer::unbind_scratch();
  auto bind_vao = reinterpret_cast<PFNGLBINDVERTEXARRAYPROC>(GL::get_proc_address("glBindVertexArray"));
  // refresh writes attribute state into whichever vertex array object is bound, so the setup's own
  // must be bound around it.
  bind_vao(setup.get_id());
  setup.refresh();
  bind_vao(0);
  // Zero pending changes means refresh applied everything that set_format, set_vertex_array and
  // set_index_buffer queued.
  EXPECT_EQ(setup.get_changes(), 0u);

  AttributeState position = attribute_state(setup, 0);
  AttributeState colour = attribute_state(setup, 1);
  EXPECT_EQ(position.offset, 256);
  // The colour follows the 12 bytes of VERTEX3: 256 + 12 = 268.
  EXPECT_EQ(colour.offset, 268);
  EXPECT_EQ(position.stride, 16);
  EXPECT_EQ(colour.stride, 16);
  EXPECT_EQ(position.size, 3);
  EXPECT_EQ(colour.size, 4);
  EXPECT_EQ(position.type, GL_FLOAT);
  EXPECT_EQ(colour.type, GL_UNSIGNED_BYTE);
  EXPECT_EQ(colour.normalized, GL_TRUE);
  EXPECT_EQ(colour.enabled, GL_TRUE);
  // refresh leaves no array buffer bound.
  EXPECT_EQ(integer_state(GL_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(QelTest::gl_device().scratch_buffer, nullptr);

  setup.unload();
  // unload also clears the array and the format.
  EXPECT_EQ(setup.get_vertex_array(), nullptr);
  EXPECT_TRUE(setup.get_vertex_format().empty());
  EXPECT_EQ(integer_state(GL_ARRAY_BUFFER_BINDING), 0);
  bind_vao(0);
}

// Relative attribute offsets may be as small as 2047 bytes on a driver; an array further
// into its buffer must still be read from its own place.
TEST_F(VertexSetupTest, AnArrayFarIntoItsBufferIsReadFromItsPlace) {
  GL::Buffer buffer;
  // 8192 bytes hold the 4800 bytes before the array plus its one 16-byte vertex.
  buffer.storage(8192, GL::STATIC);
  GL::VertexArray before(GL::VERTEX4);
  GL::VertexFormat format = (GL::VertexFormat(GL::VERTEX3), GL::COLOR4, GL::UNSIGNED_BYTE);
  GL::VertexArray array(format);
  // 300 vertices of 16 bytes put the array at byte 4800, past GL's minimum of 2047.
  for (int i = 0; i < 300; ++i)
    before.append();
  array.append();
  before.use_buffer(&buffer);
  array.use_buffer(&buffer, &before);
  ASSERT_EQ(array.get_offset(), 4800u);
  GL::VertexSetup setup;
  setup.set_format(format);
  setup.set_vertex_array(array);
  GL::OpenGLBuffer::unbind_scratch();
  auto bind_vao = reinterpret_cast<PFNGLBINDVERTEXARRAYPROC>(GL::get_proc_address("glBindVertexArray"));
  bind_vao(setup.get_id());
  setup.refresh();
  bind_vao(0);
  EXPECT_EQ(attribute_state(setup, 0).offset, 4800);
  // 4800 + 12 = 4812.
  EXPECT_EQ(attribute_state(setup, 1).offset, 4812);
}

TEST_F(VertexSetupTest, PaddingNeverReachesGLAndInstancesAdvancePerInstance) {
  GL::Buffer buffer;
  buffer.storage(256, GL::STATIC);
  // GROUP sits at location 4, after 8 bytes of VERTEX2 and 4 of padding. GENERIC4 with index 3 is
  // semantic 13, so it sits at location 13.
  GL::VertexFormat format = (GL::VertexFormat(GL::VERTEX2), GL::PADDING4, GL::GROUP1);
  GL::VertexFormat per_instance = (GL::VertexFormat(GL::GENERIC4), 3u);
  GL::VertexArray vertices(format), instances(per_instance);
  vertices.append();
  instances.append();
  vertices.use_buffer(&buffer);
  // The instance array sits after vertices in the same buffer. Its offset is compared through
  // get_offset below, not as a fixed number.
  instances.use_buffer(&buffer, &vertices);
  GL::VertexSetup setup;
  setup.set_format_instanced(format, per_instance);
  setup.set_vertex_array(vertices);
  setup.set_instance_array(instances);
  auto bind_vao = reinterpret_cast<PFNGLBINDVERTEXARRAYPROC>(GL::get_proc_address("glBindVertexArray"));
  bind_vao(setup.get_id());
  setup.refresh();
  bind_vao(0);
  AttributeState group = attribute_state(setup, 4);
  AttributeState generic = attribute_state(setup, 13);
  // VERTEX2 is 8 bytes, PADDING4 4 more: the group follows at 12.
  EXPECT_EQ(group.offset, 12);
  // GROUP is an integer attribute, so GL must see an integer pointer of GL_INT, not a normalized
  // or float one.
  EXPECT_EQ(group.integer, GL_TRUE);
  EXPECT_EQ(group.type, GL_INT);
  EXPECT_EQ(group.divisor, 0);
  // The vertex array keeps divisor 0, while the instance array advances once per instance.
  EXPECT_EQ(generic.divisor, 1);
  EXPECT_EQ(generic.offset, static_cast<GLint64>(instances.get_offset()));
}

// Without the vertex shader extension the device keeps the default of 16 attributes, so
// the check's limit is known here.
TEST_F(VertexSetupTest, SixteenAttributes) {
  // The device limit of 16 is known only under the rerun path, so the direct run is skipped.
  if (!QelTest::is_rerun())
    GTEST_SKIP() << "runs in VertexSetupPaths";
  ASSERT_EQ(QelTest::gl_device().get_info().limits.max_vertex_attributes, 16u);
  auto attribute = [](const char *text) { return GL::VertexFormat(Qel::lexical_cast<GL::VertexAttribute>(text)); };
  try {
    // GENERIC1_20 is semantic 30, which is past the 16 locations 0 to 15.
    GL::VertexSetup().set_format(attribute("GENERIC1_20"));
    ADD_FAILURE() << "location 30 was accepted";
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "VertexSetup::set_format");
  }
  // The per-instance format is checked against the same limit: GENERIC1_6 is location 16.
  EXPECT_THROW(GL::VertexSetup().set_format_instanced(GL::VERTEX3, attribute("GENERIC1_6")), std::invalid_argument);
  // GENERIC1_5 is location 15, the last valid one. GENERIC1_52 is padding location 62, which is
  // accepted at any limit.
  EXPECT_NO_THROW(GL::VertexSetup().set_format(attribute("GENERIC1_5")));
  EXPECT_NO_THROW(GL::VertexSetup().set_format(attribute("GENERIC1_52")));
}

TEST(VertexSetupPaths, SixteenAttributes) {
  // The path is named sixteen-attributes and carries the GL_ARB_vertex_shader extension name. The
  // rerun test asserts a limit of 16 under it.
  QelTest::GLPath path{"sixteen-attributes", "GL_ARB_vertex_shader"};
  QelTest::rerun_tests("VertexSetupTest.SixteenAttributes", path);
}

TEST(VertexSetupPaths, ClassicPath) {
  // Every VertexSetupTest test runs again on the classic path.
  QelTest::rerun_tests("VertexSetupTest.*", QelTest::classic_path());
}

TEST(VertexSetupPaths, PaddingLocationNeverReachesGL) {
  // Two kinds of trace text are counted: index = for per-attribute calls and attribindex = for
  // calls of the separate-format kind. Location 62 must appear in neither, and location 13 must
  // appear at least once, which shows that the trace does record the attribute calls.
  for (const QelTest::GLPath &path: {QelTest::gl_paths[0], QelTest::classic_path()}) {
    auto calls = QelTest::trace_tests("VertexSetupTest.PaddingNeverReachesGLAndInstancesAdvancePerInstance", path);
    EXPECT_EQ(QelTest::count_calls(calls, "index = 62"), 0) << path.name;
    EXPECT_EQ(QelTest::count_calls(calls, "attribindex = 62"), 0) << path.name;
    EXPECT_GT(QelTest::count_calls(calls, "index = 13") + QelTest::count_calls(calls, "attribindex = 13"), 0);
  }
}

}  // namespace vertex_setup_test
}  // namespace
