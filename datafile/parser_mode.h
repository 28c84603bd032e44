#ifndef QEL_DATAFILE_PARSER_MODE_H
#define QEL_DATAFILE_PARSER_MODE_H

#include "core/noncopyable.h"
#include "datafile/input.h"
#include "datafile/statement.h"

#include <cstdint>
#include <string>

namespace Qel::DataFile {

class KeywordDefinition;
class Loader;
class LoaderAction;

// One syntax of the data-file format: reads statements from the parser's Input.
class ParserMode : private NonCopyable {
public:
  ~ParserMode() override;

  // The next statement, or the empty (not valid) statement at the end of the input.
  virtual Statement parse_statement() = 0;
  // Acts on a control statement that the parser does not handle itself; ignored here.
  virtual void process_control_statement(const Statement &statement);
  // The definition of the next statement's keyword at a nesting level, for syntaxes that
  // know it before reading the statement; null here.
  virtual const KeywordDefinition *peek_keyword(std::uint32_t level);
  // Reads the next statement's arguments straight into the action; false here (not done).
  virtual bool load_directly(std::uint32_t level, Loader &loader, const LoaderAction &action);

protected:
  // The mode reads only through the parser's Input and stamps statements with the
  // parser's current source name; both outlive it.
  ParserMode(Input &input, const std::string &source) : in(&input), src(&source) {}

  Input *in;
  const std::string *src;
};

}  // namespace Qel::DataFile

#endif
