#ifndef QEL_GL_RENDER_CAMERA_H
#define QEL_GL_RENDER_CAMERA_H

#include "datafile/object_loader.h"
#include "gl/core/matrix.h"
#include "gl/materials/program_data.h"
#include "gl/render/placeable.h"
#include "math/angle.h"
#include "math/vector.h"

namespace Qel::GL {

class Renderable;

// A viewpoint and a projection, with their matrices kept current after every change and
// published as the uniforms "clip_eye_matrix", "eye_clip_matrix", "world_eye_matrix" and
// "eye_world_matrix". Its placement matrix is the camera-to-world matrix. A setter that
// fails leaves every parameter, matrix and uniform as it was.
class Camera : public Placeable {
public:
  using Angle = Geometry::Angle<float>;
  using Vector3 = LinAl::Vector<float, 3>;
  using Vector4 = LinAl::Vector<float, 4>;
  class Loader;

  // 45 degrees vertically, aspect 4/3, clip 0.1 to 10, at the origin looking along -z
  // with y up.
  Camera();
  Camera(const Camera &) = delete;
  Camera &operator=(const Camera &) = delete;

  // Exactly 0 makes the projection orthographic.
  void set_field_of_view(Angle fov);
  // A width of 0 keeps the aspect ratio.
  void set_orthographic(float width, float height);
  void set_aspect_ratio(float aspect);
  void set_depth_clip(float near, float far);
  // Shifts the view by half view widths and heights, as a lens shift does; culling
  // ignores it.
  void set_frustum_axis(float x, float y);
  // Rolls the projection about the view axis; culling ignores it.
  void set_frustum_rotation(Angle angle);

  void set_position(const Vector3 &position);
  // The look and up directions are normalised; a zero vector throws
  // std::invalid_argument naming the setter. Up is a hint, made perpendicular to look.
  void set_look_direction(const Vector3 &direction);
  void look_at(const Vector3 &point);
  void set_up_direction(const Vector3 &direction);
  // Takes position, look (negated third column) and up (second column) from the matrix,
  // whatever its scale; a column of length 0 keeps the direction it would give.
  void set_object_matrix(const Matrix &m);
  void set_matrix(const Matrix &m) override { set_object_matrix(m); }
  // Every projection and view parameter of the other camera.
  void copy_parameters(const Camera &other);

  Angle get_field_of_view() const { return fov; }
  // The view height of an orthographic projection.
  float get_orthographic_height() const { return height; }
  float get_aspect_ratio() const { return aspect; }
  float get_near_clip() const { return clip_near; }
  float get_far_clip() const { return clip_far; }
  const Vector3 &get_position() const { return position; }
  const Vector3 &get_look_direction() const { return look_dir; }
  const Vector3 &get_up_direction() const { return up_dir; }
  const Matrix &get_object_matrix() const { return matrix; }
  const Matrix &get_view_matrix() const { return view_matrix; }
  const Matrix &get_projection_matrix() const { return proj_matrix; }
  const ProgramData &get_shader_data() const { return shdata; }

  // False only when the renderable's bounding sphere lies wholly outside one of the
  // culling planes; a sphere that touches a plane is inside. Things without a matrix, or
  // without a sphere or with an empty one, are always inside. The radius grows with the
  // largest scale of the matrix.
  bool is_in_frustum(const Renderable &renderable) const;

  // World point to normalised device coordinates.
  Vector3 project(const Vector4 &point) const;
  Vector3 project(const Vector3 &point) const;
  // Normalised device coordinates back to world space; w = 1 gives a point, w = 0 a
  // direction.
  Vector3 unproject(const Vector4 &ndc) const;
  Vector3 unproject(const Vector3 &ndc) const;

private:
  struct Projection {
    Angle fov;
    float height;
    float aspect;
    float clip_near;
    float clip_far;
    float frustum_x;
    float frustum_y;
    Angle rotate;
  };
  enum Plane { BOTTOM, TOP, LEFT, RIGHT, FAR, NEAR, N_PLANES };

  Projection get_projection() const;
  // Builds and inverts the projection first, so that a degenerate one throws before
  // anything changes.
  void update_projection_matrix(const Projection &p);
  void update_object_matrix();
  void update_frustum_planes();

  Angle fov;
  float height = 0;
  float aspect;
  float clip_near;
  float clip_far = 10;
  float frustum_x = 0;
  float frustum_y = 0;
  Angle rotate;
  Vector3 position;
  Vector3 look_dir;
  Vector3 up_dir;
  Matrix view_matrix;
  Matrix proj_matrix;
  Matrix proj_inverse;
  ProgramData shdata;
  Vector4 frustum_planes[N_PLANES];
};

// Camera statements; angles in degrees.
class Camera::Loader : public DataFile::ObjectLoader<Camera> {
public:
  explicit Loader(Camera &camera);

protected:
  void init_actions() override;

private:
  void aspect_ratio(float a);
  void depth_clip(float n, float f);
  void field_of_view(float degrees);
  void look_at(float x, float y, float z);
  void look_direction(float x, float y, float z);
  void orthographic(float w, float h);
  void position(float x, float y, float z);
  void up_direction(float x, float y, float z);
};

}  // namespace Qel::GL

#endif
