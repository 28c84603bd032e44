/*
 * Renders a stage as a text tree, one line per node or fact, with optional ANSI colours per role.
 * The vector tree holds one glyph per depth, which append prints before each line. begin_sub,
 * last_branch and end_sub open, mark and close a level: each child list is opened by begin_sub,
 * has its final item marked by last_branch before that item is appended, and is closed by end_sub.
 * Declarations get short numeric labels, so references can point at them.
 */
#include "gl/glsl/dump_tree.h"

#include <algorithm>

#include "gl/glsl/operator.h"
#include "strings/format.h"

namespace Qel::GL::SL {

namespace {

// Indexed by role: default, tree, location, label, type, name, error.
enum ColorRole { DEFAULT, TREE, LOCATION, LABEL, TYPE, NAME, ERROR };

// Escape sequences in ColorRole order; the DEFAULT entry ends each coloured piece.
const char *const ansi_colors[] = {
    "\x1b[0m",        "\x1b[38;5;250m", "\x1b[38;5;244m", "\x1b[38;5;146m",
    "\x1b[38;5;194m", "\x1b[38;5;230m", "\x1b[38;5;210m",
};
// Same length as ansi_colors, so any role indexes either table; empty strings leave the text
// uncoloured.
const char *const no_colors[] = {"", "", "", "", "", "", ""};

constexpr StringCodec::UnicodeChar branch = 0x251C;      // has later siblings
constexpr StringCodec::UnicodeChar last_child = 0x2514;  // the last child
constexpr StringCodec::UnicodeChar vertical = 0x2502;    // an ancestor with later siblings
constexpr StringCodec::UnicodeChar blank = 0x20;         // an ancestor that was last
constexpr StringCodec::UnicodeChar connector_end = 0x2574;

// A missing operator prints nothing.
const char *token_of(const Operator *oper) {
  return oper ? oper->token : "";
}

const char *closing_token_of(const Operator *oper) {
  return oper ? oper->token2 : "";
}

// Negative and zero sources mark nodes with no place in user text; others print as source:line,
// e.g. 2:15.
std::string location_of(const Node &node) {
  switch (node.source) {
  case -1:
    return "builtin";
  case -2:
    return "internal";
  case 0:
    return "generated";
  default:
    return format("%s:%s", node.source, node.line);
  }
}

std::string dimensions_name(ImageTypeDeclaration::Dimensions dimensions) {
  switch (dimensions) {
  case ImageTypeDeclaration::ONE:
    return "1D";
  case ImageTypeDeclaration::TWO:
    return "2D";
  case ImageTypeDeclaration::THREE:
    return "3D";
  case ImageTypeDeclaration::CUBE:
    return "Cube";
  }
  // A value outside the enumeration still shows what it is.
  return format("%d", static_cast<std::uint32_t>(dimensions));
}

char component_letter(std::uint8_t component) {
  // Masking keeps the index within the four letters, so 6 yields 'z'.
  return "xyzw"[component & 3];
}

}  // namespace

// Chooses the colour table once; every format call indexes colors.
DumpTree::DumpTree(bool use_colors) : colors(use_colors ? ansi_colors : no_colors) {}

std::string DumpTree::apply(const Stage &stage) {
  // The stage name line has no tree prefix; begin_sub opens the level that holds the summary lines
  // and the content block.
  formatted = format("Stage: %s\n", Stage::get_stage_name(stage.type));
  begin_sub();
  const Version &version = stage.required_features.glsl_version;
  append(format("Version: %d.%02d", version.major, version.minor));
  for (const auto &[name, type] : stage.types)
    append(format("Type: %s %s%s%s", get_label(*type), colors[TYPE], name, colors[DEFAULT]));
  for (const auto &[name, instance] : stage.interface_blocks)
    append(format("Interface block: %s %s", get_label(*instance), format_name(name)));
  for (const auto &[name, function] : stage.functions)
    append(format("Function: %s %s", get_label(*function), format_name(name)));
  // Marks the content block, visited next, as the last child of the stage.
  last_branch();
  // The walk needs writable nodes; the dumper changes none of them.
  const_cast<Block &>(stage.content).visit(*this);
  return formatted;
}

void DumpTree::append(const std::string &text) {
  formatted += colors[TREE];
  // Each ancestor level prints its glyph and a space, the deepest its glyph and connector_end;
  // with tree {vertical, branch} a line starts vertical, blank, branch, connector_end.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    utf8.encode_char(tree[i], formatted);
    utf8.encode_char(i + 1 == tree.size() ? connector_end : blank, formatted);
  }
  formatted += colors[DEFAULT];
  formatted += text;
  formatted += '\n';
}

void DumpTree::append(const Node &node, const std::string &text) {
  append(format("%s<%s>%s %s", colors[LOCATION], location_of(node), colors[DEFAULT], text));
}

void DumpTree::begin_sub() {
  // A parent that was the last child draws no line below it, so its column becomes blank;
  // otherwise vertical continues down to its later siblings. Example: {branch} becomes {vertical,
  // branch}.
  if (!tree.empty())
    tree.back() = (tree.back() == last_child ? blank : vertical);
  tree.push_back(branch);
}

void DumpTree::last_branch() {
  // Call before appending the final child of the level.
  tree.back() = last_child;
}

void DumpTree::end_sub() {
  tree.pop_back();
  // Restores the parent's glyph so its next sibling line draws branch: {vertical, last_child} ends
  // as {branch}.
  if (!tree.empty() && tree.back() == vertical)
    tree.back() = branch;
}

void DumpTree::append_subtree(Node &node) {
  // A single child is also the last one.
  begin_sub();
  last_branch();
  node.visit(*this);
  end_sub();
}

void DumpTree::append_subtree(const std::vector<Branch> &branches) {
  // No level is opened for nothing, so no empty indentation is left.
  if (branches.empty())
    return;
  begin_sub();
  for (std::size_t i = 0; i < branches.size(); ++i) {
    const Branch &entry = branches[i];
    if (i + 1 == branches.size())
      last_branch();
    // A titled entry prints its title, with its node, if any, as the only child below; an untitled
    // one must carry a node, which is dumped directly at this level.
    if (!entry.text.empty()) {
      append(entry.text);
      if (entry.node)
        append_subtree(*entry.node);
    } else {
      entry.node->visit(*this);
    }
  }
  end_sub();
}

void DumpTree::append_child(Node &node, bool last) {
  if (last)
    last_branch();
  node.visit(*this);
}

std::string DumpTree::get_label(const Node &declaration) {
  // operator[] inserts 0 for a node seen first, and the map's size then counts it, so labels run
  // 1, 2, 3 in order of first sight and stay fixed for that node.
  std::uint32_t &number = node_labels[&declaration];
  if (!number)
    number = node_labels.size();
  // %% yields a literal percent sign, so label 3 prints as %3.
  return format("%s%%%d%s", colors[LABEL], number, colors[DEFAULT]);
}

std::string DumpTree::format_type(const std::string &name) const {
  return format("%s%s%s", colors[TYPE], name, colors[DEFAULT]);
}

std::string DumpTree::format_type(const TypeDeclaration *type) const {
  if (!type)
    return format("%s?%s", colors[ERROR], colors[DEFAULT]);
  return format_type(type->name);
}

std::string DumpTree::format_name(const std::string &name) const {
  return format("%s%s%s", colors[NAME], name, colors[DEFAULT]);
}

void DumpTree::visit(Block &block) {
  append(block, format("Block %s", block.use_braces ? "{}" : "(inline)"));
  begin_sub();
  // Block-level variables come first as plain lines, then each statement, the final one drawn as
  // last child.
  for (const auto &[name, variable] : block.variables)
    append(format("Variable: %s %s %s", get_label(*variable), format_type(variable->type),
                  format_name(name)));
  for (auto i = block.body.begin(); i != block.body.end(); ++i)
    append_child(**i, std::next(i) == block.body.end());
  end_sub();
}

void DumpTree::visit(Literal &literal) {
  append(literal, format("Literal: %s -> %s", literal.token, format_type(literal.type)));
}

void DumpTree::visit(VariableReference &reference) {
  std::string text;
  if (reference.declaration)
    text = get_label(*reference.declaration) + " ";
  text += format("%s -> %s", format_name(reference.name), format_type(reference.type));
  // A resolved reference starts with its declaration's label, linking it to that declaration's
  // line.
  append(reference, text);
}

void DumpTree::visit(MemberAccess &access) {
  std::string text = "Member access:";
  if (access.declaration)
    text += " " + get_label(*access.declaration);
  text +=
      format(" .%s (%d) -> %s", format_name(access.member), access.index, format_type(access.type));
  append(access, text);
  append_subtree(*access.left);
}

void DumpTree::visit(Swizzle &swizzle) {
  std::string text = "Swizzle: .";
  // At most four components are shown, whatever count says.
  for (std::uint32_t i = 0; i < std::min<std::uint32_t>(swizzle.count, 4); ++i)
    text += component_letter(swizzle.components[i]);
  text += format(" -> %s", format_type(swizzle.type));
  append(swizzle, text);
  append_subtree(*swizzle.left);
}

void DumpTree::visit(UnaryExpression &unary) {
  bool prefix = unary.oper && unary.oper->type == Operator::PREFIX;
  append(unary, format("Unary: %s, %sfix -> %s", token_of(unary.oper), prefix ? "pre" : "post",
                       format_type(unary.type)));
  append_subtree(*unary.expression);
}

void DumpTree::visit(BinaryExpression &binary) {
  // Both operator tokens are joined, so an operator with a second token shows the pair.
  append(binary, format("Binary: %s%s -> %s", token_of(binary.oper), closing_token_of(binary.oper),
                        format_type(binary.type)));
  begin_sub();
  // Left then right, the right one drawn as the last child.
  append_child(*binary.left, false);
  append_child(*binary.right, true);
  end_sub();
}

void DumpTree::visit(Assignment &assignment) {
  append(assignment, format("Assignment: %s%s -> %s", token_of(assignment.oper),
                            assignment.self_referencing ? " (self-referencing)" : "",
                            format_type(assignment.type)));
  begin_sub();
  // The target line appears only when the assignment's target was resolved to a declaration.
  if (assignment.target.declaration)
    append_target(assignment.target);
  append_child(*assignment.left, false);
  append_child(*assignment.right, true);
  end_sub();
}

void DumpTree::append_target(const Assignment::Target &target) {
  std::string text = format("Target: %s", get_label(*target.declaration));
  // Only steps that fit the chain array are shown, even when chain_len counts more.
  std::size_t stored = std::min<std::size_t>(target.chain_len, std::size(target.chain));
  for (std::size_t i = 0; i < stored; ++i) {
    std::uint8_t step = target.chain[i];
    // Each step keeps its kind in the top two bits and an index or mask in the low six; a step of
    // no listed kind adds nothing.
    std::uint8_t index = step & 0x3F;
    switch (step & 0xC0) {
    case Assignment::Target::MEMBER:
      text += format(" .%d", index);
      break;
    case Assignment::Target::SWIZZLE:
      text += " .";
      // The low bits are a component mask: 5 has bits 0 and 2 set and prints .xz.
      for (std::uint8_t component = 0; component < 4; ++component)
        if (index & (1 << component))
          text += component_letter(component);
      break;
    case Assignment::Target::ARRAY:
      text += format(" [%d]", index);
      break;
    }
  }
  append(text);
}

void DumpTree::visit(TernaryExpression &ternary) {
  append(ternary, format("Ternary: %s%s -> %s", token_of(ternary.oper),
                         closing_token_of(ternary.oper), format_type(ternary.type)));
  begin_sub();
  append_child(*ternary.condition, false);
  append_child(*ternary.true_expr, false);
  append_child(*ternary.false_expr, true);
  end_sub();
}

void DumpTree::visit(FunctionCall &call) {
  std::string text = "Function call: ";
  if (call.declaration)
    text += get_label(*call.declaration) + " ";
  text += format_name(call.name);
  if (call.constructor)
    text += " (constructor)";
  text += format(" -> %s", format_type(call.type));
  append(call, text);
  begin_sub();
  // Arguments in order, the final one drawn as last child.
  for (std::size_t i = 0; i < call.arguments.size(); ++i)
    append_child(*call.arguments[i], i + 1 == call.arguments.size());
  end_sub();
}

void DumpTree::visit(ExpressionStatement &statement) {
  append(statement, "expr;");
  append_subtree(*statement.expression);
}

void DumpTree::visit(Import &import) {
  append(import, format("import %s", import.module));
}

void DumpTree::visit(Precision &precision) {
  append(precision, format("precision %s %s", precision.precision, precision.type));
}

void DumpTree::visit(Layout &layout) {
  append(layout, "Layout");
  begin_sub();
  for (std::size_t i = 0; i < layout.qualifiers.size(); ++i) {
    const Layout::Qualifier &qualifier = layout.qualifiers[i];
    if (i + 1 == layout.qualifiers.size())
      last_branch();
    // A qualifier with a value prints as name=value, e.g. binding=2, else by name alone.
    if (qualifier.has_value)
      append(format("%s=%d", qualifier.name, qualifier.value));
    else
      append(qualifier.name);
  }
  end_sub();
}

void DumpTree::visit(InterfaceLayout &layout) {
  append(layout, format("Layout: %s", layout.interface));
  // The interface's layout is its only child.
  append_subtree(layout.layout);
}

void DumpTree::visit(BasicTypeDeclaration &type) {
  append(type, format("%s typedef %s", get_label(type), format_type(type.name)));
  std::vector<Branch> branches;
  // An alias names what it stands for; other kinds with a base show it as Base.
  if (type.base_type)
    branches.push_back(
        {format("%s: %s %s", type.kind == BasicTypeDeclaration::ALIAS ? "Alias of" : "Base",
                get_label(*type.base_type), format_type(type.base_type->name))});
  if (type.kind == BasicTypeDeclaration::VECTOR)
    branches.push_back({format("Vector: %d", type.size)});
  else if (type.kind == BasicTypeDeclaration::MATRIX)
    branches.push_back({format("Matrix: %dx%d", type.size & 0xFFFF, type.size >> 16)});
  if (type.extended_alignment)
    branches.push_back({"Extended alignment"});
  append_subtree(branches);
}

void DumpTree::visit(ImageTypeDeclaration &type) {
  append(type, format("%s typedef %s", get_label(type), format_type(type.name)));
  std::vector<Branch> branches;
  branches.push_back(
      {format("Dimensions: %s%s", dimensions_name(type.dimensions), type.array ? " array" : "")});
  if (type.base_type)
    branches.push_back({format("Element type: %s %s", get_label(*type.base_type),
                               format_type(type.base_type->name))});
  if (!type.format.empty())
    branches.push_back({format("Texel format: %s", type.format)});
  if (type.sampled)
    branches.push_back({"Sampled"});
  if (type.shadow)
    branches.push_back({"Shadow"});
  if (type.multisample)
    branches.push_back({"Multisample"});
  append_subtree(branches);
}

void DumpTree::visit(StructDeclaration &strct) {
  append(strct, format("%s struct %s", get_label(strct), strct.name));
  std::vector<Branch> branches;
  if (!strct.block_name.empty())
    branches.push_back({format("Interface block: %s", format_name(strct.block_name))});
  if (strct.extended_alignment)
    branches.push_back({"Extended alignment"});
  // The members block goes untitled, so it is dumped at this level as the last entry.
  branches.push_back({"", &strct.members});
  append_subtree(branches);
}

void DumpTree::visit(VariableDeclaration &variable) {
  std::string text = get_label(variable) + " ";
  if (variable.constant)
    text += "const ";
  // Qualifiers print in this fixed order, and empty ones are skipped.
  for (const std::string *qualifier :
       {&variable.interpolation, &variable.sampling, &variable.interface, &variable.precision})
    if (!qualifier->empty())
      text += *qualifier + " ";
  text += format("%s %s", format_type(variable.type), format_name(variable.name));
  // Builtin wins over linked when both hold.
  if (variable.source == -1)
    text += " (builtin)";
  else if (variable.linked_declaration)
    text += " (linked)";
  append(variable, text);

  std::vector<Branch> branches;
  // Each detail becomes a branch; untitled entries such as the layout and the initialiser are
  // dumped at this level.
  if (variable.type_declaration)
    branches.push_back({format("Type: %s %s", get_label(*variable.type_declaration),
                               format_type(variable.type_declaration))});
  if (variable.block_declaration)
    branches.push_back(
        {format("Interface block: %s", format_name(variable.block_declaration->block_name))});
  if (variable.layout)
    branches.push_back({"", variable.layout.get()});
  if (variable.array)
    branches.push_back({"Array []", variable.array_size.get()});
  if (variable.init_expression)
    branches.push_back({"", variable.init_expression.get()});
  append_subtree(branches);
}

void DumpTree::visit(FunctionDeclaration &function) {
  std::string text =
      format("%s %s %s%s", get_label(function), format_type(function.return_type),
             format_name(function.name), function.signature.empty() ? "(?)" : function.signature);
  if (function.source == -1)
    text += " (builtin)";
  else if (!function.definition)
    text += " (undefined)";
  append(function, text);

  begin_sub();
  if (function.return_type_declaration)
    append(format("Return type: %s %s", get_label(*function.return_type_declaration),
                  format_type(function.return_type_declaration)));
  // Parameters are dumped as ordinary children; the body or definition reference, when present, is
  // the last one.
  for (RefPtr<VariableDeclaration> &parameter : function.parameters)
    parameter->visit(*this);
  // Only the definition itself carries the body.
  if (function.definition == &function) {
    last_branch();
    function.body.visit(*this);
  } else if (function.definition) {
    last_branch();
    append(format("Definition: %s", get_label(*function.definition)));
  }
  end_sub();
}

void DumpTree::visit(Conditional &conditional) {
  append(conditional, "if()");
  std::vector<Branch> branches = {{"", conditional.condition.get()}, {"then", &conditional.body}};
  // An empty else is omitted; the condition and then always show.
  if (!conditional.else_body.body.empty())
    branches.push_back({"else", &conditional.else_body});
  append_subtree(branches);
}

void DumpTree::visit(Iteration &iteration) {
  append(iteration, "for()");
  std::vector<Branch> branches;
  if (iteration.init_statement)
    branches.push_back({"Initialization", iteration.init_statement.get()});
  if (iteration.condition)
    branches.push_back({"Condition", iteration.condition.get()});
  if (iteration.loop_expression)
    branches.push_back({"Loop", iteration.loop_expression.get()});
  // Header parts appear only when present, and the body always appears as the last entry.
  branches.push_back({"", &iteration.body});
  append_subtree(branches);
}

void DumpTree::visit(Passthrough &passthrough) {
  append(passthrough, passthrough.subscript ? "passthrough[]" : "passthrough");
  if (passthrough.subscript)
    append_subtree(*passthrough.subscript);
}

void DumpTree::visit(Return &ret) {
  append(ret, ret.expression ? "return" : "return;");
  if (ret.expression)
    append_subtree(*ret.expression);
}

void DumpTree::visit(Jump &jump) {
  append(jump, format("%s;", jump.keyword));
}

}  // namespace Qel::GL::SL
