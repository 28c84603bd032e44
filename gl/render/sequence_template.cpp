#include "gl/render/sequence_template.h"

namespace Qel::GL {

SequenceTemplate::SequenceTemplate() = default;

SequenceTemplate::~SequenceTemplate() = default;

// The built-in kinds register here, each with its own issue of the effects library; other
// parts add theirs at start-up, before any template is loaded.
template <>
SequenceTemplate::TemplateLoader<PostProcessor>::TypeRegistry &SequenceTemplate::TemplateLoader<PostProcessor>::get_registry() {
  static TypeRegistry registry;
  return registry;
}

template <>
SequenceTemplate::TemplateLoader<Effect>::TypeRegistry &SequenceTemplate::TemplateLoader<Effect>::get_registry() {
  static TypeRegistry registry;
  return registry;
}

}  // namespace Qel::GL
