#ifndef QEL_GL_MATERIALS_SPLAT_MATERIAL_H
#define QEL_GL_MATERIALS_SPLAT_MATERIAL_H

#include "core/noncopyable.h"
#include "gl/core/pixel_format.h"
#include "gl/core/texture_2d_array.h"
#include "gl/materials/material.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qel::GL {

class Buffer;
class Texture2D;

// A physically based surface blended per vertex from up to three of its sub-materials.
// The textures of all sub-materials for one property share one texture array, whose
// storage the definition declares; arrays are built, filled and given mipmaps once the
// definition has been read, so that a draw binds at most six arrays.
class SplatMaterial: public Material, public NonCopyable {
public:
  class Loader;

  // As many as the shader's block holds.
  static constexpr unsigned max_sub_materials = 128;
  // Layers of one property are tracked in a 32-bit mask.
  static constexpr unsigned max_layers = 32;

  // The properties that may have textures, always handled in this order.
  enum Property { BASE_COLOR, NORMAL, METALNESS, ROUGHNESS, OCCLUSION, EMISSION, PROPERTY_COUNT };

  // One texture of a sub-material: a file name and the layer it went to.
  struct SubMap {
    std::string name;
    std::int32_t layer = -1;
    // Where the name was given, for errors found when the definition is finished.
    std::string source;
    std::int32_t line = 0;
  };

  struct SubMaterial {
    class Loader;

    Color base_color{0.8f, 0.8f, 0.8f, 1.0f};
    Color tint{1.0f, 1.0f, 1.0f, 1.0f};
    float metalness = 0.0f;
    float roughness = 0.5f;
    Color emission{0.0f, 0.0f, 0.0f, 1.0f};
    SubMap maps[PROPERTY_COUNT];
  };

  // The texture array of one property; format 0 while no storage is declared.
  struct MapArray {
    std::unique_ptr<Texture2DArray> texture;
    PixelFormat format = PixelFormat(0);
    unsigned width = 0;
    unsigned height = 0;
    unsigned layer_count = 0;
  };

  // Needs the global resources and, the first time, a current device for the lookup.
  SplatMaterial();
  ~SplatMaterial() override;

  void fill_program_info(std::string &module_name, SpecializationValues &values) const override;
  const Tag *get_texture_tags() const override { return texture_tags; }
  const Texture *get_texture(Tag tag) const override;
  // The lookup has its clamping sampler; every other tag the material's.
  const Sampler *get_sampler(Tag tag) const override;
  // The whole block "SplatMaterial", packed on first use at the offsets of the program's
  // reflection: a store holds too few values for it and may not feed a bound block in part.
  void bind_blocks(Renderer &renderer) const override;
  // Null until the block is first bound.
  const Buffer *get_block_buffer() const { return block_buffer.get(); }

  const std::vector<SubMaterial> &get_sub_materials() const { return sub_materials; }
  const MapArray &get_array(Property property) const { return arrays[property]; }

private:
  static const Tag texture_tags[];

  void check_storage() const;
  void build_arrays();
  void pack_block() const;
  void load_texture(DataFile::Collection &collection, unsigned index, Property property);
  void generate_mipmaps();

  std::vector<SubMaterial> sub_materials;
  MapArray arrays[PROPERTY_COUNT];
  const Texture2D *fresnel_lookup = nullptr;
  const Sampler *fresnel_sampler = nullptr;
  mutable std::unique_ptr<Buffer> block_buffer;
};

// The common material statements, a storage statement per property ("<property>_storage"
// with a pixel format, width and height) and "sub" blocks; the arrays are built and filled
// when the definition ends, so statements may come in any order.
class SplatMaterial::Loader: public DataFile::DerivedObjectLoader<SplatMaterial, Material::PropertyLoader<SplatMaterial>> {
public:
  explicit Loader(SplatMaterial &material);
  Loader(SplatMaterial &material, DataFile::Collection &collection);

protected:
  void init_actions() override;
  void finish() override;

private:
  void storage(Property property, PixelFormat format, unsigned width, unsigned height);
  void sub();
};

// Values and texture file names of one sub-material; the names are resolved when the
// material's definition ends.
class SplatMaterial::SubMaterial::Loader: public DataFile::ObjectLoader<SplatMaterial::SubMaterial> {
public:
  explicit Loader(SubMaterial &sub);

protected:
  void init_actions() override;

private:
  void base_color(float r, float g, float b);
  void tint(float r, float g, float b, float a);
  void metalness(float value);
  void roughness(float value);
  void emission(float r, float g, float b);
  void map(Property property, const std::string &name);
};

}  // namespace Qel::GL

#endif
