#include "gl/render/sequence_template.h"

#include "datafile/collection.h"
#include "gl/effects/ambient_occlusion.h"
#include "gl/effects/bloom.h"
#include "gl/effects/color_curve.h"
#include "gl/effects/environment_map.h"
#include "gl/effects/shadow_map.h"
#include "gl/effects/sky.h"

namespace Qel::GL {

SequenceTemplate::SequenceTemplate() = default;

SequenceTemplate::~SequenceTemplate() = default;

namespace {

using PostProcessorRegistry = SequenceTemplate::TemplateLoader<PostProcessor>::TypeRegistry;
using EffectRegistry = SequenceTemplate::TemplateLoader<Effect>::TypeRegistry;

// The effects library's own kinds, in keyword order; the kinds of other parts follow them.
void register_builtin_kinds(PostProcessorRegistry &registry) {
  registry.register_type<AmbientOcclusion::Template>("ambient_occlusion");
  registry.register_type<Bloom::Template>("bloom");
  registry.register_type<ColorCurve::Template>("colorcurve");
}

// The effects library's effect kinds, in keyword order as well.
void register_builtin_kinds(EffectRegistry &registry) {
  registry.register_type<EnvironmentMap::Template>("environment_map");
  registry.register_type<ShadowMap::Template>("shadow_map");
  registry.register_type<Sky::Template>("sky");
}

// Flagged before registering, so the built-in kinds are registered once at most.
template <typename Registry>
Registry &with_builtin_kinds(Registry &registry, bool &registered) {
  if (!registered) {
    registered = true;
    register_builtin_kinds(registry);
  }
  return registry;
}

}  // namespace

// Other parts add their kinds at start-up, before any template is loaded.
template <>
SequenceTemplate::TemplateLoader<PostProcessor>::TypeRegistry &SequenceTemplate::TemplateLoader<PostProcessor>::get_registry() {
  static TypeRegistry registry;
  static bool builtins_registered = false;
  return with_builtin_kinds(registry, builtins_registered);
}

template <>
SequenceTemplate::TemplateLoader<Effect>::TypeRegistry &SequenceTemplate::TemplateLoader<Effect>::get_registry() {
  static TypeRegistry registry;
  static bool builtins_registered = false;
  return with_builtin_kinds(registry, builtins_registered);
}

}  // namespace Qel::GL
