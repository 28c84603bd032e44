// The built-in texts as the compiler reaches them, without GL.
#include "datafile/builtin_source.h"
#include "gl/resources/resources.h"
#include "io/base.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include "build_paths.h"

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
  EXPECT_EQ(open_text("_builtin.glsl"), QelTest::read_bytes(QEL_SOURCE_DIR "/gl/builtin/_builtin.glsl"));
  EXPECT_EQ(open_text("builtin.glsl"), "<missing>");
}

TEST(ResourcesBuiltins, RegistersItsTextsAgainOnEveryCall) {
  Qel::GL::Resources::get_builtins().add_file("_builtin.glsl", "replaced");
  EXPECT_EQ(read_all(*std::unique_ptr<Qel::IO::Seekable>(Qel::GL::Resources::get_builtins().open("_builtin.glsl"))),
            QelTest::read_bytes(QEL_SOURCE_DIR "/gl/builtin/_builtin.glsl"));
}

}  // namespace
