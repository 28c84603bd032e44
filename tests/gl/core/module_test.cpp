// Shader modules: what they are checked against, where their imports come from, how their
// diagnostics are named and what a failed compile leaves.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/except.h"
#include "gl/glsl/except.h"
#include "gl/resources/resources.h"
#include "io/memory.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace module_test {

using namespace Qel::GL;

namespace {

// Every test here runs on the GL test fixture; the features test also reads the device's GLSL
// features through QelTest::gl_device().
class ModuleTest: public QelTest::GLTest { };

// Has no imports, so loading it puts only its own name after the generated entry in the source
// map.
const char plain_source[] =
    "#pragma QEL stage(vertex)\n"
    "void main() { gl_Position = vec4(1.0); }\n";

// Read as "<name>.glsl" from wherever the module's imports come from.
const char builtin_library[] = "float module_test_builtin_half(float x) { return x * 0.5; }\n";
// Registered only by LibraryCollection, so an import of module_test_collected resolves only when
// that collection is passed.
const char collection_library[] = "float module_test_collected_twice(float x) { return x * 2.0; }\n";

const char imports_builtin[] =
    "import module_test_builtin;\n"
    "#pragma QEL stage(vertex)\n"
    "void main() { gl_Position = vec4(module_test_builtin_half(1.0)); }\n";
// Used both to show that an import fails without a collection and to give the source map a third
// entry when one is passed.
const char imports_collected[] =
    "import module_test_collected;\n"
    "#pragma QEL stage(vertex)\n"
    "void main() { gl_Position = vec4(module_test_collected_twice(1.0)); }\n";

// A collection of one text that no built-in source has.
struct LibraryCollection {
  // Declared before collection, so it is built before the constructor hands it over and, by
  // reverse destruction order, destroyed after the collection.
  Qel::DataFile::BuiltinSource source;
  Qel::DataFile::Collection collection;

  LibraryCollection() {
    source.add_file("module_test_collected.glsl", collection_library);
    collection.add_source(source);
  }
};

// Measures the text with char_traits, so the terminating null is not part of the input; the
// collection may be null, and the name is what the source map records.
void load(GlslModule &module, const char *text, Qel::DataFile::Collection *collection, const std::string &name) {
  Qel::IO::Memory input(text, std::char_traits<char>::length(text));
  module.load_source(input, collection, name);
}

// Catches any std::exception and returns its message, so the import cases can compare failures as
// plain strings; the module is always loaded under the name "main.glsl".
std::string failure_of(GlslModule &module, const char *text, Qel::DataFile::Collection *collection) {
  try {
    load(module, text, collection, "main.glsl");
  } catch (const std::exception &e) {
    return e.what();
  }
  return "no error";
}

// The binding ranges come from the device, except the storage texture and storage buffer ranges,
// which are fixed at 8 however large the device's are.
TEST_F(ModuleTest, CompileFeaturesAreTheNewestDesktopLanguageWithoutExtensions) {
  const SL::Features &device = QelTest::gl_device().get_info().glsl_features;
  const SL::Features features = Module::get_compile_features();
  EXPECT_EQ(features.target_api, 0u);
  EXPECT_EQ(features.glsl_version, Version(4, 60));
  const bool flags[] = {features.arb_enhanced_layouts,          features.arb_explicit_attrib_location,
                        features.arb_explicit_uniform_location, features.arb_gpu_shader5,
                        features.arb_separate_shader_objects,   features.arb_shader_image_load_store,
                        features.gl40_es32_feature,             features.arb_uniform_buffer_object,
                        features.arb_shader_storage_buffer_object, features.ext_gpu_shader4,
                        features.ext_texture_array};
  // The index in the message says which entry of flags failed, in the order the array lists them.
  for (std::size_t i = 0; i < std::size(flags); ++i)
    EXPECT_FALSE(flags[i]) << "flag " << i;
  EXPECT_EQ(features.constant_id_range, device.constant_id_range);
  EXPECT_EQ(features.uniform_binding_range, device.uniform_binding_range);
  EXPECT_EQ(features.texture_binding_range, device.texture_binding_range);
  EXPECT_EQ(features.storage_texture_binding_range, 8u);
  EXPECT_EQ(features.storage_buffer_binding_range, 8u);
  // Programs, by contrast, are compiled for what llvmpipe offers.
  EXPECT_EQ(device.glsl_version, Version(4, 50));
}

TEST_F(ModuleTest, ASetSourceDiagnosticNamesTheString) {
  GlslModule module;
  try {
    // The broken expression is on the second line of the text, so the diagnostic must start with
    // "<string>:2: ".
    module.set_source("#pragma QEL stage(vertex)\nvoid main() { gl_Position = ; }\n");
    ADD_FAILURE() << "no error";
  } catch (const SL::invalid_shader_source &e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("<string>:2: ")) << e.what();
  }
}

TEST_F(ModuleTest, ALoadedSourceKeepsItsNameInTheSourceMap) {
  GlslModule module;
  load(module, plain_source, nullptr, "plain.glsl");
  // Index 0 is the compiler's own generated text.
  EXPECT_EQ(module.get_source_map().get_source_names(), (std::vector<std::string>{"<generated>", "plain.glsl"}));
  EXPECT_NE(module.get_prepared_source().find("#pragma QEL source(1, \"plain.glsl\")"), std::string::npos)
      << module.get_prepared_source();
  // A later set_source replaces the loaded name with "<string>" instead of adding a third entry.
  module.set_source(plain_source);
  EXPECT_EQ(module.get_source_map().get_source_names(), (std::vector<std::string>{"<generated>", "<string>"}));
}

TEST_F(ModuleTest, WithoutACollectionImportsComeFromTheBuiltInTextsOnly) {
  Resources::get_builtins().add_file("module_test_builtin.glsl", builtin_library);
  LibraryCollection library;
  struct Case {
    const char *text;
    bool with_collection;
    const char *failure;
  };
  // The built-in import succeeds without a collection; the collected import fails without one and
  // succeeds with one.
  const Case cases[] = {
    {imports_builtin, false, "no error"},
    {imports_collected, false, "module module_test_collected not found"},
    {imports_collected, true, "no error"},
  };
  for (const Case &c : cases) {
    GlslModule module;
    EXPECT_EQ(failure_of(module, c.text, c.with_collection ? &library.collection : nullptr), c.failure) << c.text;
  }
  GlslModule module;
  load(module, imports_collected, &library.collection, "main.glsl");
  // The imported file is appended after the importing one, which gives it index 2.
  EXPECT_EQ(module.get_source_map().get_source_names(),
            (std::vector<std::string>{"<generated>", "main.glsl", "module_test_collected.glsl"}));
}

// The driver's log of a program names sources by their index; the module's map turns the
// imported module's index back into its file name.
TEST_F(ModuleTest, DriverLogLinesOfAnImportedModuleNameItsFile) {
  LibraryCollection library;
  GlslModule module;
  load(module, imports_collected, &library.collection, "main.glsl");
  // Index 2 is module_test_collected.glsl, as in the previous test; both the "2:12:" and "2(12) :"
  // forms are rewritten, and index 3 lies past the last name, so it becomes "<unknown>".
  const std::string log = "ERROR: 2:12: 'x' : undeclared identifier\n2(12) : error C1008: undefined variable\n"
                          "ERROR: 3:4: past the last source\n";
  EXPECT_EQ(module.get_source_map().translate_errors(log),
            "module_test_collected.glsl:12: 'x' : undeclared identifier\n"
            "module_test_collected.glsl:12: error C1008: undefined variable\n"
            "<unknown>:4: past the last source\n");
}

TEST_F(ModuleTest, AFailedCompileLeavesThePreviousContent) {
  GlslModule module;
  load(module, plain_source, nullptr, "plain.glsl");
  // Snapshots taken before two failing compiles; each failure must throw before the prepared
  // source or the name list are replaced.
  const std::string text = module.get_prepared_source();
  const std::vector<std::string> names = module.get_source_map().get_source_names();
  EXPECT_THROW(module.set_source("#pragma QEL stage(vertex)\nvoid main() { gl_Position = ; }\n"),
               SL::invalid_shader_source);
  // Fails because the import has no collection, a different failure path from the syntax error
  // above.
  EXPECT_NE(failure_of(module, imports_collected, nullptr), "no error");
  EXPECT_EQ(module.get_prepared_source(), text);
  EXPECT_EQ(module.get_source_map().get_source_names(), names);
}

TEST_F(ModuleTest, ModulesAreCheckedForTheNewestLanguageNotTheDrivers) {
  // Accepted as a module, although llvmpipe offers 4.50: only the program fails.
  GlslModule module;
  // Accepted because the module's compile features report GLSL 4.60 rather than the device's
  // version.
  module.set_source("#version 460\n#pragma QEL stage(vertex)\nvoid main() { gl_Position = vec4(1.0); }\n");
  EXPECT_NE(module.get_prepared_source().find("#version 460"), std::string::npos) << module.get_prepared_source();
  // The program's compile for the device refuses the version before the driver sees it.
  try {
    // Built for the device, whose GLSL version the features test shows to be 4.50, so construction
    // must throw invalid_shader_source instead of returning.
    Program program(module, {});
    ADD_FAILURE() << "a program for GLSL 4.60 on a device of 4.50";
  } catch (const SL::invalid_shader_source &error) {
    EXPECT_EQ(std::string(error.what()), "<string>:3: Version 4.60 is above the target's 4.50");
  }
}

}  // namespace

}  // namespace module_test
}  // namespace
