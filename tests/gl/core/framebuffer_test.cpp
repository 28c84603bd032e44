/*
 * Checks Framebuffer against a current GL context: which textures it accepts for the points of its
 * FrameFormat, the size and layer count it derives from them, the change bits that attaching and
 * detaching set and refresh clears, its completeness, its draw and read buffers, moves,
 * multisample resolve framebuffers and the system framebuffer. The driver's status is taken only
 * in refresh, which the helpers below run with the framebuffer bound. The last two tests run these
 * tests again on the bound path and trace the GL calls of one of them.
 */
#include <gtest/gtest.h>
#include <stdexcept>
#include <utility>
#include <vector>
#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/backends/opengl/extension.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/framebuffer.h"
#include "gl/core/texture_2d.h"
#include "gl/core/texture_2d_multisample.h"
#include "gl/core/texture_3d.h"
#include "gl/core/texture_cube.h"
#include "gl/except.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace framebuffer_test {

namespace GL = Qel::GL;

namespace {

class FramebufferTest: public QelTest::GLTest { };

const GL::FrameAttachment colour0 = GL::COLOR_ATTACHMENT;
// Colour attachment 0 and the colour attachment moved to point 1.
const GL::FrameAttachment colour1 = GL::make_indexed_attachment(GL::COLOR_ATTACHMENT, 1);

// Turns the outcome of require_complete into text: complete, or the message of
// framebuffer_incomplete.
std::string incompleteness(const GL::Framebuffer &fb) {
  try {
    fb.require_complete();
    return "complete";
  } catch (const GL::framebuffer_incomplete &e) {
    return e.what();
  }
}

// Binds the framebuffer as the pipeline does and brings it up to date.
void refresh(GL::Framebuffer &fb) {
  auto bind = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(GL::get_proc_address("glBindFramebuffer"));
  bind(GL_FRAMEBUFFER, fb.get_id());
  // The framebuffer is bound while it refreshes, and the binding goes back to 0 so that the next
  // GL call does not draw into it.
  fb.refresh();
  bind(GL_FRAMEBUFFER, 0);
}

// GL_DRAW_BUFFER0 to GL_DRAW_BUFFER2 and GL_READ_BUFFER, as queried with the framebuffer bound.
struct Buffers {
  std::vector<GLint> draw;
  GLint read;
};

Buffers buffers_of(const GL::Framebuffer &fb) {
  auto bind = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(GL::get_proc_address("glBindFramebuffer"));
  bind(GL_FRAMEBUFFER, fb.get_id());
  Buffers b;
  // Three draw buffers cover the widest format here, two colour attachments, and the third shows
  // GL_NONE.
  for (GLenum i = 0; i < 3; ++i) {
    // A query that wrote nothing would leave -1.
    GLint value = -1;
    glGetIntegerv(GL_DRAW_BUFFER0 + i, &value);
    b.draw.push_back(value);
  }
  glGetIntegerv(GL_READ_BUFFER, &b.read);
  bind(GL_FRAMEBUFFER, 0);
  return b;
}

}  // namespace

TEST_F(FramebufferTest, NeverRefreshedIsIncomplete) {
  GL::Framebuffer fb(colour0);
  EXPECT_EQ(fb.get_status(), static_cast<unsigned>(GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT));
  GL::Texture2D colour;
  colour.storage(GL::RGBA8, 4, 4, 1);
  fb.attach(colour0, colour);
  // Attaching alone does not change the status: until refresh, require_complete reports the status
  // from construction, written in hexadecimal.
  EXPECT_EQ(incompleteness(fb), "incomplete (0x8cd7)");
  refresh(fb);
  EXPECT_EQ(incompleteness(fb), "complete");
}

TEST_F(FramebufferTest, SystemFramebufferIsComplete) {
  // true makes the system framebuffer, id 0: complete from the start, it takes no attachments, and
  // its format and size are set only through set_system_format and set_system_size, set_format
  // being refused.
  GL::Framebuffer system(true);
  EXPECT_EQ(system.get_id(), 0u);
  EXPECT_EQ(incompleteness(system), "complete");
  GL::Texture2D colour;
  colour.storage(GL::RGBA8, 4, 4, 1);
  EXPECT_THROW(system.attach(colour0, colour), GL::invalid_operation);
  system.set_system_format((GL::FrameFormat(colour0), GL::DEPTH_ATTACHMENT));
  system.set_system_size(640, 480);
  EXPECT_EQ(system.get_format().size(), 2u);
  EXPECT_EQ(system.get_width(), 640u);
  EXPECT_EQ(system.get_height(), 480u);
  EXPECT_THROW(system.set_format(colour0), GL::invalid_operation);
}

TEST_F(FramebufferTest, FormatIsSetOnce) {
  GL::Framebuffer fb;
  // An empty format is refused as an invalid argument, a second format as an invalid operation;
  // both messages name Framebuffer::set_format.
  QelTest::expect_exception<std::invalid_argument>([&] { fb.set_format(GL::FrameFormat()); }, "Framebuffer::set_format");
  fb.set_format(colour0);
  QelTest::expect_exception<GL::invalid_operation>([&] { fb.set_format(colour0); }, "Framebuffer::set_format");
}

TEST_F(FramebufferTest, ColourAndDepthTexturesMakeItCompleteAsGLSays) {
  GL::Framebuffer fb((GL::FrameFormat(colour0), GL::RGBA8, GL::DEPTH_ATTACHMENT, GL::DEPTH_COMPONENT32F));
  GL::Texture2D colour, depth;
  colour.storage(GL::RGBA8, 16, 16, 1);
  depth.storage(GL::DEPTH_COMPONENT32F, 16, 16, 1);
  fb.attach(colour0, colour);
  fb.attach(GL::DEPTH_ATTACHMENT, depth);
  refresh(fb);
  EXPECT_EQ(incompleteness(fb), "complete");
  auto status = reinterpret_cast<PFNGLCHECKNAMEDFRAMEBUFFERSTATUSPROC>(
    GL::get_proc_address("glCheckNamedFramebufferStatus"));
  // The driver's own status is checked too, so complete agrees with GL and not only with the
  // framebuffer's record.
  EXPECT_EQ(status(fb.get_id(), GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  EXPECT_EQ(fb.get_attachment(colour0), &colour);
  // With an unsigned, get_attachment takes the position in the format: 1 is the depth attachment,
  // and 2 is past the end and gives null.
  EXPECT_EQ(fb.get_attachment(1u), &depth);
  EXPECT_EQ(fb.get_attachment(2u), nullptr);
}

struct SampleCase {
  unsigned format_samples;
  unsigned texture_samples;  // 0: a single-sampled texture
  // Whether attach takes the texture.
  bool accepted;
};

// Samples 0 in the format take any texture, 1 only single-sampled ones, more only
// textures with that many samples.
const SampleCase sample_cases[] = {
  {0, 0, true}, {0, 4, true},
  {1, 0, true}, {1, 4, false},
  {4, 0, false}, {4, 4, true}, {4, 2, false},
};

TEST_F(FramebufferTest, TextureSamplesMustFitTheFormat) {
  for (const SampleCase &c: sample_cases) {
    // Each case builds a fresh framebuffer and textures, so a refusal is checked from the empty
    // state.
    GL::Framebuffer fb(GL::FrameFormat(colour0).set_samples(c.format_samples));
    GL::Texture2D single;
    GL::Texture2DMultisample multi;
    auto attach = [&] {
      if (c.texture_samples) {
        multi.storage(GL::RGBA8, 4, 4, c.texture_samples);
        fb.attach(colour0, multi);
      } else {
        single.storage(GL::RGBA8, 4, 4, 1);
        fb.attach(colour0, single);
      }
    };
    if (c.accepted) {
      attach();
      EXPECT_NE(fb.get_attachment(colour0), nullptr) << c.format_samples << " " << c.texture_samples;
    } else {
      QelTest::expect_exception<GL::incompatible_data>(attach, "Framebuffer::attach");
      EXPECT_EQ(fb.get_attachment(colour0), nullptr) << c.format_samples << " " << c.texture_samples;
      // A refused attach sets no change bit.
      EXPECT_EQ(fb.get_changes(), 0u);
    }
  }
}

TEST_F(FramebufferTest, DetachIgnoresPointsOutsideTheFormatAndRecomputesTheSize) {
  GL::Framebuffer fb((GL::FrameFormat(colour0), GL::DEPTH_ATTACHMENT));
  GL::Texture2D colour, depth;
  colour.storage(GL::RGBA8, 64, 48, 1);
  depth.storage(GL::DEPTH_COMPONENT32F, 32, 40, 1);
  fb.attach(colour0, colour);
  fb.attach(GL::DEPTH_ATTACHMENT, depth);
  // The size is the smallest of each dimension over the attachments: 64 x 48 and 32 x 40 give 32 x
  // 40.
  EXPECT_EQ(fb.get_width(), 32u);
  EXPECT_EQ(fb.get_height(), 40u);
  refresh(fb);
  // colour1 and stencil are not in the format, so detaching them changes nothing, not even the
  // change bits that refresh cleared.
  fb.detach(colour1);
  fb.detach(GL::STENCIL_ATTACHMENT);
  EXPECT_EQ(fb.get_changes(), 0u);
  EXPECT_EQ(fb.get_attachment(colour0), &colour);
  fb.detach(GL::DEPTH_ATTACHMENT);
  // Change bits follow positions in the format, so detaching depth at position 1 sets 0x2, and the
  // size grows back to the colour texture's 64 x 48.
  EXPECT_EQ(fb.get_changes(), 0x2u);
  EXPECT_EQ(fb.get_width(), 64u);
  EXPECT_EQ(fb.get_height(), 48u);
  // With nothing left the size stays.
  fb.detach(colour0);
  EXPECT_EQ(fb.get_width(), 64u);
  // A point of the format has no attachment here, and the report is missing attachment rather than
  // the hexadecimal status of a never-refreshed framebuffer.
  EXPECT_EQ(incompleteness(fb), "missing attachment");

  GL::Framebuffer window(true);
  window.set_system_format(colour0);
  QelTest::expect_exception<GL::invalid_operation>([&] { window.detach(colour0); }, "Framebuffer::detach");
}

TEST_F(FramebufferTest, DetachingAMultisampledTextureDropsItsResolveTexture) {
  GL::Framebuffer fb(GL::FrameFormat(colour0).set_samples(4));
  GL::Texture2DMultisample samples;
  samples.storage(GL::RGBA8, 4, 4, 4);
  GL::Texture2D resolved;
  resolved.storage(GL::RGBA8, 4, 4, 1);
  // The third argument is the single-sampled texture that the multisampled one resolves into.
  fb.attach(colour0, samples, &resolved);
  fb.detach(colour0);
  // Detaching at the point drops both textures, leaving no resolve attachment.
  EXPECT_EQ(fb.get_resolve_attachment(colour0), nullptr);
  EXPECT_FALSE(fb.has_resolve_attachments());
}

TEST_F(FramebufferTest, AMovedFramebufferKeepsItsEntriesAndSize) {
  GL::Framebuffer fb((GL::FrameFormat(colour0), GL::DEPTH_ATTACHMENT));
  GL::Texture2D colour;
  colour.storage(GL::RGBA8, 256, 128, 3);
  // Level 1 of a 256 x 128 texture gives a 128 x 64 framebuffer, and the entry keeps the level.
  fb.attach(colour0, colour, 1);
  const std::uint32_t id = fb.get_id();
  GL::Framebuffer moved(std::move(fb));
  EXPECT_EQ(moved.get_id(), id);
  EXPECT_EQ(moved.get_attachment(colour0), &colour);
  EXPECT_EQ(moved.get_entry(0).level, 1);
  EXPECT_EQ(moved.get_width(), 128u);
  EXPECT_EQ(moved.get_height(), 64u);
  // Only position 0's change bit, 0x1, is set, and the move carries it over.
  EXPECT_EQ(moved.get_changes(), 0x1u);
  EXPECT_EQ(moved.get_format().size(), 2u);

  // The moved-from framebuffer has id 0 and no entries, and refuses attach and detach with
  // invalid_operation.
  EXPECT_EQ(fb.get_id(), 0u);
  EXPECT_EQ(fb.get_attachment(0u), nullptr);
  EXPECT_EQ(fb.get_attachment(colour0), nullptr);
  EXPECT_THROW(fb.attach(colour0, colour), GL::invalid_operation);
  EXPECT_THROW(fb.detach(colour0), GL::invalid_operation);
}

TEST_F(FramebufferTest, AttachingChecksTheFormatAndSizes) {
  GL::Framebuffer fb((GL::FrameFormat(colour0), GL::DEPTH_ATTACHMENT));
  GL::Texture2D big, small, half_float, depth;
  big.storage(GL::RGBA8, 256, 256, 3);
  small.storage(GL::DEPTH_COMPONENT32F, 32, 32, 1);
  half_float.storage(GL::RGBA16F, 4, 4, 1);
  // An RGBA16F texture is refused at the untyped colour point, which takes RGBA8 below, and leaves
  // no entry and no change bit.
  QelTest::expect_exception<GL::incompatible_data>([&] { fb.attach(colour0, half_float); }, "Framebuffer::attach");
  EXPECT_EQ(fb.get_attachment(colour0), nullptr);
  EXPECT_EQ(fb.get_changes(), 0u);
  // Level 2 of a 256 x 256 texture is 64 x 64, and with depth still missing the framebuffer
  // reports missing attachment.
  fb.attach(colour0, big, 2);
  EXPECT_EQ(fb.get_width(), 64u);
  EXPECT_EQ(incompleteness(fb), "missing attachment");
  fb.attach(GL::DEPTH_ATTACHMENT, small);
  // The 32 x 32 depth texture brings the width down, and both positions' bits, 0x3, are now set.
  EXPECT_EQ(fb.get_width(), 32u);
  EXPECT_EQ(fb.get_changes(), 0x3u);
  refresh(fb);
  // refresh clears every change bit.
  EXPECT_EQ(fb.get_changes(), 0u);
  EXPECT_EQ(incompleteness(fb), "complete");
  fb.detach(GL::DEPTH_ATTACHMENT);
  EXPECT_EQ(fb.get_attachment(GL::DEPTH_ATTACHMENT), nullptr);
  EXPECT_EQ(fb.get_changes(), 0x2u);
}

TEST_F(FramebufferTest, SeparateDepthAndStencilTexturesAreRefused) {
  GL::Framebuffer fb((GL::FrameFormat(colour0), GL::DEPTH_ATTACHMENT, GL::STENCIL_ATTACHMENT));
  GL::Texture2D colour, depth, stencil;
  colour.storage(GL::RGBA8, 4, 4, 1);
  depth.storage(GL::DEPTH_COMPONENT32F, 4, 4, 1);
  stencil.storage(GL::STENCIL_INDEX8, 4, 4, 1);
  fb.attach(colour0, colour);
  fb.attach(GL::DEPTH_ATTACHMENT, depth);
  fb.attach(GL::STENCIL_ATTACHMENT, stencil);
  refresh(fb);
  // Both attach calls succeed; separate depth and stencil textures are refused only after refresh,
  // as unsupported configuration.
  EXPECT_EQ(incompleteness(fb), "unsupported configuration");
}

TEST_F(FramebufferTest, DrawAndReadBuffers) {
  GL::Framebuffer both((GL::FrameFormat(colour0), colour1, GL::DEPTH_ATTACHMENT));
  GL::Framebuffer depth_only(GL::DEPTH_ATTACHMENT);
  GL::Texture2D c0, c1, d0, d1;
  c0.storage(GL::RGBA8, 4, 4, 1);
  c1.storage(GL::RGBA8, 4, 4, 1);
  d0.storage(GL::DEPTH_COMPONENT32F, 4, 4, 1);
  d1.storage(GL::DEPTH_COMPONENT32F, 4, 4, 1);
  both.attach(colour0, c0);
  both.attach(colour1, c1);
  both.attach(GL::DEPTH_ATTACHMENT, d0);
  depth_only.attach(GL::DEPTH_ATTACHMENT, d1);
  refresh(both);
  refresh(depth_only);
  EXPECT_EQ(incompleteness(both), "complete");
  EXPECT_EQ(incompleteness(depth_only), "complete");
  Buffers b = buffers_of(both);
  // Draw buffers follow the colour points of the format in order, and reading takes the first
  // colour attachment.
  EXPECT_EQ(b.draw, (std::vector<GLint>{GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_NONE}));
  EXPECT_EQ(b.read, GL_COLOR_ATTACHMENT0);
  Buffers d = buffers_of(depth_only);
  // With no colour attachment, every draw buffer and the read buffer are GL_NONE.
  EXPECT_EQ(d.draw, (std::vector<GLint>{GL_NONE, GL_NONE, GL_NONE}));
  EXPECT_EQ(d.read, GL_NONE);
}

TEST_F(FramebufferTest, LayersAndFaces) {
  GL::Texture3D volume;
  volume.storage(GL::RGBA8, 4, 4, 3, 1);
  GL::TextureCube cube;
  cube.storage(GL::RGBA8, 4, 1);
  GL::Framebuffer one_layer(colour0), all_layers(colour0), face(colour0);
  one_layer.attach(colour0, volume, 2);
  all_layers.attach_layered(colour0, volume);
  face.attach(colour0, cube, GL::NEGATIVE_Z);
  // attach_layered counts all three layers of the volume, while attach with a number counts one.
  EXPECT_EQ(all_layers.get_layers(), 3u);
  EXPECT_EQ(one_layer.get_layers(), 1u);
  for (GL::Framebuffer *fb: {&one_layer, &all_layers, &face}) {
    refresh(*fb);
    EXPECT_EQ(incompleteness(*fb), "complete");
  }
  GL::Framebuffer mixed((GL::FrameFormat(colour0), GL::DEPTH_ATTACHMENT));
  GL::Texture2D depth;
  depth.storage(GL::DEPTH_COMPONENT32F, 4, 4, 1);
  mixed.attach_layered(colour0, cube);
  EXPECT_EQ(mixed.get_layers(), 6u);
  mixed.attach(GL::DEPTH_ATTACHMENT, depth);
  // An unlayered depth texture brings the layer count down to 1, and the mix is reported as
  // inconsistent layering even without a refresh.
  EXPECT_EQ(mixed.get_layers(), 1u);
  EXPECT_EQ(incompleteness(mixed), "inconsistent layering");
}

TEST_F(FramebufferTest, MultisampleFormatResolves) {
  GL::FrameFormat format = GL::FrameFormat(colour0).set_samples(4);
  GL::Framebuffer fb(format);
  // A format with 4 samples gives the framebuffer a second GL framebuffer to resolve into, from
  // construction on.
  EXPECT_NE(fb.get_resolve_id(), 0u);
  GL::Texture2DMultisample samples;
  samples.storage(GL::RGBA8, 4, 4, 4);
  GL::Texture2D resolved, single;
  resolved.storage(GL::RGBA8, 4, 4, 1);
  single.storage(GL::RGBA8, 4, 4, 1);
  // A 4-sample format refuses single-sampled textures.
  EXPECT_THROW(fb.attach(colour0, single), GL::incompatible_data);
  fb.attach(colour0, samples, &resolved);
  EXPECT_TRUE(fb.has_resolve_attachments());

  // Moved into a growing vector, it keeps its objects; the moved-from one deletes none.
  std::vector<GL::Framebuffer> framebuffers;
  framebuffers.push_back(std::move(fb));
  EXPECT_EQ(fb.get_id(), 0u);
  EXPECT_EQ(fb.get_resolve_id(), 0u);
  GL::Framebuffer &moved = framebuffers.back();
  refresh(moved);
  EXPECT_EQ(incompleteness(moved), "complete");
  EXPECT_EQ(moved.get_resolve_attachment(colour0), &resolved);
  auto status = reinterpret_cast<PFNGLCHECKNAMEDFRAMEBUFFERSTATUSPROC>(
    GL::get_proc_address("glCheckNamedFramebufferStatus"));
  // The driver finds the resolve framebuffer complete as well, so refresh attached the resolve
  // texture there.
  EXPECT_EQ(status(moved.get_resolve_id(), GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

  // And it still attaches after the move.
  GL::Texture2D other_resolve;
  other_resolve.storage(GL::RGBA8, 4, 4, 1);
  // Attaching again at the same point replaces the resolve texture along with the samples.
  moved.attach(colour0, samples, &other_resolve);
  refresh(moved);
  EXPECT_EQ(incompleteness(moved), "complete");
  EXPECT_EQ(moved.get_resolve_attachment(0u), &other_resolve);
}

TEST(FramebufferPaths, BoundPath) {
  // Runs every FramebufferTest again on the path that bound_path gives.
  QelTest::rerun_tests("FramebufferTest.*", QelTest::bound_path());
}

TEST(FramebufferPaths, EmptyDrawListStillSent) {
  auto calls = QelTest::trace_tests("FramebufferTest.DrawAndReadBuffers", QelTest::gl_paths[0]);
  EXPECT_EQ(QelTest::count_calls(calls, "glNamedFramebufferDrawBuffers("), 2);
  // The test refreshes two framebuffers, and the depth-only one, id 2 in the trace, still sends
  // glNamedFramebufferDrawBuffers, with an empty list rather than no call.
  EXPECT_EQ(QelTest::count_calls(calls, "glNamedFramebufferDrawBuffers(framebuffer = 2, n = 0, bufs = {})"), 1);
}

}  // namespace framebuffer_test
}  // namespace
