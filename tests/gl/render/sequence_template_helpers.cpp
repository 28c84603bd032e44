#include "tests/gl/render/sequence_template_helpers.h"

#include "gl/core/texture.h"
#include "gl/materials/lighting.h"
#include "gl/render/renderer.h"
#include "tests/gl/render/effect_helpers.h"

namespace GL = Qel::GL;

namespace QelTest {

FlatRenderable::FlatRenderable(float r, float g, float b) : program(flat_program(r, g, b)), quad(fullscreen_quad()) {}

void FlatRenderable::render(GL::Renderer &renderer, GL::Tag) const {
  GL::Renderer::Push push(renderer);
  renderer.set_shader_program(program.get());
  quad->draw(renderer);
}

int StandInPostProcessor::alive = 0;

int StandInPostProcessor::Template::created = 0;

StandInPostProcessor *StandInPostProcessor::Template::create(unsigned, unsigned) const {
  // Counted before the object exists, so a test can tell how many instances templates asked for.
  ++created;
  return new StandInPostProcessor;
}

void register_stand_in_kinds() {
  // A later fixture must not register again: a second registration of a keyword throws key_error,
  // as SequenceTemplateRegistry checks.
  static bool registered = false;
  if (registered)
    return;
  GL::SequenceTemplate::TemplateLoader<GL::Effect>::get_registry().register_type<StandInEffect::Template>("stand_in");
  GL::SequenceTemplate::TemplateLoader<GL::PostProcessor>::get_registry()
      .register_type<StandInPostProcessor::Template>("film_grain");
  registered = true;
}

SequenceResourcesTest::SequenceResourcesTest() {
  register_stand_in_kinds();
  resources.add_source(files);
  resources.add_type<GL::Lighting>().suffix(".lightn");
  // Registered with the Renderable base, so that lookups made as Renderable find the flat
  // renderables.
  resources.add_type<FlatRenderable>().base<GL::Renderable>();
  flat = new FlatRenderable(0.2f, 0.4f, 0.6f);
  resources.add("flat", flat);
  other = new FlatRenderable(1, 1, 1);
  resources.add("other", other);
}

}  // namespace QelTest
