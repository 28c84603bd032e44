/*
 * Checks uniform declarations across every stage of a module against each other. A uniform's name,
 * type, location, descriptor set and binding are collected into a UniformInfo. check_uniform
 * compares it with the first uniform of the same name and with the locations and bindings already
 * taken. uniforms, uniforms_by_name, used_locations and used_bindings persist from one stage to
 * the next, so a uniform declared in two stages must agree with itself. Function bodies are
 * skipped, so only declarations outside functions are checked.
 */
#include "gl/glsl/global_interface_validator.h"

#include "gl/glsl/location_counter.h"
#include "gl/glsl/tree_utils.h"
#include "gl/glsl/type_comparer.h"
#include "strings/format.h"

namespace Qel::GL::SL {

void GlobalInterfaceValidator::apply(Module &module) {
  for (Stage &s : module.stages) {
    stage = &s;
    s.content.visit(*this);
  }
}

void GlobalInterfaceValidator::visit(FunctionDeclaration &) {}

void GlobalInterfaceValidator::visit(VariableDeclaration &variable) {
  if (variable.interface == "uniform") {
    UniformInfo uniform;
    uniform.node = &variable;
    uniform.type = variable.type_declaration;
    // An interface block is identified by its block name, not its instance name.
    uniform.name = variable.block_declaration ? variable.block_declaration->block_name : variable.name;
    if (const Layout *layout = variable.layout.get()) {
      if (!variable.block_declaration) {
        // A location of -1 means none. Only a non-block uniform gets a location and a count of
        // locations from LocationCounter.
        uniform.location = get_layout_value(layout, "location", -1);
        LocationCounter counter;
        variable.visit(counter);
        uniform.location_count = counter.count;
      }
      // The set defaults to 0, so a uniform without a set and one in set 0 compare as equal.
      uniform.desc_set = static_cast<std::uint32_t>(get_layout_value(layout, "set", 0));
      uniform.binding = get_layout_value(layout, "binding", -1);
    }
    uniforms.push_back(uniform);
    check_uniform(uniforms.back());
  }
  TraversingVisitor::visit(variable);
}

void GlobalInterfaceValidator::check_uniform(const UniformInfo &u) {
  // Only the first uniform of a name is stored; each later one is compared against it.
  auto [named, added] = uniforms_by_name.emplace(u.name, &u);
  if (!added) {
    const UniformInfo &p = *named->second;
    // Locations conflict only when both uniforms have one. The descriptor set below is compared
    // always, since it always has a value.
    if (u.location >= 0 && p.location >= 0 && u.location != p.location) {
      error(*u.node, format("Mismatched location %d for uniform '%s'", u.location, u.name));
      add_info(*p.node, format("Previously declared here with location %d", p.location));
    }
    if (u.desc_set != p.desc_set) {
      error(*u.node, format("Mismatched descriptor set %d for uniform '%s'", static_cast<std::int32_t>(u.desc_set),
                            u.name));
      add_info(*p.node, format("Previously declared here with descriptor set %d", static_cast<std::int32_t>(p.desc_set)));
    }
    if (u.binding >= 0 && p.binding >= 0 && u.binding != p.binding) {
      error(*u.node, format("Mismatched binding %d for uniform '%s'", u.binding, u.name));
      add_info(*p.node, format("Previously declared here with binding %d", p.binding));
    }
    if (u.type && p.type) {
      TypeComparer comparer;
      comparer.apply(*u.type, *p.type);
      if (!comparer.result) {
        // A structure has no single type name to report, so the message says "structure" instead.
        bool u_struct = exact_cast<StructDeclaration>(u.type) != nullptr;
        bool p_struct = exact_cast<StructDeclaration>(p.type) != nullptr;
        error(*u.node, format("Mismatched %s for uniform '%s'",
                              u_struct ? std::string("structure") : format("type '%s'", u.type->name), u.name));
        add_info(*p.node, "Previously declared here" + (p_struct ? std::string() : format(" with type '%s'", p.type->name)));
      }
    }
  }

  if (u.location >= 0) {
    auto held = used_locations.find(u.location);
    if (held == used_locations.end()) {
      // Only the first uniform to claim a start location reserves its run of locations. Example:
      // location 4 with a count of 3 reserves 4, 5 and 6.
      for (std::uint32_t i = 0; i < u.location_count; ++i)
        used_locations.emplace(u.location + static_cast<std::int32_t>(i), &u);
    } else if (held->second->name != u.name) {
      error(*u.node, format("Overlapping location %d for '%s'", u.location, u.name));
      add_info(*held->second->node, format("Previously used here for '%s'", held->second->name));
    }
  }

  if (u.binding >= 0) {
    // Bindings are tracked per descriptor set, so binding 0 in set 0 and binding 0 in set 1 do not
    // collide.
    std::map<std::int32_t, const UniformInfo *> &bindings = used_bindings[u.desc_set];
    auto [held, free] = bindings.emplace(u.binding, &u);
    if (!free && held->second->name != u.name) {
      error(*u.node, format("Overlapping binding %d for '%s'", u.binding, u.name));
      add_info(*held->second->node, format("Previously used here for '%s'", held->second->name));
    }
  }
}

}  // namespace Qel::GL::SL
