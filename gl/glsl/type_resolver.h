#ifndef QEL_GL_GLSL_TYPE_RESOLVER_H
#define QEL_GL_GLSL_TYPE_RESOLVER_H

#include <list>
#include <map>
#include <string>
#include <utility>

#include "gl/glsl/map_refill.h"
#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Links type names of a stage to their declarations: the base types of type
// declarations, the types of variables and the return types of functions. Rebuilds
// Stage::types. Turns a vector of vectors into a matrix, and makes the array types
// ("float[]", one per element type and alignment) and the format variants of image
// types ("image2D_rgba8") that declarations need, in front of the top-level statement
// that needs them. Marks interface block structs and the structs of their members for
// extended alignment, and drops a block member's interface when it repeats the block's.
class TypeResolver : private TraversingVisitor {
public:
  // True when some link changed or a type was made.
  bool apply(Stage &stage);

private:
  using StatementPosition = std::list<RefPtr<Statement>>::iterator;

  void visit(RefPtr<Expression> &expression) override;
  void visit(Block &block) override;
  void visit(BasicTypeDeclaration &type) override;
  void visit(ImageTypeDeclaration &type) override;
  void visit(StructDeclaration &strct) override;
  void visit(VariableDeclaration &variable) override;
  void visit(FunctionDeclaration &function) override;

  void resolve_type(TypeDeclaration *&target, const std::string &name, bool array,
                    const Layout *layout = nullptr);
  TypeDeclaration *get_array_type(TypeDeclaration &element);
  TypeDeclaration *get_image_type(ImageTypeDeclaration &image, const std::string &format);
  void insert_type(TypeDeclaration *type);
  void add_to_types(TypeDeclaration &type);
  void visit_block_members(StructDeclaration &strct, VariableDeclaration *instance);

  Stage *stage = nullptr;
  MapRefill<NameMap<TypeDeclaration *>> type_map;
  std::map<TypeDeclaration *, TypeDeclaration *> alias_map;
  std::map<std::pair<TypeDeclaration *, bool>, TypeDeclaration *> array_types;
  std::map<std::pair<TypeDeclaration *, std::string>, TypeDeclaration *> image_types;
  StatementPosition type_insert_point;
  StatementPosition block_member_type_insert_point;
  VariableDeclaration *iface_block = nullptr;
  bool any_resolved = false;
};

}  // namespace Qel::GL::SL

#endif
