#ifndef QEL_DATAFILE_PARSER_H
#define QEL_DATAFILE_PARSER_H

#include "core/noncopyable.h"
#include "datafile/input.h"
#include "datafile/statement.h"
#include "io/base.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Qel::DataFile {

class KeywordDefinition;
class Loader;
class LoaderAction;
class ParserMode;

// Reads the statements of a data file, whatever its syntax. A file beginning with '[' or
// '{' is JSON; any other starts as text and may switch to binary ("__bin") and back
// ("__text"). The parser acts on the control statements "__bin", "__text", "__src",
// "__end" and "__z" itself and hands other "__" keywords to the syntax.
//
// Every failure while reading becomes a data_error naming the source and line, after
// which the parser is no longer good.
class Parser : private NonCopyable {
public:
  // Reads the stream, which it does not own; the name locates statements and errors.
  Parser(IO::Base &stream, const std::string &source);
  ~Parser() override;

  // The next statement; the empty (not valid) statement at the end of the input. Control
  // statements are acted on and skipped, unless raw asks for them too (with `control` set).
  // Throws std::logic_error "Parser::parse() !good" once the parser is not good.
  Statement parse(bool raw = false);

  // Direct loading of binary statements; null and false for syntaxes without it.
  const KeywordDefinition *peek_keyword(std::uint32_t level);
  bool load_directly(std::uint32_t level, Loader &loader, const LoaderAction &action);

  // The current source name: the name given, or "name[part]" after "__src".
  const std::string &get_source() const { return source; }

  // Good and the input not yet exhausted: there may be another statement.
  explicit operator bool() const { return good && !in.exhausted(); }

private:
  enum class Syntax { TEXT, JSON, BINARY };

  void set_syntax(Syntax syntax);
  Statement read_statement();
  void process_control_statement(const Statement &statement);

  Input in;
  std::string main_source;
  std::string source;
  bool good = true;
  std::unique_ptr<ParserMode> mode;
};

}  // namespace Qel::DataFile

#endif
