/*
 * Runs a python3 script from the source tree's tests/demoscene folder with the given arguments and
 * returns its standard output. A nonzero exit adds a test failure but still returns the output.
 * hex_bytes decodes pairs of digits, so "0aff" gives {10, 255}.
 */
#include "tests/demoscene/reference_helpers.h"

#include <gtest/gtest.h>
#include "tests/support/project_paths.h"
#include "tests/support/subprocess.h"

namespace QelTest {

std::string demo_reference_output(const std::string &script, const std::vector<std::string> &args) {
  ProgramRun reference;
  reference.program = "/usr/bin/python3";
  reference.args = {"python3", QelTest::source_dir() + "/tests/demoscene/" + script};
  reference.args.insert(reference.args.end(), args.begin(), args.end());
  const ProgramResult result = run_program(reference);
  if (result.exit_code != 0)
    ADD_FAILURE() << script << " failed: " << result.err;
  return result.out;
}

std::vector<std::uint8_t> hex_bytes(const std::string &hex) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(hex.size() / 2);
  // An odd trailing digit is ignored, and a non-hex pair makes std::stoi throw.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

}  // namespace QelTest
