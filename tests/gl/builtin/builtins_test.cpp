// The built-in texts as the compiler reaches them, without GL.
#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "gl/glsl/compiler.h"
#include "gl/resources/resources.h"
#include "gl/version.h"
#include "io/base.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace builtins_test {

namespace {

std::string read_all(Qel::IO::Base &in) {
  std::string text;
  char buffer[4096];
  while (std::size_t got = in.do_read(buffer, sizeof buffer))
    text.append(buffer, got);
  return text;
}

std::string open_text(const std::string &name) {
  std::unique_ptr<Qel::IO::Seekable> in(Qel::GL::Resources::get_builtins().open(name));
  if (!in)
    return "<missing>";
  return read_all(*in);
}

TEST(ResourcesBuiltins, IsOneSourceForTheProcess) {
  EXPECT_EQ(&Qel::GL::Resources::get_builtins(), &Qel::GL::Resources::get_builtins());
}

TEST(ResourcesBuiltins, ServesTheBuiltinModuleTextAsCommitted) {
  EXPECT_EQ(open_text("_builtin.glsl"), QelTest::read_bytes(QelTest::source_dir() + "/gl/builtin/_builtin.glsl"));
  EXPECT_EQ(open_text("builtin.glsl"), "<missing>");
}

TEST(ResourcesBuiltins, RegistersItsTextsAgainOnEveryCall) {
  Qel::GL::Resources::get_builtins().add_file("_builtin.glsl", "replaced");
  EXPECT_EQ(read_all(*std::unique_ptr<Qel::IO::Seekable>(Qel::GL::Resources::get_builtins().open("_builtin.glsl"))),
            QelTest::read_bytes(QelTest::source_dir() + "/gl/builtin/_builtin.glsl"));
}

// Any item type stands in for the library's file kinds: only their suffixes count here.
struct LibraryFile { };

TEST(ResourcesBuiltins, HoldsTheLibrarysThirtyNineFilesAfterAnyNumberOfCalls) {
  for (int i = 0; i < 100; ++i)
    Qel::GL::Resources::get_builtins();
  Qel::DataFile::Collection collection;
  auto &any_library_file = collection.add_type<LibraryFile>().suffix(".glsl").suffix(".samp").suffix(".mesh")
                               .suffix(".png");
  EXPECT_EQ(Qel::GL::Resources::get_builtins().get_names(any_library_file).size(), 39u);
}

TEST(ResourcesBuiltins, LetAModuleImportTheObjectInterfaceWithoutAnyCollection) {
  using namespace Qel::GL::SL;
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  compiler.set_source("import qel_interface;\n"
                      "#pragma QEL stage(vertex)\n"
                      "void main() { gl_Position = clip_eye_matrix * eye_world_matrix * world_obj_matrix * vertex; }\n",
                      "interface_user");
  compiler.compile(Compiler::PROGRAM);
  const std::string text = compiler.get_stage_glsl(Stage::VERTEX);
  EXPECT_NE(text.find("uniform CameraTransform"), std::string::npos) << text;
  EXPECT_NE(text.find("in vec4 vertex;"), std::string::npos) << text;
}

}  // namespace

}  // namespace builtins_test
}  // namespace
