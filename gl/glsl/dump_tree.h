#ifndef QEL_GL_GLSL_DUMP_TREE_H
#define QEL_GL_GLSL_DUMP_TREE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"
#include "strings/utf8.h"

namespace Qel::GL::SL {

// Renders one stage as a text tree for people: a header with the stage's name, language
// version and named types, interface blocks and functions, then one line per node drawn
// with box-drawing branches (UTF-8). Node lines carry their source location; declarations
// are referred to by labels %1, %2 ... in the order the dump first mentions them. With
// colours, branches, locations, labels, type names and names are highlighted with ANSI
// 256-colour sequences. The stage is only read. One DumpTree serves one apply.
class DumpTree : private TraversingVisitor {
public:
  explicit DumpTree(bool use_colors);

  std::string apply(const Stage &stage);

private:
  // One child entry of a line: a label line with its node below it, or, without text,
  // the node at the entry's own level.
  struct Branch {
    std::string text;
    Node *node = nullptr;
  };

  void visit(Block &block) override;
  void visit(Literal &literal) override;
  void visit(VariableReference &reference) override;
  void visit(MemberAccess &access) override;
  void visit(Swizzle &swizzle) override;
  void visit(UnaryExpression &unary) override;
  void visit(BinaryExpression &binary) override;
  void visit(Assignment &assignment) override;
  void visit(TernaryExpression &ternary) override;
  void visit(FunctionCall &call) override;
  void visit(ExpressionStatement &statement) override;
  void visit(Import &import) override;
  void visit(Precision &precision) override;
  void visit(Layout &layout) override;
  void visit(InterfaceLayout &layout) override;
  void visit(BasicTypeDeclaration &type) override;
  void visit(ImageTypeDeclaration &type) override;
  void visit(StructDeclaration &strct) override;
  void visit(VariableDeclaration &variable) override;
  void visit(FunctionDeclaration &function) override;
  void visit(Conditional &conditional) override;
  void visit(Iteration &iteration) override;
  void visit(Passthrough &passthrough) override;
  void visit(Return &ret) override;
  void visit(Jump &jump) override;

  void append(const std::string &text);
  void append(const Node &node, const std::string &text);
  void begin_sub();
  void last_branch();
  void end_sub();
  void append_subtree(Node &node);
  void append_subtree(const std::vector<Branch> &branches);
  // A child node of a line; last marks the last child.
  void append_child(Node &node, bool last);
  void append_target(const Assignment::Target &target);

  std::string get_label(const Node &declaration);
  std::string format_type(const std::string &name) const;
  std::string format_type(const TypeDeclaration *type) const;
  std::string format_name(const std::string &name) const;

  std::map<const Node *, std::uint32_t> node_labels;
  std::string formatted;
  // One branch character per level of the line being written; the last is its connector.
  std::vector<StringCodec::UnicodeChar> tree;
  const char *const *colors;
  StringCodec::Utf8::Encoder utf8;
};

}  // namespace Qel::GL::SL

#endif
