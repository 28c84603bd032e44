/*
 * Resource collection for a demo. Every collection serves the built-in texts. A collection built
 * with a pack name also serves either the loose files under "data", loading each .qdc collection
 * file found there, or that pack file. get_instance creates on first use one process-wide
 * collection that has only the built-ins, and release_instance destroys it. set_ui_assets records
 * the UI font and text technique, and their getters throw while either is unset.
 */
#include "demoscene/resources.h"

#include "datafile/builtin_source.h"
#include "datafile/parser.h"
#include "demoscene/builtin/texts.h"
#include "fs/dir.h"
#include "fs/stat.h"
#include "gl/render/font.h"
#include "gl/materials/technique.h"
#include "io/file.h"

#include <memory>
#include <stdexcept>
#include <string_view>

namespace Qel::DemoScene {

namespace {

const char data_directory[] = "data";

// The text must outlive the source; the Embedded texts are static program data, so they do.
void add_text(DataFile::BuiltinSource &source, const std::string &name, std::string_view text) {
  // Program data: the source keeps the pointer, not a copy.
  source.add_file(name, text.data(), text.size());
}

// A function-local static, so the collection is created only on demand and release_instance can
// reset it.
std::unique_ptr<Resources> &instance() {
  static std::unique_ptr<Resources> resources;
  return resources;
}

}  // namespace

// Every collection, built with a pack name or not, gets the built-in texts.
Resources::Resources() : GL::Resources(true) {
  add_source(get_builtins());
}

// The delegation adds the built-ins before the data directory or pack source is added.
Resources::Resources(const std::string &pack_name) : Resources() {
  init_sources(pack_name);
}

Resources::~Resources() = default;

void Resources::init_sources(const std::string &pack_name) {
  // The path is relative to the working directory. When the directory exists, the pack file is not
  // opened at all.
  if (FS::exists(data_directory)) {
    dir_source.add_directory(data_directory, true);
    add_source(dir_source);
    // Only names ending in ".qdc" match, and each is loaded into this collection.
    for (const std::string &name : FS::list_directory(data_directory, "\\.qdc$"))
      load_collection_file(std::string(data_directory) + "/" + name);
  } else {
    pack_source.add_pack_file(pack_name);
    add_source(pack_source);
  }
}

void Resources::add_data_directory(const std::string &name) {
  // When running from the pack this does nothing, since no directory source exists then.
  if (FS::exists(data_directory))
    dir_source.add_directory(FS::Path(data_directory) / name, true);
}

void Resources::set_ui_assets(const std::string &font_name, const std::string &technique_name) {
  // Both assets are looked up before either pointer is set, so a lookup that throws leaves both
  // pointers as they were.
  const GL::Font &font = get<GL::Font>(font_name);
  const GL::Technique &technique = get<GL::Technique>(technique_name);
  ui_font = &font;
  ui_text_technique = &technique;
}

const GL::Font &Resources::get_ui_font() const {
  if (!ui_font)
    throw std::runtime_error("no ui font");
  return *ui_font;
}

const GL::Technique &Resources::get_ui_text_technique() const {
  if (!ui_text_technique)
    throw std::runtime_error("no ui text technique");
  return *ui_text_technique;
}

void Resources::load_collection_file(const std::string &path) {
  IO::BufferedFile file(path);
  DataFile::Parser parser(file, path);
  GL::Resources::Loader loader(*this);
  loader.load(parser);
}

Resources &Resources::get_instance() {
  std::unique_ptr<Resources> &resources = instance();
  // A collection created here has only the built-ins, with no data directory or pack.
  if (!resources)
    resources = std::make_unique<Resources>();
  return *resources;
}

void Resources::release_instance() {
  // The next get_instance builds a fresh collection.
  instance().reset();
}

DataFile::BuiltinSource &Resources::get_builtins() {
  static DataFile::BuiltinSource source;
  // The flag keeps the texts from being added again. The single static source is shared by every
  // collection that adds it.
  static bool registered = false;
  if (!registered) {
    add_text(source, "fade.glsl", Embedded::fade_glsl);
    add_text(source, "ui.glsl", Embedded::ui_glsl);
    add_text(source, "linear_clamp.samp", Embedded::linear_clamp_samp);
    add_text(source, "ui_quad.mesh", Embedded::ui_quad_mesh);
    add_text(source, "nearest_clamp.samp", Embedded::nearest_clamp_samp);
    add_text(source, "filmgrain.glsl", Embedded::filmgrain_glsl);
    add_text(source, "vignette.glsl", Embedded::vignette_glsl);
    add_text(source, "linear.samp", Embedded::linear_samp);
    // The frame the three post effects import; no data source serves the built-in instance.
    add_text(source, "postprocess.glsl", Embedded::postprocess_glsl);
    registered = true;
  }
  return source;
}

}  // namespace Qel::DemoScene
