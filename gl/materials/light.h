#ifndef QEL_GL_MATERIALS_LIGHT_H
#define QEL_GL_MATERIALS_LIGHT_H

#include "datafile/dynamic_object_loader.h"
#include "datafile/object_loader.h"
#include "gl/core/color.h"
#include "gl/render/placeable.h"

#include <cstdint>
#include <string>

namespace Qel::DataFile {
class Collection;
}

namespace Qel::GL {

class ProgramData;

// A placed light that describes itself to shaders as one element of the lighting module's
// "light_sources" array: its type, position, colour and attenuation. Every change counts
// in its generation, by which a lighting notices which lights to write again.
class Light : public Placeable {
public:
  class Loader;
  class GenericLoader;

  ~Light() override;

  // Kinds keep only the part of the matrix that means something to them.
  void set_matrix(const Matrix &m) override;
  void set_color(const Color &c);

  const Color &get_color() const { return color; }
  std::uint32_t get_generation() const { return generation; }

  // Writes the four uniforms under "light_sources[<index>]".
  void update_shader_data(ProgramData &data, unsigned index) const;
  // Writes base + ".type", ".position", ".color" and ".attenuation".
  virtual void fill_shader_data(ProgramData &data, const std::string &base) const = 0;

protected:
  Light() = default;

  void changed() { ++generation; }
  // The same four uniforms every kind writes.
  static void write_uniforms(ProgramData &data, const std::string &base, int type, const float (&position)[4],
                             const float (&rgb)[3], const float (&attenuation)[3]);

  Color color{1, 1, 1, 1};

private:
  std::uint32_t generation = 0;
};

// "color r g b", alpha 1.
class Light::Loader : public DataFile::ObjectLoader<Light> {
public:
  explicit Loader(Light &light);

protected:
  void init_actions() override;

private:
  void color(float r, float g, float b);
};

// Reads a light definition (".light", or an inline "light" block of a lighting): its "type"
// statement names the kind ("directional", "point"), whose loader takes every other
// statement. Lights need no collection; without one the light is taken with get_object.
class Light::GenericLoader : public DataFile::DynamicObjectLoader<Light> {
public:
  explicit GenericLoader(DataFile::Collection *collection = nullptr);
  explicit GenericLoader(DataFile::Collection &collection);

protected:
  const TypeRegistry &get_type_registry() const override;
};

}  // namespace Qel::GL

#endif
