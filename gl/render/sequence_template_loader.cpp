/*
 * Reads a sequence template's statements straight into its fields, appending one entry per
 * statement in file order. Sub-loaders read the "clear" block, a nested sequence's slot bindings
 * and a step's block. Effect and post-processor blocks go to TemplateLoader, whose "type" picks
 * the kind. Steps, nested sequences and collection renderables resolve names through the
 * collection while loading, and an inline lighting is added to it.
 */
#include "datafile/collection.h"
#include "datafile/loader_actions.h"
#include "gl/materials/lighting.h"
#include "gl/render/sequence_template.h"
#include "strings/format.h"

#include <memory>
#include <utility>

namespace Qel::GL {

SequenceTemplate::Loader::Loader(SequenceTemplate &sequence_template, DataFile::Collection *collection)
    : CollectionObjectLoader<SequenceTemplate>(sequence_template, collection) {
  // shared_actions gives every loader of this class one keyword table, filled once by
  // init_actions.
  set_actions(shared_actions<Loader>());
}

SequenceTemplate::Loader::Loader(SequenceTemplate &sequence_template, DataFile::Collection &collection)
    : Loader(sequence_template, &collection) {}

void SequenceTemplate::Loader::init_actions() {
  using namespace DataFile;
  using L = Loader;
  // Written straight into the template's member, with no method of its own.
  add_keyword("hdr", new LoadValue1<SequenceTemplate, bool>(&SequenceTemplate::hdr));
  add_keyword("clear", new LoaderFunc0<L>(&L::clear));
  add_keyword("effect", new LoaderFunc1<L, const std::string &>(&L::effect));
  add_keyword("multisample", new LoaderFunc1<L, std::uint32_t>(&L::multisample));
  // One argument goes to multisample, two go to multisample_range.
  add_keyword("multisample", new LoaderFuncN<L, std::uint32_t, std::uint32_t>(&L::multisample_range));
  add_keyword("postprocessor", new LoaderFunc0<L>(&L::postprocessor));
  add_keyword("postprocessor", new LoaderFunc1<L, const std::string &>(&L::named_postprocessor));
  add_keyword("renderable", new LoaderFunc1<L, const std::string &>(&L::renderable));
  add_keyword("renderable", new LoaderFuncN<L, const std::string &, const std::string &>(&L::collection_renderable));
  add_keyword("sequence", new LoaderFuncN<L, const std::string &, const std::string &>(&L::sequence));
  add_keyword("step", new LoaderFuncN<L, const std::string &, const std::string &>(&L::step));
}

void SequenceTemplate::Loader::clear() {
  ClearLoader loader(obj);
  load_sub(loader);
  // Set even for an empty block, which then clears to the defaults: depth 1.0, stencil 0 and
  // Color() for every colour attachment.
  obj.clear_enabled = true;
}

void SequenceTemplate::Loader::effect(const std::string &slot) {
  TemplateLoader<Effect> loader(&get_collection());
  load_sub(loader);
  Renderable entry;
  // Each entry is built locally and appended only after its block has loaded, so a failing block
  // adds nothing.
  entry.effect_template.reset(loader.get_object());
  entry.slot_name = slot;
  obj.renderables.push_back(std::move(entry));
}

// "multisample 4;" sets both the required and the maximum count to 4.
void SequenceTemplate::Loader::multisample(std::uint32_t samples) { multisample_range(samples, samples); }

void SequenceTemplate::Loader::multisample_range(std::uint32_t required, std::uint32_t maximum) {
  // The pair is checked only when a builder makes targets: create_frame_format throws when the
  // device-limited maximum is below the required count.
  obj.required_multisample = required;
  obj.max_multisample = maximum;
}

void SequenceTemplate::Loader::postprocessor() { named_postprocessor(std::string()); }

void SequenceTemplate::Loader::named_postprocessor(const std::string &slot) {
  TemplateLoader<GL::PostProcessor> loader(&get_collection());
  load_sub(loader);
  PostProcessor entry;
  // get_object's result may be null here, and such an entry must then be filled by a binding at
  // build time.
  entry.postprocessor_template.reset(loader.get_object());
  entry.slot_name = slot;
  obj.postprocessors.push_back(std::move(entry));
}

void SequenceTemplate::Loader::renderable(const std::string &slot) {
  Renderable entry;
  entry.slot_name = slot;
  obj.renderables.push_back(std::move(entry));
}

void SequenceTemplate::Loader::collection_renderable(const std::string &slot, const std::string &item) {
  Renderable entry;
  // Looked up at load time, so the item must already be in the collection.
  entry.renderable = &get_collection().get<GL::Renderable>(item);
  entry.slot_name = slot;
  obj.renderables.push_back(std::move(entry));
}

void SequenceTemplate::Loader::sequence(const std::string &slot, const std::string &name) {
  Renderable entry;
  // The nested template is fetched and loaded before this one continues.
  entry.sequence_template = &get_collection().get<SequenceTemplate>(name);
  entry.slot_name = slot;
  SequenceLoader loader(entry);
  load_sub(loader);
  obj.renderables.push_back(std::move(entry));
}

void SequenceTemplate::Loader::step(const std::string &tag, const std::string &slot) {
  Step new_step;
  new_step.tag = tag;
  new_step.renderable_name = slot;
  Step::Loader loader(new_step, &get_collection());
  // Zero-based, taken before the push: the third step of source "main.seq" gets "main.seq:
  // step[2]", and its inline lighting gets "main.seq: step[2].lightn".
  loader.set_inline_base_name(format("%s: step[%d]", get_source(), obj.steps.size()));
  load_sub(loader);
  obj.steps.push_back(std::move(new_step));
}

SequenceTemplate::ClearLoader::ClearLoader(SequenceTemplate &sequence_template)
    : ObjectLoader<SequenceTemplate>(sequence_template) {
  set_actions(shared_actions<ClearLoader>());
}

void SequenceTemplate::ClearLoader::init_actions() {
  using namespace DataFile;
  using L = ClearLoader;
  add_keyword("color", new LoaderFuncN<L, float, float, float, float>(&L::color));
  add_keyword("depth", new LoaderFunc1<L, float>(&L::depth));
  add_keyword("stencil", new LoaderFunc1<L, std::int32_t>(&L::stencil));
}

void SequenceTemplate::ClearLoader::color(float r, float g, float b, float a) {
  // Colours are appended, so their order is the attachment order used when clearing.
  obj.clear_colors.push_back(Color(r, g, b, a));
}

void SequenceTemplate::ClearLoader::depth(float depth) { obj.clear_depth = depth; }

void SequenceTemplate::ClearLoader::stencil(std::int32_t stencil) { obj.clear_stencil = stencil; }

SequenceTemplate::SequenceLoader::SequenceLoader(SequenceTemplate::Renderable &entry)
    : ObjectLoader<SequenceTemplate::Renderable>(entry) {
  set_actions(shared_actions<SequenceLoader>());
}

void SequenceTemplate::SequenceLoader::init_actions() {
  add_keyword("renderable", new DataFile::LoaderFuncN<SequenceLoader, const std::string &, const std::string &>(
                                &SequenceLoader::renderable));
}

void SequenceTemplate::SequenceLoader::renderable(const std::string &inner, const std::string &outer) {
  // A binding given again replaces the earlier one.
  obj.sequence_renderables[inner] = outer;
}

SequenceTemplate::Step::Loader::Loader(SequenceTemplate::Step &step, DataFile::Collection *collection)
    : CollectionObjectLoader<SequenceTemplate::Step>(step, collection) {
  set_actions(shared_actions<Loader>());
}

void SequenceTemplate::Step::Loader::init_actions() {
  using namespace DataFile;
  using L = Loader;
  add_keyword("depth_test", new LoaderFunc1<L, Predicate>(&L::depth_test));
  add_keyword("depth_test", new LoaderFunc0<L>(&L::depth_test_block));
  add_keyword("lighting", new LoaderFunc1<L, const std::string &>(&L::lighting));
  add_keyword("lighting", new LoaderFunc0<L>(&L::lighting_inline));
  add_keyword("stencil_test", new LoaderFunc0<L>(&L::stencil_test));
}

// The predicate form enables the test with depth writes on.
void SequenceTemplate::Step::Loader::depth_test(Predicate compare) { obj.depth_test = DepthTest(compare, true); }

void SequenceTemplate::Step::Loader::depth_test_block() {
  // The block edits the step's current depth test in place, starting from any earlier "depth_test"
  // statement.
  DepthTest::Loader loader(obj.depth_test);
  load_sub(loader);
}

void SequenceTemplate::Step::Loader::lighting(const std::string &name) {
  obj.lighting = &get_collection().get<Lighting>(name);
}

void SequenceTemplate::Step::Loader::lighting_inline() {
  DataFile::Collection &collection = get_collection();
  auto inline_lighting = std::make_unique<Lighting>();
  Lighting::Loader loader(*inline_lighting, collection);
  load_sub(loader);
  // The collection owns it once added; a name taken already leaves it with us.
  collection.add(inline_base_name + ".lightn", inline_lighting.get());
  obj.lighting = inline_lighting.release();
}

void SequenceTemplate::Step::Loader::stencil_test() {
  // Edited in place as well, so several "stencil_test" blocks add to the same test.
  StencilTest::Loader loader(obj.stencil_test);
  load_sub(loader);
}

}  // namespace Qel::GL
