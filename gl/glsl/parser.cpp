/*
 * Turns shader source text into a module's syntax tree: a shared stage, followed by the stages
 * that preprocessor stage markers open. The tokenizer hands directives to the preprocessor, whose
 * signals set the version, source names, locations and current stage here. Recursive descent runs
 * from global declarations down to statements. Each declaration or statement passes through
 * parse_with_recovery, so errors are collected, skipped past and thrown together at the end. Known
 * type names, global or per stage and possibly hidden by locals, decide whether a token starts a
 * declaration. Imports load modules through the cache.
 */
#include "gl/glsl/parser.h"

#include <algorithm>

#include "gl/glsl/except.h"
#include "gl/glsl/module_cache.h"
#include "io/base.h"
#include "strings/format.h"
#include "strings/lexical.h"
#include "strings/utils.h"

namespace Qel::GL::SL {

// Guards one level of block nesting. Reaching max_nesting raises an error at the current location,
// which caps how deep the recursive descent can go.
Parser::NestingGuard::NestingGuard(Parser &parser) : parser(parser) {
  if (parser.nesting >= max_nesting)
    throw invalid_shader_source(parser.tokenizer.get_location(), "Nesting too deep");
  ++parser.nesting;
}

namespace {

// Sets a flag for a scope and gives back its earlier value on every way out.
class FlagScope {
public:
  FlagScope(bool &flag, bool value) : flag(flag), saved(flag) { flag = value; }
  ~FlagScope() { flag = saved; }
  // A copy would restore the saved value a second time.
  FlagScope(const FlagScope &) = delete;
  FlagScope &operator=(const FlagScope &) = delete;

private:
  bool &flag;
  bool saved;
};

}  // namespace

// Wires the chain: directives the tokenizer meets go to the preprocessor, whose version, source,
// stage and line events land in this parser's handlers while tokens are read.
Parser::Parser(ModuleCache *module_cache) : module_cache(module_cache), preprocessor(tokenizer) {
  tokenizer.signal_preprocess.connect(sigc::mem_fun(preprocessor, &Preprocessor::preprocess));
  preprocessor.signal_version.connect(sigc::mem_fun(*this, &Parser::on_version));
  preprocessor.signal_source.connect(sigc::mem_fun(*this, &Parser::on_source));
  preprocessor.signal_stage_change.connect(sigc::mem_fun(*this, &Parser::on_stage_change));
  preprocessor.signal_line.connect(sigc::mem_fun(*this, &Parser::on_line));
}

Parser::~Parser() = default;

void Parser::parse(Module &target, const std::string &text, const std::string &name, int index) {
  // The target is current only for this parse. The earlier module comes back on return and on
  // throw, so the parser stays usable after a failed parse.
  Module *previous = std::exchange(module, &target);
  try {
    source = text;
    parse_source(name, index);
  } catch (...) {
    module = previous;
    throw;
  }
  module = previous;
}

void Parser::parse(Module &target, IO::Base &input, const std::string &name, int index) {
  source.clear();
  // The whole input is read into source first. A read that yields nothing ends the loop, even if
  // the input does not report its end.
  char buffer[4096];
  while (!input.at_end()) {
    std::size_t count = input.do_read(buffer, sizeof(buffer));
    if (count == 0)
      break;
    source.append(buffer, count);
  }
  Module *previous = std::exchange(module, &target);
  try {
    parse_source(name, index);
  } catch (...) {
    module = previous;
    throw;
  }
  module = previous;
}

void Parser::parse_source(const std::string &name, int index) {
  // base_source anchors the numbers that source and line directives use. A negative index leaves
  // the module without source names, and any source directive then fails.
  base_source = current_source = index;
  current_stage = &module->shared;
  // With index 3, the module's name is recorded as source 3, its first source.
  if (index >= 0)
    on_source(1, name);
  // Built-in shared type names are seeded so that they parse as types from the very first token.
  add_type_names(global_types, get_builtins(Stage::SHARED));
  tokenizer.begin(source, name);
  // Stage markers are accepted only between declarations; each declaration clears this flag while
  // it parses.
  allow_stage_change = true;
  // A directive met by this look-ahead (a stage marker out of order) ends the parse.
  while (!tokenizer.peek_token(0).empty()) {
    RefPtr<Statement> declaration = parse_with_recovery(&Parser::parse_global_declaration);
    if (!declaration)
      continue;
    current_stage->content.body.push_back(declaration);
    // An interface block parses as its struct declaration and leaves its instance variable here,
    // so the instance follows the block in the stage's body.
    if (pending_statement) {
      current_stage->content.body.push_back(pending_statement);
      pending_statement.reset();
    }
  }
  // The errors are thrown together, one per line, only after the whole source has been seen, so a
  // single parse reports every error it found.
  if (!errors.empty()) {
    std::string text;
    for (const std::string &error : errors)
      append_separated(text, "\n", error);
    throw invalid_shader_source(text);
  }
}

template <typename T>
RefPtr<T> Parser::parse_with_recovery(Operation<T> operation) {
  // The progress mark, cleared here, tells afterwards whether the failed attempt consumed any
  // tokens.
  tokenizer.clear_progress_mark();
  try {
    return (this->*operation)();
  } catch (const invalid_shader_source &error) {
    errors.push_back(error.what());
  }
  // An attempt that consumed tokens and failed right after its ';' already stands at the next
  // construct; a circular import is one example. Any other failure skips ahead. Returning null
  // makes callers drop the construct.
  if (tokenizer.get_last_token() != ";" || !tokenizer.get_progress_mark())
    skip_failed_construct();
  return {};
}

// Skips to the end of the failed declaration or statement: past a ';' or a braced part,
// or up to the '}' that closes the enclosing block.
void Parser::skip_failed_construct() {
  // depth counts the braces opened during the skip, so a ';' inside braces does not stop it.
  // Skipping 'foo bar { x; } y;' stops after '}' and leaves 'y;' for the next attempt.
  unsigned depth = 0;
  for (;;) {
    const std::string &next = tokenizer.peek_token(0);
    if (next.empty())
      return;
    if (next == "}" && depth == 0) {
      // Consumed only when nothing else was, so that the parse always moves on.
      if (!tokenizer.get_progress_mark())
        tokenizer.parse_token();
      return;
    }
    const std::string &token = tokenizer.parse_token();
    if (token == "{")
      ++depth;
    else if (token == "}") {
      if (--depth == 0)
        return;
    } else if (token == ";" && depth == 0)
      return;
  }
}

template <typename T>
void Parser::parse_block(Block &block, bool require_braces, Operation<T> operation) {
  // The guard and scope last for the whole block, so names that declarations inside it hide stay
  // hidden only until it ends.
  NestingGuard guard(*this);
  HiddenTypeScope scope(*this);
  // A single statement without braces, such as an if or loop body, is parsed without recovery, so
  // its error goes to the caller's recovery.
  if (!require_braces && tokenizer.peek_token(0) != "{") {
    block.body.push_back((this->*operation)());
    block.use_braces = block.body.size() != 1;
    return;
  }
  tokenizer.expect("{");
  for (;;) {
    const std::string &next = tokenizer.peek_token(0);
    if (next == "}" || next.empty())
      break;
    if (RefPtr<T> statement = parse_with_recovery(operation))
      block.body.push_back(statement);
  }
  // A body of exactly one statement that did not require braces may go without them, so 'if (c) {
  // x; }' and 'if (c) x;' give the same tree.
  block.use_braces = require_braces || block.body.size() != 1;
  // Reaching the end of input without a '}' fails here.
  tokenizer.expect("}");
}

bool Parser::is_interface_qualifier(const std::string &token) {
  return token == "uniform" || token == "in" || token == "out" || token == "buffer";
}

bool Parser::is_sampling_qualifier(const std::string &token) {
  return token == "centroid" || token == "sample" || token == "patch";
}

bool Parser::is_interpolation_qualifier(const std::string &token) {
  return token == "smooth" || token == "flat" || token == "noperspective";
}

bool Parser::is_precision_qualifier(const std::string &token) {
  return token == "highp" || token == "mediump" || token == "lowp";
}

bool Parser::is_qualifier(const std::string &token) {
  return token == "const" || is_interface_qualifier(token) || is_sampling_qualifier(token) ||
         is_interpolation_qualifier(token) || is_precision_qualifier(token);
}

// [a-zA-Z_][a-zA-Z0-9_]*, tested by hand: the test runs for nearly every token.
bool Parser::is_identifier(const std::string &token) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (token.empty() || !letter(token[0]))
    return false;
  for (char c : token)
    if (!letter(c) && !(c >= '0' && c <= '9'))
      return false;
  return true;
}

bool Parser::is_type(const std::string &token) const {
  // A name counts as a type when it is declared globally or in the current stage and no local
  // declaration of the same name hides it.
  return (global_types.count(token) || stage_types.count(token)) &&
         std::find(hidden_types.begin(), hidden_types.end(), token) == hidden_types.end();
}

void Parser::hide_type(const std::string &name) {
  // Only names that are types get hidden. A local variable named after a struct makes that name
  // parse as the variable for the rest of the scope.
  if (is_type(name))
    hidden_types.push_back(name);
}

bool Parser::check(const std::string &token) {
  // The token is consumed only on a match, so a failed check leaves the input where it was.
  if (tokenizer.peek_token(0) != token)
    return false;
  tokenizer.parse_token();
  return true;
}

std::string Parser::expect_identifier() {
  const std::string &token = tokenizer.parse_token();
  if (!is_identifier(token))
    throw parse_error(tokenizer.get_location(), token, "an identifier");
  return token;
}

std::string Parser::expect_type_name() {
  const std::string &token = tokenizer.parse_token();
  if (!is_type(token))
    throw parse_error(tokenizer.get_location(), token, "a type");
  return token;
}

int Parser::expect_integer() {
  const std::string &token = tokenizer.parse_token();
  // Only digits are accepted, so a sign is refused.
  if (!is_all_digits(token))
    throw parse_error(tokenizer.get_location(), token, "an integer literal");
  return lexical_cast<std::int32_t>(token);
}

RefPtr<Statement> Parser::parse_global_declaration() {
  // The first token is peeked while stage markers are still allowed.
  const std::string token = tokenizer.peek_token(0);
  // The flag is restored on return or throw, so the look-ahead for the next declaration may pass a
  // stage marker again.
  FlagScope no_stage_change(allow_stage_change, false);
  if (token == "import")
    return parse_import();
  if (token == "precision")
    return parse_precision();
  if (token == "layout")
    return parse_declaration_after_layout();
  if (token == "typedef")
    return parse_typedef();
  if (token == "struct")
    return parse_struct_declaration();
  if (is_interface_qualifier(token)) {
    // An interface qualifier followed by neither a type nor another qualifier starts a block, as
    // in 'uniform Lights { ... }'.
    const std::string &next = tokenizer.peek_token(1);
    if (!is_type(next) && !is_qualifier(next))
      return parse_interface_block(RefPtr<Layout>());
    // Storage buffers exist only as blocks.
    if (token == "buffer")
      throw parse_error(tokenizer.get_location(), token, "buffer block declaration");
    return parse_variable_declaration();
  }
  if (is_qualifier(token))
    return parse_variable_declaration();
  if (token == "virtual")
    return parse_function_declaration();
  if (is_type(token)) {
    // 'vec4 f(' starts a function; 'vec4 v' followed by anything else starts a variable.
    if (tokenizer.peek_token(2) == "(")
      return parse_function_declaration();
    return parse_variable_declaration();
  }
  // The end of input yields no declaration.
  if (token.empty())
    return {};
  throw parse_error(tokenizer.get_location(), token, "a global declaration");
}

RefPtr<Statement> Parser::parse_declaration_after_layout() {
  RefPtr<Layout> layout = parse_layout();
  if (is_interface_qualifier(tokenizer.peek_token(0))) {
    // 'layout(...) in;' sets defaults for an interface rather than declaring anything.
    if (tokenizer.peek_token(1) == ";") {
      RefPtr<InterfaceLayout> statement = create_node<InterfaceLayout>();
      statement->interface = tokenizer.parse_token();
      tokenizer.expect(";");
      statement->layout.qualifiers = layout->qualifiers;
      statement->layout.source = layout->source;
      statement->layout.line = layout->line;
      return statement;
    }
    // 'layout(...) uniform Name {' is a block: the interface, then a name, then a brace.
    if (tokenizer.peek_token(2) == "{")
      return parse_interface_block(layout);
  }
  RefPtr<VariableDeclaration> variable = parse_variable_declaration();
  // The declaration starts at its layout, which the formatter writes on the same line.
  variable->line = layout->line;
  variable->layout = layout;
  return variable;
}

RefPtr<Statement> Parser::parse_import() {
  // Imports must come before every stage marker.
  if (current_stage->type != Stage::SHARED)
    throw invalid_shader_source(tokenizer.get_location(), "Imports are only allowed in the shared section");
  RefPtr<Import> import = create_node<Import>();
  tokenizer.expect("import");
  import->module = expect_identifier();
  tokenizer.expect(";");
  // Without a cache the import stays in the tree, but nothing is loaded.
  if (module_cache) {
    // The check comes before get_module, which would otherwise start parsing a module that is
    // still being parsed.
    if (module_cache->is_being_parsed(import->module))
      throw invalid_shader_source(tokenizer.get_location(), "Circular import of module '%s'", import->module);
    // A module that no source has throws std::runtime_error here, and recovery does not catch it.
    Module &imported = module_cache->get_module(import->module);
    imported_modules.push_back(&imported);
    // The imported shared types become global. Its stage types are added when the matching stage
    // opens.
    add_type_names(global_types, &imported.shared);
  }
  return import;
}

RefPtr<Statement> Parser::parse_typedef() {
  tokenizer.expect("typedef");
  // 'typedef image ...' declares an image type; anything else declares a basic type.
  RefPtr<TypeDeclaration> type = tokenizer.peek_token(0) == "image" ? parse_image_type_declaration()
                                                                    : parse_basic_type_declaration();
  tokenizer.expect(";");
  declare_type(*type);
  return type;
}

RefPtr<Statement> Parser::parse_struct_declaration() {
  RefPtr<StructDeclaration> declaration = create_node<StructDeclaration>();
  tokenizer.expect("struct");
  declaration->name = expect_identifier();
  parse_block(declaration->members, true, &Parser::parse_variable_declaration);
  tokenizer.expect(";");
  // The name is declared only after the members, so a member cannot use the struct's own type.
  declare_type(*declaration);
  return declaration;
}

RefPtr<Statement> Parser::parse_interface_block(const RefPtr<Layout> &layout) {
  RefPtr<StructDeclaration> block = create_node<StructDeclaration>();
  RefPtr<VariableDeclaration> instance = create_node<VariableDeclaration>();
  // Finding the block took a look ahead to its brace, which may stand on a later line.
  if (layout)
    block->line = instance->line = layout->line;
  instance->layout = layout;
  instance->interface = tokenizer.parse_token();
  if (!is_interface_qualifier(instance->interface))
    throw parse_error(tokenizer.get_location(), instance->interface, "an interface qualifier");
  block->block_name = expect_identifier();

  // Blocks of one name in one interface (a vertex stage's input and output gl_PerVertex
  // are in different interfaces) get a number.
  const std::string first_name = format("_%s_%s", instance->interface, block->block_name);
  block->name = first_name;
  // For an input block gl_PerVertex the name is '_in_gl_PerVertex', or '_in_gl_PerVertex_1', '_2'
  // and so on when earlier names are taken.
  for (int n = 1; is_type(block->name); ++n)
    block->name = format("%s_%d", first_name, n);
  instance->type = block->name;

  parse_block(block->members, true, &Parser::parse_member_declaration);
  if (check(";"))
    // The blank keeps the name apart from every identifier.
    instance->name = format("%s %s", instance->interface, block->block_name);
  else {
    instance->name = expect_identifier();
    if (check("[")) {
      instance->array = true;
      if (!check("]")) {
        instance->array_size = parse_expression();
        tokenizer.expect("]");
      }
    }
    tokenizer.expect(";");
  }
  // The struct points at its instance, which reaches the stage through pending_statement rather
  // than as the return value.
  block->block_declaration = instance.get();
  declare_type(*block);
  pending_statement = instance;
  return block;
}

RefPtr<VariableDeclaration> Parser::parse_member_declaration() {
  if (tokenizer.peek_token(0) != "layout")
    return parse_variable_declaration();
  RefPtr<Layout> layout = parse_layout();
  RefPtr<VariableDeclaration> member = parse_variable_declaration();
  member->layout = layout;
  return member;
}

RefPtr<VariableDeclaration> Parser::parse_variable_declaration() {
  RefPtr<VariableDeclaration> variable = create_node<VariableDeclaration>();
  // Qualifiers come in any order before the type. A later one of the same kind replaces an earlier
  // one, and 'const' is the only kind left for the final branch.
  while (is_qualifier(tokenizer.peek_token(0))) {
    const std::string &qualifier = tokenizer.parse_token();
    if (is_interface_qualifier(qualifier))
      variable->interface = qualifier;
    else if (is_interpolation_qualifier(qualifier))
      variable->interpolation = qualifier;
    else if (is_sampling_qualifier(qualifier))
      variable->sampling = qualifier;
    else if (is_precision_qualifier(qualifier))
      variable->precision = qualifier;
    else
      variable->constant = true;
  }
  variable->type = expect_type_name();
  variable->name = expect_identifier();
  if (check("[")) {
    variable->array = true;
    // '[]' marks an unsized array and leaves array_size empty.
    if (!check("]")) {
      variable->array_size = parse_expression();
      tokenizer.expect("]");
    }
  }
  if (check("="))
    variable->init_expression = parse_expression();
  tokenizer.expect(";");
  return variable;
}

RefPtr<Statement> Parser::parse_function_declaration() {
  RefPtr<FunctionDeclaration> function = create_node<FunctionDeclaration>();
  function->is_virtual = check("virtual");
  function->return_type = expect_type_name();
  function->name = expect_identifier();
  tokenizer.expect("(");
  while (tokenizer.peek_token(0) != ")") {
    if (!function->parameters.empty())
      tokenizer.expect(",");
    RefPtr<VariableDeclaration> parameter = create_node<VariableDeclaration>();
    const std::string &direction = tokenizer.peek_token(0);
    // A parameter's direction is kept in interface; without a direction that field stays empty.
    if (direction == "in" || direction == "out" || direction == "inout")
      parameter->interface = tokenizer.parse_token();
    parameter->type = expect_type_name();
    parameter->name = expect_identifier();
    function->parameters.push_back(parameter);
  }
  tokenizer.expect(")");
  function->is_override = check("override");

  const std::string &next = tokenizer.peek_token(0);
  if (next == "{") {
    // A body makes the declaration its own definition; a prototype ending in ';' does not set
    // this.
    function->definition = function.get();
    // Parameter names hide types of the same name throughout the body and stop hiding them when
    // this scope ends.
    HiddenTypeScope scope(*this);
    for (const RefPtr<VariableDeclaration> &parameter : function->parameters)
      hide_type(parameter->name);
    parse_block(function->body, true, &Parser::parse_statement);
  } else if (next == ";")
    tokenizer.parse_token();
  else
    throw parse_error(tokenizer.get_location(), next, "'{' or ';'");
  return function;
}

RefPtr<Statement> Parser::parse_statement() {
  const std::string &token = tokenizer.peek_token(0);
  if (token == "if")
    return parse_conditional();
  if (token == "for")
    return parse_for();
  if (token == "while")
    return parse_while();
  if (token == "passthrough")
    return parse_passthrough();
  if (token == "return")
    return parse_return();
  if (token == "break" || token == "continue" || token == "discard") {
    RefPtr<Jump> jump = create_node<Jump>();
    jump->keyword = tokenizer.parse_token();
    tokenizer.expect(";");
    return jump;
  }
  if (is_qualifier(token) || is_type(token)) {
    RefPtr<VariableDeclaration> variable = parse_variable_declaration();
    // A local declaration hides a type of its name for the rest of the enclosing block.
    hide_type(variable->name);
    return variable;
  }
  if (token == ";") {
    // The ';' is consumed before throwing, so recovery sees ';' as the last token with progress
    // made and skips nothing more.
    tokenizer.parse_token();
    throw invalid_shader_source(tokenizer.get_location(), "Empty statement not allowed");
  }
  if (token.empty())
    throw parse_error(tokenizer.get_location(), "", "a statement");
  RefPtr<ExpressionStatement> statement = create_node<ExpressionStatement>();
  statement->expression = parse_expression();
  tokenizer.expect(";");
  return statement;
}

RefPtr<Statement> Parser::parse_conditional() {
  RefPtr<Conditional> conditional = create_node<Conditional>();
  tokenizer.expect("if");
  tokenizer.expect("(");
  conditional->condition = parse_expression();
  tokenizer.expect(")");
  parse_block(conditional->body, false, &Parser::parse_statement);
  if (check("else"))
    parse_block(conditional->else_body, false, &Parser::parse_statement);
  return conditional;
}

RefPtr<Statement> Parser::parse_for() {
  RefPtr<Iteration> loop = create_node<Iteration>();
  // The loop's own declaration ends with the loop.
  HiddenTypeScope scope(*this);
  tokenizer.expect("for");
  tokenizer.expect("(");
  // A declaration in the init part is parsed as a statement, which hides its name only within the
  // loop's scope.
  if (is_type(tokenizer.peek_token(0)))
    // Takes its ';' along.
    loop->init_statement = parse_statement();
  else {
    if (tokenizer.peek_token(0) != ";") {
      RefPtr<ExpressionStatement> init = create_node<ExpressionStatement>();
      init->expression = parse_expression();
      loop->init_statement = init;
    }
    tokenizer.expect(";");
  }
  // An empty condition or loop expression leaves that field unset.
  if (tokenizer.peek_token(0) != ";")
    loop->condition = parse_expression();
  tokenizer.expect(";");
  if (tokenizer.peek_token(0) != ")")
    loop->loop_expression = parse_expression();
  tokenizer.expect(")");
  parse_block(loop->body, false, &Parser::parse_statement);
  return loop;
}

RefPtr<Statement> Parser::parse_while() {
  RefPtr<Iteration> loop = create_node<Iteration>();
  tokenizer.expect("while");
  tokenizer.expect("(");
  loop->condition = parse_expression();
  tokenizer.expect(")");
  parse_block(loop->body, false, &Parser::parse_statement);
  return loop;
}

RefPtr<Statement> Parser::parse_passthrough() {
  RefPtr<Passthrough> passthrough = create_node<Passthrough>();
  tokenizer.expect("passthrough");
  // A geometry stage passes one vertex of its input array on.
  if (current_stage->type == Stage::GEOMETRY) {
    tokenizer.expect("[");
    passthrough->subscript = parse_expression();
    tokenizer.expect("]");
  }
  tokenizer.expect(";");
  return passthrough;
}

RefPtr<Statement> Parser::parse_return() {
  RefPtr<Return> statement = create_node<Return>();
  tokenizer.expect("return");
  if (tokenizer.peek_token(0) != ";")
    statement->expression = parse_expression();
  tokenizer.expect(";");
  return statement;
}

void Parser::declare_type(TypeDeclaration &declaration) {
  // A later type of the same name replaces the earlier one in the stage's map.
  current_stage->types[declaration.name] = &declaration;
  (current_stage == &module->shared ? global_types : stage_types).insert(declaration.name);
}

void Parser::on_version(const Version &version) {
  current_stage->required_features.glsl_version = version;
}

void Parser::on_source(unsigned number, const std::string &name) {
  // Source numbers count from the module's index: with base_source 3, number 2 names source 4.
  // Number 0, or any number in a module parsed without an index, is refused.
  if (number == 0 || base_source < 0)
    throw invalid_shader_source(tokenizer.get_location(), "Invalid source reference");
  module->source_map.set_name(base_source + number - 1, name);
}

void Parser::on_line(int source_number, int line) {
  std::string name;
  if (source_number >= 1) {
    // Source numbers count the module's own sources from its own index.
    current_source = base_source + source_number - 1;
    name = module->source_map.get_name(current_source);
    // A source with no recorded name shows as its number in angle brackets, such as '<2>'.
    if (name.empty())
      name = format("<%d>", source_number);
  } else if (source_number == 0) {
    current_source = 0;
    name = module->source_map.get_name(0);
    if (name.empty())
      name = "<0>";
  } else {
    name = module->source_map.get_name(current_source);
    if (name.empty())
      name = format("<%d>", current_source);
  }
  tokenizer.set_location(Location{name, line});
}

void Parser::on_stage_change(Stage::Type type) {
  if (!allow_stage_change)
    throw invalid_shader_source(tokenizer.get_location(), "Changing stage not allowed here");
  // Stages must come in increasing order of type, so a repeated or earlier stage is refused.
  if (current_stage->type >= type)
    throw invalid_shader_source(tokenizer.get_location(), "Stage '%s' not allowed here",
                                Stage::get_stage_name(type));
  Stage &stage = module->stages.emplace_back(type);
  // The first stage after the shared one has no previous stage; each later stage links to the one
  // before it.
  if (current_stage->type != Stage::SHARED)
    stage.previous = current_stage;
  current_stage = &stage;

  // The previous stage's type names are dropped. Besides the global names, the new stage sees the
  // built-ins of its type and the first stage of that type in each imported module.
  stage_types.clear();
  add_type_names(stage_types, get_builtins(type));
  for (Module *imported : imported_modules)
    for (Stage &imported_stage : imported->stages)
      if (imported_stage.type == type) {
        add_type_names(stage_types, &imported_stage);
        break;
      }
}

void Parser::add_type_names(std::set<std::string> &names, const Stage *stage) {
  // get_builtins may return null, so a null stage adds nothing.
  if (!stage)
    return;
  for (const auto &entry : stage->types)
    names.insert(entry.first);
}

}  // namespace Qel::GL::SL
