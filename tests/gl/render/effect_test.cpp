// The effect base: its set of enabled methods, what it reports of its content, its
// once-per-frame set-up, and the statements every effect template accepts.
#include "datafile/collection.h"
#include "gl/except.h"
#include "gl/render/renderer.h"
#include "math/bounding_sphere.h"
#include "tests/gl/render/effect_helpers.h"
#include "tests/gl/render/renderer_helpers.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/support/data_file_text.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace effect_test {

namespace GL = Qel::GL;
using QelTest::CountingRenderable;
using QelTest::StandInEffect;

namespace {

// The tags among `probe` for which the effect is enabled, in probe order.
std::vector<GL::Tag> enabled_among(const GL::Effect &effect, const std::vector<GL::Tag> &probe) {
  std::vector<GL::Tag> enabled;
  for (GL::Tag tag : probe)
    if (effect.is_enabled_for_method(tag))
      enabled.push_back(tag);
  return enabled;
}

// Tags whose values, 0 and FNV-1a of the names, lie in this order: 0 < shadow < sky < depth
// (checked below, so a change of the hash cannot make the order tests vacuous).
const GL::Tag none;
const GL::Tag shadow("shadow");
const GL::Tag sky("sky");
const GL::Tag depth("depth");

TEST(Effect, TheProbeTagsAreInTheOrderTheTestsAssume) {
  EXPECT_LT(none.id, shadow.id);
  EXPECT_LT(shadow.id, sky.id);
  EXPECT_LT(sky.id, depth.id);
}

// Before any enable call the only enabled tag is the empty one.
TEST(Effect, ANewEffectIsEnabledForTheEmptyTagOnly) {
  CountingRenderable content;
  StandInEffect effect(content);
  EXPECT_EQ(enabled_among(effect, {none, shadow, sky, depth}), std::vector<GL::Tag>{none});
}

// Binary search finds every tag only if each insertion kept the vector sorted.
TEST(Effect, EnabledTagsAreFoundWhateverTheOrderOfInsertion) {
  // Each order inserts the names differently, the last with repeats, which must not break the
  // lookup.
  const std::vector<std::vector<GL::Tag>> orders = {
      {depth, sky, shadow}, {shadow, depth, sky}, {sky, shadow, depth}, {depth, shadow, sky, depth, shadow}};
  for (const auto &order : orders) {
    CountingRenderable content;
    StandInEffect effect(content);
    for (GL::Tag tag : order)
      effect.enable_for_method(tag);
    EXPECT_EQ(enabled_among(effect, {none, shadow, sky, depth}), (std::vector<GL::Tag>{none, shadow, sky, depth}))
        << order.size() << " tags from " << order.front().id;
    // A tag never enabled is not found.
    EXPECT_FALSE(effect.is_enabled_for_method(GL::Tag("other")));
  }
}

// Disabling depth, never enabled, changes nothing; the empty tag can be disabled like any other,
// and removing the last one leaves nothing enabled.
TEST(Effect, DisablingRemovesOnlyAnEnabledTag) {
  CountingRenderable content;
  StandInEffect effect(content);
  effect.enable_for_method(sky);
  effect.disable_for_method(depth);
  EXPECT_EQ(enabled_among(effect, {none, shadow, sky, depth}), (std::vector<GL::Tag>{none, sky}));
  effect.disable_for_method(none);
  EXPECT_EQ(enabled_among(effect, {none, shadow, sky, depth}), std::vector<GL::Tag>{sky});
  effect.disable_for_method(sky);
  EXPECT_EQ(enabled_among(effect, {none, shadow, sky, depth}), std::vector<GL::Tag>{});
}

// The effect passes on its content's own pointers, not copies, and null when the content has none;
// changes made after construction show through.
TEST(Effect, ReportsExactlyTheContentsMatrixAndSphere) {
  CountingRenderable content;
  StandInEffect effect(content);
  EXPECT_EQ(effect.get_matrix(), nullptr);
  EXPECT_EQ(effect.get_bounding_sphere(), nullptr);

  const GL::Matrix matrix = GL::Matrix::translation({1, 2, 3});
  const Qel::Geometry::BoundingSphere sphere({1, 0, 0}, 2);
  content.matrix = &matrix;
  content.sphere = &sphere;
  EXPECT_EQ(effect.get_matrix(), &matrix);
  EXPECT_EQ(effect.get_bounding_sphere(), &sphere);
}

class EffectFrame : public QelTest::RendererTest {
protected:
  // Members are built in declaration order, so content exists before effect is built over it and
  // outlives it.
  GL::Renderer renderer;
  CountingRenderable content;
  StandInEffect effect{content};
};

// A second setup_frame within a frame is not forwarded, nor a second finish_frame; after a finish
// the next setup reaches the content again.
TEST_F(EffectFrame, SetsUpOncePerFrame) {
  effect.setup_frame(renderer);
  effect.setup_frame(renderer);
  EXPECT_EQ(content.setups, 1);
  effect.finish_frame();
  effect.finish_frame();
  EXPECT_EQ(content.finishes, 1);
  effect.setup_frame(renderer);
  EXPECT_EQ(content.setups, 2);
  effect.finish_frame();
  EXPECT_EQ(content.finishes, 2);
}

// finish_frame before any setup_frame is not forwarded.
TEST_F(EffectFrame, FinishingWithoutASetUpDoesNothing) {
  effect.finish_frame();
  EXPECT_EQ(content.finishes, 0);
  EXPECT_EQ(content.setups, 0);
}

// Only none, enabled by default, and shadow appear in applied, while the content receives every
// tag in call order.
TEST_F(EffectFrame, AppliesItselfOnlyForEnabledTagsAndAlwaysRendersTheContent) {
  effect.enable_for_method(shadow);
  renderer.begin();
  for (GL::Tag tag : {none, sky, shadow})
    effect.render(renderer, tag);
  renderer.end();
  EXPECT_EQ(effect.applied, (std::vector<GL::Tag>{none, shadow}));
  EXPECT_EQ(content.rendered, (std::vector<GL::Tag>{none, sky, shadow}));
}

// Loads an effect block of the stand-in kind and creates its effect over `content`, bound to
// the slot "scene".
std::unique_ptr<StandInEffect> load_and_create(const std::string &text, CountingRenderable &content) {
  // The template keeps the loaded statements, and create binds its content name against a
  // one-entry slot map.
  Qel::DataFile::Collection collection;
  StandInEffect::Template effect_template;
  StandInEffect::Template::Loader loader(effect_template, collection);
  QelTest::load_text(loader, text);
  return std::unique_ptr<StandInEffect>(effect_template.create({{"scene", &content}}));
}

struct MethodCase {
  const char *text;
  std::vector<GL::Tag> enabled;
};

// A repeated enable gives one entry, enabling the empty name adds nothing new, and enables before
// content count the same as those after it.
const MethodCase method_cases[] = {
    {"content \"scene\";", {none}},
    {"content \"scene\"; enable_for_method \"shadow\";", {none, shadow}},
    {"content \"scene\"; enable_for_method \"shadow\"; enable_for_method \"shadow\";", {none, shadow}},
    {"content \"scene\"; enable_for_method \"\";", {none}},
    {"enable_for_method \"sky\"; content \"scene\"; enable_for_method \"shadow\";", {none, shadow, sky}},
};

TEST(EffectTemplate, EnablesTheNamedMethodsBesideTheEmptyTag) {
  for (const MethodCase &c : method_cases) {
    CountingRenderable content;
    const std::unique_ptr<StandInEffect> effect = load_and_create(c.text, content);
    EXPECT_EQ(enabled_among(*effect, {none, shadow, sky, depth}), c.enabled) << c.text;
    EXPECT_EQ(&effect->get_content(), &content) << c.text;
  }
}

// Unlike the effect, the template's method list keeps statement order and repeats; a second
// content statement replaces the first.
TEST(EffectTemplate, KeepsMethodsInStatementOrderWithRepeatsAndTheLastContent) {
  Qel::DataFile::Collection collection;
  StandInEffect::Template effect_template;
  StandInEffect::Template::Loader loader(effect_template, collection);
  QelTest::load_text(loader,
                     "content \"first\"; enable_for_method \"sky\"; enable_for_method \"shadow\";"
                     "enable_for_method \"sky\"; content \"scene\"; strength 2;");
  EXPECT_EQ(effect_template.get_content(), "scene");
  EXPECT_EQ(effect_template.get_methods(), (std::vector<GL::Tag>{sky, shadow, sky}));
  EXPECT_EQ(effect_template.strength, 2.0f);
}

// Each create returns a new effect, and applying methods to it leaves the template's list as
// loaded.
TEST(EffectTemplate, CreateLeavesTheTemplateUnchangedAndGivesSeparateEffects) {
  Qel::DataFile::Collection collection;
  StandInEffect::Template effect_template;
  StandInEffect::Template::Loader loader(effect_template, collection);
  QelTest::load_text(loader, "content \"scene\"; enable_for_method \"sky\";");
  CountingRenderable content;
  const std::map<std::string, GL::Renderable *> slots = {{"scene", &content}};
  std::unique_ptr<StandInEffect> first(effect_template.create(slots));
  std::unique_ptr<StandInEffect> second(effect_template.create(slots));
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(effect_template.get_methods(), std::vector<GL::Tag>{sky});
  EXPECT_TRUE(second->is_enabled_for_method(sky));
}

// With no content statement the name is empty, so lookup fails with the quoted empty name; an
// empty map fails with the quoted scene; a slot present but null throws invalid_operation from
// create.
TEST(EffectTemplate, ContentMissingOrBoundToNothingFailsCreate) {
  StandInEffect::Template effect_template;
  CountingRenderable content;
  EXPECT_EQ(QelTest::error_of([&] { delete effect_template.create({{"scene", &content}}); }), "\"\"");
  Qel::DataFile::Collection collection;
  StandInEffect::Template::Loader loader(effect_template, collection);
  QelTest::load_text(loader, "content \"scene\";");
  EXPECT_EQ(QelTest::error_of([&] { delete effect_template.create({}); }), "\"scene\"");
  QelTest::expect_exception<GL::invalid_operation>([&] { delete effect_template.create({{"scene", nullptr}}); },
                                                    "StandInEffect::Template::create");
}

TEST(EffectTemplate, StatementsWithWrongArgumentsFailWithFileAndLine) {
  Qel::DataFile::Collection collection;
  StandInEffect::Template effect_template;
  StandInEffect::Template::Loader loader(effect_template, collection);
  EXPECT_EQ(QelTest::error_of([&] { QelTest::load_text(loader, "content \"a\";\nenable_for_method 3;", "x.seq"); }),
            "x.seq:2: Qel::DataFile::invalid_signature (enable_for_method i)");
}

}  // namespace

}  // namespace effect_test
}  // namespace
