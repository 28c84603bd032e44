#include "datafile/pack_source.h"

#include "datafile/collection.h"
#include "datafile/loader_actions.h"
#include "datafile/object_loader.h"
#include "datafile/parser.h"
#include "io/file.h"
#include "io/slice.h"
#include "strings/format.h"
#include "strings/regex.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

namespace Qel::DataFile {

// The index's top level: "file" entries and "base_offset".
class PackSource::Pack::Loader : public ObjectLoader<Pack> {
public:
  explicit Loader(Pack &pack) : ObjectLoader<Pack>(pack) { set_actions(shared_actions<Loader>()); }

protected:
  void init_actions() override {
    add_keyword("file", new LoaderFunc1<Loader, const std::string &>(&Loader::file));
    add_keyword("base_offset", new LoadValue1<Pack, std::int64_t>(&Pack::base_offset));
  }

private:
  void file(const std::string &name);
};

// The block of one "file" entry: its "slice" and its "object"s.
class PackSource::File::Loader : public ObjectLoader<File> {
public:
  explicit Loader(File &file) : ObjectLoader<File>(file) { set_actions(shared_actions<Loader>()); }

protected:
  void init_actions() override {
    add_keyword("object", new LoaderFuncN<Loader, const std::string &, const std::string &>(&Loader::object));
    add_keyword("slice", new LoadValue2<File, std::int64_t, std::int64_t>(&File::offset, &File::length));
  }
  // A file that declares no objects is an item by itself, under its own name.
  void finish() override {
    if (!obj.collection)
      obj.objects.push_back({&obj, obj.filename, std::string()});
  }

private:
  void object(const std::string &name, const std::string &keyword) {
    obj.objects.push_back({&obj, name, keyword});
    obj.collection = true;
  }
};

void PackSource::Pack::Loader::file(const std::string &name) {
  obj.files.emplace_back(obj, name);
  File::Loader sub(obj.files.back());
  load_sub(sub);
}

PackSource::Pack::Pack(const std::string &name, IO::Seekable *stream) : filename(name), io(stream) {}

PackSource::File::File(Pack &owner, const std::string &name) : pack(&owner), filename(name) {}

namespace {

// The member's range cut at the end of the pack: readers size their buffers by the bytes
// a stream has left, and an index may claim more than the pack holds.
std::unique_ptr<IO::Slice> open_slice(IO::Seekable &pack, IO::SeekOffset start, IO::SeekOffset length) {
  // The range as claimed is refused when bad, wherever the pack ends.
  auto slice = std::make_unique<IO::Slice>(pack, start, length);
  IO::SeekOffset end;
  {
    IO::Base::LockGuard lock(pack);
    IO::SeekOffset here = pack.tell();
    end = pack.seek(0, IO::END);
    pack.seek(here, IO::BEGIN);
  }
  IO::SeekOffset held = std::clamp<IO::SeekOffset>(end - start, 0, length);
  if (held < length)
    slice = std::make_unique<IO::Slice>(pack, start, held);
  return slice;
}

}  // namespace

RefPtr<IO::Seekable> PackSource::File::open() const {
  IO::SeekOffset start;
  // Ranges that leave the offsets are refused like any other bad range.
  if (__builtin_add_overflow(pack->base_offset, offset, &start))
    throw std::invalid_argument("Slice::Slice");
  if (pack->io)
    return RefPtr<IO::Seekable>(open_slice(*pack->io, start, length).release());

  auto file = std::make_unique<IO::BufferedFile>(pack->filename, IO::READ, IO::File::CREATE | IO::File::TRUNCATE);
  std::unique_ptr<IO::Slice> slice = open_slice(*file, start, length);
  IO::BufferedFile *below = file.release();
  slice->signal_destroyed.connect([below] { delete below; });
  return RefPtr<IO::Seekable>(slice.release());
}

std::string PackSource::File::get_full_name() const { return format("%s/%s", pack->filename, filename); }

PackSource::PackSource() = default;

PackSource::PackSource(const PackSource &other) : CollectionSource(other) { copy_from(other); }

PackSource &PackSource::operator=(const PackSource &other) {
  if (this != &other)
    copy_from(other);
  return *this;
}

PackSource::~PackSource() = default;

// The records point at each other and the maps at them: every pointer of the copy must
// lead into the copy.
void PackSource::copy_from(const PackSource &other) {
  std::list<Pack> new_packs = other.packs;
  std::map<const File *, File *> file_of;
  std::map<const Object *, Object *> object_of;
  auto pack = new_packs.begin();
  for (const Pack &old_pack : other.packs) {
    auto file = pack->files.begin();
    for (const File &old_file : old_pack.files) {
      file->pack = &*pack;
      file_of[&old_file] = &*file;
      auto object = file->objects.begin();
      for (const Object &old_object : old_file.objects) {
        object->file = &*file;
        object_of[&old_object] = &*object;
        ++object;
      }
      ++file;
    }
    ++pack;
  }
  std::map<std::string, File *> new_files;
  for (const auto &[name, file] : other.files)
    new_files[name] = file_of.at(file);
  std::map<std::string, Object *> new_objects;
  for (const auto &[name, object] : other.objects)
    new_objects[name] = object_of.at(object);
  packs = std::move(new_packs);
  files = std::move(new_files);
  objects = std::move(new_objects);
}

void PackSource::add_pack_file(const std::string &filename) { add_pack(nullptr, filename, std::string()); }

void PackSource::add_pack_file(const std::string &filename, const std::string &filter) {
  add_pack(nullptr, filename, filter);
}

void PackSource::add_pack_io(IO::Seekable &io, const std::string &filename) { add_pack(&io, filename, std::string()); }

void PackSource::add_pack_io(IO::Seekable &io, const std::string &filename, const std::string &filter) {
  add_pack(&io, filename, filter);
}

void PackSource::add_pack(IO::Seekable *io, const std::string &filename, const std::string &filter) {
  // A bad filter changes nothing, not even the list of packs.
  std::optional<Regex> regex;
  if (!filter.empty())
    regex.emplace(filter);

  Pack *pack = nullptr;
  for (Pack &known : packs)
    if (known.filename == filename || (io && known.io == io)) {
      pack = &known;
      break;
    }
  if (!pack) {
    pack = &packs.emplace_back(filename, io);
    try {
      std::unique_ptr<IO::BufferedFile> file;
      if (!io)
        file = std::make_unique<IO::BufferedFile>(filename, IO::READ, IO::File::CREATE | IO::File::TRUNCATE);
      Parser parser(io ? static_cast<IO::Base &>(*io) : *file, filename);
      Pack::Loader loader(*pack);
      loader.load(parser);
    } catch (...) {
      // A half-read index must not stay: adding the pack again reads it afresh.
      packs.pop_back();
      throw;
    }
  }

  std::map<std::string, File *> chosen;
  for (File &file : pack->files)
    if (!regex || regex->match(file.filename))
      chosen[file.filename] = &file;
  for (const auto &[name, file] : chosen) {
    files[name] = file;
    for (Object &object : file->objects)
      objects[object.name] = &object;
  }
}

bool PackSource::is_loadable(const CollectionItemTypeBase &type, const std::string &name) const {
  auto found = objects.find(name);
  if (found == objects.end())
    return false;
  const std::string &keyword = found->second->keyword;
  return keyword.empty() || type.is_defined_by(keyword);
}

std::list<std::string> PackSource::get_names(const CollectionItemTypeBase &type) const {
  std::list<std::string> names;
  for (const auto &[name, object] : objects)
    if (object->keyword.empty() ? type.match_name(name) : type.is_defined_by(object->keyword))
      names.push_back(name);
  return names;
}

void PackSource::load(Collection &collection, const CollectionItemTypeBase &type, const std::string &name) {
  auto found = objects.find(name);
  if (found == objects.end())
    return;
  const File &file = *found->second->file;
  RefPtr<IO::Seekable> stream = file.open();
  Parser parser(*stream, file.get_full_name());
  if (file.collection) {
    // The file defines its items inline; they all come in, the one asked for among them.
    collection.create_file_loader()->load(parser);
    forget_undefined_objects(collection, file);
  } else {
    type.load_item(collection, parser, name);
  }
}

// What the index promised and the file did not define stays missing: loading the file
// again would only meet its other items stored and name one of them instead.
void PackSource::forget_undefined_objects(Collection &collection, const File &file) {
  for (const Object &object : file.objects) {
    auto registered = objects.find(object.name);
    if (registered != objects.end() && registered->second == &object && !collection.find_item(object.name, nullptr))
      objects.erase(registered);
  }
}

IO::Seekable *PackSource::open(const std::string &name) {
  auto found = files.find(name);
  if (found == files.end())
    return nullptr;
  return found->second->open().release();
}

std::vector<PackSource::FileInfo> PackSource::list_files() const {
  std::vector<FileInfo> result;
  result.reserve(files.size());
  for (const auto &[name, file] : files)
    result.push_back({name, file->length});
  return result;
}

}  // namespace Qel::DataFile
