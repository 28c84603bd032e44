/*
 * Reads a SplatMaterial definition and, when it ends, turns it into filled texture arrays. Storage
 * statements record each property's format and size. Each sub block becomes a SubMaterial and
 * counts one layer in each property it names a map for. finish then checks that every named map
 * has storage, creates the arrays with those layer counts, and loads each map into the lowest free
 * layer of its property's array. It finishes by generating mipmaps. Files are opened through the
 * collection and read as raw data when detected, otherwise decoded as images.
 */
#include "gl/materials/splat_material.h"

#include "datafile/except.h"
#include "datafile/raw_data.h"
#include "gl/except.h"
#include "graphics/image.h"
#include "io/base.h"
#include "io/except.h"
#include "strings/format.h"

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace Qel::GL {

namespace {

// Same order as Property; used both for keywords and for error text.
const char *const property_words[] = {"base_color", "normal", "metalness", "roughness", "occlusion", "emission"};

}  // namespace

// A texture for a property without storage would have no array to go to.
void SplatMaterial::check_storage() const {
  // The error points at the map statement's own source and line. Example message: "normal_map
  // without normal_storage".
  for (const SubMaterial &sub : sub_materials)
    for (unsigned p = 0; p < PROPERTY_COUNT; ++p)
      if (!sub.maps[p].name.empty() && !arrays[p].format)
        throw DataFile::data_error(sub.maps[p].source, sub.maps[p].line,
                                   format("%s_map without %s_storage", property_words[p], property_words[p]));
}

// An array is created only when storage was declared and at least one map uses it, and only if it
// has not been created already.
void SplatMaterial::build_arrays() {
  for (MapArray &array : arrays)
    if (!array.texture && array.format && array.layer_count) {
      array.texture = std::make_unique<Texture2DArray>();
      array.texture->storage(array.format, array.width, array.height, array.layer_count, 0);
    }
}

// A property's lowest free layer is taken by OR-ing the layers already assigned into a mask.
// finish walks sub-materials in order, so if subs 0 and 2 have normal maps they get layers 0 and
// 1. The 32-map cap in sub keeps the shift in range.
void SplatMaterial::load_texture(DataFile::Collection &collection, unsigned index, Property property) {
  SubMap &map = sub_materials[index].maps[property];
  if (map.name.empty())
    return;
  std::uint32_t taken = 0;
  for (const SubMaterial &sub : sub_materials)
    if (sub.maps[property].layer >= 0)
      taken |= 1u << sub.maps[property].layer;
  std::int32_t layer = 0;
  while (taken & (1u << layer))
    ++layer;
  map.layer = layer;

  std::unique_ptr<IO::Seekable> io(collection.open_raw(map.name));
  // A name the collection cannot open is reported as file_not_found with that name.
  if (!io)
    throw IO::file_not_found(map.name);
  MapArray &array = arrays[property];
  if (DataFile::RawData::detect(*io)) {
    DataFile::RawData raw;
    raw.open_io(*io, map.name);
    raw.load();
    // The payload is one whole layer of level 0; anything else would be read past or
    // left short.
    if (raw.get_size() != std::uint64_t{array.width} * array.height * get_pixel_size(array.format))
      throw incompatible_data("Texture2DArray::layer_image");
    array.texture->layer_image(0, static_cast<unsigned>(layer), raw.get_data());
  } else {
    Graphics::Image image;
    image.load_io(*io);
    array.texture->layer_image(0, static_cast<unsigned>(layer), image);
  }
}

// This runs after every layer is loaded, so the generated levels include all layers.
void SplatMaterial::generate_mipmaps() {
  for (MapArray &array : arrays)
    if (array.texture)
      array.texture->generate_mipmap();
}

SplatMaterial::Loader::Loader(SplatMaterial &material):
  DerivedObjectLoader(material)
{
  set_actions(shared_actions<Loader>());
}

SplatMaterial::Loader::Loader(SplatMaterial &material, DataFile::Collection &collection):
  DerivedObjectLoader(material, collection)
{
  set_actions(shared_actions<Loader>());
}

// The common material statements come first. Then each property gets "<word>_storage" bound to its
// Property, e.g. "roughness_storage" → ROUGHNESS.
void SplatMaterial::Loader::init_actions() {
  using namespace DataFile;
  PropertyLoader::init_actions();
  for (unsigned p = 0; p < PROPERTY_COUNT; ++p)
    add_keyword(std::string(property_words[p]) + "_storage",
                new LoaderFuncNBound1<Loader, Property, PixelFormat, unsigned, unsigned>(&Loader::storage,
                                                                                       Property(p)));
  add_keyword("sub", new LoaderFunc0<Loader>(&Loader::sub));
}

// The check runs before any array is built. Building comes before loading, since load_texture
// writes into array.texture.
void SplatMaterial::Loader::finish() {
  obj.check_storage();
  obj.build_arrays();
  DataFile::Collection &collection = get_collection();
  for (unsigned i = 0; i < obj.sub_materials.size(); ++i)
    for (unsigned p = 0; p < PROPERTY_COUNT; ++p)
      obj.load_texture(collection, i, Property(p));
  obj.generate_mipmaps();
}

// This only records the values, and a later statement overwrites an earlier one. Nothing is built
// until finish.
void SplatMaterial::Loader::storage(Property property, PixelFormat format, unsigned width, unsigned height) {
  MapArray &array = obj.arrays[property];
  array.format = format;
  array.width = width;
  array.height = height;
}

void SplatMaterial::Loader::sub() {
  // The check comes before reading, so the 129th sub block throws unread. The per-property count
  // throws on the 33rd map of one property.
  if (obj.sub_materials.size() == max_sub_materials)
    throw std::length_error(format("more than %d sub-materials", static_cast<int>(max_sub_materials)));
  SubMaterial material;
  SubMaterial::Loader loader(material);
  load_sub(loader);
  obj.sub_materials.push_back(std::move(material));
  for (unsigned p = 0; p < PROPERTY_COUNT; ++p)
    if (!obj.sub_materials.back().maps[p].name.empty() && ++obj.arrays[p].layer_count > max_layers)
      throw std::length_error(format("more than %d %s_map textures", static_cast<int>(max_layers), property_words[p]));
}

SplatMaterial::SubMaterial::Loader::Loader(SubMaterial &sub):
  ObjectLoader(sub)
{
  set_actions(shared_actions<Loader>());
}

void SplatMaterial::SubMaterial::Loader::init_actions() {
  using namespace DataFile;
  add_keyword("base_color", new LoaderFuncN<Loader, float, float, float>(&Loader::base_color));
  add_keyword("tint", new LoaderFuncN<Loader, float, float, float, float>(&Loader::tint));
  add_keyword("metalness", new LoaderFunc1<Loader, float>(&Loader::metalness));
  add_keyword("roughness", new LoaderFunc1<Loader, float>(&Loader::roughness));
  add_keyword("emission", new LoaderFuncN<Loader, float, float, float>(&Loader::emission));
  // One "<word>_map" keyword per property, each bound to its Property.
  for (unsigned p = 0; p < PROPERTY_COUNT; ++p)
    add_keyword(std::string(property_words[p]) + "_map",
                new LoaderFuncNBound1<Loader, Property, const std::string &>(&Loader::map, Property(p)));
}

// base_color and emission take RGB with alpha fixed at 1; tint takes all four components.
void SplatMaterial::SubMaterial::Loader::base_color(float r, float g, float b) { obj.base_color = Color(r, g, b, 1.0f); }
void SplatMaterial::SubMaterial::Loader::tint(float r, float g, float b, float a) { obj.tint = Color(r, g, b, a); }
void SplatMaterial::SubMaterial::Loader::metalness(float value) { obj.metalness = value; }
void SplatMaterial::SubMaterial::Loader::roughness(float value) { obj.roughness = value; }
void SplatMaterial::SubMaterial::Loader::emission(float r, float g, float b) { obj.emission = Color(r, g, b, 1.0f); }

// Source and line are kept so that check_storage can point at this statement.
void SplatMaterial::SubMaterial::Loader::map(Property property, const std::string &name) {
  SubMap &map = obj.maps[property];
  map.name = name;
  map.source = get_source();
  map.line = get_statement().line;
}

}  // namespace Qel::GL
