// The effects library's post-processor and effect kinds in the registries of render-sequence
// templates: there from the first use of a registry, once, and only in their own registry.
// No GL needed.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "core/except.h"
#include "datafile/collection.h"
#include "datafile/except.h"
#include "gl/effects/ambient_occlusion.h"
#include "gl/effects/bloom.h"
#include "gl/effects/color_curve.h"
#include "gl/effects/environment_map.h"
#include "gl/render/sequence_template.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/support/data_file_text.h"

namespace {
namespace builtin_kinds_test {

namespace GL = Qel::GL;

namespace {

using PostProcessorLoader = GL::SequenceTemplate::TemplateLoader<GL::PostProcessor>;
using EffectLoader = GL::SequenceTemplate::TemplateLoader<GL::Effect>;

// The template a "postprocessor" block with this text makes.
std::unique_ptr<GL::PostProcessor::Template> load_postprocessor(const std::string &text) {
  // The loader is given no collection. The text is parsed as if it came from "main.seq". The
  // object it made goes into a unique_ptr, so the caller owns and deletes it.
  PostProcessorLoader loader(nullptr);
  QelTest::load_text(loader, text, "main.seq");
  return std::unique_ptr<GL::PostProcessor::Template>(loader.get_object());
}

// The first test of this program to use the registry: nothing registered the kinds before.
TEST(BuiltinPostProcessorKinds, TheFirstUseOfTheRegistryFindsBloom) {
  // radius 3 must reach the Bloom template's own field.
  const std::unique_ptr<GL::PostProcessor::Template> made = load_postprocessor("type bloom;\nradius 3;\n");
  const auto *bloom = dynamic_cast<const GL::Bloom::Template *>(made.get());
  ASSERT_NE(bloom, nullptr);
  EXPECT_EQ(bloom->radius, 3.0f);
}

TEST(BuiltinPostProcessorKinds, EachKeywordMakesItsClassWithItsLoader) {
  // Each keyword has to give its own template class and parse that class's own statements. Here
  // that is samples and size_divisor, and below it is a bare srgb flag.
  const auto occlusion = load_postprocessor("type ambient_occlusion;\nsamples 8;\nsize_divisor 2;\n");
  const auto *ao = dynamic_cast<const GL::AmbientOcclusion::Template *>(occlusion.get());
  ASSERT_NE(ao, nullptr);
  EXPECT_EQ(ao->samples, 8u);
  EXPECT_EQ(ao->get_size_divisor(), 2u);

  const auto curve = load_postprocessor("type colorcurve;\nsrgb;\n");
  const auto *cc = dynamic_cast<const GL::ColorCurve::Template *>(curve.get());
  ASSERT_NE(cc, nullptr);
  EXPECT_TRUE(cc->srgb);
}

TEST(BuiltinPostProcessorKinds, AreRegisteredOnceSoAnotherUseStillWorks) {
  // Asking for the registry again must not register the kinds a second time. Since a repeated
  // keyword is a key_error, that would throw, so the later load proves it doesn't happen.
  PostProcessorLoader::get_registry();
  PostProcessorLoader::get_registry();
  EXPECT_NE(dynamic_cast<const GL::ColorCurve::Template *>(load_postprocessor("type colorcurve;\n").get()), nullptr);
}

TEST(BuiltinPostProcessorKinds, RegisteringABuiltinKeywordAgainIsAKeyErrorNamingIt) {
  // Each keyword is already taken, so registering it again throws key_error with the keyword
  // quoted in its message. The class passed to register_type makes no difference.
  for (const char *keyword: {"ambient_occlusion", "bloom", "colorcurve"})
    QelTest::expect_exception<Qel::key_error>(
        [&] { PostProcessorLoader::get_registry().register_type<GL::Bloom::Template>(keyword); },
        ("\"" + std::string(keyword) + "\"").c_str());
}

TEST(BuiltinPostProcessorKinds, ArePostProcessorsOnlyNotEffects) {
  // The effect registry doesn't know "bloom". The key_error comes out wrapped in data_error with
  // the file and line prefixed, and no object is left.
  EffectLoader loader(nullptr);
  QelTest::expect_exception<Qel::DataFile::data_error>(
      [&] { QelTest::load_text(loader, "type bloom;\n", "main.seq"); }, "main.seq:1: Qel::key_error (\"bloom\")");
  EXPECT_EQ(loader.get_object(), nullptr);
}

TEST(BuiltinEffectKinds, AnEffectBlockOfTypeEnvironmentMapMakesItsTemplate) {
  Qel::DataFile::Collection collection;
  // Unlike the post-processor loads above, this loader is given a collection.
  EffectLoader loader(&collection);
  QelTest::load_text(loader, "type environment_map;\ncontent \"probe\";\nenvironment \"room\";\nsize 64;\n",
                     "main.seq");
  const std::unique_ptr<GL::Effect::Template> made(loader.get_object());
  const auto *environment = dynamic_cast<const GL::EnvironmentMap::Template *>(made.get());
  ASSERT_NE(environment, nullptr);
  EXPECT_EQ(environment->get_content(), "probe");
  EXPECT_EQ(environment->environment, "room");
  EXPECT_EQ(environment->size, 64u);
}

TEST(BuiltinEffectKinds, RegisteringABuiltinKeywordAgainIsAKeyErrorNamingIt) {
  for (const char *keyword: {"environment_map", "shadow_map", "sky"})
    QelTest::expect_exception<Qel::key_error>(
        [&] { EffectLoader::get_registry().register_type<GL::EnvironmentMap::Template>(keyword); },
        ("\"" + std::string(keyword) + "\"").c_str());
}

TEST(BuiltinEffectKinds, AreEffectsOnlyNotPostProcessors) {
  // shadow_map and sky are refused the same way as environment_map when they appear in a
  // post-processor block.
  for (const std::string keyword: {"environment_map", "shadow_map", "sky"}) {
    PostProcessorLoader loader(nullptr);
    QelTest::expect_exception<Qel::DataFile::data_error>(
        [&] { QelTest::load_text(loader, "type " + keyword + ";\n", "main.seq"); },
        ("main.seq:1: Qel::key_error (\"" + keyword + "\")").c_str());
    EXPECT_EQ(loader.get_object(), nullptr);
  }
}

}  // namespace

}  // namespace builtin_kinds_test
}  // namespace
