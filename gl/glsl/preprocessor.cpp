#include "gl/glsl/preprocessor.h"

#include "gl/glsl/except.h"
#include "gl/glsl/tokenizer.h"
#include "strings/format.h"
#include "strings/lexical.h"
#include "strings/utils.h"

#include <algorithm>
#include <iterator>

namespace Qel::GL::SL {

namespace {

const char *const unsupported_directives[] = {
  "define", "undef", "if", "ifdef", "ifndef", "else", "elif", "endif", "error", "extension"};

struct StageName {
  const char *name;
  Stage::Type type;
};

const StageName stage_names[] = {
  {"vertex", Stage::VERTEX},     {"tess_control", Stage::TESS_CONTROL}, {"tess_eval", Stage::TESS_EVAL},
  {"geometry", Stage::GEOMETRY}, {"fragment", Stage::FRAGMENT},         {"compute", Stage::COMPUTE},
};

// The versions OpenGL and OpenGL ES define; a driver refuses any other.
const std::uint32_t language_versions[] = {100, 110, 120, 130, 140, 150, 300, 310, 320,
                                           330, 400, 410, 420, 430, 440, 450, 460};

}  // namespace

Preprocessor::Preprocessor(Tokenizer &t) : tokenizer(t) {
}

Preprocessor::~Preprocessor() = default;

void Preprocessor::preprocess() {
  const std::string &directive = tokenizer.peek_token();
  if (directive == "pragma") {
    preprocess_pragma();
  } else if (directive == "version") {
    preprocess_version();
  } else if (directive == "line") {
    preprocess_line();
  } else if (std::find(std::begin(unsupported_directives), std::end(unsupported_directives), directive) !=
             std::end(unsupported_directives)) {
    throw invalid_shader_source(tokenizer.get_location(), "Unsupported preprocessor directive '%s'", directive);
  } else if (!directive.empty()) {
    throw parse_error(tokenizer.get_location(), directive, "a preprocessor directive");
  }
}

void Preprocessor::preprocess_version() {
  tokenizer.expect("version");
  std::uint32_t number = parse_number();
  // The number is split as major and minor, so 450 gives Version(4, 50) and 300 gives Version(3,
  // 0). The signal is emitted before the profile and list checks, so listeners see the version
  // even when the line is then rejected.
  signal_version.emit(Version(number / 100, number % 100));
  // The profile adds nothing to the number: 3.00 to 3.20 are OpenGL ES's alone, and the
  // target decides the profile of the output. It must still be one the version has.
  const std::string profile = tokenizer.peek_token();
  if (profile == "es" || profile == "core" || profile == "compatibility") {
    tokenizer.parse_token();
    const bool es_version = number == 300 || number == 310 || number == 320;
    // For example, "300 es" and "450 core" pass, while "300 core", "450 es" and "140 core" are
    // rejected, the last because it is below 150.
    if ((profile == "es") != es_version || number < 150)
      throw invalid_shader_source(tokenizer.get_location(),
                                  format("Version %u has no profile '%s'", number, profile));
  }
  expect_end_of_line();
  // A number outside the table is rejected only after the rest of the line has been checked.
  if (std::find(std::begin(language_versions), std::end(language_versions), number) == std::end(language_versions))
    throw invalid_shader_source(tokenizer.get_location(), format("Unknown version %u", number));
}

void Preprocessor::preprocess_line() {
  tokenizer.expect("line");
  std::uint32_t line = parse_number();
  int source = -1;
  const std::string &token = tokenizer.parse_token();
  if (!token.empty())
    source = static_cast<int>(lexical_cast<std::uint32_t>(token));
  expect_end_of_line();
  signal_line.emit(source, static_cast<int>(line));
}

void Preprocessor::preprocess_pragma() {
  tokenizer.expect("pragma");
  // Other pragmas belong to other compilers; the tokenizer skips the rest of the line.
  if (tokenizer.parse_token() != "QEL")
    return;
  const std::string &kind = tokenizer.peek_token();
  if (kind == "stage")
    preprocess_stage();
  else if (kind == "source")
    preprocess_source();
  else
    throw invalid_shader_source(tokenizer.get_location(), "Unrecognized QEL pragma '%s'", kind);
  // Both stage and source must end the line here.
  expect_end_of_line();
}

void Preprocessor::preprocess_stage() {
  tokenizer.expect("stage");
  tokenizer.expect("(");
  const std::string &name = tokenizer.parse_token();
  auto found = std::find_if(std::begin(stage_names), std::end(stage_names),
                            [&](const StageName &s) { return name == s.name; });
  if (found == std::end(stage_names))
    throw parse_error(tokenizer.get_location(), name, "stage identifier");
  tokenizer.expect(")");
  signal_stage_change.emit(found->type);
}

void Preprocessor::preprocess_source() {
  tokenizer.expect("source");
  tokenizer.expect("(");
  std::uint32_t number = parse_number();
  tokenizer.expect(",");
  const std::string &literal = tokenizer.parse_token();
  if (literal.empty() || literal[0] != '"')
    throw parse_error(tokenizer.get_location(), literal, "a string literal");
  // The last character goes even when the literal was not closed on the line.
  std::string name = c_unescape(literal.substr(1, literal.size() >= 2 ? literal.size() - 2 : 0));
  tokenizer.expect(")");
  signal_source.emit(number, name);
}

std::uint32_t Preprocessor::parse_number() {
  return lexical_cast<std::uint32_t>(tokenizer.parse_token());
}

void Preprocessor::expect_end_of_line() {
  // An empty token marks the end of the line; anything else left over is an error.
  const std::string &token = tokenizer.parse_token();
  if (!token.empty())
    throw parse_error(tokenizer.get_location(), token, "end of line");
}

}  // namespace Qel::GL::SL
