#ifndef QEL_DEMOSCENE_RESOURCES_H
#define QEL_DEMOSCENE_RESOURCES_H

#include "datafile/directory_source.h"
#include "datafile/pack_source.h"
#include "gl/resources/resources.h"

#include <string>

namespace Qel::GL {
class Font;
class Technique;
}  // namespace Qel::GL

namespace Qel::DemoScene {

// The resource collection of a demo: the renderer's collection with the framework's own
// built-in texts after the renderer's, then the demo's data, from the directory "data"
// of the working directory when there is one, else from a pack file. Built-in names win
// over data of the same name. It also keeps the font and technique of on-screen text.
//
// The first demo collection made becomes the global one. A private instance that holds
// only the built-in texts gives the framework's post effects their shaders and samplers.
class Resources : public GL::Resources {
public:
  // Built-in texts only; nothing is read from the disk.
  Resources();
  // Followed by init_sources.
  explicit Resources(const std::string &pack_name);
  ~Resources() override;

  // With "data": every file directly in it by name, and every "*.qdc" file in it read as a
  // collection file, in the directory's order. Without: the pack file, whose file error
  // passes on when it cannot be read.
  void init_sources(const std::string &pack_name);
  // Adds the subdirectory of "data", its entries replacing earlier ones of the same name;
  // nothing without "data".
  void add_data_directory(const std::string &name);
  // Looked up (and loaded) at once: key_error with the name of a missing one.
  void set_ui_assets(const std::string &font_name, const std::string &technique_name);
  // std::runtime_error "no ui font" or "no ui text technique" before set_ui_assets.
  const GL::Font &get_ui_font() const;
  const GL::Technique &get_ui_text_technique() const;
  // Each statement defines an item of this collection; data_error with file and line.
  void load_collection_file(const std::string &path);

  // The built-in instance, made on the first call. It holds GL objects, so the owner of
  // the GL context releases it with release_instance while the context lives; a later
  // call makes a new one.
  static Resources &get_instance();
  static void release_instance();
  // The framework's built-in texts, one source for the process, filled on the first call.
  // It hides GL::Resources::get_builtins: call both qualified.
  static DataFile::BuiltinSource &get_builtins();

private:
  DataFile::DirectorySource dir_source;
  DataFile::PackSource pack_source;
  const GL::Font *ui_font = nullptr;
  const GL::Technique *ui_text_technique = nullptr;
};

}  // namespace Qel::DemoScene

#endif
