// A pack made of the production's data files gives every item that the files give
// themselves, collection files included.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "datafile/builtin_source.h"
#include "datafile/pack_source.h"
#include "gl/core/mesh.h"
#include "gl/core/sampler.h"
#include "gl/core/texture.h"
#include "gl/materials/material.h"
#include "gl/materials/point_light.h"
#include "gl/render/camera.h"
#include "gl/render/scene.h"
#include "gl/resources/resources.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/data_file_text.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

namespace {
namespace pack_test {

using namespace Qel::GL;

namespace {

// Seven items are defined inline in items.qdc, and three more stand as files of their own;
// items.qdc must stay first, because the test loads files[0] as the collection file.
const std::vector<std::pair<std::string, std::string>> files = {
    {"items.qdc",
     "light \"lamp\" { type point; position 1 2 3; color 0.5 0.25 1; };\n"
     "material \"paint\" { type unlit; };\n"
     "scene \"hall\" { type simple; };\n"
     "texture \"sky\" { type cube; storage RGBA8 4; };\n"
     "mesh \"quad.mesh\" { vertices VERTEX2 { vertex 0 0; vertex 1 0; vertex 0 1; vertex 1 1; }; };\n"
     "camera \"eye\" { position 4 5 6; };\n"
     "sampler \"clamp\" { filter NEAREST; wrap CLAMP_TO_EDGE; };\n"},
    {"wall.tex", "type \\2d;\nstorage RGBA8 8 4;\n"},
    {"red.mat", "type pbr;\n"},
    {"tri.mesh", "vertices VERTEX3 { vertex 0 0 0; vertex 1 0 0; vertex 0 1 0; };\n"
                 "batch TRIANGLES { indices 0 1 2; };\n"},
};

template <typename T>
std::string class_of(const T &item) {
  return typeid(item).name();
}

// What an item is, to compare the same item read two ways.
using Describe = std::function<std::string(Resources &resources, const std::string &name)>;

// Each item is described the same way from both sources, and the two descriptions must match.
struct PackedItem {
  const char *name;
  Describe describe;
};

const PackedItem items[] = {
    {"lamp",
     [](Resources &r, const std::string &name) {
       // The reference dynamic_cast throws std::bad_cast if the light is not a PointLight, and the
       // error check in the test turns that into a failure.
       const auto &light = dynamic_cast<const PointLight &>(r.get<Light>(name));
       std::ostringstream text;
       const auto &position = light.get_position();
       // The description covers the class, the position, and the red and blue parts of the color.
       text << class_of(light) << position[0] << position[1] << position[2] << light.get_color().r
            << light.get_color().b;
       return text.str();
     }},
    {"paint", [](Resources &r, const std::string &name) { return class_of(r.get<Material>(name)); }},
    {"red.mat", [](Resources &r, const std::string &name) { return class_of(r.get<Material>(name)); }},
    {"hall", [](Resources &r, const std::string &name) { return class_of(r.get<Scene>(name)); }},
    {"sky",
     [](Resources &r, const std::string &name) {
       const Texture &texture = r.get<Texture>(name);
       // The class and the level count tell apart textures of different kinds and storage.
       return class_of(texture) + std::to_string(texture.get_levels());
     }},
    {"wall.tex",
     [](Resources &r, const std::string &name) {
       const Texture &texture = r.get<Texture>(name);
       return class_of(texture) + std::to_string(texture.get_levels());
     }},
    {"quad.mesh",
     [](Resources &r, const std::string &name) {
       const Mesh &mesh = r.get<Mesh>(name);
       return std::to_string(mesh.get_n_vertices()) + "/" + std::to_string(mesh.get_batches().size());
     }},
    {"tri.mesh",
     [](Resources &r, const std::string &name) {
       const Mesh &mesh = r.get<Mesh>(name);
       return std::to_string(mesh.get_n_vertices()) + "/" + std::to_string(mesh.get_batches().size());
     }},
    {"eye",
     [](Resources &r, const std::string &name) {
       const auto &position = r.get<Camera>(name).get_position();
       std::ostringstream text;
       text << position[0] << position[1] << position[2];
       return text.str();
     }},
    {"clamp",
     [](Resources &r, const std::string &name) {
       const Sampler &sampler = r.get<Sampler>(name);
       // The filter and wrap settings are compared as their numeric values.
       return std::to_string(sampler.get_min_filter()) + "/" + std::to_string(sampler.get_wrap_s());
     }},
};

class Packed: public QelTest::GLTest {
protected:
  // The files packed by make-pack, their collection files scanned for the items they
  // define.
  std::string make_pack() {
    // make-pack gets the output path first, then one name=path pair for each file written to the
    // scratch directory.
    QelTest::ProgramRun run;
    run.program = QelTest::binary_dir() + "/tools/make-pack";
    run.args = {"make-pack", "--scan=.qdc", dir / "data.qdp"};
    for (const auto &[name, text] : files) {
      QelTest::write_bytes(dir / name, text);
      run.args.push_back(name + "=" + (dir / name));
    }
    const QelTest::ProgramResult result = QelTest::run_program(run);
    // A failing run is reported with its error output, but the pack path is still returned.
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return dir / "data.qdp";
  }

  QelTest::ScratchDir dir;
};

}  // namespace

TEST_F(Packed, EveryItemOfThePackIsTheItemOfItsFiles) {
  Qel::DataFile::BuiltinSource plain_files;
  for (const auto &[name, text] : files)
    plain_files.add_file(name, text.data(), text.size());
  // from_files reads the plain files, and loading items.qdc through a Loader defines its inline
  // items there as well.
  Resources from_files(true);
  from_files.add_source(plain_files);
  Resources::Loader loader(from_files);
  QelTest::load_text(loader, files[0].second, "items.qdc");

  Qel::DataFile::PackSource pack;
  pack.add_pack_file(make_pack());
  for (const PackedItem &item : items) {
    // Each from a collection of its own, so that no other request has brought it in.
    Resources from_pack;
    from_pack.add_source(pack);
    // The expected description comes from the plain files each time.
    const std::string expected = item.describe(from_files, item.name);
    // Wrapping the check in error_of turns an exception on the pack side, such as a missing item
    // or a wrong type, into a failure that names the item instead of ending the loop.
    EXPECT_EQ(QelTest::error_of([&] { EXPECT_EQ(item.describe(from_pack, item.name), expected) << item.name; }),
              "no error")
        << item.name;
  }
}

}  // namespace pack_test
}  // namespace
