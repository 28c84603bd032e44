#ifndef QEL_TESTS_GL_RENDER_SEQUENCE_TEMPLATE_HELPERS_H
#define QEL_TESTS_GL_RENDER_SEQUENCE_TEMPLATE_HELPERS_H

// Stand-in kinds and renderables for the tests of sequence templates and the builder.

#include "datafile/builtin_source.h"
#include "datafile/object_loader.h"
#include "gl/core/mesh.h"
#include "gl/core/program.h"
#include "gl/render/post_processor.h"
#include "gl/render/renderable.h"
#include "gl/render/sequence_template.h"
#include "tests/gl/render/renderer_helpers.h"
#include "tests/gl/render/sequence_helpers.h"

#include <memory>
#include <string>

namespace QelTest {

// Fills whatever it is drawn into with one colour, for every tag.
class FlatRenderable : public Qel::GL::Renderable {
public:
  FlatRenderable(float r, float g, float b);
  void render(Qel::GL::Renderer &renderer, Qel::GL::Tag tag) const override;

private:
  std::unique_ptr<Qel::GL::Program> program;
  std::unique_ptr<Qel::GL::Mesh> quad;
};

// The inverting post-processor, counted, with a template that makes it whatever the size.
class StandInPostProcessor : public InvertingPostProcessor {
public:
  class Template;

  StandInPostProcessor() { ++alive; }
  ~StandInPostProcessor() override { --alive; }

  // Post-processors of the kind that exist now.
  static int alive;
};

class StandInPostProcessor::Template : public Qel::GL::PostProcessor::Template {
public:
  class Loader;

  StandInPostProcessor *create(unsigned width, unsigned height) const override;

  // Post-processors created so far, by every template of the kind.
  static int created;
};

class StandInPostProcessor::Template::Loader
    : public Qel::DataFile::DerivedObjectLoader<StandInPostProcessor::Template,
                                                Qel::GL::PostProcessor::Template::Loader> {
public:
  explicit Loader(StandInPostProcessor::Template &t) : DerivedObjectLoader(t) {}
};

// Registers, once per program, the stand-in effect (effect_helpers.h) as "stand_in" and the
// stand-in post-processor as "film_grain", the name a demo gives its own kind.
void register_stand_in_kinds();

// The renderer's resources with templates, lightings (".lightn") and stand-in renderables
// ("flat" and "other", handed out as Renderable), serving the texts given to add_file.
class SequenceResourcesTest : public RendererTest {
protected:
  SequenceResourcesTest();

  // The text must outlive the test (a literal).
  void add_file(const std::string &name, const char *text) { files.add_file(name, text); }
  const Qel::GL::SequenceTemplate &sequence_template(const std::string &name) {
    return resources.get<Qel::GL::SequenceTemplate>(name);
  }

  Qel::DataFile::BuiltinSource files;
  FlatRenderable *flat;
  FlatRenderable *other;
};

}  // namespace QelTest

#endif
