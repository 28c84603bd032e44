#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gl/glsl/tree_utils.h"
#include "pipeline_helpers.h"
#include "resolve_helpers.h"

namespace {
namespace constant_id_assigner_test {

using namespace Qel::GL::SL;

namespace {

// Returns -3 when no variable of that name exists and passes -2 as the fallback when it has no
// constant_id value, so neither sentinel can equal an expected id, which is never negative.
std::int32_t constant_id(Stage &stage, const std::string &name) {
  VariableDeclaration *constant = QelTest::find_variable(stage, name);
  return constant ? get_layout_value(constant->layout.get(), "constant_id", -2) : -3;
}

// want maps each constant name to the id expected in both stages; declared names left out of want
// are not checked.
struct IdCase {
  const char *name;
  const char *shared;
  const char *vertex;
  const char *fragment;
  std::map<std::string, std::int32_t> want;
};

// The numbers are the FNV-1a hashes of the names modulo 2^31, computed with Python.
// "cepavf" and "cyqbfb" collide at 32614; "aa4h0MK" hashes to 5.
const IdCase id_cases[] = {
    {"each name gets its hash",
     "layout(constant_id=auto) const int quality = 1;\n"
     "layout(constant_id=auto) const int levels = 2;\n"
     "layout(constant_id=auto) const bool mode = true;\n",
     "",
     "",
     {{"quality", 450187302}, {"levels", 558348010}, {"mode", 1819205650}}},
    {"colliding names take the next free number in order met",
     "layout(constant_id=auto) const int cyqbfb = 1;\n"
     "layout(constant_id=auto) const int cepavf = 2;\n",
     "",
     "",
     {{"cyqbfb", 32614}, {"cepavf", 32615}}},
    {"an explicit number pushes an automatic one up",
     "layout(constant_id=auto) const int aa4h0MK = 1;\n"
     "layout(constant_id=5) const int fixed_five = 2;\n",
     "",
     "",
     {{"aa4h0MK", 6}, {"fixed_five", 5}}},
    {"an explicit number in one stage serves the automatic one of the same name",
     "",
     "layout(constant_id=17) const int quality = 3;\n",
     "layout(constant_id=auto) const int quality = 1;\n",
     {{"quality", 17}}},
};

TEST(ConstantIdAssigner, NumbersAutomaticConstants) {
  for (const IdCase &c : id_cases) {
    // Builds one source per case: the shared text first, then a vertex stage writing gl_Position
    // and a fragment stage writing frag_color, each preceded by that case's stage text.
    QelTest::PipelineRun run(std::string(c.shared) +
                             "#pragma QEL stage(vertex)\n" +
                             c.vertex + "void main() { gl_Position = vec4(0.0); }\n"
                             "#pragma QEL stage(fragment)\n" +
                             c.fragment +
                             "out vec4 frag_color;\n"
                             "void main() { frag_color = vec4(1.0); }\n");
    // The ids are read only after generate has run over the whole pipeline.
    run.generate();
    for (const auto &[name, id] : c.want) {
      // Checking both stages also covers the last case, where the explicit 17 in the vertex stage
      // must become the fragment stage's automatic number.
      EXPECT_EQ(constant_id(run.stage(Stage::VERTEX), name), id) << c.name << ": " << name;
      EXPECT_EQ(constant_id(run.stage(Stage::FRAGMENT), name), id) << c.name << ": " << name;
    }
  }
}

}  // namespace

}  // namespace constant_id_assigner_test
}  // namespace
