/*
 * Tests the GLSL preprocessor as the tokenizer drives it. Harness connects the tokenizer's
 * preprocess signal to the preprocessor and turns every preprocessor signal, token and collected
 * error into one ordered list of strings. The first test compares that list with a table of
 * directive texts. The second checks that number and escape conversion failures leave run() as
 * exceptions instead of being collected.
 */
#include "gl/glsl/except.h"
#include "gl/glsl/preprocessor.h"
#include "gl/glsl/tokenizer.h"
#include "strings/lexical.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {
namespace preprocessor_test {

namespace {

using Qel::GL::SL::Preprocessor;
using Qel::GL::SL::Stage;
using Qel::GL::SL::Tokenizer;

// A tokenizer and preprocessor wired as the parser wires them; every signal, token and
// collected error is written to one event list.
struct Harness {
  Tokenizer tokenizer;
  // The tokenizer is declared first, so it is constructed before the preprocessor that takes it.
  Preprocessor preprocessor{tokenizer};
  std::vector<std::string> events;

  Harness() {
    // When the tokenizer raises signal_preprocess, control passes to the preprocessor, as in the
    // parser.
    tokenizer.signal_preprocess.connect([this] { preprocessor.preprocess(); });
    preprocessor.signal_version.connect([this](const Qel::GL::Version &v) {
      std::ostringstream out;
      // Versions print as major and minor, so 450 gives "version 4 50" and 100 gives "version 1
      // 0".
      out << "version " << v.major << " " << v.minor;
      events.push_back(out.str());
    });
    preprocessor.signal_source.connect([this](unsigned n, const std::string &name) {
      events.push_back("source " + std::to_string(n) + " " + name);
    });
    preprocessor.signal_stage_change.connect([this](Stage::Type type) {
      events.push_back(std::string("stage ") + Stage::get_stage_name(type));
    });
    preprocessor.signal_line.connect([this](int source, int line) {
      events.push_back("line " + std::to_string(source) + " " + std::to_string(line));
    });
  }

  std::vector<std::string> run(const std::string &text) {
    source = text;
    tokenizer.begin(source, "x.glsl");
    while (true) {
      try {
        // An empty token marks the end of the input.
        const std::string &token = tokenizer.parse_token();
        if (token.empty())
          return events;
        events.push_back(token);
      } catch (const Qel::GL::SL::invalid_shader_source &e) {
        events.push_back(std::string("!") + e.what());
      }
    }
  }

  std::string source;
};

struct DirectiveCase {
  const char *text;
  // For "#version 151\na", the version signal fires with 1 51 before the check fails. The error is
  // recorded, and reading resumes to give token "a".
  std::vector<std::string> events;
};

// After an error, reading goes on behind the last token the preprocessor consumed; a
// directive word it only peeked at is dropped.
const DirectiveCase directive_cases[] = {
  {"#version 450", {"version 4 50"}},
  {"#version 100", {"version 1 0"}},
  {"#version 460", {"version 4 60"}},
  // Only the versions the APIs define, which the output repeats and a driver would refuse.
  {"#version 151\na", {"version 1 51", "!x.glsl:1: Unknown version 151", "a"}},
  {"#version 0", {"version 0 0", "!x.glsl:1: Unknown version 0"}},
  {"#version 151 core", {"version 1 51", "!x.glsl:1: Unknown version 151"}},
  // Which versions take which profile word, as glslangValidator 12 has it.
  {"#version 330 core", {"version 3 30"}},
  {"#version 150 compatibility", {"version 1 50"}},
  {"#version 300 es", {"version 3 0"}},
  {"#version 310 es\na", {"version 3 10", "a"}},
  {"#version 320 es", {"version 3 20"}},
  {"#version 330 es\na", {"version 3 30", "!x.glsl:1: Version 330 has no profile 'es'", "a"}},
  {"#version 100 es", {"version 1 0", "!x.glsl:1: Version 100 has no profile 'es'"}},
  {"#version 300 core", {"version 3 0", "!x.glsl:1: Version 300 has no profile 'core'"}},
  {"#version 140 compatibility", {"version 1 40", "!x.glsl:1: Version 140 has no profile 'compatibility'"}},
  {"#version 450 embedded", {"version 4 50", "!x.glsl:1: Parse error at 'embedded': expected end of line"}},
  {"#version 300 es x", {"version 3 0", "!x.glsl:1: Parse error at 'x': expected end of line"}},
  {"# version 330", {"version 3 30"}},
  {"#line 20", {"line -1 20"}},
  {"#line 20 2", {"line 2 20"}},
  {"#line 20 2 x", {"!x.glsl:1: Parse error at 'x': expected end of line"}},
  {"#pragma once", {}},
  {"#pragma optimize(on)\na", {"a"}},
  {"#pragma QEL", {"!x.glsl:1: Unrecognized QEL pragma ''"}},
  {"#pragma QEL other", {"!x.glsl:1: Unrecognized QEL pragma 'other'"}},
  {"#pragma QEL stage(shared)", {"!x.glsl:1: Parse error at 'shared': expected stage identifier", ")"}},
  {"#pragma QEL stage(vertex) x", {"stage vertex", "!x.glsl:1: Parse error at 'x': expected end of line"}},
  {"#pragma QEL stage(tess_control)\n#pragma QEL stage(tess_eval)\n#pragma QEL stage(geometry)\n"
   "#pragma QEL stage(fragment)\n#pragma QEL stage(compute)",
   {"stage tess_control", "stage tess_eval", "stage geometry", "stage fragment", "stage compute"}},
  {"#pragma QEL stage vertex", {"!x.glsl:1: Parse error at 'vertex': expected '('"}},
  {"#pragma QEL source(1, name)", {"!x.glsl:1: Parse error at 'name': expected a string literal", ")"}},
  {"#pragma QEL source(2, \"lighting.glsl\")", {"source 2 lighting.glsl"}},
  {"#pragma QEL source(3, \"a\\tb\")", {"source 3 a\tb"}},
  {"#pragma QEL source(4, \"open)", {"!x.glsl:1: Parse error at '': expected ')'"}},
  {"#define X 1", {"!x.glsl:1: Unsupported preprocessor directive 'define'", "X", "1"}},
  {"#ifdef X", {"!x.glsl:1: Unsupported preprocessor directive 'ifdef'", "X"}},
  {"#extension GL_ARB_gpu_shader5 : require",
   {"!x.glsl:1: Unsupported preprocessor directive 'extension'", "GL_ARB_gpu_shader5", ":", "require"}},
  {"#undef X\n#if\n#ifndef\n#else\n#elif\n#endif\n#error",
   {"!x.glsl:1: Unsupported preprocessor directive 'undef'", "X",
    "!x.glsl:2: Unsupported preprocessor directive 'if'",
    "!x.glsl:3: Unsupported preprocessor directive 'ifndef'",
    "!x.glsl:4: Unsupported preprocessor directive 'else'",
    "!x.glsl:5: Unsupported preprocessor directive 'elif'",
    "!x.glsl:6: Unsupported preprocessor directive 'endif'",
    "!x.glsl:7: Unsupported preprocessor directive 'error'"}},
  {"#include \"a\"", {"!x.glsl:1: Parse error at 'include': expected a preprocessor directive", "\"a\""}},
  {"#\na", {"a"}},
  {"a\n\n#version 460\nb", {"a", "version 4 60", "b"}},
};

TEST(Preprocessor, ReadsDirectiveLines) {
  for (const auto &c : directive_cases) {
    // A fresh Harness per case, so no events carry over between cases.
    Harness h;
    EXPECT_EQ(h.run(c.text), c.events) << c.text;
  }
}

TEST(Preprocessor, LetsConversionErrorsEndTheParse) {
  // Each of these holds a number the conversion refuses: a missing version, "3.30", a word for a
  // line, and a negative source index.
  for (const char *text : {"#version", "#version 3.30", "#line x", "#pragma QEL source(-1, \"a\")"}) {
    Harness h;
    EXPECT_THROW(h.run(text), Qel::lexical_error) << text;
  }
  Harness h;
  // An unknown escape in the source name's string ends the parse with std::invalid_argument
  // instead.
  EXPECT_THROW(h.run("#pragma QEL source(1, \"a\\q\")"), std::invalid_argument);
}

}  // namespace

}  // namespace preprocessor_test
}  // namespace
