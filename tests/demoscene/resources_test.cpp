// The demo's collection over a data directory or a pack in a scratch working directory.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "core/except.h"
#include "datafile/except.h"
#include "demoscene/resources.h"
#include "gl/core/mesh.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_cube.h"
#include "gl/materials/lighting.h"
#include "gl/materials/point_light.h"
#include "gl/materials/unlit_material.h"
#include "gl/render/object.h"
#include "gl/render/simple_scene.h"
#include "gl/materials/technique.h"
#include "gl/render/font.h"
#include "io/base.h"
#include "io/except.h"
#include "tests/demoscene/demo_helpers.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

namespace {
namespace resources_test {

namespace GL = Qel::GL;
using Qel::DemoScene::Resources;

namespace {

std::string read_all(Qel::IO::Seekable &io) {
  std::string text;
  char buffer[4096];
  // Reads in chunks until do_read returns 0.
  while (std::size_t n = io.do_read(buffer, sizeof(buffer)))
    text.append(buffer, n);
  return text;
}

std::string raw_text(Resources &resources, const std::string &name) {
  std::unique_ptr<Qel::IO::Seekable> io(resources.open_raw(name));
  // A null stream becomes "(missing)", so a missing name shows up as a text mismatch instead of a
  // crash.
  return io ? read_all(*io) : "(missing)";
}

// Runs the test in a scratch directory, which "data" and the pack are looked for in.
class DemoResources : public QelTest::GLTest {
protected:
  void SetUp() override {
    GLTest::SetUp();
    // getcwd with a null buffer allocates the path, which is freed once copied. Resources looks
    // for "data" and the pack relative to the working directory, hence the chdir.
    char *cwd = getcwd(nullptr, 0);
    saved = cwd;
    free(cwd);
    ASSERT_EQ(chdir(scratch.str().c_str()), 0);
  }
  void TearDown() override {
    // The directory is restored before the base tear-down runs.
    ASSERT_EQ(chdir(saved.c_str()), 0);
    GLTest::TearDown();
  }

  void write(const std::string &name, const std::string &text) { QelTest::write_bytes(scratch / name, text); }
  void make_directory(const std::string &name) { QelTest::make_directory(scratch / name); }
  // make-pack with the arguments, run in the scratch directory.
  void make_pack(const std::string &arguments) {
    // Standard error is merged into the output, so any message from make-pack fails the
    // expectation.
    const std::string command = "cd " + scratch.str() + " && " + QelTest::binary_dir() + "/tools/make-pack " + arguments + " 2>&1";
    EXPECT_EQ(QelTest::shell_output(command), "") << command;
  }

  QelTest::ScratchDir scratch;
  std::string saved;
};

// Only the exact lower-case suffix ".qdc" is parsed: "b.QDC" and "c.qdc.bak" define nothing,
// though all three stay readable as raw files.
TEST_F(DemoResources, ReadsOnlyCollectionFilesEndingInLowerCaseQdc) {
  make_directory("data");
  write("data/a.qdc", "lighting \"a.lightn\" { };\n");
  write("data/b.QDC", "lighting \"b.lightn\" { };\n");
  write("data/c.qdc.bak", "lighting \"c.lightn\" { };\n");
  write("data/plain.txt", "plain");
  Resources resources("hvr.qdp");
  EXPECT_NE(resources.find<GL::Lighting>("a.lightn"), nullptr);
  EXPECT_EQ(resources.find<GL::Lighting>("b.lightn"), nullptr);
  EXPECT_EQ(resources.find<GL::Lighting>("c.lightn"), nullptr);
  // Every file directly in "data" by its name.
  EXPECT_EQ(raw_text(resources, "plain.txt"), "plain");
  EXPECT_EQ(raw_text(resources, "b.QDC"), "lighting \"b.lightn\" { };\n");
  EXPECT_EQ(raw_text(resources, "c.qdc.bak"), "lighting \"c.lightn\" { };\n");
}

TEST_F(DemoResources, WithDataThePackIsNeverOpened) {
  make_directory("data");
  write("data/item.txt", "from data");
  // The pack file is not a valid pack, so construction only succeeds if "data" is used and the
  // pack is never opened.
  write("hvr.qdp", "this is { no pack");
  Resources resources("hvr.qdp");
  EXPECT_EQ(raw_text(resources, "item.txt"), "from data");
}

TEST_F(DemoResources, WithoutDataThePackServes) {
  make_directory("packed");
  write("packed/item.txt", "from the pack");
  write("packed/defs.qdc", "lighting \"packed.lightn\" { };\n");
  // "--scan .qdc" makes the pack's collection files parsed, as from "data".
  make_pack("--directory packed --scan .qdc hvr.qdp");
  Resources resources("hvr.qdp");
  EXPECT_EQ(raw_text(resources, "item.txt"), "from the pack");
  EXPECT_NE(resources.find<GL::Lighting>("packed.lightn"), nullptr);
}

TEST_F(DemoResources, WithoutDataOrPackThePacksFileErrorLeaves) {
  // With neither present, file_not_found naming "hvr.qdp" must leave the constructor.
  QelTest::expect_error<Qel::IO::file_not_found>([] { Resources resources("hvr.qdp"); }, "hvr.qdp");
}

TEST_F(DemoResources, ACollectionFilesErrorNamesFileAndLine) {
  make_directory("data");
  write("data/broken.qdc", "lighting \"ok.lightn\" { };\nlighting \"bad.lightn\" { ambient; };\n");
  try {
    Resources resources("hvr.qdp");
    ADD_FAILURE() << "no error";
  } catch (const Qel::DataFile::data_error &e) {
    EXPECT_EQ(std::string(e.what()).rfind("data/broken.qdc:2: ", 0), 0u) << e.what();
  }
}

TEST_F(DemoResources, AnAddedDataDirectoryReplacesEntriesOfTheSameName) {
  make_directory("data");
  make_directory("data/exported");
  write("data/over.txt", "data");
  write("data/exported/over.txt", "exported");
  write("data/exported/new.txt", "new");
  Resources resources("hvr.qdp");
  EXPECT_EQ(raw_text(resources, "over.txt"), "data");
  // The added directory takes over names already served from "data" and adds new ones.
  resources.add_data_directory("exported");
  EXPECT_EQ(raw_text(resources, "over.txt"), "exported");
  EXPECT_EQ(raw_text(resources, "new.txt"), "new");
}

TEST_F(DemoResources, AddingADataDirectoryWithoutDataDoesNothing) {
  make_directory("packed");
  write("packed/item.txt", "from the pack");
  make_pack("--directory packed hvr.qdp");
  make_directory("exported");
  write("exported/item.txt", "exported");
  Resources resources("hvr.qdp");
  // When the pack serves, the call must change nothing, even though "exported" exists.
  resources.add_data_directory("exported");
  EXPECT_EQ(raw_text(resources, "item.txt"), "from the pack");
}

TEST_F(DemoResources, BuiltinTextsShadowDataOfTheSameName) {
  make_directory("data");
  write("data/linear.samp", "filter NEAREST;\nwrap REPEAT;\n");
  Resources resources("hvr.qdp");
  // The built-in "linear.samp" wins over the data file, both as raw text and as the parsed
  // sampler's filter.
  EXPECT_EQ(raw_text(resources, "linear.samp"), "filter LINEAR;\nwrap REPEAT;\n");
  EXPECT_EQ(resources.get<GL::Sampler>("linear.samp").get_min_filter(), GL::LINEAR);
}

TEST_F(DemoResources, UiAssetsAreMissingUntilSet) {
  Resources resources;
  QelTest::expect_error<std::runtime_error>([&] { resources.get_ui_font(); }, "no ui font");
  QelTest::expect_error<std::runtime_error>([&] { resources.get_ui_text_technique(); }, "no ui text technique");
  // The failed set_ui_assets throws key_error naming the font, and leaves the font unset.
  QelTest::expect_error<Qel::key_error>([&] { resources.set_ui_assets("none.font", "none.tech"); }, "\"none.font\"");
  QelTest::expect_error<std::runtime_error>([&] { resources.get_ui_font(); }, "no ui font");
}

TEST_F(DemoResources, TheFirstDemoCollectionIsGlobalAndTheBuiltinInstanceMadeAfterIsNot) {
  // The instance is released first so that the Resources made next is the first demo collection
  // and becomes global. The built-in instance made afterwards, and its release, leave the global
  // pointer as it was.
  Resources::release_instance();
  Resources resources;
  EXPECT_EQ(&GL::Resources::get_global(), &resources);
  Resources &builtin = Resources::get_instance();
  EXPECT_NE(&builtin, &resources);
  EXPECT_EQ(&GL::Resources::get_global(), &resources);
  Resources::release_instance();
  EXPECT_EQ(&GL::Resources::get_global(), &resources);
}

// Every kind of block a collection file has.
const char every_block[] = "light \"lamp.light\" { type point; color 1 0.5 0.25; };\n"
                           "material \"paint.mat\" { type unlit; vertex_color true; };\n"
                           "scene \"main.scene\" { type simple; };\n"
                           "texture \"sky.tex\" { type cube; storage RGBA8 4; };\n"
                           "object \"quad.object\" { mesh \"ui_quad.mesh\"; };\n";

// The items of every_block, as a text to compare.
std::string items_of(Resources &resources) {
  // Each item is fetched so that a wrong block type fails, even where only the fetch is checked.
  const GL::Color &color = resources.get<GL::PointLight>("lamp.light").get_color();
  resources.get<GL::UnlitMaterial>("paint.mat");
  resources.get<GL::SimpleScene>("main.scene");
  const GL::Object &object = resources.get<GL::Object>("quad.object");
  return "lamp " + std::to_string(color.r) + " " + std::to_string(color.g) + " " + std::to_string(color.b) +
         ", sky " + std::to_string(resources.get<GL::TextureCube>("sky.tex").get_size()) + ", quad " +
         (object.get_mesh(0) == &resources.get<GL::Mesh>("ui_quad.mesh") ? "ui_quad.mesh" : "another mesh");
}

TEST_F(DemoResources, ACollectionFileGivesTheSameItemsFromDataAndFromAPack) {
  // std::to_string prints six decimals, so the colour appears as 1.000000 0.500000 0.250000.
  const std::string want = "lamp 1.000000 0.500000 0.250000, sky 4, quad ui_quad.mesh";
  make_directory("data");
  write("data/items.qdc", every_block);
  {
    Resources resources("hvr.qdp");
    EXPECT_EQ(items_of(resources), want);
  }
  // The first collection is destroyed in its scope before "data" is renamed. Once renamed there is
  // no "data" directory, so the second collection must come from the pack built out of the same
  // file.
  ASSERT_EQ(rename((scratch / "data").c_str(), (scratch / "packed").c_str()), 0);
  make_pack("--directory packed --scan .qdc hvr.qdp");
  Resources resources("hvr.qdp");
  EXPECT_EQ(items_of(resources), want);
}

}  // namespace

}  // namespace resources_test
}  // namespace
