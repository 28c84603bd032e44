#ifndef QEL_GL_GLSL_LOCATION_ALLOCATOR_H
#define QEL_GL_GLSL_LOCATION_ALLOCATOR_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gl/glsl/features.h"
#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Gives the interface variables of all stages of a module explicit "location" qualifiers
// and their samplers, images and blocks explicit "binding" qualifiers (and "set" ones for
// SPIR-V), so that every stage of a program agrees: an output and the input linked to it
// share a location, a uniform or resource name gets one number in every stage, and
// explicit numbers are never handed out again. Locations are taken first-fit from 0;
// bindings start at a hash of the name, so a name keeps its binding across programs.
// Without allocation only the numbers that follow from explicit ones are filled in.
// When no binding is free below the target's limit the stage gets the error
// "No free binding for '<name>'". One allocator serves one apply.
class LocationAllocator : private TraversingVisitor {
public:
  void apply(Module &module, const Features &features, bool allocate);

private:
  struct ResourceRecord {
    std::int32_t location = -1;
    std::uint32_t desc_set = 0;
    std::int32_t binding = -1;
  };

  struct Pending {
    Stage *stage;
    VariableDeclaration *declaration;
  };

  void visit(VariableDeclaration &variable) override;
  // Declarations inside functions are never interface variables.
  void visit(FunctionDeclaration &) override {}

  void apply(Stage &stage);
  void allocate_locations(const std::string &interface);
  bool record_binding(const std::string &name, RefPtr<Layout> &layout);
  void allocate_binding(const Pending &pending, const std::string &name, std::uint32_t limit);

  Features features;
  bool allocate = true;
  Stage *current_stage = nullptr;
  std::map<std::string, std::set<unsigned>> used_locations;
  std::map<std::string, ResourceRecord> resources;
  std::map<unsigned, std::set<unsigned>> used_bindings;
  std::vector<VariableDeclaration *> unallocated;
  std::vector<Pending> unbound_textures;
  std::vector<Pending> unbound_blocks;
  // The vertex stage's input locations, which a flat output must not take.
  std::set<unsigned> vertex_inputs;
};

// FNV-1a of the bytes in 64 bits, its halves folded together by XOR.
std::uint32_t folded_name_hash(const std::string &name);

}  // namespace Qel::GL::SL

#endif
