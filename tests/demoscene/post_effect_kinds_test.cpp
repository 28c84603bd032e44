// The framework's post effects in render-sequence templates through the post-processor
// registry, and in sequences without depth.
#include "core/except.h"
#include "demoscene/fade_overlay.h"
#include "demoscene/film_grain.h"
#include "demoscene/vignette.h"
#include "gl/core/frame_format.h"
#include "gl/effects/ambient_occlusion.h"
#include "gl/except.h"
#include "gl/render/camera.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "gl/render/sequence.h"
#include "gl/render/sequence_template.h"
#include "tests/demoscene/demo_helpers.h"
#include "tests/demoscene/post_effect_helpers.h"
#include "tests/support/data_file_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {
namespace post_effect_kinds_test {

using Qel::DemoScene::FadeOverlay;
using Qel::DemoScene::FilmGrain;
using Qel::DemoScene::Vignette;
namespace GL = Qel::GL;

namespace {

using PostProcessorLoader = GL::SequenceTemplate::TemplateLoader<GL::PostProcessor>;

// As the launcher does, once per program.
void register_kinds() {
  // The registry keeps its entries for the whole program, and a second registration of a keyword
  // throws key_error. For this reason each fixture registers through one once_flag.
  static std::once_flag once;
  std::call_once(once, [] {
    PostProcessorLoader::get_registry().register_type<FilmGrain::Template>("film_grain");
    PostProcessorLoader::get_registry().register_type<Vignette::Template>("vignette");
  });
}

class PostEffectKindsTest : public QelTest::PostEffectTest {
protected:
  PostEffectKindsTest() { register_kinds(); }
};

// The first block has no slot name and the second is named "edge". Entries keep this file order.
const char two_effects[] =
    "postprocessor { type film_grain; size 32; layers 4; coarseness 3; strength 1; };\n"
    "postprocessor \"edge\" { type vignette; optical 2 1; natural 2 2; size_divisor 2; };\n";

TEST_F(PostEffectKindsTest, ASequenceTemplateBuildsBothKinds) {
  GL::SequenceTemplate t;
  GL::SequenceTemplate::Loader loader(t, resources);
  QelTest::load_text(loader, two_effects, "main.seq");
  const auto &entries = t.get_postprocessors();
  ASSERT_EQ(entries.size(), 2u);
  // dynamic_cast checks that each keyword built its own template type, not just some PostProcessor
  // template.
  const auto *grain_template = dynamic_cast<const FilmGrain::Template *>(entries[0].postprocessor_template.get());
  ASSERT_NE(grain_template, nullptr);
  EXPECT_EQ(grain_template->size, 32u);
  EXPECT_EQ(grain_template->layers, 4u);
  EXPECT_EQ(grain_template->coarseness, 3.0f);
  EXPECT_EQ(grain_template->strength, 1.0f);
  const auto *vignette_template = dynamic_cast<const Vignette::Template *>(entries[1].postprocessor_template.get());
  ASSERT_NE(vignette_template, nullptr);
  EXPECT_EQ(entries[1].slot_name, "edge");
  EXPECT_EQ(vignette_template->optical.x, 2.0f);
  EXPECT_EQ(vignette_template->natural.y, 2.0f);
  EXPECT_EQ(vignette_template->get_size_divisor(), 2u);

  // Creation gets the sequence size 64×36, yet the grain texture keeps the template's size of 32.
  // The stored coarseness is half the template's: 3 becomes 1.5.
  const std::unique_ptr<GL::PostProcessor> grain(entries[0].postprocessor_template->create(64, 36));
  const auto *made_grain = dynamic_cast<const FilmGrain *>(grain.get());
  ASSERT_NE(made_grain, nullptr);
  EXPECT_EQ(made_grain->get_grain().get_width(), 32u);
  EXPECT_EQ(QelTest::stored_floats(made_grain->get_shader_data(), "coarseness"), std::vector<float>{1.5f});
  const std::unique_ptr<GL::PostProcessor> vignette(entries[1].postprocessor_template->create(64, 36));
  const auto *made_vignette = dynamic_cast<const Vignette *>(vignette.get());
  ASSERT_NE(made_vignette, nullptr);
  // The vignette's optical pair 2 1 is stored as the uniform optical_range, not as written.
  EXPECT_EQ(QelTest::stored_floats(made_vignette->get_shader_data(), "optical_range"),
            (std::vector<float>{1.0f, 9.0f}));
}

// Values that parse are accepted while loading. The check only runs in create, which must throw
// invalid_argument naming Vignette::set_optical; delete frees the result if create ever returns.
TEST_F(PostEffectKindsTest, BadVignetteValuesLoadAndFailWhenTheSequenceIsBuilt) {
  GL::SequenceTemplate t;
  GL::SequenceTemplate::Loader loader(t, resources);
  QelTest::load_text(loader, "postprocessor { type vignette; optical 0.4 0.5; };\n", "main.seq");
  ASSERT_EQ(t.get_postprocessors().size(), 1u);
  QelTest::expect_error<std::invalid_argument>(
      [&] { delete t.get_postprocessors()[0].postprocessor_template->create(64, 64); }, "Vignette::set_optical");
}

TEST_F(PostEffectKindsTest, RegisteringAKeywordTwiceIsAKeyErrorNamingIt) {
  // The fixture's constructor has already registered both keywords, so these calls are second
  // registrations, and each error must name its keyword in quotes.
  QelTest::expect_error<Qel::key_error>(
      [] { PostProcessorLoader::get_registry().register_type<FilmGrain::Template>("film_grain"); },
      "\"film_grain\"");
  QelTest::expect_error<Qel::key_error>(
      [] { PostProcessorLoader::get_registry().register_type<Vignette::Template>("vignette"); }, "\"vignette\"");
}

// The chain of the three effects over a sequence cleared to one colour, with or without
// depth, the fade half way to blue.
std::vector<QelTest::Pixel> chain_picture(const GL::FrameFormat &format, GL::PostProcessor *extra = nullptr) {
  // The chain is grain, then vignette, then the optional extra pass, then the fade, which stays
  // last. The sequence is 32×16, cleared to (0.8, 0.6, 0.4).
  FilmGrain grain(8, 2);
  grain.set_strength(0.5f);
  Vignette vignette(2.0f);
  FadeOverlay fade;
  fade.set_color(GL::Color(0.0f, 0.0f, 1.0f, 0.5f));
  GL::Sequence sequence(32, 16, format);
  sequence.set_clear_colors({GL::Color(0.8f, 0.6f, 0.4f, 1.0f)});
  sequence.add_postprocessor(grain);
  sequence.add_postprocessor(vignette);
  if (extra)
    sequence.add_postprocessor(*extra);
  sequence.add_postprocessor(fade);
  GL::RenderTarget output(32, 16, GL::FrameFormat(GL::COLOR_ATTACHMENT));
  GL::Camera camera;
  GL::Renderer renderer;
  renderer.begin();
  renderer.set_framebuffer(&output.get_framebuffer());
  renderer.set_camera(&camera);
  // A pass that throws still gets the renderer ended before the exception leaves, so that the
  // Renderer is destroyed after end, as on the normal path.
  try {
    sequence.render(renderer, GL::Tag());
  } catch (...) {
    renderer.end();
    throw;
  }
  renderer.end();
  return QelTest::read_pixels(output.get_target_texture(0u));
}

TEST_F(PostEffectKindsTest, WithoutDepthTheEffectsDrawWhatTheyDrawWithIt) {
  // The comma operator adds a depth attachment to the colour-only format.
  const GL::FrameFormat with_depth = (GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::DEPTH_ATTACHMENT);
  const std::vector<QelTest::Pixel> reference = chain_picture(with_depth);
  // Not the clear colour everywhere: the passes ran.
  EXPECT_NE(reference.front(), reference[16 * 32 / 2 + 16]);
  // Equality is exact: the chain must give byte-identical pixels with and without depth.
  EXPECT_EQ(chain_picture(GL::FrameFormat(GL::COLOR_ATTACHMENT)), reference);
}

TEST_F(PostEffectKindsTest, WithoutDepthAmbientOcclusionFailsAtItsFirstFrame) {
  // AmbientOcclusion is added as the extra pass. With a colour-only sequence its render throws
  // invalid_operation on the first frame, and chain_picture rethrows it.
  GL::AmbientOcclusion occlusion(32, 16);
  QelTest::expect_error<GL::invalid_operation>(
      [&] { chain_picture(GL::FrameFormat(GL::COLOR_ATTACHMENT), &occlusion); }, "AmbientOcclusion::render");
}

}  // namespace

}  // namespace post_effect_kinds_test
}  // namespace
