/*
 * Moves SPIR-V between SpirVModule and bytes for tests. Fixture files and word vectors are read
 * into a module through load_code. Modules are written back as raw words into a scratch directory
 * so the spirv-val and spirv-dis tools can read them, and their output comes back as text.
 */
#include "tests/gl/core/spirv_helpers.h"

#include <cstring>
#include "io/memory.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

namespace QelTest {

namespace {

// Writes each word as 4 bytes in host byte order into module.spv; the returned path is only usable
// while dir exists, so callers keep dir alive across the tool run.
std::string write_code(const ScratchDir &dir, const Qel::GL::SpirVModule &module) {
  const std::vector<std::uint32_t> &code = module.get_code();
  std::string path = dir / "module.spv";
  write_bytes(path, std::string(reinterpret_cast<const char *>(code.data()), code.size() * 4));
  return path;
}

}  // namespace

std::unique_ptr<Qel::GL::SpirVModule> load_fixture(const std::string &name) {
  return load_words([&name] {
    std::string bytes = read_bytes(QelTest::binary_dir() + "/tests/fixtures/spirv/" + name + ".spv");
    // Dividing by 4 drops any trailing partial word.
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
  }());
}

std::unique_ptr<Qel::GL::SpirVModule> load_words(const std::vector<std::uint32_t> &words) {
  auto module = std::make_unique<Qel::GL::SpirVModule>();
  Qel::IO::Memory input(reinterpret_cast<const char *>(words.data()), words.size() * 4);
  module->load_code(input);
  return module;
}

std::string validation_errors(const Qel::GL::SpirVModule &module, const char *environment) {
  ScratchDir dir;
  ProgramRun run;
  run.program = "/usr/bin/spirv-val";
  run.args = {"spirv-val", "--target-env", environment, write_code(dir, module)};
  ProgramResult result = run_program(run);
  // Gives an empty string when exit code is 0, otherwise stdout, stderr and the exit code joined.
  return result.exit_code == 0 ? std::string() : result.out + result.err + " (exit " + std::to_string(result.exit_code) + ")";
}

std::string disassemble(const Qel::GL::SpirVModule &module) {
  ScratchDir dir;
  // The path is single-quoted for the shell; dir lives until shell_output returns.
  return shell_output("spirv-dis --no-header '" + write_code(dir, module) + "'");
}

}  // namespace QelTest
