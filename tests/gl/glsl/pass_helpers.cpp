/*
 * Test helpers that parse a GLSL source into a module readied the way the compiler driver readies
 * it, print a stage back as GLSL text, and have glslangValidator check such text. PreparedModule
 * owns the ModuleCache that holds the parsed module. Its constructor prepares every stage before
 * any is resolved. stage() and resolve() then work on that same module.
 */
#include "pass_helpers.h"

#include <stdexcept>

#include "gl/glsl/formatter.h"
#include "gl/glsl/resolve.h"
#include "resolve_helpers.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

using namespace Qel::GL::SL;

namespace QelTest {

PreparedModule::PreparedModule(const std::string &source, Qel::GL::GraphicsApi api) {
  // The module lives in the cache member, so module_ is valid only while this PreparedModule
  // lives.
  module_ = &cache.add_module(source, "x.glsl");
  for (Stage &stage : module_->stages) {
    // Declarations are copied in before resolving, so the stage's names can bind to the built-in
    // and shared declarations.
    copy_declarations_in_front(*module_, stage);
    stage.required_features.target_api = api;
  }
  resolve();
}

Stage &PreparedModule::stage(Stage::Type type) {
  for (Stage &stage : module_->stages)
    if (stage.type == type)
      return stage;
  throw std::logic_error("PreparedModule: no such stage in the source");
}

void PreparedModule::resolve() {
  for (Stage &stage : module_->stages)
    Qel::GL::SL::resolve(stage, RESOLVE_ALL);
}

std::string glsl(const Stage &stage) {
  return Formatter().apply(stage);
}

std::string glsl_body(const Stage &stage) {
  std::string text = glsl(stage);
  // A leading newline means there is no header, so only that newline goes.
  if (text.rfind("\n", 0) == 0)
    return text.substr(1);
  // Otherwise everything up to and including the first blank line is dropped: "#version 300
  // es\n\nin vec2 uv;" gives "in vec2 uv;". With no blank line the whole text is kept.
  std::string::size_type end = text.find("\n\n");
  return end == std::string::npos ? text : text.substr(end + 2);
}

GlslangResult run_glslang(const std::string &text, Stage::Type type) {
  // The stage type indexes this table directly, so its order must follow Stage::Type's numbering;
  // glslangValidator picks the stage from the file's extension.
  static const char *const suffixes[] = {"", "vert", "tesc", "tese", "geom", "frag", "comp"};
  ScratchDir dir;
  std::string path = dir / (std::string("stage.") + suffixes[type]);
  write_bytes(path, text);
  ProgramRun run;
  run.program = "/usr/bin/glslangValidator";
  run.args = {"glslangValidator", path};
  ProgramResult result = run_program(run);
  // The log is standard output followed by standard error.
  return {result.exit_code, result.out + result.err};
}

}  // namespace QelTest
