/*
 * Tests how ModuleCache parses a main text and the modules it imports, found through a DataFile
 * collection or the process-wide built-in texts. The tests cover source numbering, error text that
 * names the failing module, import cycles, reuse and copying of parses, and the stages of the
 * built-in module. ModuleFiles serves named texts to a cache. error_of turns an exception from
 * add_module into its message, so each case compares strings.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "gl/glsl/except.h"
#include "gl/glsl/module_cache.h"
#include "gl/resources/resources.h"
#include "parse_dump_helpers.h"

namespace {
namespace module_cache_test {

using namespace Qel::GL::SL;

namespace {

// Module texts served by a collection; each name is the import name plus ".glsl".
class ModuleFiles {
public:
  // The source is registered once, and files added to it later are still found through the
  // collection.
  ModuleFiles() { collection.add_source(source); }
  void add(const char *name, const char *text) { source.add_file(name, text); }

  Qel::DataFile::Collection collection;

private:
  Qel::DataFile::BuiltinSource source;
};

// Returns "no error" when add_module succeeds, so a missing failure shows up as a plain string
// mismatch.
std::string error_of(ModuleCache &cache, const std::string &text, const std::string &name = "main.glsl") {
  try {
    cache.add_module(text, name);
  } catch (const std::exception &error) {
    return error.what();
  }
  return "no error";
}

TEST(ModuleCache, NumbersModulesInTheOrderTheirParsesStart) {
  ModuleFiles files;
  files.add("a.glsl", "import c;\nc_type a_value;\n");
  files.add("b.glsl", "import c;\nfloat b_value;\n");
  files.add("c.glsl", "typedef vector(2) float c_type;\n");
  ModuleCache cache(&files.collection);
  // Main is source 1, and each statement's source field carries that index.
  Module &main = cache.add_module("import a;\nimport b;\nfloat x;\n", "main.glsl");
  EXPECT_EQ(main.source_map.get_name(1), "main.glsl");
  EXPECT_EQ(main.shared.content.body.back()->source, 1);
  // c is imported twice but parsed once, so b comes fourth.
  const struct {
    const char *name;
    int index;
  } modules[] = {{"a", 2}, {"c", 3}, {"b", 4}};
  // Sources are numbered as parses begin: a gets 2, its import c gets 3 before b gets 4.
  for (const auto &m : modules) {
    Module &module = cache.get_module(m.name);
    EXPECT_EQ(module.source_map.get_name(m.index), std::string(m.name) + ".glsl") << m.name;
    EXPECT_EQ(module.shared.content.body.back()->source, m.index) << m.name;
  }
  // The next cache parses them again.
  ModuleCache next(&files.collection);
  next.add_module("import b;\n", "main.glsl");
  EXPECT_NE(&next.get_module("c"), &cache.get_module("c"));
  // In the new cache main is 1, b is 2 and c is 3, so c gets the same index in a separate object.
  EXPECT_EQ(next.get_module("c").shared.content.body.back()->source, 3);
}

TEST(ModuleCache, NamesTheImportedModuleInItsErrors) {
  ModuleFiles files;
  files.add("a.glsl", "import c;\n");
  files.add("c.glsl", "float c_value;\nfloat broken = ;\n");
  ModuleCache cache(&files.collection);
  // The message starts with the imported file and line, not the main text.
  EXPECT_EQ(error_of(cache, "import a;\n"), "c.glsl:2: Parse error at ';': expected an expression");
}

TEST(ModuleCache, FailsOnAMissingModuleWithItsImportedName) {
  ModuleFiles files;
  ModuleCache cache(&files.collection);
  EXPECT_EQ(error_of(cache, "float x;\nimport nowhere;\nfloat y = ;\n"), "module nowhere not found");
  // A missing module raises a runtime_error, but not an invalid_shader_source.
  try {
    cache.add_module("import nowhere;", "main.glsl");
  } catch (const invalid_shader_source &) {
    FAIL() << "not a shader source error";
  } catch (const std::runtime_error &) {
  }
}

TEST(ModuleCache, ImportsFromTheBuiltinTextsWithoutACollection) {
  // Adds the text to the process-wide built-in source. The module name is used only by this test,
  // because the entry stays after the test ends.
  Qel::GL::Resources::get_builtins().add_file("module_cache_test_lib.glsl", "typedef vector(3) float lib_type;\n");
  // A cache without a collection still finds the module among the built-ins.
  ModuleCache cache;
  Module &main = cache.add_module("import module_cache_test_lib;\nlib_type x;\n", "main.glsl");
  EXPECT_EQ(QelTest::module_dump(main), R"(Stage: shared
├╴Version: 0.00
└╴<generated> Block (inline)
  ├╴<1:1> import module_cache_test_lib
  └╴<1:2> %1 lib_type x
)");
}

// Parses of built-in texts are kept for the process: each cache gets a copy of its own,
// and a text replaced in the built-in source is parsed anew.
TEST(ModuleCache, HandsOutOwnCopiesOfKeptParsesUntilTheTextIsReplaced) {
  Qel::GL::Resources::get_builtins().add_file("module_cache_test_kept.glsl", "float first;\n");
  const char *const first = R"(Stage: shared
├╴Version: 0.00
└╴<generated> Block (inline)
  └╴<2:1> %1 float first
)";
  ModuleCache parsing;
  parsing.add_module("import module_cache_test_kept;\n", "main.glsl");
  Module &parsed = parsing.get_module("module_cache_test_kept");
  EXPECT_EQ(QelTest::module_dump(parsed), first);
  // Clearing the body shows whether later caches share this object. Each of them still dumps
  // first, so none does.
  parsed.shared.content.body.clear();

  ModuleCache copying;
  copying.add_module("import module_cache_test_kept;\n", "main.glsl");
  Module &copied = copying.get_module("module_cache_test_kept");
  EXPECT_EQ(QelTest::module_dump(copied), first);
  copied.shared.content.body.clear();
  ModuleCache copying_again;
  copying_again.add_module("import module_cache_test_kept;\n", "main.glsl");
  EXPECT_EQ(QelTest::module_dump(copying_again.get_module("module_cache_test_kept")), first);

  // Replacing the text makes the next cache parse it again and see second.
  Qel::GL::Resources::get_builtins().add_file("module_cache_test_kept.glsl", "float second;\n");
  ModuleCache reparsing;
  reparsing.add_module("import module_cache_test_kept;\n", "main.glsl");
  EXPECT_EQ(QelTest::module_dump(reparsing.get_module("module_cache_test_kept")), R"(Stage: shared
├╴Version: 0.00
└╴<generated> Block (inline)
  └╴<2:1> %1 float second
)");
}

TEST(ModuleCache, ReportsImportCyclesAtTheImport) {
  ModuleFiles files;
  files.add("self.glsl", "float s;\nimport self;\n");
  files.add("a.glsl", "import b;\n");
  files.add("b.glsl", "\nimport a;\n");
  const struct {
    const char *text;
    const char *name;
    const char *want;
  } cases[] = {
      {"import self;", "main.glsl", "self.glsl:2: Circular import of module 'self'"},
      {"import a;", "main.glsl", "b.glsl:2: Circular import of module 'a'"},
      // The main source named like the module it imports.
      {"\n\nimport a;", "a.glsl", "a.glsl:3: Circular import of module 'a'"},
      {"float x;\nimport main;", "main.glsl", "main.glsl:2: Circular import of module 'main'"},
  };
  for (const auto &c : cases) {
    ModuleCache cache(&files.collection);
    EXPECT_EQ(error_of(cache, c.text, c.name), c.want) << c.text;
  }
}

TEST(ModuleCache, KeepsAReplacedModuleAlive) {
  ModuleCache cache;
  Module &first = cache.add_module("float first;", "m.glsl");
  // A second text under the same name becomes what get_module returns, while the earlier reference
  // stays valid with its own content.
  Module &second = cache.add_module("float second;", "m.glsl");
  EXPECT_EQ(&cache.get_module("m"), &second);
  EXPECT_EQ(QelTest::module_dump(first), R"(Stage: shared
├╴Version: 0.00
└╴<generated> Block (inline)
  └╴<1:1> %1 float first
)");
}

TEST(ModuleCache, CopiesEveryModuleDeeply) {
  ModuleFiles files;
  files.add("a.glsl", "float a_value;\n#pragma QEL stage(vertex)\nvec4 p;\n");
  ModuleCache cache(&files.collection);
  cache.add_module("import a;\n", "main.glsl");
  // The copy has its own modules and statements, with equal dumps and the same source names.
  ModuleCache copy(cache);
  Module &original = cache.get_module("a");
  Module &copied = copy.get_module("a");
  EXPECT_NE(&original, &copied);
  EXPECT_NE(original.shared.content.body.front().get(), copied.shared.content.body.front().get());
  EXPECT_EQ(QelTest::module_dump(copied), QelTest::module_dump(original));
  EXPECT_EQ(copied.source_map.get_name(2), "a.glsl");
  ModuleCache assigned;
  assigned.add_module("float other;", "other.glsl");
  // Assignment replaces all of the target's modules, so looking up other afterwards throws.
  assigned = cache;
  EXPECT_EQ(QelTest::module_dump(assigned.get_module("a")), QelTest::module_dump(original));
  EXPECT_THROW(assigned.get_module("other"), std::runtime_error);
}

TEST(BuiltinModule, DeclaresTheScalarTypesByHandAndParsesEveryStage) {
  Module *builtins = get_builtins_module();
  ASSERT_NE(builtins, nullptr);
  const struct {
    const char *name;
    BasicTypeDeclaration::Kind kind;
    unsigned size;
    bool sign;
  } scalars[] = {{"void", BasicTypeDeclaration::VOID, 0, true},
                 {"bool", BasicTypeDeclaration::BOOL, 1, true},
                 {"int", BasicTypeDeclaration::INT, 32, true},
                 {"uint", BasicTypeDeclaration::INT, 32, false},
                 {"float", BasicTypeDeclaration::FLOAT, 32, true}};
  // The first five shared statements must be these scalars in this order, each with source -1 and
  // entered in the shared type table.
  auto statement = builtins->shared.content.body.begin();
  for (const auto &scalar : scalars) {
    auto *type = dynamic_cast<BasicTypeDeclaration *>(statement++->get());
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->name, scalar.name);
    EXPECT_EQ(type->kind, scalar.kind);
    EXPECT_EQ(type->size, scalar.size);
    EXPECT_EQ(type->sign, scalar.sign);
    EXPECT_EQ(type->source, -1);
    EXPECT_EQ(builtins->shared.types.at(scalar.name), type);
  }
  std::string stages;
  for (Stage &stage : builtins->stages)
    stages += std::string(Stage::get_stage_name(stage.type)) + " ";
  // Stages follow in pipeline order, and each call returns the same module object.
  EXPECT_EQ(stages, "vertex tess_control tess_eval geometry fragment compute ");
  EXPECT_EQ(get_builtins_module(), builtins);
}

bool declares_variable(Stage &stage, const std::string &name) {
  for (auto &statement : stage.content.body)
    if (auto *variable = dynamic_cast<VariableDeclaration *>(statement.get()); variable && variable->name == name)
      return true;
  return false;
}

TEST(BuiltinModule, ServesItsStagesByType) {
  Stage *shared = get_builtins(Stage::SHARED);
  ASSERT_NE(shared, nullptr);
  for (const char *type : {"vec3", "mat4", "sampler2D", "image2DMS"})
    EXPECT_EQ(shared->types.count(type), 1u) << type;
  EXPECT_TRUE(declares_variable(*shared, "PI"));
  int functions = 0;
  for (auto &statement : shared->content.body) {
    auto *function = dynamic_cast<FunctionDeclaration *>(statement.get());
    // Counts the overloads of mod, which must number more than four. Every shared built-in
    // statement has source -1.
    functions += function && function->name == "mod";
    EXPECT_EQ(statement->source, -1);
  }
  EXPECT_GT(functions, 4);
  Stage *fragment = get_builtins(Stage::FRAGMENT);
  ASSERT_NE(fragment, nullptr);
  EXPECT_EQ(fragment->type, Stage::FRAGMENT);
  // Stage built-ins are looked up by type: fragment declares gl_FragCoord and vertex declares
  // gl_VertexID.
  EXPECT_TRUE(declares_variable(*fragment, "gl_FragCoord"));
  EXPECT_TRUE(declares_variable(*get_builtins(Stage::VERTEX), "gl_VertexID"));
}

}  // namespace

}  // namespace module_cache_test
}  // namespace
