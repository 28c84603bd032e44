#ifndef QEL_GL_ANIMATION_POSE_H
#define QEL_GL_ANIMATION_POSE_H

#include "datafile/collection.h"
#include "datafile/object_loader.h"
#include "gl/core/matrix.h"
#include "math/angle.h"
#include "math/vector.h"

#include <cstdint>
#include <vector>

namespace Qel::GL {

class Armature;

// A posture of an armature: for every link index up to the armature's largest, the link's
// own rotation about its base point (its local matrix) and its matrix, which is the
// parent's matrix times the local one (the local one for a root link).
class Pose {
public:
  using Angle = Geometry::Angle<float>;
  using Vector3 = LinAl::Vector<float, 3>;
  class Loader;
  class LinkLoader;

  Pose() = default;
  explicit Pose(const Armature &armature);

  // Once only: invalid_operation "Pose::set_armature" for a second armature.
  void set_armature(const Armature &armature);
  const Armature *get_armature() const { return armature; }

  // Turns a link further about its base point and recomputes the matrices of the link and
  // of every link below it. out_of_range "Pose::rotate_link" past the entries, key_error
  // for an index no link carries; nothing changes then.
  void rotate_link(std::uint32_t index, Angle angle, const Vector3 &axis);
  // out_of_range "Pose::get_link_matrix" past the entries.
  const Matrix &get_link_matrix(std::uint32_t index) const;
  // The link's own rotation; out_of_range "Pose::get_local_matrix" past the entries.
  const Matrix &get_local_matrix(std::uint32_t index) const;
  std::uint32_t get_n_links() const { return static_cast<std::uint32_t>(links.size()); }

private:
  struct LinkMatrices {
    Matrix matrix;
    Matrix local_matrix;
  };

  const Armature *armature = nullptr;
  std::vector<LinkMatrices> links;
};

// "armature <name>" from the collection, then "link <name> { rotation ... }" blocks.
class Pose::Loader : public DataFile::CollectionObjectLoader<Pose> {
public:
  explicit Loader(Pose &pose, DataFile::Collection *collection = nullptr);
  Loader(Pose &pose, DataFile::Collection &collection);

protected:
  void init_actions() override;

private:
  void armature(const std::string &name);
  void link(const std::string &name);
};

// "rotation angle x y z" turns one link; the angle is in radians.
class Pose::LinkLoader : public DataFile::ObjectLoader<Pose> {
public:
  LinkLoader(Pose &pose, std::uint32_t index);

protected:
  void init_actions() override;

private:
  void rotation(float angle, float x, float y, float z);

  std::uint32_t index;
};

}  // namespace Qel::GL

#endif
