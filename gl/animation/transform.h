#ifndef QEL_GL_ANIMATION_TRANSFORM_H
#define QEL_GL_ANIMATION_TRANSFORM_H

#include "datafile/object_loader.h"
#include "gl/core/matrix.h"
#include "math/angle.h"
#include "math/vector.h"

#include <cstdint>

namespace Qel::GL {

// A placement as separate components (position, Euler angles in radians, scale) with the
// mask of the components that were given. A component whose bit is clear keeps its value
// and still takes part in to_matrix; animations build curves only for set components.
class Transform {
public:
  using Angle = Geometry::Angle<float>;
  using Vector3 = LinAl::Vector<float, 3>;
  class Loader;

  enum ComponentMask : std::uint32_t {
    POSITION_X = 0x001,
    POSITION_Y = 0x002,
    POSITION_Z = 0x004,
    POSITION = 0x007,
    EULER_X = 0x008,
    EULER_Y = 0x010,
    EULER_Z = 0x020,
    EULER = 0x038,
    SCALE_X = 0x040,
    SCALE_Y = 0x080,
    SCALE_Z = 0x100,
    SCALE = 0x1C0,
    ALL = 0x1FF
  };

  struct EulerAngles {
    Angle x, y, z;
  };

  void set_position(const Vector3 &p);
  void set_euler(Angle x, Angle y, Angle z);
  // Stores the Euler angles of the rotation; position and scale stay.
  void set_rotation(Angle angle, const Vector3 &axis);
  void set_scale(const Vector3 &s);
  void set_scale(float s);

  const Vector3 &get_position() const { return position; }
  const EulerAngles &get_euler() const { return euler; }
  const Vector3 &get_scale() const { return scale; }
  std::uint32_t get_mask() const { return mask; }

  // Translation x rotation about z x about y x about x x scaling.
  Matrix to_matrix() const;
  // The components a matrix decomposes into, every mask bit set. Exact for positive scales
  // and y strictly between -90 and 90 degrees; shear is lost, a mirror comes back as a
  // rotation with a negative scale.
  static Transform from_matrix(const Matrix &m);

private:
  friend class Loader;

  Vector3 position;
  EulerAngles euler;
  Vector3 scale = Vector3(1.0f, 1.0f, 1.0f);
  std::uint32_t mask = 0;
};

// The statements of a "transform" block; angles in degrees.
class Transform::Loader : public DataFile::ObjectLoader<Transform> {
public:
  explicit Loader(Transform &transform);

protected:
  void init_actions() override;

private:
  void position_component(unsigned axis, float value);
  void euler_component(unsigned axis, float degrees);
  void scale_component(unsigned axis, float value);
  void position(float x, float y, float z);
  void euler(float x, float y, float z);
  void rotation(float degrees, float x, float y, float z);
  void scale_uniform(float s);
  void scale(float x, float y, float z);
};

}  // namespace Qel::GL

#endif
