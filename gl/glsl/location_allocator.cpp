/*
 * Works in two phases. Visiting each stage records explicit locations and bindings and queues the
 * declarations that lack them; the queued ones are then numbered. Stages are visited in module
 * order, and each stage's used output locations become the next stage's used inputs. A uniform's
 * location, set and binding are shared across stages through resources, keyed by name. Bindings
 * are tracked per descriptor set and handed out only after all stages are seen, so an explicit
 * binding anywhere in the module is reserved first.
 */
#include "gl/glsl/location_allocator.h"

#include <algorithm>

#include "gl/glsl/location_counter.h"
#include "gl/glsl/tree_utils.h"
#include "strings/format.h"

namespace Qel::GL::SL {

namespace {

Layout::Qualifier valued(const std::string &name, std::int32_t value) {
  return {name, true, value};
}

}  // namespace

std::uint32_t folded_name_hash(const std::string &name) {
  std::uint64_t hash = 0xCBF29CE484222325;
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 0x100000001B3;
  }
  // Folding keeps bits from the whole 64-bit product in the 32-bit result.
  return static_cast<std::uint32_t>(hash >> 32) ^ static_cast<std::uint32_t>(hash);
}

void LocationAllocator::apply(Module &module, const Features &target, bool allocate_missing) {
  features = target;
  allocate = allocate_missing;
  for (Stage &stage : module.stages)
    apply(stage);
  // For Vulkan the queued plain uniforms are left without locations.
  if (features.target_api != VULKAN)
    allocate_locations("uniform");
  // Because this runs after every stage is visited, a block left unbound in one stage takes the
  // binding its name has in any other stage.
  for (const Pending &pending : unbound_blocks) {
    const VariableDeclaration &block = *pending.declaration;
    std::uint32_t limit =
        block.interface == "buffer" ? features.storage_buffer_binding_range : features.uniform_binding_range;
    allocate_binding(pending, block.block_declaration->block_name, limit);
  }
  for (const Pending &pending : unbound_textures) {
    auto image = exact_cast<const ImageTypeDeclaration>(
        get_ultimate_base_type(pending.declaration->type_declaration));
    // Sampled images count against the texture limit; storage images, and anything whose ultimate
    // base is not an image type, count against the storage texture limit.
    std::uint32_t limit = image && image->sampled ? features.texture_binding_range
                                                  : features.storage_texture_binding_range;
    allocate_binding(pending, pending.declaration->name, limit);
  }
}

void LocationAllocator::apply(Stage &stage) {
  // What the previous stage's outputs took is what this stage's inputs find taken.
  std::swap(used_locations["in"], used_locations["out"]);
  // The swap left the inputs of the stage before last in "out"; clearing lets this stage's outputs
  // start empty.
  used_locations["out"].clear();
  current_stage = &stage;
  stage.content.visit(*this);
  // Inputs and outputs are placed after the visit, so every explicit location in the stage is
  // already marked used.
  allocate_locations("in");
  if (stage.type == Stage::VERTEX)
    std::swap(used_locations["in"], vertex_inputs);
  allocate_locations("out");
}

void LocationAllocator::visit(VariableDeclaration &variable) {
  // Built-in gl_ variables, and declarations without an interface, take neither a location nor a
  // binding.
  if (variable.name.rfind("gl_", 0) == 0 || variable.interface.empty())
    return;
  // Uniform and storage blocks have bindings; in and out blocks take locations like
  // other interface variables, their members one after another.
  // Built-in blocks such as gl_PerVertex have none.
  const StructDeclaration *block = variable.block_declaration;
  bool takes_location = !block || ((variable.interface == "in" || variable.interface == "out") &&
                                   !block->block_name.starts_with("gl_"));
  if (takes_location) {
    std::int32_t location = get_layout_value(variable.layout.get(), "location", -1);
    // A declaration without its own location takes the one of the declaration it is linked to and
    // writes it out, so that both ends of the pair match.
    if (location < 0 && variable.linked_declaration) {
      location = get_layout_value(variable.linked_declaration->layout.get(), "location", -1);
      if (location >= 0)
        add_layout_qualifier(variable.layout, valued("location", location));
    }
    if (location < 0) {
      // Waits for allocate_locations of its interface, which runs once all explicit locations of
      // the stage are known.
      unallocated.push_back(&variable);
    } else {
      // Example: a mat4 at location 2 marks locations 2 through 5 as used.
      std::uint32_t count = count_interface_locations(variable, current_stage->type);
      std::set<unsigned> &used = used_locations[variable.interface];
      for (std::uint32_t i = 0; i < count; ++i)
        used.insert(static_cast<unsigned>(location) + i);
      // Recorded by name so the same uniform in other stages gets this location.
      if (variable.interface == "uniform")
        resources[variable.name].location = location;
    }
  }
  if (variable.interface != "uniform" && variable.interface != "buffer")
    return;
  if (variable.block_declaration) {
    // Push constants live outside every descriptor set.
    if (!has_layout_qualifier(variable.layout.get(), "push_constant") &&
        !record_binding(variable.block_declaration->block_name, variable.layout))
      unbound_blocks.push_back({current_stage, &variable});
  } else if (exact_cast<ImageTypeDeclaration>(get_ultimate_base_type(variable.type_declaration))) {
    if (!record_binding(variable.name, variable.layout))
      unbound_textures.push_back({current_stage, &variable});
  }
}

bool LocationAllocator::record_binding(const std::string &name, RefPtr<Layout> &layout) {
  std::int32_t set = get_layout_value(layout.get(), "set", -1);
  std::int32_t binding = get_layout_value(layout.get(), "binding", -1);
  if (features.target_api == VULKAN) {
    // On Vulkan, a binding given without a set is written out as set 0.
    if (binding >= 0 && set < 0) {
      add_layout_qualifier(layout, valued("set", 0));
      set = 0;
    }
    // The set is recorded by name, so an unbound declaration of the same resource in another stage
    // goes into the same set.
    if (set >= 0)
      resources[name].desc_set = static_cast<std::uint32_t>(set);
  } else if (set >= 0 && binding < 0) {
    // Only SPIR-V has descriptor sets; a binding found later goes to set 0.
    auto &qualifiers = layout->qualifiers;
    qualifiers.erase(std::find_if(qualifiers.begin(), qualifiers.end(),
                                  [](const Layout::Qualifier &q) { return q.name == "set"; }));
  }
  if (binding < 0)
    return false;
  // A missing set counts as set 0.
  used_bindings[static_cast<unsigned>(std::max(set, 0))].insert(static_cast<unsigned>(binding));
  resources[name].binding = binding;
  return true;
}

void LocationAllocator::allocate_binding(const Pending &pending, const std::string &name, std::uint32_t limit) {
  RefPtr<Layout> &layout = pending.declaration->layout;
  auto record = resources.find(name);
  // A name with no record goes to set 0.
  std::uint32_t set = record != resources.end() ? record->second.desc_set : 0;
  if (features.target_api == VULKAN && !has_layout_qualifier(layout.get(), "set"))
    add_layout_qualifier(layout, valued("set", static_cast<std::int32_t>(set)));
  // Another stage already bound this name, so that binding is reused and all stages agree.
  if (record != resources.end() && record->second.binding >= 0) {
    add_layout_qualifier(layout, valued("binding", record->second.binding));
    return;
  }
  if (!allocate)
    return;
  std::set<unsigned> &used = used_bindings[set];
  // Counts the used bindings below the limit. Example: limit 4 with {0, 1, 2, 3, 7} used gives 4,
  // so nothing is free. A limit of 0 always reports an error. This check also keeps the probe
  // below from looping forever.
  auto used_below_limit = static_cast<std::uint32_t>(
      std::distance(used.begin(), used.lower_bound(limit)));
  if (used_below_limit >= limit) {
    pending.stage->diagnostics.emplace_back(Diagnostic::ERR, 0, 0, format("No free binding for '%s'", name));
    return;
  }
  // Linear probing from the hash. Example: with limit 16 and a hash of 35 the search starts at 3,
  // then steps to 4, 5 and so on past used numbers, wrapping at 16.
  unsigned binding = folded_name_hash(name) % limit;
  while (used.count(binding))
    binding = (binding + 1) % limit;
  add_layout_qualifier(layout, valued("binding", static_cast<std::int32_t>(binding)));
  resources[name].binding = static_cast<std::int32_t>(binding);
  used.insert(binding);
}

void LocationAllocator::allocate_locations(const std::string &interface) {
  std::vector<VariableDeclaration *> taken;
  // stable_partition keeps the queue order, so this interface's variables are placed in
  // declaration order and the others stay queued.
  auto rest = std::stable_partition(unallocated.begin(), unallocated.end(),
                                    [&](VariableDeclaration *v) { return v->interface != interface; });
  taken.assign(rest, unallocated.end());
  unallocated.erase(rest, unallocated.end());

  std::set<unsigned> &used = used_locations[interface];
  unsigned next = 0;
  for (VariableDeclaration *variable : taken) {
    if (interface == "uniform") {
      auto record = resources.find(variable->name);
      // A uniform already placed in another stage reuses that location.
      if (record != resources.end() && record->second.location >= 0) {
        add_layout_qualifier(variable->layout, valued("location", record->second.location));
        continue;
      }
    }
    // Without allocation, only locations known from other stages are written.
    if (!allocate)
      continue;
    const VariableDeclaration *linked = variable->linked_declaration;
    // A flat variable, or one linked to a flat one, must also avoid the vertex input locations.
    bool flat = variable->interpolation == "flat" || (linked && linked->interpolation == "flat");
    std::uint32_t count = count_interface_locations(*variable, current_stage->type);
    // First-fit: test the window [next, next+count), and on a clash restart just past the last
    // clashing location. Example: count 2 with {0, 2} used; window 0–1 clashes at 0, giving 1;
    // window 1–2 clashes at 2, giving 3; window 3–4 is free.
    for (bool searching = count > 0; searching;) {
      searching = false;
      unsigned start = next;
      for (unsigned i = start; i < start + count; ++i)
        if (used.count(i) || (flat && vertex_inputs.count(i))) {
          searching = true;
          next = i + 1;
        }
    }
    add_layout_qualifier(variable->layout, valued("location", static_cast<std::int32_t>(next)));
    if (interface == "uniform")
      resources[variable->name].location = static_cast<std::int32_t>(next);
    for (std::uint32_t i = 0; i < count; ++i)
      used.insert(next + i);
    // next only grows, so a later variable never fills a gap that an earlier one skipped.
    next += count;
  }
}

}  // namespace Qel::GL::SL
