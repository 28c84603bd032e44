// Every shading module of the project (the renderer's library, the data's, the test
// shaders, the fuzz seeds and the modules that showed faults) compiled
// for a program for every target of the features table: each stage the compiler writes
// passes glslangValidator at the version and profile it states, each SPIR-V module passes
// spirv-val for SPIR-V 1.5 and Vulkan 1.2, or the compile fails with errors located in
// the module. Which targets refuse which module, and why, is listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gl/glsl/compiler.h"
#include "gl/glsl/except.h"
#include "tests/support/glslang_config.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shader_validation.h"
#include "tests/support/subprocess.h"
#include "tests/support/text_pattern.h"

namespace {
namespace target_sweep_test {

namespace {

using namespace Qel::GL::SL;
using Qel::GL::Version;

// One target of the sweep: the API and version that the compiler's features are built from, and a
// label. The label appears in expected_refusals and in every failure message. Labels are compared
// as text, so renaming one means rewriting every row that lists it.
struct Target {
  Qel::GL::GraphicsApi api;
  Version api_version;
  const char *name;
};

// Every GL version from 2.0 to 4.6 and every ES version from 2.0 to 3.2, plus Vulkan 1.2, which is
// compiled to SPIR-V instead of GLSL: eighteen targets. Refusing targets are joined into a row's
// list in this array order, which is why a row reads "GL 2.0, GL 2.1, ES 2.0". Adding a target
// changes every row whose module it refuses, at the new target's array position.
const Target targets[] = {
    {Qel::GL::OPENGL, {2, 0}, "GL 2.0"},    {Qel::GL::OPENGL, {2, 1}, "GL 2.1"},
    {Qel::GL::OPENGL, {3, 0}, "GL 3.0"},    {Qel::GL::OPENGL, {3, 1}, "GL 3.1"},
    {Qel::GL::OPENGL, {3, 2}, "GL 3.2"},    {Qel::GL::OPENGL, {3, 3}, "GL 3.3"},
    {Qel::GL::OPENGL, {4, 0}, "GL 4.0"},    {Qel::GL::OPENGL, {4, 1}, "GL 4.1"},
    {Qel::GL::OPENGL, {4, 2}, "GL 4.2"},    {Qel::GL::OPENGL, {4, 3}, "GL 4.3"},
    {Qel::GL::OPENGL, {4, 4}, "GL 4.4"},    {Qel::GL::OPENGL, {4, 5}, "GL 4.5"},
    {Qel::GL::OPENGL, {4, 6}, "GL 4.6"},    {Qel::GL::OPENGL_ES, {2, 0}, "ES 2.0"},
    {Qel::GL::OPENGL_ES, {3, 0}, "ES 3.0"}, {Qel::GL::OPENGL_ES, {3, 1}, "ES 3.1"},
    {Qel::GL::OPENGL_ES, {3, 2}, "ES 3.2"}, {Qel::GL::VULKAN, {1, 2}, "SPIR-V"},
};

// Reads the whole file in binary mode, so line endings and every byte pass through unchanged. A
// file that cannot be opened yields an empty text, which has no main and is then dropped by
// project_modules.
std::string read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// name is the module's path relative to the source directory, such as "data/screen_bg.glsl". It is
// both the name given to set_source and the first field of a refusal row. text is the file's
// content.
struct ProjectModule {
  std::string name;
  std::string text;
};

// The modules of one folder of the project that have a main function: the others are
// imported by them, not made into programs.
std::vector<ProjectModule> project_modules(const std::string &folder) {
  // Entries come from the folder itself, not its subfolders. A file qualifies by a .glsl extension
  // or, for files without one such as the fuzz seeds, by a name starting "seed-".
  std::vector<std::filesystem::path> files;
  // The absolute folder is source_dir(), a slash and the folder. A missing folder makes
  // directory_iterator throw, which fails that folder's test.
  for (const auto &entry : std::filesystem::directory_iterator(QelTest::source_dir() + "/" + folder))
    if (entry.path().extension() == ".glsl" || entry.path().filename().string().starts_with("seed-"))
      files.push_back(entry.path());
  // directory_iterator yields entries in no fixed order. Sorting the paths fixes the order of
  // compiles, and with it the numbering of the scratch files, so runs repeat.
  std::sort(files.begin(), files.end());
  std::vector<ProjectModule> modules;
  for (const std::filesystem::path &file : files) {
    // The kept name is the folder plus the file name, so it matches the rows of expected_refusals,
    // such as "fuzz/corpus/shader_compile/seed-05".
    std::string text = read_file(file);
    // A plain substring test: "void main" anywhere in the text, even in a comment, makes the file
    // a program. A main written with other spacing does not.
    if (text.find("void main") != std::string::npos)
      modules.push_back({folder + "/" + file.filename().string(), text});
  }
  return modules;
}

// Indexed directly by the integer value of Stage::Type, with an empty suffix at index zero. The
// entries must stay in the order of that type's values, and a new stage type needs a new entry
// here.
const char *suffix_of(Stage::Type type) {
  static const char *const suffixes[] = {"", "vert", "tesc", "tese", "geom", "frag", "comp"};
  return suffixes[type];
}

// The first error of a failed compile, or empty when it holds no error with a line of a
// source of the module ("<name>:<line>: <message>", the line at least 1).
std::string first_located_error(const std::string &failure) {
  // Static, so the pattern is built once for all calls. The capture is the message after
  // "<name>:<line>: ", with a line of at least 1. For "module.glsl:12: Operator << is not
  // supported" it gives "Operator << is not supported", while a line numbered 0 does not match.
  static const QelTest::TextPattern located("[^:]+:[1-9][0-9]*: (.*)");
  std::istringstream lines(failure);
  // Lines are scanned in order and the first match wins. A module refused for several reasons is
  // listed under its first one only, and later errors never reach the table.
  for (std::string line; std::getline(lines, line);)
    if (const auto match = located.match(line))
      return (*match)[1];
  // An empty result makes the caller's EXPECT_NE fail and print the whole failure text.
  return "";
}

// spirv-val over many files, in one shell started once: the names of the files it refused
// for SPIR-V 1.5 or Vulkan 1.2, with its log.
std::map<std::string, std::string> spirv_val_refusals(const std::string &dir, const std::vector<std::string> &files) {
  // All files go to one shell, which is started once while spirv-val is started per file and
  // environment. For each file, and for each of spv1.5 and vulkan1.2, the script runs spirv-val.
  // When it exits nonzero, the script echoes the path, the environment and the log's first line on
  // one line. The shell's own exit status is not examined.
  QelTest::ProgramRun run;
  run.program = "/bin/sh";
  // The trailing "sh" becomes the script's $0, so the paths appended below are $1 onward, which
  // "for f;" walks through.
  run.args = {"sh", "-c",
              "for f; do for e in spv1.5 vulkan1.2; do "
              "log=$(spirv-val --target-env $e \"$f\" 2>&1) || echo \"$f $e: $(echo \"$log\" | head -n 1)\"; "
              "done; done",
              "sh"};
  // Each path is dir, a slash and the name; the parsing below strips that prefix to recover the
  // bare name.
  for (const std::string &file : files)
    run.args.push_back(dir + "/" + file);
  // Only standard output is read, and each echoed line stands for one refusal.
  QelTest::ProgramResult result = QelTest::run_program(run);
  // Maps a bare file name to its refusal lines, each ending in a newline.
  std::map<std::string, std::string> refused;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    // Splits at the first space. With dir "/tmp/s" (6 characters), the line "/tmp/s/3.spv spv1.5:
    // error..." has its space at 12. That gives the key substr(7, 12 - 6 - 1) = "3.spv" and
    // appends "spv1.5: error..." with a newline. A file refused in both environments collects two
    // lines under one key.
    std::string::size_type space = line.find(' ');
    refused[line.substr(dir.size() + 1, space - dir.size() - 1)] += line.substr(space + 1) + "\n";
  }
  // Files accepted in both environments do not appear, so an empty map means every SPIR-V file
  // passed.
  return refused;
}

// One row: a module, the targets whose compile of it failed with the same first located error, and
// that error. The test rebuilds rows from a std::map keyed by module and reason, then compares the
// whole text at once. So a folder's rows must be ordered by module name and then by reason in byte
// order. For example, "_colorcurve.glsl" comes before "cubemap_effect.glsl" because '_' sorts
// before 'c'.
struct Refusal {
  const char *module;
  // The targets that refuse the module for this reason, separated by ", ".
  const char *targets;
  // The message as first_located_error returns it, or "not loaded: " followed by the exception
  // text when an import is missing. It carries no line number, so a module's lines can move
  // without changing its rows.
  const char *reason;
};

// Reviewed: each is what the target lacks, or a fault the module was kept to show.
const Refusal expected_refusals[] = {
    {"gl/builtin/_ambientocclusion_combine.glsl", "GL 2.0, GL 2.1, ES 2.0",
     "Function textureSize is not supported"},
    {"gl/builtin/_ambientocclusion_occlude.glsl", "GL 2.0, GL 2.1, ES 2.0",
     "Function textureSize is not supported"},
    {"gl/builtin/_colorcurve.glsl", "ES 2.0, ES 3.0, ES 3.1, ES 3.2",
     "Type sampler1D is not supported"},
    {"gl/builtin/_envmap_irradiance.glsl", "GL 3.2, GL 3.3",
     "Function bitfieldReverse is not supported"},
    {"gl/builtin/_envmap_irradiance.glsl", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, ES 2.0, ES 3.0, ES 3.1",
     "Stage geometry is not supported"},
    {"gl/builtin/_envmap_specular.glsl", "GL 3.2, GL 3.3",
     "Function bitfieldReverse is not supported"},
    {"gl/builtin/_envmap_specular.glsl", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, ES 2.0, ES 3.0, ES 3.1",
     "Stage geometry is not supported"},
    {"gl/builtin/_pbr_fresnel_lookup.glsl", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, GL 3.2, GL 3.3, ES 2.0, ES 3.0",
     "Function bitfieldReverse is not supported"},
    {"gl/builtin/cubemap_effect.glsl", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, ES 2.0, ES 3.0, ES 3.1",
     "Stage geometry is not supported"},
    {"gl/builtin/splat.glsl", "GL 2.0, GL 2.1, ES 2.0",
     "Type uvec4 is not supported"},
    {"data/screen_bg.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"data/screen_chars.glsl", "GL 2.0, GL 2.1, ES 2.0",
     "Type uvec4 is not supported"},
    {"data/screen_model.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/spirv_golden/compute.glsl", "GL 2.0, GL 2.1, GL 3.0, ES 2.0",
     "Layout qualifiers require GLSL 1.40"},
    {"tests/gl/glsl/spirv_golden/compute.glsl", "GL 3.1, GL 3.2, GL 3.3, GL 4.0, GL 4.1, GL 4.2, ES 3.0",
     "Stage compute is not supported"},
    {"tests/gl/glsl/spirv_golden/control_flow.glsl", "GL 2.0, GL 2.1, ES 2.0",
     "Integer varyings are not supported"},
    {"tests/gl/glsl/spirv_golden/interface.glsl", "GL 2.0, ES 2.0, ES 3.0, ES 3.1, ES 3.2",
     "Interpolation qualifier noperspective is not supported"},
    {"tests/gl/glsl/spirv_golden/textures.glsl", "GL 2.0, GL 2.1",
     "Function max is not supported"},
    {"tests/gl/glsl/spirv_golden/textures.glsl", "GL 3.0, GL 3.1, GL 3.2, GL 3.3, GL 4.0, GL 4.1, GL 4.2, GL 4.3, GL 4.4, ES 3.0",
     "Function mix is not supported"},
    {"tests/gl/glsl/spirv_golden/textures.glsl", "ES 2.0",
     "Type sampler2DShadow is not supported"},
    {"tests/gl/glsl/faults/anonymous-block-member-name.glsl", "GL 2.0, ES 2.0",
     "Variable gl_VertexID is not supported"},
    {"tests/gl/glsl/faults/buffer-block-old-target.glsl", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, GL 3.2, GL 3.3, GL 4.0, GL 4.1, ES 2.0, ES 3.0",
     "Storage blocks are not supported"},
    {"tests/gl/glsl/faults/conditional-assignment.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/constant-index-out-of-range.glsl", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, GL 3.2, GL 3.3, GL 4.0, GL 4.1, GL 4.2, GL 4.3, GL 4.4, GL 4.5, GL 4.6, ES 2.0, ES 3.0, ES 3.1, ES 3.2, SPIR-V",
     "Index 7 out of range for 'vec4'"},
    {"tests/gl/glsl/faults/declared-not-defined.glsl", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, GL 3.2, GL 3.3, GL 4.0, GL 4.1, GL 4.2, GL 4.3, GL 4.4, GL 4.5, GL 4.6, ES 2.0, ES 3.0, ES 3.1, ES 3.2, SPIR-V",
     "Call to undefined function 'f'"},
    {"tests/gl/glsl/faults/depth-range-early-return.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/eliminated-branch-capture-2.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/eliminated-branch-capture.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/es-uint-precision.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/es-uint-precision.glsl", "GL 2.0, GL 2.1, ES 2.0",
     "Type uint is not supported"},
    {"tests/gl/glsl/faults/es-version-roundtrip.glsl", "ES 2.0",
     "Version 3.00 is above the target's 1.00"},
    {"tests/gl/glsl/faults/es-version-roundtrip.glsl", "GL 2.0",
     "Version 3.00 is above the target's 1.10"},
    {"tests/gl/glsl/faults/es-version-roundtrip.glsl", "GL 2.1",
     "Version 3.00 is above the target's 1.20"},
    {"tests/gl/glsl/faults/es-version-roundtrip.glsl", "GL 3.0",
     "Version 3.00 is above the target's 1.30"},
    {"tests/gl/glsl/faults/es-version-roundtrip.glsl", "GL 3.1",
     "Version 3.00 is above the target's 1.40"},
    {"tests/gl/glsl/faults/es-version-roundtrip.glsl", "GL 3.2",
     "Version 3.00 is above the target's 1.50"},
    {"tests/gl/glsl/faults/explicit-in-parameter.glsl", "GL 2.0, ES 2.0",
     "Variable gl_VertexID is not supported"},
    {"tests/gl/glsl/faults/float-literal-round-trip.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/float-literal-round-trip.glsl", "GL 2.0, ES 2.0",
     "Variable gl_VertexID is not supported"},
    {"tests/gl/glsl/faults/formatter-parentheses.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/function-name-taken-by-split.glsl", "GL 2.0, ES 2.0",
     "Variable gl_VertexID is not supported"},
    {"tests/gl/glsl/faults/geometry-array-locations.glsl", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, ES 2.0, ES 3.0, ES 3.1",
     "Stage geometry is not supported"},
    {"tests/gl/glsl/faults/initializer-side-effects.glsl", "GL 2.0, ES 2.0",
     "Variable gl_VertexID is not supported"},
    {"tests/gl/glsl/faults/inliner-evaluation-order-2.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/inliner-evaluation-order.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/inout-swizzle-early-return.glsl", "GL 2.0, ES 2.0",
     "Variable gl_VertexID is not supported"},
    {"tests/gl/glsl/faults/int-min-literal.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/integer-varying-flat.glsl", "GL 2.1",
     "Integer varyings are not supported"},
    {"tests/gl/glsl/faults/integer-varying-flat.glsl", "GL 2.0, ES 2.0",
     "Integer vertex inputs are not supported"},
    {"tests/gl/glsl/faults/integer-varying-flat.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/integer-varying-old-targets.glsl", "GL 2.1",
     "Integer varyings are not supported"},
    {"tests/gl/glsl/faults/integer-varying-old-targets.glsl", "GL 2.0, ES 2.0",
     "Integer vertex inputs are not supported"},
    {"tests/gl/glsl/faults/integer-varying-old-targets.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/line-directive-blank.glsl", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, GL 3.2, GL 3.3, GL 4.0, GL 4.1, GL 4.2, GL 4.3, GL 4.4, GL 4.5, GL 4.6, ES 2.0, ES 3.0, ES 3.1, ES 3.2, SPIR-V",
     "Use of undeclared variable 'nope'"},
    {"tests/gl/glsl/faults/line-drift-old-version.glsl", "ES 2.0",
     "Version 1.50 is above the target's 1.00"},
    {"tests/gl/glsl/faults/line-drift-old-version.glsl", "GL 2.0",
     "Version 1.50 is above the target's 1.10"},
    {"tests/gl/glsl/faults/line-drift-old-version.glsl", "GL 2.1",
     "Version 1.50 is above the target's 1.20"},
    {"tests/gl/glsl/faults/line-drift-old-version.glsl", "GL 3.0",
     "Version 1.50 is above the target's 1.30"},
    {"tests/gl/glsl/faults/line-drift-old-version.glsl", "GL 3.1",
     "Version 1.50 is above the target's 1.40"},
    {"tests/gl/glsl/faults/octal-literal.glsl", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, GL 3.2, GL 3.3, GL 4.0, GL 4.1, GL 4.2, GL 4.3, GL 4.4, GL 4.5, GL 4.6, ES 2.0, ES 3.0, ES 3.1, ES 3.2, SPIR-V",
     "Syntax error near '010': Octal numeric literal not supported"},
    {"tests/gl/glsl/faults/old-target-functions.glsl", "GL 2.0, GL 2.1, ES 2.0",
     "Function textureSize is not supported"},
    {"tests/gl/glsl/faults/old-target-functions.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/old-target-texture-lod.glsl", "GL 2.0, GL 2.1",
     "Function textureLod is not supported"},
    {"tests/gl/glsl/faults/old-target-texture-lod.glsl", "ES 2.0",
     "Type sampler2DShadow is not supported"},
    {"tests/gl/glsl/faults/recursion.glsl", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, GL 3.2, GL 3.3, GL 4.0, GL 4.1, GL 4.2, GL 4.3, GL 4.4, GL 4.5, GL 4.6, ES 2.0, ES 3.0, ES 3.1, ES 3.2, SPIR-V",
     "Recursive call to function 'f'"},
    {"tests/gl/glsl/faults/removal-before-break.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/removal-before-continue.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/reserved-words.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/reserved-words.glsl", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, GL 3.2, GL 3.3, ES 2.0",
     "Name 'input' is reserved in the target language"},
    {"tests/gl/glsl/faults/reserved-words.glsl", "GL 4.0, GL 4.1, GL 4.2, GL 4.3, GL 4.4, GL 4.5, GL 4.6, ES 3.0, ES 3.1, ES 3.2",
     "Name 'sample' is reserved in the target language"},
    {"tests/gl/glsl/faults/sample-id-capability.glsl", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, GL 3.2, GL 3.3, ES 2.0, ES 3.0, ES 3.1",
     "Variable gl_SampleID is not supported"},
    {"tests/gl/glsl/faults/shadowed-array-in-constant-branch.glsl", "GL 2.0, ES 2.0",
     "Variable gl_VertexID is not supported"},
    {"tests/gl/glsl/faults/shadowed-array-in-inlined-function.glsl", "GL 2.0, ES 2.0",
     "Variable gl_VertexID is not supported"},
    {"tests/gl/glsl/faults/shadowed-array-of-other-type.glsl", "GL 2.0, ES 2.0",
     "Variable gl_VertexID is not supported"},
    {"tests/gl/glsl/faults/shift-int-by-uint.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/shift-int-by-uint.glsl", "GL 2.0, GL 2.1, ES 2.0",
     "Type uint is not supported"},
    {"tests/gl/glsl/faults/spirv-block-locations.glsl", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, ES 2.0, ES 3.0, ES 3.1",
     "ARB_uniform_buffer_object required for interface block instances"},
    {"tests/gl/glsl/faults/spirv-const-matrix.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/spirv-constant-initializer.glsl", "GL 2.0, ES 2.0",
     "Variable gl_VertexID is not supported"},
    {"tests/gl/glsl/faults/spirv-continue-cache.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/spirv-function-type-inout.glsl", "GL 2.0, ES 2.0",
     "Variable gl_VertexID is not supported"},
    {"tests/gl/glsl/faults/spirv-inout-in-loop.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/spirv-mod-vector-scalar.glsl", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"tests/gl/glsl/faults/spirv-std430-layout.glsl", "GL 2.0, GL 2.1, GL 3.0, ES 2.0",
     "Layout qualifiers require GLSL 1.40"},
    {"tests/gl/glsl/faults/spirv-std430-layout.glsl", "GL 3.1, GL 3.2, GL 3.3, GL 4.0, GL 4.1, GL 4.2, ES 3.0",
     "Stage compute is not supported"},
    {"tests/gl/glsl/faults/version-above-target.glsl", "ES 2.0",
     "Version 4.60 is above the target's 1.00"},
    {"tests/gl/glsl/faults/version-above-target.glsl", "GL 2.0",
     "Version 4.60 is above the target's 1.10"},
    {"tests/gl/glsl/faults/version-above-target.glsl", "GL 2.1",
     "Version 4.60 is above the target's 1.20"},
    {"tests/gl/glsl/faults/version-above-target.glsl", "GL 3.0",
     "Version 4.60 is above the target's 1.30"},
    {"tests/gl/glsl/faults/version-above-target.glsl", "GL 3.1",
     "Version 4.60 is above the target's 1.40"},
    {"tests/gl/glsl/faults/version-above-target.glsl", "GL 3.2",
     "Version 4.60 is above the target's 1.50"},
    {"tests/gl/glsl/faults/version-above-target.glsl", "ES 3.0",
     "Version 4.60 is above the target's 3.00"},
    {"tests/gl/glsl/faults/version-above-target.glsl", "ES 3.1",
     "Version 4.60 is above the target's 3.10"},
    {"tests/gl/glsl/faults/version-above-target.glsl", "ES 3.2",
     "Version 4.60 is above the target's 3.20"},
    {"tests/gl/glsl/faults/version-above-target.glsl", "GL 3.3",
     "Version 4.60 is above the target's 3.30"},
    {"tests/gl/glsl/faults/version-above-target.glsl", "GL 4.0",
     "Version 4.60 is above the target's 4.00"},
    {"tests/gl/glsl/faults/version-above-target.glsl", "GL 4.1",
     "Version 4.60 is above the target's 4.10"},
    {"tests/gl/glsl/faults/version-above-target.glsl", "GL 4.2",
     "Version 4.60 is above the target's 4.20"},
    {"tests/gl/glsl/faults/version-above-target.glsl", "GL 4.3",
     "Version 4.60 is above the target's 4.30"},
    {"tests/gl/glsl/faults/version-above-target.glsl", "GL 4.4",
     "Version 4.60 is above the target's 4.40"},
    {"tests/gl/glsl/faults/version-above-target.glsl", "GL 4.5",
     "Version 4.60 is above the target's 4.50"},
    {"fuzz/corpus/shader_compile/seed-01", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, ES 2.0, ES 3.0, ES 3.1",
     "Stage geometry is not supported"},
    {"fuzz/corpus/shader_compile/seed-02", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, GL 3.2, GL 3.3, GL 4.0, GL 4.1, GL 4.2, GL 4.3, GL 4.4, GL 4.5, GL 4.6, ES 2.0, ES 3.0, ES 3.1, ES 3.2, SPIR-V",
     "Parse error at '{': expected an operator"},
    {"fuzz/corpus/shader_compile/seed-03", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, GL 3.2, GL 3.3, GL 4.0, GL 4.1, GL 4.2, GL 4.3, GL 4.4, GL 4.5, GL 4.6, ES 2.0, ES 3.0, ES 3.1, ES 3.2, SPIR-V",
     "Parse error at '{': expected an operator"},
    {"fuzz/corpus/shader_compile/seed-04", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, GL 3.2, GL 3.3, ES 2.0, ES 3.0, ES 3.1",
     "Stage tess_control is not supported"},
    {"fuzz/corpus/shader_compile/seed-05", "ES 3.1, ES 3.2",
     "Image format rgba8 is not supported for reading and writing"},
    {"fuzz/corpus/shader_compile/seed-05", "GL 2.0, GL 2.1, GL 3.0, ES 2.0",
     "Layout qualifiers require GLSL 1.40"},
    {"fuzz/corpus/shader_compile/seed-05", "GL 3.1, GL 3.2, GL 3.3, GL 4.0, GL 4.1, GL 4.2, ES 3.0",
     "Stage compute is not supported"},
    {"fuzz/corpus/shader_compile/seed-06", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, GL 3.2, GL 3.3, GL 4.0, GL 4.1, GL 4.2, GL 4.3, GL 4.4, GL 4.5, GL 4.6, ES 2.0, ES 3.0, ES 3.1, ES 3.2, SPIR-V",
     "Unsupported preprocessor directive 'define'"},
    {"fuzz/corpus/shader_compile/seed-07", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, GL 3.2, GL 3.3, GL 4.0, GL 4.1, GL 4.2, GL 4.3, GL 4.4, GL 4.5, GL 4.6, ES 2.0, ES 3.0, ES 3.1, ES 3.2, SPIR-V",
     "not loaded: module missing not found"},
    {"fuzz/corpus/shader_compile/seed-08", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, GL 3.2, GL 3.3, GL 4.0, GL 4.1, GL 4.2, GL 4.3, GL 4.4, GL 4.5, GL 4.6, ES 2.0, ES 3.0, ES 3.1, ES 3.2, SPIR-V",
     "Assignment to variable of type 'vec4' from expression of incompatible type 'int'"},
    {"fuzz/corpus/shader_compile/seed-09", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, GL 3.2, GL 3.3, GL 4.0, GL 4.1, GL 4.2, GL 4.3, GL 4.4, GL 4.5, GL 4.6, ES 2.0, ES 3.0, ES 3.1, ES 3.2, SPIR-V",
     "Use of undeclared variable 'undefined_name'"},
    {"fuzz/corpus/shader_compile/seed-10", "GL 2.0, GL 2.1, GL 3.0, GL 3.1, GL 3.2, GL 3.3, GL 4.0, GL 4.1, GL 4.2, GL 4.3, GL 4.4, GL 4.5, GL 4.6, ES 2.0, ES 3.0, ES 3.1, ES 3.2, SPIR-V",
     "Parse error at '}': expected an operator"},
    {"fuzz/corpus/shader_compile/seed-12", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-13", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-13", "ES 2.0",
     "Version 1.10 is above the target's 1.00"},
    {"fuzz/corpus/shader_compile/seed-14", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-14", "ES 2.0",
     "Version 1.20 is above the target's 1.00"},
    {"fuzz/corpus/shader_compile/seed-14", "GL 2.0",
     "Version 1.20 is above the target's 1.10"},
    {"fuzz/corpus/shader_compile/seed-15", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-15", "ES 2.0",
     "Version 1.30 is above the target's 1.00"},
    {"fuzz/corpus/shader_compile/seed-15", "GL 2.0",
     "Version 1.30 is above the target's 1.10"},
    {"fuzz/corpus/shader_compile/seed-15", "GL 2.1",
     "Version 1.30 is above the target's 1.20"},
    {"fuzz/corpus/shader_compile/seed-16", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-16", "ES 2.0",
     "Version 1.40 is above the target's 1.00"},
    {"fuzz/corpus/shader_compile/seed-16", "GL 2.0",
     "Version 1.40 is above the target's 1.10"},
    {"fuzz/corpus/shader_compile/seed-16", "GL 2.1",
     "Version 1.40 is above the target's 1.20"},
    {"fuzz/corpus/shader_compile/seed-16", "GL 3.0",
     "Version 1.40 is above the target's 1.30"},
    {"fuzz/corpus/shader_compile/seed-17", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-17", "ES 2.0",
     "Version 1.50 is above the target's 1.00"},
    {"fuzz/corpus/shader_compile/seed-17", "GL 2.0",
     "Version 1.50 is above the target's 1.10"},
    {"fuzz/corpus/shader_compile/seed-17", "GL 2.1",
     "Version 1.50 is above the target's 1.20"},
    {"fuzz/corpus/shader_compile/seed-17", "GL 3.0",
     "Version 1.50 is above the target's 1.30"},
    {"fuzz/corpus/shader_compile/seed-17", "GL 3.1",
     "Version 1.50 is above the target's 1.40"},
    {"fuzz/corpus/shader_compile/seed-18", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-18", "ES 2.0",
     "Version 3.00 is above the target's 1.00"},
    {"fuzz/corpus/shader_compile/seed-18", "GL 2.0",
     "Version 3.00 is above the target's 1.10"},
    {"fuzz/corpus/shader_compile/seed-18", "GL 2.1",
     "Version 3.00 is above the target's 1.20"},
    {"fuzz/corpus/shader_compile/seed-18", "GL 3.0",
     "Version 3.00 is above the target's 1.30"},
    {"fuzz/corpus/shader_compile/seed-18", "GL 3.1",
     "Version 3.00 is above the target's 1.40"},
    {"fuzz/corpus/shader_compile/seed-18", "GL 3.2",
     "Version 3.00 is above the target's 1.50"},
    {"fuzz/corpus/shader_compile/seed-19", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-19", "ES 2.0",
     "Version 3.10 is above the target's 1.00"},
    {"fuzz/corpus/shader_compile/seed-19", "GL 2.0",
     "Version 3.10 is above the target's 1.10"},
    {"fuzz/corpus/shader_compile/seed-19", "GL 2.1",
     "Version 3.10 is above the target's 1.20"},
    {"fuzz/corpus/shader_compile/seed-19", "GL 3.0",
     "Version 3.10 is above the target's 1.30"},
    {"fuzz/corpus/shader_compile/seed-19", "GL 3.1",
     "Version 3.10 is above the target's 1.40"},
    {"fuzz/corpus/shader_compile/seed-19", "GL 3.2",
     "Version 3.10 is above the target's 1.50"},
    {"fuzz/corpus/shader_compile/seed-19", "ES 3.0",
     "Version 3.10 is above the target's 3.00"},
    {"fuzz/corpus/shader_compile/seed-20", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-20", "ES 2.0",
     "Version 3.20 is above the target's 1.00"},
    {"fuzz/corpus/shader_compile/seed-20", "GL 2.0",
     "Version 3.20 is above the target's 1.10"},
    {"fuzz/corpus/shader_compile/seed-20", "GL 2.1",
     "Version 3.20 is above the target's 1.20"},
    {"fuzz/corpus/shader_compile/seed-20", "GL 3.0",
     "Version 3.20 is above the target's 1.30"},
    {"fuzz/corpus/shader_compile/seed-20", "GL 3.1",
     "Version 3.20 is above the target's 1.40"},
    {"fuzz/corpus/shader_compile/seed-20", "GL 3.2",
     "Version 3.20 is above the target's 1.50"},
    {"fuzz/corpus/shader_compile/seed-20", "ES 3.0",
     "Version 3.20 is above the target's 3.00"},
    {"fuzz/corpus/shader_compile/seed-20", "ES 3.1",
     "Version 3.20 is above the target's 3.10"},
    {"fuzz/corpus/shader_compile/seed-21", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-21", "ES 2.0",
     "Version 4.30 is above the target's 1.00"},
    {"fuzz/corpus/shader_compile/seed-21", "GL 2.0",
     "Version 4.30 is above the target's 1.10"},
    {"fuzz/corpus/shader_compile/seed-21", "GL 2.1",
     "Version 4.30 is above the target's 1.20"},
    {"fuzz/corpus/shader_compile/seed-21", "GL 3.0",
     "Version 4.30 is above the target's 1.30"},
    {"fuzz/corpus/shader_compile/seed-21", "GL 3.1",
     "Version 4.30 is above the target's 1.40"},
    {"fuzz/corpus/shader_compile/seed-21", "GL 3.2",
     "Version 4.30 is above the target's 1.50"},
    {"fuzz/corpus/shader_compile/seed-21", "ES 3.0",
     "Version 4.30 is above the target's 3.00"},
    {"fuzz/corpus/shader_compile/seed-21", "ES 3.1",
     "Version 4.30 is above the target's 3.10"},
    {"fuzz/corpus/shader_compile/seed-21", "ES 3.2",
     "Version 4.30 is above the target's 3.20"},
    {"fuzz/corpus/shader_compile/seed-21", "GL 3.3",
     "Version 4.30 is above the target's 3.30"},
    {"fuzz/corpus/shader_compile/seed-21", "GL 4.0",
     "Version 4.30 is above the target's 4.00"},
    {"fuzz/corpus/shader_compile/seed-21", "GL 4.1",
     "Version 4.30 is above the target's 4.10"},
    {"fuzz/corpus/shader_compile/seed-21", "GL 4.2",
     "Version 4.30 is above the target's 4.20"},
    {"fuzz/corpus/shader_compile/seed-22", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-22", "ES 2.0",
     "Version 4.40 is above the target's 1.00"},
    {"fuzz/corpus/shader_compile/seed-22", "GL 2.0",
     "Version 4.40 is above the target's 1.10"},
    {"fuzz/corpus/shader_compile/seed-22", "GL 2.1",
     "Version 4.40 is above the target's 1.20"},
    {"fuzz/corpus/shader_compile/seed-22", "GL 3.0",
     "Version 4.40 is above the target's 1.30"},
    {"fuzz/corpus/shader_compile/seed-22", "GL 3.1",
     "Version 4.40 is above the target's 1.40"},
    {"fuzz/corpus/shader_compile/seed-22", "GL 3.2",
     "Version 4.40 is above the target's 1.50"},
    {"fuzz/corpus/shader_compile/seed-22", "ES 3.0",
     "Version 4.40 is above the target's 3.00"},
    {"fuzz/corpus/shader_compile/seed-22", "ES 3.1",
     "Version 4.40 is above the target's 3.10"},
    {"fuzz/corpus/shader_compile/seed-22", "ES 3.2",
     "Version 4.40 is above the target's 3.20"},
    {"fuzz/corpus/shader_compile/seed-22", "GL 3.3",
     "Version 4.40 is above the target's 3.30"},
    {"fuzz/corpus/shader_compile/seed-22", "GL 4.0",
     "Version 4.40 is above the target's 4.00"},
    {"fuzz/corpus/shader_compile/seed-22", "GL 4.1",
     "Version 4.40 is above the target's 4.10"},
    {"fuzz/corpus/shader_compile/seed-22", "GL 4.2",
     "Version 4.40 is above the target's 4.20"},
    {"fuzz/corpus/shader_compile/seed-22", "GL 4.3",
     "Version 4.40 is above the target's 4.30"},
    {"fuzz/corpus/shader_compile/seed-23", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-23", "ES 2.0",
     "Version 4.00 is above the target's 1.00"},
    {"fuzz/corpus/shader_compile/seed-23", "GL 2.0",
     "Version 4.00 is above the target's 1.10"},
    {"fuzz/corpus/shader_compile/seed-23", "GL 2.1",
     "Version 4.00 is above the target's 1.20"},
    {"fuzz/corpus/shader_compile/seed-23", "GL 3.0",
     "Version 4.00 is above the target's 1.30"},
    {"fuzz/corpus/shader_compile/seed-23", "GL 3.1",
     "Version 4.00 is above the target's 1.40"},
    {"fuzz/corpus/shader_compile/seed-23", "GL 3.2",
     "Version 4.00 is above the target's 1.50"},
    {"fuzz/corpus/shader_compile/seed-23", "ES 3.0",
     "Version 4.00 is above the target's 3.00"},
    {"fuzz/corpus/shader_compile/seed-23", "ES 3.1",
     "Version 4.00 is above the target's 3.10"},
    {"fuzz/corpus/shader_compile/seed-23", "ES 3.2",
     "Version 4.00 is above the target's 3.20"},
    {"fuzz/corpus/shader_compile/seed-23", "GL 3.3",
     "Version 4.00 is above the target's 3.30"},
    {"fuzz/corpus/shader_compile/seed-24", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-24", "ES 2.0",
     "Version 4.10 is above the target's 1.00"},
    {"fuzz/corpus/shader_compile/seed-24", "GL 2.0",
     "Version 4.10 is above the target's 1.10"},
    {"fuzz/corpus/shader_compile/seed-24", "GL 2.1",
     "Version 4.10 is above the target's 1.20"},
    {"fuzz/corpus/shader_compile/seed-24", "GL 3.0",
     "Version 4.10 is above the target's 1.30"},
    {"fuzz/corpus/shader_compile/seed-24", "GL 3.1",
     "Version 4.10 is above the target's 1.40"},
    {"fuzz/corpus/shader_compile/seed-24", "GL 3.2",
     "Version 4.10 is above the target's 1.50"},
    {"fuzz/corpus/shader_compile/seed-24", "ES 3.0",
     "Version 4.10 is above the target's 3.00"},
    {"fuzz/corpus/shader_compile/seed-24", "ES 3.1",
     "Version 4.10 is above the target's 3.10"},
    {"fuzz/corpus/shader_compile/seed-24", "ES 3.2",
     "Version 4.10 is above the target's 3.20"},
    {"fuzz/corpus/shader_compile/seed-24", "GL 3.3",
     "Version 4.10 is above the target's 3.30"},
    {"fuzz/corpus/shader_compile/seed-24", "GL 4.0",
     "Version 4.10 is above the target's 4.00"},
    {"fuzz/corpus/shader_compile/seed-25", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-25", "ES 2.0",
     "Version 4.20 is above the target's 1.00"},
    {"fuzz/corpus/shader_compile/seed-25", "GL 2.0",
     "Version 4.20 is above the target's 1.10"},
    {"fuzz/corpus/shader_compile/seed-25", "GL 2.1",
     "Version 4.20 is above the target's 1.20"},
    {"fuzz/corpus/shader_compile/seed-25", "GL 3.0",
     "Version 4.20 is above the target's 1.30"},
    {"fuzz/corpus/shader_compile/seed-25", "GL 3.1",
     "Version 4.20 is above the target's 1.40"},
    {"fuzz/corpus/shader_compile/seed-25", "GL 3.2",
     "Version 4.20 is above the target's 1.50"},
    {"fuzz/corpus/shader_compile/seed-25", "ES 3.0",
     "Version 4.20 is above the target's 3.00"},
    {"fuzz/corpus/shader_compile/seed-25", "ES 3.1",
     "Version 4.20 is above the target's 3.10"},
    {"fuzz/corpus/shader_compile/seed-25", "ES 3.2",
     "Version 4.20 is above the target's 3.20"},
    {"fuzz/corpus/shader_compile/seed-25", "GL 3.3",
     "Version 4.20 is above the target's 3.30"},
    {"fuzz/corpus/shader_compile/seed-25", "GL 4.0",
     "Version 4.20 is above the target's 4.00"},
    {"fuzz/corpus/shader_compile/seed-25", "GL 4.1",
     "Version 4.20 is above the target's 4.10"},
    {"fuzz/corpus/shader_compile/seed-26", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-26", "ES 2.0",
     "Version 4.50 is above the target's 1.00"},
    {"fuzz/corpus/shader_compile/seed-26", "GL 2.0",
     "Version 4.50 is above the target's 1.10"},
    {"fuzz/corpus/shader_compile/seed-26", "GL 2.1",
     "Version 4.50 is above the target's 1.20"},
    {"fuzz/corpus/shader_compile/seed-26", "GL 3.0",
     "Version 4.50 is above the target's 1.30"},
    {"fuzz/corpus/shader_compile/seed-26", "GL 3.1",
     "Version 4.50 is above the target's 1.40"},
    {"fuzz/corpus/shader_compile/seed-26", "GL 3.2",
     "Version 4.50 is above the target's 1.50"},
    {"fuzz/corpus/shader_compile/seed-26", "ES 3.0",
     "Version 4.50 is above the target's 3.00"},
    {"fuzz/corpus/shader_compile/seed-26", "ES 3.1",
     "Version 4.50 is above the target's 3.10"},
    {"fuzz/corpus/shader_compile/seed-26", "ES 3.2",
     "Version 4.50 is above the target's 3.20"},
    {"fuzz/corpus/shader_compile/seed-26", "GL 3.3",
     "Version 4.50 is above the target's 3.30"},
    {"fuzz/corpus/shader_compile/seed-26", "GL 4.0",
     "Version 4.50 is above the target's 4.00"},
    {"fuzz/corpus/shader_compile/seed-26", "GL 4.1",
     "Version 4.50 is above the target's 4.10"},
    {"fuzz/corpus/shader_compile/seed-26", "GL 4.2",
     "Version 4.50 is above the target's 4.20"},
    {"fuzz/corpus/shader_compile/seed-26", "GL 4.3",
     "Version 4.50 is above the target's 4.30"},
    {"fuzz/corpus/shader_compile/seed-26", "GL 4.4",
     "Version 4.50 is above the target's 4.40"},
    {"fuzz/corpus/shader_compile/seed-27", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-27", "ES 2.0",
     "Version 4.60 is above the target's 1.00"},
    {"fuzz/corpus/shader_compile/seed-27", "GL 2.0",
     "Version 4.60 is above the target's 1.10"},
    {"fuzz/corpus/shader_compile/seed-27", "GL 2.1",
     "Version 4.60 is above the target's 1.20"},
    {"fuzz/corpus/shader_compile/seed-27", "GL 3.0",
     "Version 4.60 is above the target's 1.30"},
    {"fuzz/corpus/shader_compile/seed-27", "GL 3.1",
     "Version 4.60 is above the target's 1.40"},
    {"fuzz/corpus/shader_compile/seed-27", "GL 3.2",
     "Version 4.60 is above the target's 1.50"},
    {"fuzz/corpus/shader_compile/seed-27", "ES 3.0",
     "Version 4.60 is above the target's 3.00"},
    {"fuzz/corpus/shader_compile/seed-27", "ES 3.1",
     "Version 4.60 is above the target's 3.10"},
    {"fuzz/corpus/shader_compile/seed-27", "ES 3.2",
     "Version 4.60 is above the target's 3.20"},
    {"fuzz/corpus/shader_compile/seed-27", "GL 3.3",
     "Version 4.60 is above the target's 3.30"},
    {"fuzz/corpus/shader_compile/seed-27", "GL 4.0",
     "Version 4.60 is above the target's 4.00"},
    {"fuzz/corpus/shader_compile/seed-27", "GL 4.1",
     "Version 4.60 is above the target's 4.10"},
    {"fuzz/corpus/shader_compile/seed-27", "GL 4.2",
     "Version 4.60 is above the target's 4.20"},
    {"fuzz/corpus/shader_compile/seed-27", "GL 4.3",
     "Version 4.60 is above the target's 4.30"},
    {"fuzz/corpus/shader_compile/seed-27", "GL 4.4",
     "Version 4.60 is above the target's 4.40"},
    {"fuzz/corpus/shader_compile/seed-27", "GL 4.5",
     "Version 4.60 is above the target's 4.50"},
    {"fuzz/corpus/shader_compile/seed-28", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-28", "ES 2.0",
     "Version 3.00 is above the target's 1.00"},
    {"fuzz/corpus/shader_compile/seed-28", "GL 2.0",
     "Version 3.00 is above the target's 1.10"},
    {"fuzz/corpus/shader_compile/seed-28", "GL 2.1",
     "Version 3.00 is above the target's 1.20"},
    {"fuzz/corpus/shader_compile/seed-28", "GL 3.0",
     "Version 3.00 is above the target's 1.30"},
    {"fuzz/corpus/shader_compile/seed-28", "GL 3.1",
     "Version 3.00 is above the target's 1.40"},
    {"fuzz/corpus/shader_compile/seed-28", "GL 3.2",
     "Version 3.00 is above the target's 1.50"},
    {"fuzz/corpus/shader_compile/seed-29", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-29", "ES 2.0",
     "Version 3.10 is above the target's 1.00"},
    {"fuzz/corpus/shader_compile/seed-29", "GL 2.0",
     "Version 3.10 is above the target's 1.10"},
    {"fuzz/corpus/shader_compile/seed-29", "GL 2.1",
     "Version 3.10 is above the target's 1.20"},
    {"fuzz/corpus/shader_compile/seed-29", "GL 3.0",
     "Version 3.10 is above the target's 1.30"},
    {"fuzz/corpus/shader_compile/seed-29", "GL 3.1",
     "Version 3.10 is above the target's 1.40"},
    {"fuzz/corpus/shader_compile/seed-29", "GL 3.2",
     "Version 3.10 is above the target's 1.50"},
    {"fuzz/corpus/shader_compile/seed-29", "ES 3.0",
     "Version 3.10 is above the target's 3.00"},
    {"fuzz/corpus/shader_compile/seed-30", "SPIR-V",
     "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope"},
    {"fuzz/corpus/shader_compile/seed-30", "ES 2.0",
     "Version 3.20 is above the target's 1.00"},
    {"fuzz/corpus/shader_compile/seed-30", "GL 2.0",
     "Version 3.20 is above the target's 1.10"},
    {"fuzz/corpus/shader_compile/seed-30", "GL 2.1",
     "Version 3.20 is above the target's 1.20"},
    {"fuzz/corpus/shader_compile/seed-30", "GL 3.0",
     "Version 3.20 is above the target's 1.30"},
    {"fuzz/corpus/shader_compile/seed-30", "GL 3.1",
     "Version 3.20 is above the target's 1.40"},
    {"fuzz/corpus/shader_compile/seed-30", "GL 3.2",
     "Version 3.20 is above the target's 1.50"},
    {"fuzz/corpus/shader_compile/seed-30", "ES 3.0",
     "Version 3.20 is above the target's 3.00"},
    {"fuzz/corpus/shader_compile/seed-30", "ES 3.1",
     "Version 3.20 is above the target's 3.10"},
};

// Parameterised by a folder path relative to the source directory. Each value is a separate test,
// so each folder's compiles, validator runs and comparison with its share of expected_refusals
// stand alone.
class TargetSweep : public testing::TestWithParam<const char *> {};

// For the folder's program modules: compiles each one for every target and records each refusal by
// module and first reason. It writes every output that compiled, validates them all at the end,
// then compares the refusals with the folder's rows.
TEST_P(TargetSweep, EveryModuleCompilesForEveryTargetOrSaysWhatItLacks) {
  QelTest::ScratchDir dir;
  // dir / "limits.conf" yields the full path as a std::string, kept for the glslang run after the
  // loops.
  const std::string config = dir / "limits.conf";
  // The glslang limits configuration, written once and used for every GLSL file below.
  QelTest::write_bytes(config, QelTest::glslang_config(96));
  // By module and reason, the targets that refuse it.
  std::map<std::pair<std::string, std::string>, std::string> refusals;
  // files and spirv_files hold names relative to dir, on two separate counters, so "0.vert" and
  // "0.spv" can both exist. names maps each of them back to "<module> for <target>" for messages.
  std::vector<std::string> files;
  std::vector<std::string> spirv_files;
  std::map<std::string, std::string> names;
  // A fresh compiler for each module and target, so nothing carries over between compiles: 18
  // compiles per module.
  for (const ProjectModule &module : project_modules(GetParam())) {
    for (const Target &target : targets) {
      Compiler compiler(Features::from_api_version(target.api, target.api_version));
      // failure stays empty on success; reason is the key under which a refusal is listed.
      std::string failure;
      std::string reason;
      try {
        // set_source is inside the try, so a module that throws while being set, not only while
        // compiling, is also recorded as a refusal.
        compiler.set_source(module.text, module.name);
        // The output kind depends only on the API: SPIR-V for Vulkan, a GLSL program for every
        // other target.
        compiler.compile(target.api == Qel::GL::VULKAN ? Compiler::SPIRV : Compiler::PROGRAM);
      } catch (const invalid_shader_source &error) {
        failure = error.what();
        // Only the first located error becomes the reason. EXPECT_NE requires each refusal to
        // point at a line of the module. When none does, the refusal is still recorded, under an
        // empty reason.
        reason = first_located_error(failure);
        EXPECT_NE(reason, "") << module.name << " for " << target.name << ": no located error in\n" << failure;
      } catch (const std::runtime_error &error) {
        // A module it imports is missing, whatever the target.
        failure = error.what();
        // Handlers are tried in order, so invalid_shader_source must stay ahead of this one to
        // keep its located-error check. The text is used whole, giving reasons such as "not
        // loaded: module missing not found" that hold for every target.
        reason = "not loaded: " + failure;
      }
      if (!failure.empty()) {
        std::string &listed = refusals[{module.name, reason}];
        // Targets are looped in array order, so a row's list grows as "GL 2.0", then "GL 2.0, GL
        // 2.1", then "GL 2.0, GL 2.1, ES 2.0". A refused compile gives nothing to validate.
        listed += (listed.empty() ? "" : ", ") + std::string(target.name);
        continue;
      }
      // The SPIR-V path writes one combined module per compile and skips the GLSL stage loop.
      if (target.api == Qel::GL::VULKAN) {
        const std::vector<std::uint32_t> words = compiler.get_combined_spirv();
        // A module whose stages were all optimised away makes no SPIR-V module.
        if (words.empty())
          continue;
        std::string file = std::to_string(spirv_files.size()) + ".spv";
        // Words are written four bytes each in the host's byte order, so a module of n words
        // becomes a file of 4n bytes. The file is named by its position among the SPIR-V files.
        QelTest::write_bytes(dir / file, std::string(reinterpret_cast<const char *>(words.data()), words.size() * 4));
        spirv_files.push_back(file);
        // Keys are bare file names, the form both refusal functions return, so every refusal
        // traces back to its module and target.
        names[file] = module.name + " for " + target.name;
        continue;
      }
      // Each stage of a GLSL program goes to its own file, so each is validated alone.
      for (const Stage &stage : compiler.get_module()->stages) {
        std::string text = compiler.get_stage_glsl(stage.type);
        // glslang 12.0 knows neither extension; only targets below 1.30 ask for them, and
        // Mesa checks those stages.
        if (text.find("GL_EXT_gpu_shader4") != std::string::npos ||
            text.find("GL_EXT_texture_array") != std::string::npos)
          continue;
        // The counter is files.size() before the push, so numbering runs over all modules and
        // targets. The suffix gives the stage: "5.frag" is the sixth GLSL file written, a fragment
        // stage.
        std::string file = std::to_string(files.size()) + "." + suffix_of(stage.type);
        // Written exactly as get_stage_glsl returns it. Validation happens for all files at once
        // after the loops, not per compile.
        QelTest::write_bytes(dir / file, text);
        files.push_back(file);
        names[file] = module.name + " for " + target.name;
      }
    }
  }
  // Outputs glslang refuses, each with its first error: none is expected.
  std::set<std::string> refused_outputs;
  // glslang_refusals yields pairs of a file name and its log, and only the log's first line is
  // matched. For "ERROR: 0:12: 'x' : undeclared identifier" the capture is "'x' : undeclared
  // identifier". A first line that does not match leaves the message empty, but the file is still
  // reported.
  for (const auto &[file, log] : QelTest::glslang_refusals(dir.str(), files, config)) {
    static const QelTest::TextPattern error("ERROR: (?:[0-9]+:[0-9]+: )?(.*)");
    const auto match = error.match(log.substr(0, log.find('\n')));
    // A std::set, so identical messages for one module and target collapse into one, and the final
    // check prints them sorted.
    refused_outputs.insert(names[file] + ": " + (match ? (*match)[1] : ""));
  }
  for (const auto &[file, log] : spirv_val_refusals(dir.str(), spirv_files))
    refused_outputs.insert(names[file] + ": " + log.substr(0, log.find('\n')));
  // Comparing with an empty set prints every refused output in one message rather than stopping at
  // the first.
  EXPECT_EQ(refused_outputs, std::set<std::string>());

  // Found refusals are printed in the table's own row form and in the map's order, module then
  // reason. The check is then one string comparison, and a mismatch shows rows that can be read
  // against the table.
  std::ostringstream listed;
  for (const auto &[key, refusing] : refusals)
    listed << "    {\"" << key.first << "\", \"" << refusing << "\",\n     \"" << key.second << "\"},\n";
  std::ostringstream expected;
  // The trailing slash keeps "data" from matching a folder such as "data2" whose name merely
  // starts with it.
  const std::string folder = std::string(GetParam()) + "/";
  // Only this folder's rows are printed, in table order. Since listed follows map order, the table
  // must be ordered the same way for the strings to match.
  for (const Refusal &refusal : expected_refusals)
    if (std::string(refusal.module).starts_with(folder))
      expected << "    {\"" << refusal.module << "\", \"" << refusal.targets << "\",\n     \"" << refusal.reason
               << "\"},\n";
  // One comparison of the full texts: a missing, extra, reordered or changed row, or a changed
  // target list within a row, fails the test.
  EXPECT_EQ(listed.str(), expected.str());
}

// One folder per test, so that the shards share the work.
INSTANTIATE_TEST_SUITE_P(Project, TargetSweep,
                         testing::Values("gl/builtin", "data", "tests/gl/glsl/spirv_golden",
                                         "tests/gl/glsl/faults", "fuzz/corpus/shader_compile"));

}  // namespace

}  // namespace target_sweep_test
}  // namespace
