#ifndef QEL_GL_GLSL_TREE_UTILS_H
#define QEL_GL_GLSL_TREE_UTILS_H

#include <cstdint>
#include <string>

#include "core/refptr.h"
#include "gl/glsl/module.h"
#include "gl/glsl/syntax.h"

namespace Qel::GL::SL {

// Layout qualifiers by name; a null layout has none.
bool has_layout_qualifier(const Layout *layout, const std::string &name);
// The value of the first qualifier of that name, or the default when there is none.
std::int32_t get_layout_value(const Layout *layout, const std::string &name,
                              std::int32_t default_value);
// Appends the qualifier, creating the layout when there is none yet. An existing
// qualifier of the same name stays.
void add_layout_qualifier(RefPtr<Layout> &layout, const Layout::Qualifier &qualifier);

// Whether the name is that of the instance of a block declared without one, whose members
// are read by their own names: such an instance is named after its interface and block
// name ("in VS"), which no identifier can be.
inline bool is_anonymous_block_name(const std::string &name) {
  return name.find(' ') != std::string::npos;
}

// The stage's anonymous block that has a member of that name, or null; the key gets the
// name it stands under in the stage's interface blocks, which a reference to it takes.
VariableDeclaration *find_anonymous_block_with(const Stage &stage, const std::string &member,
                                               std::string *key = nullptr);

// Whether a local of that name in the block would meet another name: a variable that
// resolution has entered into the block or a block around it, or a name the stage
// declares at its top (a global, a member of an anonymous block, a block's name, a
// function or a type).
bool is_declared_in_scope(const Stage &stage, const Block &block, const std::string &name);

// The base name, or the first of base_1, base_2, ... that no variable has in the whole
// function the block lies in (every block above and below it, declared or only inserted
// since the last resolution) or in the block itself, and that the stage does not declare
// at its top as above. A name that passes make this way can be moved anywhere in its
// function without meeting or hiding another name.
std::string get_unused_variable_name(const Stage &stage, const Block &block, const std::string &base);

// Whether the variable holds storage the program may not write: a constant, a uniform or
// a stage input (a global "in"; an "in" parameter is the function's own copy). The scope
// block is the stage's content block.
bool is_read_only(const VariableDeclaration &variable, const Block &globals);

// Follows base_type links of basic types (aliases, and the element types of vectors,
// matrices and arrays) to their end; null for null.
const TypeDeclaration *get_ultimate_base_type(const TypeDeclaration *type);
TypeDeclaration *get_ultimate_base_type(TypeDeclaration *type);

}  // namespace Qel::GL::SL

#endif
