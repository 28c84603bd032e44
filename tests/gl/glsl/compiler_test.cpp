/*
 * Runs the shading-language Compiler from source text to generated GLSL and checks the results.
 * Sources are given to set_source, or to load, which lets `import` lines pull modules out of a
 * ModuleFiles collection. compile then runs in MODULE, PROGRAM or SPIRV mode, and the getters are
 * checked both for their answers and for refusing to answer before a successful compile. The
 * helpers read back which source each merged statement came from, find a stage by its type and
 * turn a thrown exception into its message text. Several tests compile a combined text a second
 * time to check that it reproduces itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/except.h"
#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "gl/except.h"
#include "gl/glsl/compiler.h"
#include "gl/glsl/except.h"
#include "io/memory.h"
#include "tests/gl/glsl/pass_helpers.h"

namespace {
namespace compiler_test {

using namespace Qel::GL::SL;

namespace {

// Module texts served by a collection; each name is the import name plus ".glsl".
class ModuleFiles {
public:
  // add is only called after this registration, and the import tests still find those files
  // through collection, so lookups in collection see files added to source later.
  ModuleFiles() { collection.add_source(source); }
  void add(const char *name, const char *text) { source.add_file(name, text); }

  // Public so that load can hand its address to load_source as the place imports are looked up.
  Qel::DataFile::Collection collection;

private:
  Qel::DataFile::BuiltinSource source;
};

// Loads the text as the main source "main", importing from the files.
void load(Compiler &compiler, ModuleFiles &files, const std::string &text) {
  // Built from pointer and length rather than a C string, so the stream covers exactly text.size()
  // bytes.
  Qel::IO::Memory input(text.data(), text.size());
  // The name "main" becomes the name of source 1 in the module's source map, and it is the prefix
  // of diagnostics such as "main:3: ...".
  compiler.load_source(input, &files.collection, "main");
}

// The source index of each statement of the stage, in order.
std::vector<int> statement_sources(const Stage &stage) {
  // Reads only top-level statements, not nested ones. In these tests 0 names "<generated>", 1 the
  // main text, higher numbers imports in the order their parse started, and negative values mark
  // built-in and resolver-made statements.
  std::vector<int> sources;
  for (const Qel::RefPtr<Statement> &statement : stage.content.body)
    sources.push_back(statement->source);
  return sources;
}

// Returns a reference into the module's stage list, so tests can read or change a stage in place.
// It dereferences get_module(), which is nullptr until a source has been set, so callers use it
// only after set_source or load.
Stage &stage_of(Compiler &compiler, Stage::Type type) {
  for (Stage &stage : compiler.get_module()->stages)
    if (stage.type == type)
      return stage;
  // Throwing, rather than returning some other stage, makes a missing stage fail the test at once.
  throw std::logic_error("no such stage");
}

// Lets a test compare exact messages, e.g. "Compiler::compile". An exception not derived from
// std::exception passes through.
std::string message_of(const std::function<void()> &operation) {
  try {
    operation();
  } catch (const std::exception &error) {
    return error.what();
  }
  // Success gives a text no expected message equals, so a missing throw shows up as a mismatch.
  return "no error";
}

// A single fragment stage with nothing outside it, so the module's shared part stays empty.
const char fragment_only[] =
    "#pragma QEL stage(fragment)\n"
    "out vec4 color;\n"
    "void main() { color = vec4(1.0); }\n";

const char two_stages[] =
    "uniform mat4 projection;\n"
    "#pragma QEL stage(vertex)\n"
    "in vec4 position;\n"
    "void main() { gl_Position = projection * position; }\n"
    "#pragma QEL stage(fragment)\n"
    "out vec4 color;\n"
    "void main() { color = projection[0]; }\n";

// main imports a, then b; a imports c. Every module adds one shared float and one vertex
// statement, which makes the merge order visible in the source indices.
TEST(Compiler, MergesImportsDepthFirstBeforeTheModuleThatImportsThem) {
  ModuleFiles files;
  files.add("a.glsl",
            "import c;\nfloat a_value;\n"
            "#pragma QEL stage(vertex)\nfloat a_vertex;\n");
  files.add("b.glsl", "float b_value;\n#pragma QEL stage(vertex)\nfloat b_vertex;\n");
  files.add("c.glsl", "float c_value;\n#pragma QEL stage(vertex)\nfloat c_vertex;\n");
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  load(compiler, files,
       "import a;\nimport b;\nfloat main_value;\n"
       "#pragma QEL stage(vertex)\nvoid main() { }\n");

  // Parses start in the order main (1), a (2), c (3), b (4).
  Module &module = *compiler.get_module();
  // Index 0 is always taken by the generated source, so real sources start at 1.
  EXPECT_EQ(module.source_map.get_name(0), "<generated>");
  EXPECT_EQ(module.source_map.get_name(1), "main");
  EXPECT_EQ(module.source_map.get_name(2), "a.glsl");
  EXPECT_EQ(module.source_map.get_name(3), "c.glsl");
  EXPECT_EQ(module.source_map.get_name(4), "b.glsl");
  // The imports themselves are not merged.
  EXPECT_EQ(statement_sources(module.shared), (std::vector<int>{3, 2, 4, 1}));
  // The vertex stage follows the same order: c_vertex, a_vertex, b_vertex, then main's main().
  EXPECT_EQ(statement_sources(stage_of(compiler, Stage::VERTEX)), (std::vector<int>{3, 2, 4, 1}));
}

TEST(Compiler, NamesEverySourceButTheGeneratedInTheCombinedText) {
  ModuleFiles files;
  files.add("a.glsl", "import c;\nuniform float a_value;\n");
  files.add("b.glsl", "uniform float b_value;\n");
  files.add("c.glsl", "uniform float c_value;\n");
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  load(compiler, files,
       "import a;\nimport b;\n#pragma QEL stage(fragment)\nout vec4 color;\n"
       "void main() { color = vec4(a_value, b_value, c_value, 1.0); }\n");
  // compile must run first, since get_combined_glsl throws invalid_operation before it.
  compiler.compile(Compiler::MODULE);

  const std::string pragmas =
      "#pragma QEL source(1, \"main\")\n"
      "#pragma QEL source(2, \"a.glsl\")\n"
      "#pragma QEL source(3, \"c.glsl\")\n"
      "#pragma QEL source(4, \"b.glsl\")\n"
      "#pragma QEL stage(fragment)\n";
  std::string combined = compiler.get_combined_glsl();
  EXPECT_EQ(combined.substr(0, pragmas.size()), pragmas);
  EXPECT_EQ(combined.substr(pragmas.size()), compiler.get_stage_glsl(Stage::FRAGMENT) + "\n");
}

// a and b both import c.
TEST(Compiler, MergesAModuleImportedTwiceOnce) {
  ModuleFiles files;
  files.add("a.glsl", "import c;\nfloat a_value;\n");
  files.add("b.glsl", "import c;\nfloat b_value;\n");
  files.add("c.glsl", "float c_value;\n#pragma QEL stage(fragment)\nfloat c_fragment;\n");
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  load(compiler, files, "import a;\nimport b;\n#pragma QEL stage(fragment)\nvoid main() { }\n");

  // Reaching c again through b starts no new parse, so b stays index 4 and c_value (3) appears
  // once, ahead of a_value (2) and b_value (4). main adds no shared statement.
  EXPECT_EQ(statement_sources(compiler.get_module()->shared), (std::vector<int>{3, 2, 4}));
  // c_fragment (3) is merged once, before main's main() (1).
  EXPECT_EQ(statement_sources(stage_of(compiler, Stage::FRAGMENT)), (std::vector<int>{3, 1}));
}

// lib's geometry stage appears before main's stages in the text but is placed between vertex and
// fragment.
TEST(Compiler, KeepsTheStagesOfAllModulesInStageOrder) {
  ModuleFiles files;
  files.add("lib.glsl", "#pragma QEL stage(geometry)\nfloat lib_geometry;\n");
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  load(compiler, files,
       "import lib;\n#pragma QEL stage(vertex)\nvoid main() { }\n"
       "#pragma QEL stage(fragment)\nvoid main() { }\n");

  // get_stages reports the stages in their type order, not in the order they appear in the source.
  EXPECT_EQ(compiler.get_stages(),
            (std::vector<Stage::Type>{Stage::VERTEX, Stage::GEOMETRY, Stage::FRAGMENT}));
  const Stage *previous = nullptr;
  // Each stage's previous points at the stage before it in the list; the first one points at
  // nullptr.
  for (const Stage &stage : compiler.get_module()->stages) {
    EXPECT_EQ(stage.previous, previous) << Stage::get_stage_name(stage.type);
    previous = &stage;
  }
}

// main says #version 150, lib says 330 and main's fragment stage says 400.
TEST(Compiler, GivesMergedStagesTheFirstVersionMerged) {
  ModuleFiles files;
  files.add("lib.glsl", "#version 330\nfloat lib_value;\n");
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  load(compiler, files,
       "#version 150\nimport lib;\n#pragma QEL stage(vertex)\nvoid main() { gl_Position = vec4(1.0); }\n"
       "#pragma QEL stage(fragment)\n#version 400\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n");
  // Before compile: lib is merged ahead of main, so lib's 3.30 is the first version merged, and it
  // is kept over main's 1.50.
  EXPECT_EQ(compiler.get_module()->shared.required_features.glsl_version, Qel::GL::Version(3, 30));

  // A stage without a version of its own takes the shared one.
  compiler.compile(Compiler::MODULE);
  EXPECT_EQ(stage_of(compiler, Stage::VERTEX).required_features.glsl_version, Qel::GL::Version(3, 30));
  EXPECT_EQ(stage_of(compiler, Stage::FRAGMENT).required_features.glsl_version, Qel::GL::Version(4, 0));
}

// A good source is loaded first, so the check shows that a failed set_source empties the module
// instead of keeping the earlier one.
TEST(Compiler, LeavesAnEmptyModuleWhenTheSourceDoesNotParse) {
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  compiler.set_source(two_stages, "good");
  // The function body is never closed, so parsing fails.
  EXPECT_THROW(compiler.set_source("#pragma QEL stage(vertex)\nvoid main() {\n", "bad"),
               invalid_shader_source);
  EXPECT_TRUE(compiler.get_stages().empty());
  EXPECT_TRUE(compiler.get_module()->shared.content.body.empty());
}

TEST(Compiler, PassesAMissingImportThrough) {
  ModuleFiles files;
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  // ModuleFiles holds no files here; the lookup error reaches the caller with its own message
  // unchanged.
  EXPECT_EQ(message_of([&] { load(compiler, files, "import nowhere;\n"); }), "module nowhere not found");
}

// Every getter that needs a compiled module throws GL invalid_operation, with the getter's
// qualified name as its message.
TEST(Compiler, RefusesEveryGetterBeforeCompile) {
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  compiler.set_source(two_stages, "main");
  const struct {
    const char *message;
    std::function<void()> getter;
  } getters[] = {
      {"Compiler::get_vertex_attributes", [&] { compiler.get_vertex_attributes(); }},
      {"Compiler::get_fragment_outputs", [&] { compiler.get_fragment_outputs(); }},
      {"Compiler::get_texture_bindings", [&] { compiler.get_texture_bindings(); }},
      {"Compiler::get_uniform_block_bindings", [&] { compiler.get_uniform_block_bindings(); }},
      {"Compiler::get_n_clip_distances", [&] { compiler.get_n_clip_distances(); }},
      {"Compiler::get_combined_glsl", [&] { compiler.get_combined_glsl(); }},
      {"Compiler::get_stage_glsl", [&] { compiler.get_stage_glsl(Stage::VERTEX); }},
  };
  // Each getter is called twice, once for the exception type and once through message_of for the
  // exact message.
  for (const auto &g : getters) {
    EXPECT_THROW(g.getter(), Qel::GL::invalid_operation) << g.message;
    EXPECT_EQ(message_of(g.getter), g.message);
  }
  // Neither the stage list nor a dump needs a compiled module.
  EXPECT_EQ(compiler.get_stages(), (std::vector<Stage::Type>{Stage::VERTEX, Stage::FRAGMENT}));
  // A dump of a stage that has only been parsed already contains its main.
  EXPECT_NE(compiler.get_stage_dump(Stage::VERTEX, false).find("main"), std::string::npos);
}

// Nothing has been loaded, so compile has no module to work on.
TEST(Compiler, RefusesToCompileWithoutASource) {
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  EXPECT_THROW(compiler.compile(Compiler::MODULE), Qel::GL::invalid_operation);
  EXPECT_EQ(message_of([&] { compiler.compile(Compiler::MODULE); }), "Compiler::compile");
  EXPECT_TRUE(compiler.get_stages().empty());
  // A failed compile with no source creates no module.
  EXPECT_EQ(compiler.get_module(), nullptr);
  // With no module, a dump looks up a stage that does not exist and throws key_error rather than
  // invalid_operation.
  EXPECT_THROW(compiler.get_stage_dump(Stage::VERTEX, false), Qel::key_error);
}

// Even after a successful compile, getters tied to a stage the module lacks are refused.
TEST(Compiler, AnswersForAFragmentOnlyModule) {
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  compiler.set_source(fragment_only, "main");
  compiler.compile(Compiler::MODULE);

  EXPECT_EQ(compiler.get_stages(), (std::vector<Stage::Type>{Stage::FRAGMENT}));
  EXPECT_THROW(compiler.get_vertex_attributes(), Qel::GL::invalid_operation);
  EXPECT_EQ(message_of([&] { compiler.get_vertex_attributes(); }), "Compiler::get_vertex_attributes");
  // With no vertex stage, no clip distances are written, so the count is 0 rather than an error.
  EXPECT_EQ(compiler.get_n_clip_distances(), 0u);
  EXPECT_NO_THROW(compiler.get_fragment_outputs());
  for (const auto &getter : std::vector<std::function<void()>>{
           [&] { compiler.get_stage_glsl(Stage::VERTEX); }, [&] { compiler.get_stage_dump(Stage::VERTEX, false); }}) {
    // A stage that is not present throws key_error, whose message is the quoted stage name.
    EXPECT_THROW(getter(), Qel::key_error);
    EXPECT_EQ(message_of(getter), "\"vertex\"");
  }
}

// A new set_source throws away the compiled result, so the getters refuse again until the next
// compile.
TEST(Compiler, RefusesAnotherSourceUntilCompiledAgain) {
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  compiler.set_source(two_stages, "main");
  compiler.compile(Compiler::MODULE);
  EXPECT_NO_THROW(compiler.get_texture_bindings());

  compiler.set_source(fragment_only, "main");
  EXPECT_EQ(message_of([&] { compiler.get_texture_bindings(); }), "Compiler::get_texture_bindings");
}

TEST(Compiler, TakesSpecializationValuesOnlyInModeProgram) {
  // Specialization values are accepted only by PROGRAM. Here they are given before set_source and
  // still make compile refuse, so set_source does not clear them.
  for (Compiler::Mode mode : {Compiler::MODULE, Compiler::SPIRV}) {
    Compiler compiler(Features::latest(Qel::GL::OPENGL));
    compiler.specialize({{"use_fog", 0}});
    compiler.set_source(two_stages, "main");
    std::size_t statements = stage_of(compiler, Stage::VERTEX).content.body.size();

    EXPECT_EQ(message_of([&] { compiler.compile(mode); }), "Compiler::compile") << mode;
    // A refused compile leaves the parsed stage as it was.
    EXPECT_EQ(stage_of(compiler, Stage::VERTEX).content.body.size(), statements) << mode;
    EXPECT_EQ(message_of([&] { compiler.get_texture_bindings(); }), "Compiler::get_texture_bindings");
  }
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  compiler.set_source(two_stages, "main");
  // The order of set_source and specialize doesn't matter, and use_fog need not be declared
  // anywhere in the source.
  compiler.specialize({{"use_fog", 0}});
  EXPECT_NO_THROW(compiler.compile(Compiler::PROGRAM));
}

// MODULE mode is enough to place built-in and shared statements in front of each stage.
TEST(Compiler, PutsTheBuiltinAndSharedDeclarationsInFrontOfEachStage) {
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  compiler.set_source(two_stages, "main");
  compiler.compile(Compiler::MODULE);

  for (const Stage &stage : compiler.get_module()->stages) {
    std::vector<int> sources = statement_sources(stage);
    // What is left of the built-in statements (-1) and the types the resolver made
    // (-2), then the shared uniform and the stage's own (1).
    ASSERT_GE(sources.size(), 3u);
    // Every statement except the last three has a negative source. ASSERT_GE above keeps end() - 3
    // inside the vector.
    EXPECT_TRUE(std::all_of(sources.begin(), sources.end() - 3, [](int source) { return source < 0; }))
        << Stage::get_stage_name(stage.type);
    // The last three are the shared uniform projection, then the stage's own in/out declaration
    // and its main, all from source 1.
    EXPECT_EQ(std::vector<int>(sources.end() - 3, sources.end()), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(stage.required_features.target_api, Qel::GL::OPENGL);
    EXPECT_EQ(stage.functions.count("main()"), 1u) << Stage::get_stage_name(stage.type);
  }
}

// The vertex main has an empty body; after compile the whole vertex stage is gone.
TEST(Compiler, DropsAStageLeftWithoutFunctions) {
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  compiler.set_source(std::string("#pragma QEL stage(vertex)\nvoid main() { }\n") + fragment_only, "main");
  compiler.compile(Compiler::MODULE);

  EXPECT_EQ(compiler.get_stages(), (std::vector<Stage::Type>{Stage::FRAGMENT}));
  // The fragment stage is now first, so its previous link is cleared too.
  EXPECT_EQ(stage_of(compiler, Stage::FRAGMENT).previous, nullptr);
  EXPECT_EQ(compiler.get_combined_glsl().find("stage(vertex)"), std::string::npos);
}

// The guarded code is there unless the constant is given false.
TEST(Compiler, SubstitutesSpecializationValues) {
  const char source[] =
      "#pragma QEL stage(fragment)\n"
      "layout(constant_id = auto) const bool use_fog = true;\n"
      "out vec4 color;\n"
      "void main() { color = vec4(1.0); if (use_fog) color.rgb *= 0.25; }\n";
  // An empty map keeps the default true, 1 keeps it, 0 removes the guarded multiply, and a name
  // the source doesn't declare is ignored.
  const struct {
    std::map<std::string, std::int32_t> values;
    bool guarded_code;
  } cases[] = {
      {{}, true},
      {{{"use_fog", 1}}, true},
      {{{"use_fog", 0}}, false},
      {{{"other", 0}}, true},
  };
  for (const auto &c : cases) {
    Compiler compiler(Features::latest(Qel::GL::OPENGL));
    compiler.set_source(source, "main");
    compiler.specialize(c.values);
    // Only PROGRAM mode takes specialization values.
    compiler.compile(Compiler::PROGRAM);
    std::string glsl = compiler.get_stage_glsl(Stage::FRAGMENT);
    // "0.25" appears only in the guarded multiply, so finding it shows whether that branch
    // survived.
    EXPECT_EQ(glsl.find("0.25") != std::string::npos, c.guarded_code) << glsl;
  }
}

// OpenGL's GLSL has no specialization constants: unspecialized ones take their defaults.
TEST(Compiler, WritesSpecializationConstantsAsTheirDefaultsWithoutValues) {
  // With constant_id 7: default 3 makes count > 2 true and keeps the code, default 2 makes it
  // false and drops it.
  const struct {
    const char *declaration;
    const char *guarded_value;
    bool guarded_code;
  } cases[] = {
      {"layout(constant_id = auto) const bool on = true;", "on", true},
      {"layout(constant_id = auto) const bool on = false;", "on", false},
      {"layout(constant_id = 7) const int count = 3;", "count > 2", true},
      {"layout(constant_id = 7) const int count = 2;", "count > 2", false},
  };
  for (const auto &c : cases) {
    Compiler compiler(Features::latest(Qel::GL::OPENGL));
    compiler.set_source(std::string("#pragma QEL stage(fragment)\n") + c.declaration +
                            "\n"
                            "layout(location = 0) out vec4 color;\n"
                            "void main() { color = vec4(1.0); if (" +
                            c.guarded_value + ") color.rgb *= 0.25; }\n",
                        "main");
    compiler.compile(Compiler::PROGRAM);
    std::string glsl = compiler.get_stage_glsl(Stage::FRAGMENT);
    // No specialization qualifier is left in the output; the constant is written as its default.
    EXPECT_EQ(glsl.find("constant_id"), std::string::npos) << glsl;
    EXPECT_EQ(glsl.find("0.25") != std::string::npos, c.guarded_code) << glsl;
    // glslang checks the output as a fragment shader; exit code 0 means it was accepted, and
    // otherwise its log is printed.
    QelTest::GlslangResult result = QelTest::run_glslang(glsl, Stage::FRAGMENT);
    EXPECT_EQ(result.exit_code, 0) << glsl << "\n" << result.log;
  }
}

// The fragment stage reads world_normal without declaring it.
TEST(Compiler, GeneratesTheInterfaceBetweenStages) {
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  compiler.set_source("#pragma QEL stage(vertex)\n"
                      "in vec3 normal;\n"
                      "out vec3 world_normal;\n"
                      "void main() { world_normal = normal; }\n"
                      "#pragma QEL stage(fragment)\n"
                      "out vec4 color;\n"
                      "void main() { color = vec4(world_normal, 1.0); }\n",
                      "main");
  compiler.compile(Compiler::MODULE);
  // The compiler adds a matching `in` declaration to the fragment stage from the vertex stage's
  // output.
  EXPECT_NE(compiler.get_stage_glsl(Stage::FRAGMENT).find("in vec3 world_normal;"), std::string::npos)
      << compiler.get_stage_glsl(Stage::FRAGMENT);
}

// The combined text of an importing module is fed back as a single source named "<module>".
TEST(Compiler, ReproducesACombinedTextCompiledAgain) {
  ModuleFiles files;
  files.add("lib.glsl", "#pragma QEL stage(fragment)\nfloat lib_brightness(vec4 c) { return c.r + c.g; }\n");
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  load(compiler, files, std::string("import lib;\n") + two_stages);
  compiler.compile(Compiler::MODULE);
  std::string combined = compiler.get_combined_glsl();

  Compiler again(Features::latest(Qel::GL::OPENGL));
  again.set_source(combined, "<module>");
  again.compile(Compiler::MODULE);
  EXPECT_EQ(again.get_combined_glsl(), combined);
}

// The imported module's warning comes first in its stage: provoking source 2 sorts
// before source 1.
TEST(Compiler, ReportsAnErrorAndAWarningOfDifferentStagesTogether) {
  ModuleFiles files;
  files.add("lib.glsl",
            "#pragma QEL stage(fragment)\n"
            "float lib_value() { return 1.0; return 2.0; }\n");
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  load(compiler, files,
       "import lib;\n"
       "#pragma QEL stage(vertex)\n"
       "void main() { gl_Position = vec4(1.0) * missing; }\n"
       "#pragma QEL stage(fragment)\n"
       "out vec4 color;\n"
       "void main() { color = vec4(lib_value()); return; color = vec4(0.0); }\n");

  // In PROGRAM mode the errors and warnings of all stages are reported together in one
  // invalid_shader_source.
  try {
    compiler.compile(Compiler::PROGRAM);
    ADD_FAILURE() << "no invalid_shader_source";
  } catch (const invalid_shader_source &error) {
    // The undeclared name in the vertex stage comes first; then, in the fragment stage, lib's
    // warning (source 2) sorts before main's (source 1).
    EXPECT_STREQ(error.what(),
                 "main:3: Use of undeclared variable 'missing'\n"
                 "lib.glsl:2: Unreachable code detected\n"
                 "main:6: Unreachable code detected");
  }
  // A compile that throws leaves the getters refusing, as before any compile.
  EXPECT_EQ(message_of([&] { compiler.get_texture_bindings(); }), "Compiler::get_texture_bindings");
}

TEST(Compiler, CompilesDespiteWarnings) {
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  compiler.set_source("#pragma QEL stage(fragment)\n"
                      "out vec4 color;\n"
                      "void main() { color = vec4(1.0); return; color = vec4(0.0); }\n",
                      "main");
  // An unreachable-code warning doesn't stop a MODULE compile.
  EXPECT_NO_THROW(compiler.compile(Compiler::MODULE));
  // The unreachable assignment is left out of the generated text.
  EXPECT_EQ(compiler.get_stage_glsl(Stage::FRAGMENT).find("vec4(0.0)"), std::string::npos);
}

// A target without binding qualifiers: the unit moves into the compiler's map. FNV-1a-64
// of "albedo_map" folded to 32 bits is 0x6E3AA7DE (Python), 14 modulo 16.
TEST(Compiler, GivesATextureOfTwoStagesOneUnit) {
  // With texture_binding_range at 16, unit numbers are reduced modulo 16.
  Features target = Features::from_api_version(Qel::GL::OPENGL, Qel::GL::Version(3, 3));
  target.texture_binding_range = 16;
  Compiler compiler(target);
  compiler.set_source("uniform sampler2D albedo_map;\n"
                      "#pragma QEL stage(vertex)\n"
                      "in vec4 position;\n"
                      "void main() { gl_Position = position * textureLod(albedo_map, position.xy, 0.0).r; }\n"
                      "#pragma QEL stage(fragment)\n"
                      "out vec4 color;\n"
                      "void main() { color = texture(albedo_map, gl_FragCoord.xy); }\n",
                      "main");
  compiler.compile(Compiler::PROGRAM);

  // Both stages use albedo_map, yet it gets a single entry, with the unit from the hash.
  EXPECT_EQ(compiler.get_texture_bindings(), (std::map<std::string, std::int32_t>{{"albedo_map", 14}}));
  for (Stage::Type type : {Stage::VERTEX, Stage::FRAGMENT}) {
    EXPECT_EQ(stage_of(compiler, type).texture_bindings.at("albedo_map"), 14) << Stage::get_stage_name(type);
    // The unit lives only in the stage maps and the compiler's map; no binding qualifier is
    // written into either stage's GLSL.
    EXPECT_EQ(compiler.get_stage_glsl(type).find("binding"), std::string::npos) << compiler.get_stage_glsl(type);
  }
}

// Where stages disagree on a unit, the earlier stage's stands.
TEST(Compiler, ReportsTheEarlierStagesUnitOfATexture) {
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  compiler.set_source(two_stages, "main");
  // The stage maps are set by hand before compile; the results show that compile keeps bindings
  // already on the stages.
  stage_of(compiler, Stage::VERTEX).texture_bindings = {{"shared_map", 3}};
  stage_of(compiler, Stage::FRAGMENT).texture_bindings = {{"shared_map", 7}, {"fragment_map", 5}};
  stage_of(compiler, Stage::FRAGMENT).uniform_block_bindings = {{"Block", 2}};
  compiler.compile(Compiler::MODULE);

  // shared_map takes the vertex stage's 3 over the fragment stage's 7; fragment_map comes from the
  // fragment stage alone.
  EXPECT_EQ(compiler.get_texture_bindings(),
            (std::map<std::string, std::int32_t>{{"fragment_map", 5}, {"shared_map", 3}}));
  // Uniform block bindings are gathered from the stages the same way.
  EXPECT_EQ(compiler.get_uniform_block_bindings(), (std::map<std::string, std::int32_t>{{"Block", 2}}));
}

}  // namespace

// Each case has a typedef, a uniform of the new type (the image cases also declare a lookup
// function that takes it), and the expression written to color.
struct OwnTypeCase {
  const char *declaration;
  const char *uniform;
  const char *color;
};

// Parameterized over OwnTypeCase; the fixture adds nothing.
class CompilerOwnType : public testing::TestWithParam<OwnTypeCase> { };

// A module's combined text is compiled again for every program: its own types must be in it.
TEST_P(CompilerOwnType, SurvivesTheCombinedText) {
  const OwnTypeCase &param = GetParam();
  // The newline lets the search below match the declaration only as a whole line.
  const std::string declaration = std::string(param.declaration) + "\n";
  Compiler module(Features::latest(Qel::GL::OPENGL));
  module.set_source(declaration + param.uniform + "\n#pragma QEL stage(fragment)\nout vec4 color;\n" +
                        "void main() { color = " + param.color + "; }\n",
                    "module");
  module.compile(Compiler::MODULE);
  const std::string combined = module.get_combined_glsl();
  // The typedef must appear verbatim in the combined text, or the program compile below would not
  // know the type.
  EXPECT_NE(combined.find("\n" + declaration), std::string::npos) << combined;

  Compiler again(Features::latest(Qel::GL::OPENGL));
  again.set_source(combined, "combined");
  // The combined text has to compile as a module and reproduce itself exactly.
  again.compile(Compiler::MODULE);
  EXPECT_EQ(again.get_combined_glsl(), combined);
  Compiler program(Features::latest(Qel::GL::OPENGL));
  program.set_source(combined, "combined");
  // The same text must also compile as a program.
  EXPECT_NO_THROW(program.compile(Compiler::PROGRAM));
}

// Four image shapes (2D, 2D array, shadow cube array, multisample) and two vector typedefs; the
// vec3 one has two columns, indexed as value[1].
INSTANTIATE_TEST_SUITE_P(
    Shapes, CompilerOwnType,
    testing::Values(
        OwnTypeCase{"typedef image(dimensions=2, sampled) int counts2D;",
                    "ivec4 texelFetch(counts2D sampler, ivec2 P, int lod);\nuniform counts2D tex;",
                    "vec4(texelFetch(tex, ivec2(0), 0))"},
        OwnTypeCase{"typedef image(dimensions=2[], sampled) uint counts2DArray;",
                    "uvec4 texelFetch(counts2DArray sampler, ivec3 P, int lod);\nuniform counts2DArray tex;",
                    "vec4(texelFetch(tex, ivec3(0), 0))"},
        OwnTypeCase{"typedef image(dimensions=cube[], shadow, sampled) float shadowCubes;",
                    "float texture(shadowCubes sampler, vec4 P, float compare);\nuniform shadowCubes tex;",
                    "vec4(texture(tex, vec4(0.0), 0.5))"},
        OwnTypeCase{"typedef image(dimensions=2, sampled, multisample) int msSamples;",
                    "ivec4 texelFetch(msSamples sampler, ivec2 P, int sample_index);\nuniform msSamples tex;",
                    "vec4(texelFetch(tex, ivec2(0), 1))"},
        OwnTypeCase{"typedef vector(2) int pair;", "uniform pair value;", "vec4(vec2(value), 0.0, 1.0)"},
        OwnTypeCase{"typedef vector(2) vec3 columns;", "uniform columns value;", "vec4(value[1], 1.0)"}));

// The local's value reads the uniform it hides: copying that value past the declaration
// would make it read the local itself, again every round.
TEST(Compiler, KeepsALocalWhoseValueReadsTheGlobalItHides) {
  ModuleFiles files;
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  // The local vec3 p is initialized from the uniform vec2 p it hides.
  load(compiler, files,
       "uniform vec2 p;\n#pragma QEL stage(fragment)\nout vec4 c;\n"
       "void main() { vec3 p = vec3(p, 1.0); c = vec4(p, 1.0); }\n");
  compiler.compile(Compiler::PROGRAM);
  const std::string glsl = compiler.get_stage_glsl(Stage::FRAGMENT);
  // The declaration survives PROGRAM optimization word for word, so its initializer still reads
  // the uniform.
  EXPECT_NE(glsl.find("vec3 p = vec3(p, 1.0);"), std::string::npos) << glsl;
  // The later use still reads the local.
  EXPECT_NE(glsl.find("c = vec4(p, 1.0);"), std::string::npos) << glsl;
}

}  // namespace compiler_test
}  // namespace
