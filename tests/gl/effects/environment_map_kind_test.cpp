// The environment map as a kind of the effect registry of render-sequence templates.
#include <gtest/gtest.h>

#include "core/except.h"
#include "datafile/collection.h"
#include "datafile/except.h"
#include "gl/effects/environment_map.h"
#include "gl/render/sequence_template.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/support/data_file_text.h"

#include <memory>

namespace GL = Qel::GL;

namespace {

using EffectLoader = GL::SequenceTemplate::TemplateLoader<GL::Effect>;
using PostProcessorLoader = GL::SequenceTemplate::TemplateLoader<GL::PostProcessor>;

// The block's "type" keyword picks the registered template class, and the remaining keys load into
// it. The result is owned by the unique_ptr below.
TEST(EnvironmentMapKind, AnEffectBlockOfTypeEnvironmentMapMakesItsTemplate) {
  Qel::DataFile::Collection collection;
  EffectLoader loader(&collection);
  QelTest::load_text(loader, "type environment_map;\ncontent \"probe\";\nenvironment \"room\";\nsize 64;\n",
                     "main.seq");
  const std::unique_ptr<GL::Effect::Template> made(loader.get_object());
  // The registry must have made an EnvironmentMap::Template, not just some Effect::Template.
  const auto *environment = dynamic_cast<const GL::EnvironmentMap::Template *>(made.get());
  ASSERT_NE(environment, nullptr);
  EXPECT_EQ(environment->get_content(), "probe");
  EXPECT_EQ(environment->environment, "room");
  EXPECT_EQ(environment->size, 64u);
}

// The keyword is registered only in the effect registry: registering it again throws key_error
// naming it.
TEST(EnvironmentMapKind, TheKeywordIsTakenAndBelongsToEffectsOnly) {
  QelTest::expect_exception<Qel::key_error>(
      [] { EffectLoader::get_registry().register_type<GL::EnvironmentMap::Template>("environment_map"); },
      "\"environment_map\"");
  // The post-processor registry does not know the keyword. Loading reports data_error with the
  // file and line, wrapping the key_error.
  PostProcessorLoader loader(nullptr);
  QelTest::expect_exception<Qel::DataFile::data_error>(
      [&] { QelTest::load_text(loader, "type environment_map;\n", "main.seq"); },
      "main.seq:1: Qel::key_error (\"environment_map\")");
}

}  // namespace
