// Render targets: their textures per attachment, single and multisampled, looked up by
// index and by attachment point, and what a failed construction leaves behind.
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>
#include "core/except.h"
#include "gl/core/device.h"
#include "gl/core/texture_2d.h"
#include "gl/core/texture_2d_multisample.h"
#include "gl/render/render_target.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace render_target_test {

namespace GL = Qel::GL;

namespace {

class RenderTargetTest: public QelTest::GLTest { };

// Colour is added before depth, so index 0 is the colour texture and index 1 the depth texture in
// the tests below.
GL::FrameFormat color_and_depth(unsigned samples) {
  GL::FrameFormat format = (GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::DEPTH_ATTACHMENT);
  format.set_samples(samples);
  return format;
}

TEST_F(RenderTargetTest, OneSampleGivesATexturePerAttachment) {
  // With one sample, the framebuffer's attachments are the very textures that readers get, so a
  // draw writes straight into them.
  GL::RenderTarget target(32, 16, color_and_depth(1));
  EXPECT_EQ(target.get_texture_count(), 2u);
  const GL::Texture2D &color = target.get_target_texture(0u);
  const GL::Texture2D &depth = target.get_target_texture(1u);
  EXPECT_EQ(color.get_format(), GL::RGBA8);
  EXPECT_EQ(depth.get_format(), GL::DEPTH_COMPONENT32F);
  EXPECT_EQ(color.get_width(), 32u);
  EXPECT_EQ(depth.get_height(), 16u);
  EXPECT_EQ(target.get_framebuffer().get_attachment(0u), &color);
  EXPECT_EQ(target.get_framebuffer().get_attachment(1u), &depth);
  EXPECT_EQ(target.get_width(), 32u);
  EXPECT_EQ(target.get_height(), 16u);
  // Only two attachments exist, so index 2 throws rather than returning a reference.
  QelTest::expect_exception<std::out_of_range>([&] { target.get_target_texture(2u); },
                                               "RenderTarget::get_target_texture");
}

TEST_F(RenderTargetTest, FourSamplesGiveTheResolveTexturesToReaders) {
  GL::RenderTarget target(8, 8, color_and_depth(4));
  // Four samples double the count to 4: each attachment gets a multisample texture to draw into
  // and a single-sample texture to resolve to.
  EXPECT_EQ(target.get_texture_count(), 4u);
  const GL::Framebuffer &framebuffer = target.get_framebuffer();
  for (unsigned i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto *multisample = dynamic_cast<const GL::Texture2DMultisample *>(framebuffer.get_attachment(i));
    ASSERT_NE(multisample, nullptr);
    EXPECT_EQ(multisample->get_samples(), 4u);
    // Readers get the resolve texture, never the multisample one.
    EXPECT_EQ(&target.get_target_texture(i), framebuffer.get_resolve_attachment(i));
  }
  QelTest::expect_exception<std::out_of_range>([&] { target.get_target_texture(2u); },
                                               "RenderTarget::get_target_texture");
}

TEST_F(RenderTargetTest, AttachmentsAreFoundByTheirPointWhateverTheirFormat) {
  GL::RenderTarget target(4, 4, color_and_depth(1));
  // Lookup compares only the attachment point, so a depth point typed DEPTH_COMPONENT16 still
  // finds the DEPTH_COMPONENT32F texture, and a colour point typed R8 finds the RGBA8 one; a point
  // the target lacks throws key_error.
  EXPECT_EQ(&target.get_target_texture(GL::make_typed_attachment(GL::DEPTH_ATTACHMENT, GL::DEPTH_COMPONENT16)),
            &target.get_target_texture(1u));
  EXPECT_EQ(&target.get_target_texture(GL::make_typed_attachment(GL::COLOR_ATTACHMENT, GL::R8)),
            &target.get_target_texture(0u));
  // STENCIL_ATTACHMENT is 0xFC11.
  QelTest::expect_exception<Qel::key_error>([&] { target.get_target_texture(GL::STENCIL_ATTACHMENT); },
                                            "Qel::GL::FrameAttachment(64529)");
}

// A texture name that was free, freed again.
GLuint next_texture_name() {
  GLuint name = 0;
  // Generating a name and deleting it at once reads off a name without keeping a texture.
  glGenTextures(1, &name);
  glDeleteTextures(1, &name);
  return name;
}

TEST_F(RenderTargetTest, AFailedConstructionFreesTheTexturesItMade) {
  // Twice the device's sample limit, so the multisample texture's storage call throws.
  const unsigned too_many = GL::Device::get_current().get_info().limits.max_samples * 2;
  const GLuint first = next_texture_name();
  // The colour's resolve texture has storage when its multisample texture refuses.
  QelTest::expect_exception<std::invalid_argument>(
    [&] { GL::RenderTarget target(8, 8, color_and_depth(too_many)); }, "Texture2DMultisample::storage");
  const GLuint last = next_texture_name();
  // The driver hands out new names in increasing order, so the attempt's lie between.
  EXPECT_GT(last, first + 1);
  // Every name from first to last, the attempt's included, must be free after the throw.
  for (GLuint name = first; name <= last; ++name)
    EXPECT_FALSE(glIsTexture(name)) << name;
}

}  // namespace

}  // namespace render_target_test
}  // namespace
