/*
 * Builds stages and modules; a module's shared stage always has type SHARED, and stage names come
 * from a table in enum order.
 */
#include "gl/glsl/module.h"

namespace Qel::GL::SL {

Stage::Stage(Type type) : type(type) {}

const char *Stage::get_stage_name(Type type) {
  static const char *const names[] = {"shared",    "vertex",   "tess_control", "tess_eval",
                                      "geometry",  "fragment", "compute"};
  return names[type];
}

Module::Module() : shared(Stage::SHARED) {}

}  // namespace Qel::GL::SL
