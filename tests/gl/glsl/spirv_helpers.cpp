/*
 * Gives the SPIR-V tests their module words and runs the external spirv-val and spirv-dis tools on
 * them. spirv_of compiles a source with the project compiler in mode SPIRV and returns the
 * combined words. validate_spirv and disassemble_spirv each write the words to module.spv in a
 * scratch directory that lives only for that call, then run the tool on the file.
 * spirv_instructions walks the words in memory without any tool.
 */
#include "tests/gl/glsl/spirv_helpers.h"

#include <stdexcept>

#include "gl/glsl/compiler.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

namespace QelTest {

using namespace Qel::GL::SL;

namespace {

// Each word becomes four bytes in host byte order. The returned path lies inside dir, so dir must
// outlive every use of the path.
std::string write_module(const ScratchDir &dir, const SpirVWords &words) {
  std::string path = dir / "module.spv";
  write_bytes(path, std::string(reinterpret_cast<const char *>(words.data()), words.size() * 4));
  return path;
}

}  // namespace

SpirVWords spirv_of(const std::string &source, const Features &target) {
  Compiler compiler(target);
  compiler.set_source(source, "main");
  compiler.compile(Compiler::SPIRV);
  return compiler.get_combined_spirv();
}

// Stops at the first environment that fails. A run that exits with 0 but prints anything also
// counts as a failure, so warnings reach the test.
SpirVCheck validate_spirv(const SpirVWords &words, Qel::GL::GraphicsApi api) {
  ScratchDir dir;
  const std::string path = write_module(dir, words);
  std::vector<const char *> environments = {"spv1.5"};
  if (api == Qel::GL::VULKAN)
    environments.push_back("vulkan1.2");
  for (const char *environment : environments) {
    ProgramRun run;
    run.program = "/usr/bin/spirv-val";
    run.args = {"spirv-val", "--target-env", environment, path};
    ProgramResult result = run_program(run);
    if (result.exit_code || !result.out.empty() || !result.err.empty())
      return {result.exit_code, environment + std::string(": ") + result.out + result.err};
  }
  return {0, ""};
}

std::vector<SpirVWords> spirv_instructions(const SpirVWords &words, std::uint32_t opcode) {
  std::vector<SpirVWords> found;
  // Index 5 skips the five-word header. Each instruction's first word holds its word count in the
  // high 16 bits and its opcode in the low 16. A count of 0 would never advance i, and a count
  // running past the end would read outside the words, so both throw.
  for (std::size_t i = 5; i < words.size();) {
    std::uint32_t count = words[i] >> 16;
    if (!count || i + count > words.size())
      throw std::runtime_error("malformed SPIR-V");
    if ((words[i] & 0xFFFF) == opcode)
      found.emplace_back(words.begin() + static_cast<std::ptrdiff_t>(i + 1),
                         words.begin() + static_cast<std::ptrdiff_t>(i + count));
    i += count;
  }
  return found;
}

std::string disassemble_spirv(const SpirVWords &words, bool raw_ids) {
  ScratchDir dir;
  ProgramRun run;
  run.program = "/usr/bin/spirv-dis";
  run.args = {"spirv-dis", "--no-header", write_module(dir, words)};
  // Inserting at begin() + 2 puts the flag after --no-header and before the module path.
  if (raw_ids)
    run.args.insert(run.args.begin() + 2, "--raw-id");
  ProgramResult result = run_program(run);
  // A failure comes back as text rather than an exception, so a comparison against expected text
  // shows the tool's message.
  return result.exit_code ? "spirv-dis failed: " + result.err : result.out;
}

}  // namespace QelTest
