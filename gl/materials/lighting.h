#ifndef QEL_GL_MATERIALS_LIGHTING_H
#define QEL_GL_MATERIALS_LIGHTING_H

#include "datafile/object_loader.h"
#include "gl/core/color.h"
#include "gl/materials/program_data.h"

#include <cstdint>
#include <vector>

namespace Qel::DataFile {
class Collection;
}

namespace Qel::GL {

class Light;

// A lighting environment: an ambient colour, fog and the attached lights, exported as the
// uniforms of the lighting module's "Lighting" block ("ambient_color", "fog_color",
// "fog_density" and six "light_sources[i]"). Light i is exported as light_sources[i]. The
// lights are not owned: each must outlive the lighting or be detached first.
class Lighting {
public:
  class Loader;

  // Ambient (0.2, 0.2, 0.2, 1), no fog, six unused light slots.
  Lighting();
  Lighting(const Lighting &) = delete;
  Lighting &operator=(const Lighting &) = delete;

  void set_ambient(const Color &c);
  void set_fog_color(const Color &c);
  // std::invalid_argument "Lighting::set_fog_density" for a negative (or not a number)
  // density, changing nothing.
  void set_fog_density(float density);
  // The density at which fog hides half of what lies that far away: ln 2 / distance.
  void set_fog_half_distance(float distance);

  const Color &get_ambient() const { return ambient; }
  const Color &get_fog_color() const { return fog_color; }
  float get_fog_density() const { return fog_density; }

  // Attaching a light again changes nothing. Any number may be attached, but the store has
  // room for seven: refreshing an eighth throws too_many_uniforms.
  void attach(const Light &light);
  // The lights behind move one place down and are written at their new places on the next
  // refresh; the last slot in use is marked unused. Nothing happens for a light not attached.
  void detach(const Light &light);
  // -1 when not attached.
  int find_light_index(const Light &light) const;

  // Writes the lights that changed since they were last written, then returns the store.
  // A light that never changed since its creation is not written.
  const ProgramData &get_shader_data();

private:
  struct AttachedLight {
    const Light *light;
    // The light's generation when it was last written at its index.
    std::uint32_t stamp;
    // Moved to another index by a detach, so due whatever its generation.
    bool moved;
  };

  Color ambient;
  Color fog_color;
  float fog_density = 0;
  std::vector<AttachedLight> lights;
  ProgramData shader_data;
};

// Lighting statements: "ambient r g b", "fog_color r g b" (alpha 1), "fog_density d",
// "fog_half_distance d", "light <name>" to attach a light of the collection, and "light"
// with a block defining a light inline, which is stored in the collection as
// "<file name>/<index>.light".
class Lighting::Loader : public DataFile::CollectionObjectLoader<Lighting> {
public:
  explicit Loader(Lighting &lighting, DataFile::Collection *collection = nullptr);
  Loader(Lighting &lighting, DataFile::Collection &collection);

protected:
  void init_actions() override;

private:
  void ambient(float r, float g, float b);
  void fog_color(float r, float g, float b);
  void fog_density(float density);
  void fog_half_distance(float distance);
  void light(const std::string &name);
  void light_inline();
};

}  // namespace Qel::GL

#endif
