#ifndef QEL_GL_GLSL_STRUCT_ORGANIZER_H
#define QEL_GL_GLSL_STRUCT_ORGANIZER_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Gives every member of every struct and interface block an explicit "offset", in
// declaration order from the members' sizes and alignments under the layout of the block
// that holds them (an "offset" already there moves the member forward, never back), and
// every matrix member without a majority the majority of the block or member holding its
// struct, else "column_major":
// SPIR-V knows no implicit layout. Uniform blocks are std140 and storage blocks std430
// unless their layout says otherwise; a struct takes the layout of the first block that
// holds it, and a block of the other layout gets a copy of it laid out its own way.
// Structs that no block holds are laid out like std430.
class StructOrganizer : private TraversingVisitor {
public:
  void apply(Stage &stage);

private:
  using TraversingVisitor::visit;
  void visit(StructDeclaration &strct) override;

  void organize(StructDeclaration &strct, bool extended, const std::string &majority);
  // The struct itself when it is or can be laid out so, else its copy that is.
  StructDeclaration &get_laid_out(StructDeclaration &strct, bool extended, const std::string &majority);
  // The array type of the copy's elements, made beside the copy.
  TypeDeclaration &get_array_of(BasicTypeDeclaration &array, StructDeclaration &element);
  void insert_after(Statement &existing, Statement *added);

  Stage *stage = nullptr;
  bool blocks_done = false;
  // Whether each laid out struct has extended alignment, and the majority of its matrices.
  std::map<StructDeclaration *, std::pair<bool, std::string>> laid_out;
  std::map<std::tuple<StructDeclaration *, bool, std::string>, StructDeclaration *> copies;
  // Members whose majority the organizer gave, not the source.
  std::set<const VariableDeclaration *> implied_majorities;
  std::map<StructDeclaration *, TypeDeclaration *> copy_arrays;
};

}  // namespace Qel::GL::SL

#endif
