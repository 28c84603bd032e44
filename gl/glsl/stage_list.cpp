/*
 * Keeps module.stages sorted by stage type and keeps each stage's previous pointer aimed at its
 * neighbour in the list. Inserting links the new stage between its neighbours, and dropping
 * relinks the stages that remain.
 */
#include "gl/glsl/stage_list.h"

namespace Qel::GL::SL {

Stage &get_or_insert_stage(Module &module, Stage::Type type) {
  if (type == Stage::SHARED)
    return module.shared;
  auto position = module.stages.begin();
  // A linear scan to the first stage not ordered before the type.
  while (position != module.stages.end() && position->type < type)
    ++position;
  if (position != module.stages.end() && position->type == type)
    return *position;
  Stage *before = position == module.stages.begin() ? nullptr : &*std::prev(position);
  Stage &inserted = *module.stages.emplace(position, type);
  inserted.previous = before;
  // The stage that follows the new one now points back at it.
  if (position != module.stages.end())
    position->previous = &inserted;
  return inserted;
}

void drop_empty_stages(Module &module) {
  Stage *before = nullptr;
  for (auto position = module.stages.begin(); position != module.stages.end();) {
    if (position->functions.empty()) {
      position = module.stages.erase(position);
      continue;
    }
    // Relinks each kept stage to the last kept stage before it, skipping the erased ones.
    position->previous = before;
    before = &*position;
    ++position;
  }
}

}  // namespace Qel::GL::SL
