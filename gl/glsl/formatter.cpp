/*
 * Turns a resolved stage into GLSL text by walking its statement tree and appending everything to
 * one output string. apply writes the header from the stage's required features and then visits
 * the content block. write_block places each statement, with its indentation and "#line" position.
 * The expression visitors route their operands through visit_expression, which adds parentheses
 * from operator precedence and associativity. Every append counts newlines into source_line, so
 * set_source can choose between a plain newline and a "#line" directive. Visitors share indent,
 * parameter_list and omit_next_member_dot: an outer visitor sets them, nested ones read them, and
 * Restorer puts the scoped values back.
 */
#include "gl/glsl/formatter.h"

#include <algorithm>

#include "gl/glsl/operator.h"
#include "strings/format.h"

namespace Qel::GL::SL {

namespace {

// Gives a member a new value for one scope and restores it, also when a visit throws.
template <typename T>
class Restorer {
public:
  // slot is declared before saved, so saved copies the old value through the bound reference
  // before the body overwrites it.
  Restorer(T &slot, T value) : slot(slot), saved(slot) { slot = value; }
  ~Restorer() { slot = saved; }
  Restorer(const Restorer &) = delete;
  Restorer &operator=(const Restorer &) = delete;

private:
  T &slot;
  T saved;
};

// Pairs a flag of Features, reached through a pointer to member, with the directive written when
// that flag is set.
struct ExtensionLine {
  bool Features::*flag;
  const char *line;
};

// The order of this table is the order of the "#extension" lines in the header.
const ExtensionLine extension_lines[] = {
    {&Features::arb_enhanced_layouts, "#extension GL_ARB_enhanced_layouts: require\n"},
    {&Features::arb_explicit_attrib_location, "#extension GL_ARB_explicit_attrib_location: require\n"},
    {&Features::arb_explicit_uniform_location, "#extension GL_ARB_explicit_uniform_location: require\n"},
    {&Features::arb_gpu_shader5, "#extension GL_ARB_gpu_shader5: require\n"},
    {&Features::arb_separate_shader_objects, "#extension GL_ARB_separate_shader_objects: require\n"},
    {&Features::arb_uniform_buffer_object, "#extension GL_ARB_uniform_buffer_object: require\n"},
    {&Features::arb_shader_storage_buffer_object, "#extension GL_ARB_shader_storage_buffer_object: require\n"},
    {&Features::ext_gpu_shader4, "#extension GL_EXT_gpu_shader4: require\n"},
    {&Features::ext_texture_array, "#extension GL_EXT_texture_array: require\n"},
};

// A non-empty second token means the operator encloses its right operand: visit(BinaryExpression)
// writes token2 after it.
bool has_closing_token(const Operator &oper) {
  return oper.token2[0] != 0;
}

// Braces of a statement's body follow from the text alone, as the parser reads them, so
// that a body that a pass left with one statement reads back as it was written. A body
// before "else" keeps them around a nested conditional or loop, which would otherwise take
// the "else" for its own.
bool needs_braces(const Block &body, bool before_else) {
  // An empty body and a body of two or more statements both need braces.
  if (body.body.size() != 1)
    return true;
  const Statement *only = body.body.front().get();
  // exact_cast matches only the exact node type, so only a nested Conditional or Iteration itself
  // triggers the braces.
  return before_else && (exact_cast<const Conditional>(only) || exact_cast<const Iteration>(only));
}

}  // namespace

std::string Formatter::apply(const Stage &s) {
  // stage must be set before write_header, which reads its required features.
  stage = &s;
  // Statements with a negative source are skipped by write_block.
  omit_builtins = true;
  write_header();
  // Only read: the visitor interface takes nodes without const.
  const_cast<Block &>(s.content).visit(*this);
  return formatted;
}

void Formatter::write_header() {
  // Header lines are not counted: the first statement's "#line" sets the numbering.
  const Features &required = stage->required_features;
  const Version &version = required.glsl_version;
  // A default-constructed Version means no version is required, and no "#version" line is written.
  if (version != Version()) {
    // The minor number fills two digits: Version(1, 30) gives "#version 130", and Version(3, 0)
    // gives "#version 300".
    formatted += format("#version %d%02d", version.major, version.minor);
    // The compiler's own text keeps the version alone: the target's api comes with each
    // compilation, and the profile with it.
    if (reader == DRIVER && required.target_api == OPENGL_ES && version >= Version(3, 0))
      formatted += " es";
    formatted += '\n';
  }
  for (const ExtensionLine &extension : extension_lines)
    if (required.*extension.flag)
      formatted += extension.line;
  // The blank line ends the header even when no version or extension line was written.
  formatted += '\n';
}

void Formatter::append(const std::string &text) {
  formatted += text;
  // Counts every newline in the text, so source_line follows the output line as numbered since the
  // last "#line".
  source_line += static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));
}

void Formatter::append(char c) {
  formatted += c;
  if (c == '\n')
    ++source_line;
}

// Example: the output ends in '-' and the token is "-1", so the text becomes "- -1".
void Formatter::append_token(const std::string &token) {
  if (!token.empty() && !formatted.empty() && (token[0] == '+' || token[0] == '-') &&
      formatted.back() == token[0])
    formatted += ' ';
  append(token);
}

void Formatter::set_source(std::int32_t source, std::uint32_t line) {
  // Within source 0 no "#line" is ever written, whatever the line.
  if (source == source_index) {
    if (source == 0 || line == source_line)
      return;
    // write_block has already counted the separating newline, so a statement one line further down
    // needs just one more newline (an empty line). A statement on the line already reached needs
    // nothing.
    if (line == source_line + 1) {
      formatted += '\n';
      source_line = line;
      return;
    }
  }
  // Desktop GLSL before 3.30 numbers the line after "#line n" as n + 1; GLSL ES, later
  // desktop versions and the compiler itself as n.
  const Features &required = stage->required_features;
  bool numbers_next_line = reader == DRIVER && required.target_api == OPENGL &&
                           required.glsl_version != Version() && required.glsl_version < Version(3, 30);
  std::uint32_t written = numbers_next_line && line > 0 ? line - 1 : line;
  // Written directly rather than through append, because its newline must not count: source_line
  // is set to the target line just below.
  formatted += format("#line %d %d\n", written, static_cast<std::uint32_t>(source));
  source_index = source;
  source_line = line;
}

void Formatter::visit(Block &block) {
  write_block(block, block.use_braces);
}

// Statements go one level deeper whenever the block is braced or nested. The top-level block at
// indent 0 keeps them at column 0. Example: a one-statement body of an if at indent 1 gets no
// braces, and its statement sits at level 2.
void Formatter::write_block(Block &block, bool use_braces) {
  unsigned level = indent;
  bool braces = use_braces || (level > 0 && block.body.size() != 1);
  unsigned statement_level = (braces || level > 0) ? level + 1 : level;
  if (braces)
    append(indentation(level) + "{\n");
  {
    // The nested statements' own blocks read indent as their level; the Restorer brings it back
    // afterwards, even when a visit throws.
    Restorer<unsigned> nested(indent, statement_level);
    bool first = true;
    for (RefPtr<Statement> &statement : block.body) {
      // A skipped statement leaves first unchanged, so no separator newline is written for it.
      if (omit_builtins && statement->source < 0)
        continue;
      // The newline separates statements; none follows the last one, so the caller or the closing
      // brace decides what comes next.
      if (!first)
        append('\n');
      first = false;
      // Called after the separator, so any "#line" directive starts on a fresh line, and before
      // the indentation.
      set_source(statement->source, statement->line);
      append(indentation(statement_level));
      statement->visit(*this);
    }
  }
  if (braces)
    append("\n" + indentation(level) + "}");
}

void Formatter::visit(Literal &literal) {
  append_token(literal.token);
}

void Formatter::visit(VariableReference &reference) {
  // An unnamed block instance is named "<interface> <block>"; its members stand alone.
  omit_next_member_dot = reference.name.find(' ') != std::string::npos;
  if (!omit_next_member_dot)
    append(reference.name);
}

void Formatter::visit(MemberAccess &access) {
  // For an unnamed block instance, the left side writes nothing and sets the flag read just below.
  visit_expression(*access.left, access.oper, false);
  if (!omit_next_member_dot)
    append('.');
  append(access.member);
  // Cleared so that a later access whose left side is an ordinary expression writes its dot again.
  omit_next_member_dot = false;
}

void Formatter::visit(Swizzle &swizzle) {
  visit_expression(*swizzle.left, swizzle.oper, false);
  append('.' + swizzle.component_group);
}

void Formatter::visit(UnaryExpression &unary) {
  // A postfix operator is written after its operand, and the operand sits on the left. Every other
  // unary operator comes first and treats its operand as a right operand.
  if (unary.oper && unary.oper->type == Operator::POSTFIX) {
    visit_expression(*unary.expression, unary.oper, false);
    append_token(unary.oper->token);
  } else {
    if (unary.oper)
      append_token(unary.oper->token);
    visit_expression(*unary.expression, unary.oper, true);
  }
}

void Formatter::visit(BinaryExpression &binary) {
  visit_expression(*binary.left, binary.oper, false);
  if (binary.oper)
    append_token(binary.oper->token);
  visit_expression(*binary.right, binary.oper, true);
  // Closes what the first token opened around the right operand.
  if (binary.oper)
    append(binary.oper->token2);
}

void Formatter::visit(Assignment &assignment) {
  visit_expression(*assignment.left, assignment.oper, false);
  // Without an operator, a plain "=" is written; a compound operator writes its own token between
  // spaces.
  append(format(" %s ", assignment.oper ? assignment.oper->token : "="));
  visit_expression(*assignment.right, assignment.oper, true);
}

void Formatter::visit(TernaryExpression &ternary) {
  visit_expression(*ternary.condition, ternary.oper, false);
  append('?');
  visit_expression(*ternary.true_expr, ternary.oper, false);
  append(':');
  // Only the false branch counts as a right operand. The condition and true branch are checked as
  // left operands of the same operator.
  visit_expression(*ternary.false_expr, ternary.oper, true);
}

void Formatter::visit(FunctionCall &call) {
  append(call.name + "(");
  for (std::size_t i = 0; i < call.arguments.size(); ++i) {
    if (i)
      append(", ");
    call.arguments[i]->visit(*this);
  }
  append(')');
}

void Formatter::visit_expression(Expression &operand, const Operator *outer, bool right) {
  const Operator *inner = operand.oper;
  bool parentheses;
  // Same operator on both levels: parentheses go only on the side against its associativity.
  // Example: for left-to-right "-", "a-(b-c)" keeps them and "(a-b)-c" loses them.
  if (inner && inner == outer) {
    // Text reads left to right, so a right-hand group of an associative operator keeps its
    // parentheses: matrix products and float sums do not regroup without changing the value.
    bool reads_right_to_left = inner->assoc == Operator::RIGHT_TO_LEFT;
    parentheses = reads_right_to_left != right;
  } else if (right && outer && outer->type == Operator::BINARY && has_closing_token(*outer)) {
    parentheses = false;
  } else if (!right && inner &&
             (inner->type == Operator::POSTFIX || (inner->type == Operator::BINARY && has_closing_token(*inner)))) {
    parentheses = false;
  } else if (right && inner && inner->type == Operator::PREFIX) {
    parentheses = false;
  } else {
    // A larger precedence number binds more loosely here: equal or looser inner operators get
    // parentheses. A missing inner operator counts as 0. A missing outer one counts as 20, so an
    // operand at the top gets parentheses only from precedence 20 upward.
    parentheses = (inner ? inner->precedence : 0) >= (outer ? outer->precedence : 20);
  }
  if (parentheses)
    append('(');
  operand.visit(*this);
  if (parentheses)
    append(')');
}

void Formatter::visit(ExpressionStatement &statement) {
  statement.expression->visit(*this);
  append(';');
}

void Formatter::visit(Import &import) {
  append(format("import %s;", import.module));
}

void Formatter::visit(Precision &precision) {
  append(format("precision %s %s;", precision.precision, precision.type));
}

void Formatter::visit(Layout &layout) {
  // A qualifier with a value is written as "name=value" without spaces; one without a value is
  // written bare.
  append("layout(");
  for (std::size_t i = 0; i < layout.qualifiers.size(); ++i) {
    const Layout::Qualifier &qualifier = layout.qualifiers[i];
    if (i)
      append(", ");
    append(qualifier.name);
    if (qualifier.has_value)
      append(format("=%d", qualifier.value));
  }
  append(')');
}

void Formatter::visit(InterfaceLayout &layout) {
  layout.layout.visit(*this);
  append(format(" %s;", layout.interface));
}

void Formatter::visit(BasicTypeDeclaration &type) {
  if (reader != COMPILER)
    return;
  append("typedef ");
  // A matrix is a vector of column vectors; its base names the column type.
  if (type.kind == BasicTypeDeclaration::VECTOR || type.kind == BasicTypeDeclaration::MATRIX)
    append(format("vector(%d) ", type.size & 0xFFFF));
  append(type.base + ' ' + type.name);
  if (type.kind == BasicTypeDeclaration::ARRAY)
    append("[]");
  append(';');
}

void Formatter::visit(ImageTypeDeclaration &type) {
  if (reader != COMPILER)
    return;
  // Indexed by type.dimensions, which must lie in 0 to 4; index 0 writes an empty dimension.
  static const char *const dimension_names[] = {"", "1", "2", "3", "cube"};
  append(format("typedef image(dimensions=%s%s", dimension_names[type.dimensions], type.array ? "[]" : ""));
  // In the order the built-in module writes them.
  if (type.shadow)
    append(", shadow");
  if (type.sampled)
    append(", sampled");
  if (type.multisample)
    append(", multisample");
  append(format(") %s %s;", type.base, type.name));
}

void Formatter::visit(StructDeclaration &strct) {
  // The struct of an interface block is written with its instance.
  if (!strct.block_name.empty())
    return;
  append(format("struct %s\n", strct.name));
  strct.members.visit(*this);
  // The member block writes the braces; the semicolon closes the declaration after them.
  append(';');
}

// Example: in a 1.20 vertex stage, "in" becomes "attribute" and "out" becomes "varying". In a
// fragment stage, "in" becomes "varying" and "out" stays "out".
std::string Formatter::get_interface(const VariableDeclaration &variable) const {
  // GLSL before 1.30 knows in and out only on parameters, which keep them.
  const Version &version = stage->required_features.glsl_version;
  if (parameter_list || version == Version() || version >= Version(1, 30))
    return variable.interface;
  if (stage->type == Stage::VERTEX) {
    if (variable.interface == "in")
      return "attribute";
    if (variable.interface == "out")
      return "varying";
  } else if (stage->type == Stage::FRAGMENT && variable.interface == "in") {
    return "varying";
  }
  return variable.interface;
}

void Formatter::visit(VariableDeclaration &variable) {
  if (variable.layout) {
    variable.layout->visit(*this);
    append(' ');
  }
  if (variable.constant)
    append("const ");
  // Qualifiers go in the order layout, const, interpolation, sampling, interface, precision, then
  // type and name.
  for (const std::string *word : {&variable.interpolation, &variable.sampling})
    if (!word->empty())
      append(*word + ' ');
  if (std::string interface = get_interface(variable); !interface.empty())
    append(interface + ' ');
  if (!variable.precision.empty())
    append(variable.precision + ' ');
  if (StructDeclaration *block = variable.block_declaration) {
    append(block->block_name + '\n');
    block->members.visit(*this);
    // An unnamed instance's name contains a space and is not written, so its members stand alone.
    if (variable.name.find(' ') == std::string::npos)
      append(' ' + variable.name);
  } else {
    std::string type_name = variable.type;
    if (const TypeDeclaration *type = variable.type_declaration) {
      auto image = exact_cast<const ImageTypeDeclaration>(type);
      // A format-specific image type carries its format in the layout.
      type_name = image && image->base_image ? image->base_image->name : type->name;
    }
    // Array brackets in the type name are cut, since the size follows the variable name. Example:
    // "float[4]" becomes "float".
    type_name = type_name.substr(0, type_name.find('['));
    append(type_name + ' ' + variable.name);
  }
  if (variable.array) {
    append('[');
    // Without a size expression the brackets stay empty.
    if (variable.array_size)
      variable.array_size->visit(*this);
    append(']');
  }
  if (variable.init_expression) {
    append(" = ");
    variable.init_expression->visit(*this);
  }
  // Parameters get no semicolon; the function writes the commas between them.
  if (!parameter_list)
    append(';');
}

void Formatter::visit(FunctionDeclaration &function) {
  const TypeDeclaration *return_type = function.return_type_declaration;
  append(format("%s %s(", return_type ? return_type->name : function.return_type, function.name));
  {
    // Set while the parameters are written, so they end without ";" and keep "in" and "out" in
    // get_interface.
    Restorer<bool> parameters(parameter_list, true);
    for (std::size_t i = 0; i < function.parameters.size(); ++i) {
      if (i)
        append(", ");
      function.parameters[i]->visit(*this);
    }
  }
  append(')');
  // Only the definition itself writes a body; any other declaration is written as a prototype.
  if (function.definition == &function) {
    append('\n');
    function.body.visit(*this);
  } else {
    append(';');
  }
}

void Formatter::visit(Conditional &conditional) {
  append("if(");
  conditional.condition->visit(*this);
  append(")\n");
  bool has_else = !conditional.else_body.body.empty();
  // has_else makes needs_braces keep braces around a nested if or loop, which would otherwise take
  // the "else".
  write_block(conditional.body, needs_braces(conditional.body, has_else));
  if (conditional.else_body.body.empty())
    return;
  if (conditional.else_body.body.size() == 1) {
    if (auto chained = exact_cast<Conditional>(conditional.else_body.body.front().get())) {
      append('\n');
      // The chained if gets its own numbering before "else", so a "#line" lands on its own line
      // ahead of it.
      set_source(chained->source, chained->line);
      append(indentation(indent) + "else ");
      chained->visit(*this);
      return;
    }
  }
  append("\n" + indentation(indent) + "else\n");
  write_block(conditional.else_body, needs_braces(conditional.else_body, false));
}

void Formatter::visit(Iteration &iteration) {
  // A "while" is written only when the condition is the sole part. Example: no parts at all gives
  // "for(;;)", since each missing part still leaves its ';'.
  if (iteration.init_statement || !iteration.condition || iteration.loop_expression) {
    append("for(");
    if (iteration.init_statement)
      iteration.init_statement->visit(*this);
    else
      append(';');
    if (iteration.condition) {
      append(' ');
      iteration.condition->visit(*this);
    }
    append(';');
    if (iteration.loop_expression) {
      append(' ');
      iteration.loop_expression->visit(*this);
    }
  } else {
    append("while(");
    iteration.condition->visit(*this);
  }
  append(')');
  // An empty body is written inline as " { }", since write_block would produce nothing between the
  // parentheses and the next statement.
  if (iteration.body.body.empty()) {
    append(" { }");
  } else {
    append('\n');
    write_block(iteration.body, needs_braces(iteration.body, false));
  }
}

void Formatter::visit(Passthrough &passthrough) {
  append("passthrough");
  if (passthrough.subscript) {
    append('[');
    passthrough.subscript->visit(*this);
    append(']');
  }
  append(';');
}

void Formatter::visit(Return &ret) {
  append("return");
  if (ret.expression) {
    append(' ');
    ret.expression->visit(*this);
  }
  append(';');
}

void Formatter::visit(Jump &jump) {
  append(jump.keyword + ';');
}

}  // namespace Qel::GL::SL
