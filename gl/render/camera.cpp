/*
 * Keeps a camera's projection and view parameters together with everything derived from them: the
 * matrices, their inverses, four published uniforms and six culling planes. A projection change
 * copies the current parameters with get_projection, edits the copy, and passes it to
 * update_projection_matrix, which builds and inverts the matrix before committing any field. A
 * view change stores the position or a checked direction, then calls update_object_matrix. Both
 * updates finish by rebuilding the frustum planes from the current fields. is_in_frustum tests
 * bounding spheres against those planes, and project and unproject chain the view and projection
 * matrices.
 */
#include "gl/render/camera.h"

#include "datafile/loader_actions.h"
#include "gl/render/renderable.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Qel::GL {

namespace {

constexpr Tag clip_eye_tag("clip_eye_matrix");
constexpr Tag eye_clip_tag("eye_clip_matrix");
constexpr Tag world_eye_tag("world_eye_matrix");
constexpr Tag eye_world_tag("eye_world_matrix");

using Vector3 = Camera::Vector3;
using Vector4 = Camera::Vector4;

Vector3 xyz(const Vector4 &v) { return Vector3(v.x, v.y, v.z); }

// The direction of v, or nothing when v has no length to divide by.
bool unit(const Vector3 &v, Vector3 &out) {
  const float len = LinAl::length(v);
  // The negated comparison also rejects NaN, and infinite lengths are rejected as well.
  if (!(len > 0) || !std::isfinite(len))
    return false;
  out = v / len;
  return true;
}

Vector3 checked_unit(const Vector3 &v, const char *where) {
  Vector3 u;
  if (!unit(v, u))
    throw std::invalid_argument(where);
  return u;
}

// A unit side axis for a look direction that the up direction cannot give one for: across
// the world axis least aligned with the look.
Vector3 fallback_side(const Vector3 &look) {
  const float ax = std::fabs(look.x), ay = std::fabs(look.y), az = std::fabs(look.z);
  // This picks the world axis with the smallest absolute look component, with ties going to x,
  // then y. Look (0, 1, 0) picks x, giving cross((0, 1, 0), (1, 0, 0)) = (0, 0, -1).
  Vector3 axis(0.0f, 0.0f, 1.0f);
  if (ax <= ay && ax <= az)
    axis = Vector3(1.0f, 0.0f, 0.0f);
  else if (ay <= az)
    axis = Vector3(0.0f, 1.0f, 0.0f);
  return LinAl::normalize(LinAl::cross(look, axis));
}

}  // namespace

Camera::Camera()
    : fov(Angle::of_radians(static_cast<float>(M_PI / 4))), aspect(4.0f / 3.0f), clip_near(0.1f),
      look_dir(0.0f, 0.0f, -1.0f), up_dir(0.0f, 1.0f, 0.0f) {
  // The projection is built first, so its matrices and uniforms exist. The object matrix then
  // rebuilds the planes again, this time with the view in place.
  update_projection_matrix(get_projection());
  update_object_matrix();
}

Camera::Projection Camera::get_projection() const {
  return Projection{fov, height, aspect, clip_near, clip_far, frustum_x, frustum_y, rotate};
}

void Camera::set_field_of_view(Angle f) {
  Projection p = get_projection();
  p.fov = f;
  update_projection_matrix(p);
}

void Camera::set_orthographic(float width, float h) {
  Projection p = get_projection();
  p.fov = Angle();
  p.height = h;
  // For example, set_orthographic(8, 6) gives aspect 4/3 and height 6, while set_orthographic(0,
  // 6) keeps the current aspect.
  if (width != 0)
    p.aspect = width / h;
  update_projection_matrix(p);
}

void Camera::set_aspect_ratio(float a) {
  Projection p = get_projection();
  p.aspect = a;
  update_projection_matrix(p);
}

void Camera::set_depth_clip(float n, float f) {
  Projection p = get_projection();
  p.clip_near = n;
  p.clip_far = f;
  update_projection_matrix(p);
}

void Camera::set_frustum_axis(float x, float y) {
  Projection p = get_projection();
  p.frustum_x = x;
  p.frustum_y = y;
  update_projection_matrix(p);
}

void Camera::set_frustum_rotation(Angle angle) {
  Projection p = get_projection();
  p.rotate = angle;
  update_projection_matrix(p);
}

void Camera::set_position(const Vector3 &p) {
  position = p;
  update_object_matrix();
}

void Camera::set_look_direction(const Vector3 &direction) {
  // checked_unit throws before look_dir is assigned, so a zero vector leaves the camera untouched.
  look_dir = checked_unit(direction, "Camera::set_look_direction");
  update_object_matrix();
}

void Camera::look_at(const Vector3 &point) {
  // The direction is taken from the current position, so position must be set first. A point equal
  // to the position throws.
  look_dir = checked_unit(point - position, "Camera::look_at");
  update_object_matrix();
}

void Camera::set_up_direction(const Vector3 &direction) {
  up_dir = checked_unit(direction, "Camera::set_up_direction");
  update_object_matrix();
}

void Camera::set_object_matrix(const Matrix &m) {
  position = xyz(m.column(3));
  unit(-xyz(m.column(2)), look_dir);
  unit(xyz(m.column(1)), up_dir);
  update_object_matrix();
}

void Camera::copy_parameters(const Camera &other) {
  // The projection is copied first; if it throws, no view parameter has been copied yet.
  update_projection_matrix(other.get_projection());
  position = other.position;
  look_dir = other.look_dir;
  up_dir = other.up_dir;
  update_object_matrix();
}

void Camera::update_projection_matrix(const Projection &p) {
  Matrix m;
  if (p.fov.radians() != 0) {
    // t is the half height at the near plane. With fov 90 degrees and near 0.1, tan 45° × 0.1 =
    // 0.1, so bottom and top are -0.1 and 0.1. With frustum_y 1 they become 0 and 0.2.
    const float t = Geometry::tan(p.fov * 0.5f) * p.clip_near;
    m = Matrix::frustum((p.frustum_x - 1) * p.aspect * t, (p.frustum_x + 1) * p.aspect * t, (p.frustum_y - 1) * t,
                        (p.frustum_y + 1) * t, p.clip_near, p.clip_far);
  } else {
    // This is half the view height. The box is centred and shifted by frustum_x and frustum_y in
    // half widths, just like the frustum.
    const float g = 0.5f * p.height;
    m = Matrix::ortho((p.frustum_x - 1) * p.aspect * g, (p.frustum_x + 1) * p.aspect * g, (p.frustum_y - 1) * g,
                      (p.frustum_y + 1) * g, p.clip_near, p.clip_far);
  }
  // The roll is applied after the projection, about the clip-space z axis.
  m = Matrix::rotation(p.rotate, Vector3(0.0f, 0.0f, 1.0f)) * m;
  const Matrix inverse = LinAl::inverse(m);

  // From here on, all fields are committed together, after every step that could fail.
  fov = p.fov;
  height = p.height;
  aspect = p.aspect;
  clip_near = p.clip_near;
  clip_far = p.clip_far;
  frustum_x = p.frustum_x;
  frustum_y = p.frustum_y;
  rotate = p.rotate;
  proj_matrix = m;
  proj_inverse = inverse;
  shdata.uniform(clip_eye_tag, proj_matrix);
  shdata.uniform(eye_clip_tag, proj_inverse);
  update_frustum_planes();
}

void Camera::update_object_matrix() {
  Vector3 side;
  // The fallback is used when look and up are parallel, so that their cross product has no length.
  if (!unit(LinAl::cross(look_dir, up_dir), side))
    side = fallback_side(look_dir);
  // side and look are unit length and perpendicular, so their cross product is already unit length
  // without normalising.
  const Vector3 up = LinAl::cross(side, look_dir);
  Matrix m;
  for (unsigned r = 0; r < 3; ++r) {
    m(r, 0) = side[r];
    m(r, 1) = up[r];
    // The third column points backwards, following the OpenGL eye convention of looking down -z.
    m(r, 2) = -look_dir[r];
    m(r, 3) = position[r];
  }
  // Orthonormal columns, so the inverse exists.
  view_matrix = LinAl::inverse(m);
  matrix = m;
  shdata.uniform(world_eye_tag, matrix);
  shdata.uniform(eye_world_tag, view_matrix);
  update_frustum_planes();
}

void Camera::update_frustum_planes() {
  // The planes start in eye space as a normal plus a distance, then are turned into world space
  // below. For fov 90, t = 1 and the bottom normal is (0, 1/√2, -1/√2).
  if (fov.radians() != 0) {
    const float t = Geometry::tan(fov * 0.5f);
    const float u = t * aspect;
    const float tn = std::sqrt(t * t + 1);
    const float un = std::sqrt(u * u + 1);
    frustum_planes[BOTTOM] = Vector4(0.0f, 1 / tn, -t / tn, 0.0f);
    frustum_planes[TOP] = Vector4(0.0f, -1 / tn, -t / tn, 0.0f);
    frustum_planes[LEFT] = Vector4(1 / un, 0.0f, -u / un, 0.0f);
    frustum_planes[RIGHT] = Vector4(-1 / un, 0.0f, -u / un, 0.0f);
  } else {
    const float h = 0.5f * height;
    const float w = h * aspect;
    // These orthographic side planes are parallel to the view axis, each offset by half the view
    // extent.
    frustum_planes[BOTTOM] = Vector4(0.0f, 1.0f, 0.0f, h);
    frustum_planes[TOP] = Vector4(0.0f, -1.0f, 0.0f, h);
    frustum_planes[LEFT] = Vector4(1.0f, 0.0f, 0.0f, w);
    frustum_planes[RIGHT] = Vector4(-1.0f, 0.0f, 0.0f, w);
  }
  const Vector3 side = xyz(matrix.column(0));
  const Vector3 up = xyz(matrix.column(1));
  const Vector3 back = xyz(matrix.column(2));
  for (unsigned i = BOTTOM; i <= RIGHT; ++i) {
    Vector4 &plane = frustum_planes[i];
    // The eye-space normal is rotated by the camera's axes, and the distance is shifted by the
    // position so the plane holds in world coordinates.
    const Vector3 n = side * plane.x + up * plane.y + back * plane.z;
    plane = Vector4(n.x, n.y, n.z, plane.w - LinAl::dot(n, position));
  }
  // Inside points give positive values. A point d units ahead gives clip_far - d on this plane and
  // d - clip_near on the near plane.
  frustum_planes[FAR] = Vector4(back.x, back.y, back.z, clip_far - LinAl::dot(back, position));
  frustum_planes[NEAR] = Vector4(look_dir.x, look_dir.y, look_dir.z, -clip_near - LinAl::dot(look_dir, position));
}

bool Camera::is_in_frustum(const Renderable &renderable) const {
  const Matrix *m = renderable.get_matrix();
  if (!m)
    return true;
  const Geometry::BoundingSphere *sphere = renderable.get_bounding_sphere();
  if (!sphere || sphere->is_empty())
    return true;
  const Vector3 &center = sphere->get_center();
  const float *e = m->data();
  // The sphere centre is transformed by the column-major matrix into world space, keeping w for
  // the plane test.
  const float cx = e[0] * center.x + e[4] * center.y + e[8] * center.z + e[12];
  const float cy = e[1] * center.x + e[5] * center.y + e[9] * center.z + e[13];
  const float cz = e[2] * center.x + e[6] * center.y + e[10] * center.z + e[14];
  const float cw = e[3] * center.x + e[7] * center.y + e[11] * center.z + e[15];
  // The largest scale of the three axes, so that a thing stretched along any axis keeps
  // all of itself inside its sphere.
  const float sx = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
  const float sy = e[4] * e[4] + e[5] * e[5] + e[6] * e[6];
  const float sz = e[8] * e[8] + e[9] * e[9] + e[10] * e[10];
  const float radius = sphere->get_radius();
  const float r2 = radius * radius * std::max(sx, std::max(sy, sz));
  for (const Vector4 &plane : frustum_planes) {
    const float s = plane.x * cx + plane.y * cy + plane.z * cz + plane.w * cw;
    // A negative value whose square exceeds r2 means the centre lies more than the scaled radius
    // outside the plane. The plane normals are unit length, so squared distances compare directly.
    if (s < 0 && s * s > r2)
      return false;
  }
  return true;
}

Vector3 Camera::project(const Vector4 &point) const {
  const Vector4 clip = proj_matrix * (view_matrix * point);
  // Dividing by the clip w gives normalised device coordinates.
  return xyz(clip) / clip.w;
}

Vector3 Camera::project(const Vector3 &point) const { return project(Vector4(point.x, point.y, point.z, 1.0f)); }

Vector3 Camera::unproject(const Vector4 &ndc) const {
  // ndc.w is replaced by 1 for the inverse projection. It is used only in the final
  // camera-to-world step, where w = 0 drops the translation.
  const Vector4 eye = proj_inverse * Vector4(ndc.x, ndc.y, ndc.z, 1.0f);
  const Vector3 e = xyz(eye) / eye.w;
  return xyz(matrix * Vector4(e.x, e.y, e.z, ndc.w));
}

Vector3 Camera::unproject(const Vector3 &ndc) const { return unproject(Vector4(ndc.x, ndc.y, ndc.z, 1.0f)); }

Camera::Loader::Loader(Camera &camera) : ObjectLoader<Camera>(camera) { set_actions(shared_actions<Loader>()); }

void Camera::Loader::init_actions() {
  using namespace DataFile;
  add_keyword("aspect_ratio", new LoaderFunc1<Loader, float>(&Loader::aspect_ratio));
  add_keyword("depth_clip", new LoaderFuncN<Loader, float, float>(&Loader::depth_clip));
  add_keyword("field_of_view", new LoaderFunc1<Loader, float>(&Loader::field_of_view));
  add_keyword("look_at", new LoaderFuncN<Loader, float, float, float>(&Loader::look_at));
  add_keyword("look_direction", new LoaderFuncN<Loader, float, float, float>(&Loader::look_direction));
  add_keyword("orthographic", new LoaderFuncN<Loader, float, float>(&Loader::orthographic));
  add_keyword("position", new LoaderFuncN<Loader, float, float, float>(&Loader::position));
  add_keyword("up_direction", new LoaderFuncN<Loader, float, float, float>(&Loader::up_direction));
}

void Camera::Loader::aspect_ratio(float a) { obj.set_aspect_ratio(a); }

void Camera::Loader::depth_clip(float n, float f) { obj.set_depth_clip(n, f); }

// The statement gives degrees, converted here into an Angle.
void Camera::Loader::field_of_view(float degrees) { obj.set_field_of_view(Angle::of_degrees(degrees)); }

void Camera::Loader::look_at(float x, float y, float z) { obj.look_at(Vector3(x, y, z)); }

void Camera::Loader::look_direction(float x, float y, float z) { obj.set_look_direction(Vector3(x, y, z)); }

void Camera::Loader::orthographic(float w, float h) { obj.set_orthographic(w, h); }

void Camera::Loader::position(float x, float y, float z) { obj.set_position(Vector3(x, y, z)); }

void Camera::Loader::up_direction(float x, float y, float z) { obj.set_up_direction(Vector3(x, y, z)); }

}  // namespace Qel::GL
