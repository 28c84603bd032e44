#ifndef QEL_GL_GLSL_PARSER_H
#define QEL_GL_GLSL_PARSER_H

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/refptr.h"
#include "gl/glsl/module.h"
#include "gl/glsl/preprocessor.h"
#include "gl/glsl/syntax.h"
#include "gl/glsl/tokenizer.h"
#include "gl/version.h"

namespace Qel::IO {
class Base;
}

namespace Qel::GL::SL {

class ModuleCache;
struct Operator;

// Reads the text of one shading-language module into a Module: the declarations before
// the first stage marker into its shared stage, those after each marker into a new stage.
// Errors inside a declaration or statement are collected, the parser skips to its end and
// goes on; at the end every collected message is thrown as one invalid_shader_source.
// One parser per module parse.
class Parser {
public:
  // Imports are loaded through the cache; without one they are only recorded in the tree.
  explicit Parser(ModuleCache *module_cache);
  Parser(const Parser &) = delete;
  Parser &operator=(const Parser &) = delete;
  ~Parser();

  // The source index stamps the module's nodes (-1 for the built-in module).
  void parse(Module &module, const std::string &text, const std::string &name, int index);
  void parse(Module &module, IO::Base &input, const std::string &name, int index);

private:
  // Deep parentheses, prefix operators, else-if chains and blocks would otherwise
  // overflow the stack on hostile source.
  static constexpr unsigned max_nesting = 256;
  class NestingGuard {
  public:
    explicit NestingGuard(Parser &parser);
    ~NestingGuard() { --parser.nesting; }
    NestingGuard(const NestingGuard &) = delete;
    NestingGuard &operator=(const NestingGuard &) = delete;

  private:
    Parser &parser;
  };
  // The type names a local variable or parameter hides end with the scope it is declared in.
  class HiddenTypeScope {
  public:
    explicit HiddenTypeScope(Parser &parser) : parser(parser), count(parser.hidden_types.size()) {}
    ~HiddenTypeScope() { parser.hidden_types.resize(count); }
    HiddenTypeScope(const HiddenTypeScope &) = delete;
    HiddenTypeScope &operator=(const HiddenTypeScope &) = delete;

  private:
    Parser &parser;
    std::size_t count;
  };

  template <typename T>
  using Operation = RefPtr<T> (Parser::*)();

  void parse_source(const std::string &name, int index);
  template <typename T>
  RefPtr<T> parse_with_recovery(Operation<T> operation);
  template <typename T>
  void parse_block(Block &block, bool require_braces, Operation<T> operation);
  void skip_failed_construct();

  static bool is_interface_qualifier(const std::string &token);
  static bool is_sampling_qualifier(const std::string &token);
  static bool is_interpolation_qualifier(const std::string &token);
  static bool is_precision_qualifier(const std::string &token);
  static bool is_qualifier(const std::string &token);
  static bool is_identifier(const std::string &token);
  // A type name, unless a variable of that name hides it here.
  bool is_type(const std::string &token) const;
  // A local variable or parameter of a type's name hides the type from the statements after it.
  void hide_type(const std::string &name);

  bool check(const std::string &token);
  std::string expect_identifier();
  std::string expect_type_name();
  int expect_integer();

  // Stamps a new node with the current source and line.
  template <typename T>
  RefPtr<T> create_node() {
    RefPtr<T> node(new T);
    node->source = current_source;
    node->line = tokenizer.get_location().line;
    return node;
  }

  RefPtr<Statement> parse_global_declaration();
  RefPtr<Statement> parse_declaration_after_layout();
  RefPtr<Statement> parse_import();
  RefPtr<Statement> parse_typedef();
  RefPtr<Statement> parse_struct_declaration();
  RefPtr<Statement> parse_interface_block(const RefPtr<Layout> &layout);
  RefPtr<VariableDeclaration> parse_variable_declaration();
  RefPtr<VariableDeclaration> parse_member_declaration();
  RefPtr<Statement> parse_function_declaration();
  RefPtr<Statement> parse_statement();
  RefPtr<Statement> parse_conditional();
  RefPtr<Statement> parse_for();
  RefPtr<Statement> parse_while();
  RefPtr<Statement> parse_passthrough();
  RefPtr<Statement> parse_return();
  void declare_type(TypeDeclaration &declaration);

  RefPtr<Expression> parse_expression(const Operator *enclosing = nullptr);
  RefPtr<Expression> parse_primary();
  RefPtr<Literal> parse_literal();
  RefPtr<FunctionCall> parse_function_call(const VariableReference &callee);
  RefPtr<Expression> parse_binary(const RefPtr<Expression> &left, const Operator &oper);
  RefPtr<Expression> parse_ternary(const RefPtr<Expression> &condition, const Operator &oper);
  RefPtr<TypeDeclaration> parse_basic_type_declaration();
  RefPtr<TypeDeclaration> parse_image_type_declaration();
  RefPtr<Layout> parse_layout();
  RefPtr<Statement> parse_precision();

  void on_version(const Version &version);
  void on_source(unsigned number, const std::string &name);
  void on_stage_change(Stage::Type type);
  void on_line(int source_number, int line);
  void add_type_names(std::set<std::string> &names, const Stage *stage);

  ModuleCache *module_cache;
  std::string source;
  std::int32_t base_source = 0;
  std::int32_t current_source = 0;
  Tokenizer tokenizer;
  Preprocessor preprocessor;
  bool allow_stage_change = false;
  Module *module = nullptr;
  std::vector<Module *> imported_modules;
  Stage *current_stage = nullptr;
  std::set<std::string> global_types;
  std::set<std::string> stage_types;
  // Innermost last; almost always empty.
  std::vector<std::string> hidden_types;
  std::vector<std::string> errors;
  RefPtr<Statement> pending_statement;
  unsigned nesting = 0;
  // The primary just parsed was a plain name, which a call may follow.
  bool callee_parsed = false;
};

}  // namespace Qel::GL::SL

#endif
