#include "datafile/parser.h"

#include "datafile/binary_parser.h"
#include "datafile/except.h"
#include "datafile/json_parser.h"
#include "datafile/parser_mode.h"
#include "datafile/text_parser.h"
#include "strings/format.h"

#include <stdexcept>

namespace Qel::DataFile {

Parser::Parser(IO::Base &stream, const std::string &source_name)
    : in(stream), main_source(source_name), source(source_name) {
  int first = in.peek();
  set_syntax(first == '[' || first == '{' ? Syntax::JSON : Syntax::TEXT);
}

Parser::~Parser() = default;

// The one place where a syntax's reader is chosen.
void Parser::set_syntax(Syntax syntax) {
  mode.reset();
  switch (syntax) {
  case Syntax::TEXT:
    mode = std::make_unique<TextParser>(in, source);
    break;
  case Syntax::JSON:
    mode = std::make_unique<JsonParser>(in, source);
    break;
  case Syntax::BINARY:
    mode = std::make_unique<BinaryParser>(in, source);
    break;
  }
}

Statement Parser::parse(bool raw) {
  if (!good)
    throw std::logic_error("Parser::parse() !good");
  // One variable at function scope returned on every way out, so the statement is
  // built in the caller's place (a variable declared in the loop was moved out).
  Statement statement = read_statement();
  while (!raw && statement.control) {
    if (!good) {
      statement = Statement();
      break;
    }
    statement = read_statement();
  }
  return statement;
}

namespace {

// Runs a step of reading a statement; a failure stops the parser, and anything but a
// data_error is located at the current line. The result is returned as built.
template <typename Step, typename Fail>
decltype(auto) guarded(Step &&step, Fail &&fail) {
  try {
    return step();
  } catch (const data_error &) {
    fail(nullptr);
    throw;
  } catch (const std::exception &error) {
    fail(&error);
    throw;
  }
}

}  // namespace

// Built in place and returned without a move: this runs once per statement. The try
// blocks sit in guarded, as a variable declared inside one is not built in place.
Statement Parser::read_statement() {
  const auto fail = [this](const std::exception *error) {
    good = false;
    if (error)
      throw data_error(source, in.get_line(), *error);
  };
  Statement statement = guarded([this] { return mode->parse_statement(); }, fail);
  if (statement.keyword.str().starts_with("__")) {
    statement.control = true;
    guarded([&] { process_control_statement(statement); }, fail);
  }
  return statement;
}

void Parser::process_control_statement(const Statement &statement) {
  const std::string &keyword = statement.keyword;
  if (keyword == "__bin") {
    set_syntax(Syntax::BINARY);
    // Line feeds that end the "__bin" line are not binary data.
    while (in.peek() == '\n')
      in.get();
  } else if (keyword == "__text") {
    set_syntax(Syntax::TEXT);
  } else if (keyword == "__src") {
    if (statement.args.empty())
      throw type_mismatch(typeid(std::string), typeid(void));
    const std::string &part = statement.args.front().value.value<std::string>();
    source = part.empty() ? main_source : format("%s[%s]", main_source, part);
  } else if (keyword == "__end") {
    good = false;
  } else if (keyword == "__z") {
    if (in.is_decompressing())
      throw data_error(source, in.get_line(), "__z: the input is already compressed");
    in.set_decompress();
  } else {
    mode->process_control_statement(statement);
  }
}

const KeywordDefinition *Parser::peek_keyword(std::uint32_t level) {
  if (!good)
    return nullptr;
  // Control statements are acted on here, so the caller only ever sees ordinary keywords.
  while (good) {
    const KeywordDefinition *definition = mode->peek_keyword(level);
    if (!definition || definition->keyword.compare(0, 2, "__") != 0)
      return definition;
    Statement statement = mode->parse_statement();
    statement.control = true;
    process_control_statement(statement);
  }
  return nullptr;
}

bool Parser::load_directly(std::uint32_t level, Loader &loader, const LoaderAction &action) {
  peek_keyword(level);
  return mode->load_directly(level, loader, action);
}

}  // namespace Qel::DataFile
