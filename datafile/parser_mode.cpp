/*
 * Defaults for syntaxes without the optional steps: control statements ignored, no keyword peeked,
 * direct loading declined.
 */
#include "datafile/parser_mode.h"

namespace Qel::DataFile {

ParserMode::~ParserMode() = default;

void ParserMode::process_control_statement(const Statement &) {}

const KeywordDefinition *ParserMode::peek_keyword(std::uint32_t) { return nullptr; }

bool ParserMode::load_directly(std::uint32_t, Loader &, const LoaderAction &) { return false; }

}  // namespace Qel::DataFile
