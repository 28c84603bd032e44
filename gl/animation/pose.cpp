/*
 * Computes and loads a pose's link matrices. set_armature creates one entry per index up to the
 * armature's largest. rotate_link turns a link's local matrix about its base point, then
 * recomputes the full matrices of that link and of every link below it. The loader binds the
 * armature from the collection and forwards each link block's rotations to rotate_link.
 */
#include "gl/animation/pose.h"

#include "datafile/loader_actions.h"
#include "gl/animation/armature.h"
#include "gl/except.h"

#include <algorithm>
#include <stdexcept>

namespace Qel::GL {

Pose::Pose(const Armature &a) { set_armature(a); }

void Pose::set_armature(const Armature &a) {
  if (armature)
    throw invalid_operation("Pose::set_armature");
  armature = &a;
  // An armature with link indices 0, 3 and 7 gets 8 entries; one with no links gets 1.
  links.resize(a.get_max_link_index() + 1);
}

void Pose::rotate_link(std::uint32_t index, Angle angle, const Vector3 &axis) {
  // Without an armature the entries are empty, so every index fails here before armature is used.
  if (index >= links.size())
    throw std::out_of_range("Pose::rotate_link");
  const Armature::Link &link = armature->get_link(index);
  Matrix local = links[index].local_matrix;
  local.rotate(angle, axis);
  // The base point stays where it is.
  const Vector3 &base = link.get_base();
  const LinAl::Vector<float, 4> moved = local * LinAl::Vector<float, 4>(base.x, base.y, base.z, 1.0f);
  // The rotated base point is moved back. A first turn of 90 degrees about z with base (0, 1, 0)
  // takes the base to (-1, 0, 0), so a translation by (1, 1, 0) is put in front.
  local = Matrix::translation(base - Vector3(moved.x, moved.y, moved.z)) * local;
  links[index].local_matrix = local;

  // Parents come before their children in the armature, so one pass in definition order
  // reaches every link below this one after its parent.
  std::vector<const Armature::Link *> changed{&link};
  for (const Armature::Link &l : armature->get_links()) {
    // A root link's parent is null and never in the list, so roots other than the turned link are
    // skipped.
    if (&l != &link && std::find(changed.begin(), changed.end(), l.get_parent()) == changed.end())
      continue;
    const Armature::Link *parent = l.get_parent();
    LinkMatrices &entry = links[l.get_index()];
    // The parent's matrix is used as it stands; for a changed parent it was already recomputed
    // earlier in this pass.
    entry.matrix = parent ? links[parent->get_index()].matrix * entry.local_matrix : entry.local_matrix;
    if (&l != &link)
      changed.push_back(&l);
  }
}

const Matrix &Pose::get_link_matrix(std::uint32_t index) const {
  if (index >= links.size())
    throw std::out_of_range("Pose::get_link_matrix");
  return links[index].matrix;
}

const Matrix &Pose::get_local_matrix(std::uint32_t index) const {
  if (index >= links.size())
    throw std::out_of_range("Pose::get_local_matrix");
  return links[index].local_matrix;
}

Pose::Loader::Loader(Pose &pose, DataFile::Collection *collection) : CollectionObjectLoader<Pose>(pose, collection) {
  set_actions(shared_actions<Loader>());
}

Pose::Loader::Loader(Pose &pose, DataFile::Collection &collection) : Loader(pose, &collection) {}

void Pose::Loader::init_actions() {
  add_keyword("armature", new DataFile::LoaderFunc1<Loader, const std::string &>(&Loader::armature));
  add_keyword("link", new DataFile::LoaderFunc1<Loader, const std::string &>(&Loader::link));
}

void Pose::Loader::armature(const std::string &name) { obj.set_armature(get_collection().get<Armature>(name)); }

void Pose::Loader::link(const std::string &name) {
  if (!obj.armature)
    throw std::logic_error("Armature must be specified first");
  LinkLoader loader(obj, obj.armature->get_link(name).get_index());
  load_sub(loader);
}

Pose::LinkLoader::LinkLoader(Pose &pose, std::uint32_t i) : ObjectLoader<Pose>(pose), index(i) {
  set_actions(shared_actions<LinkLoader>());
}

void Pose::LinkLoader::init_actions() {
  add_keyword("rotation", new DataFile::LoaderFuncN<LinkLoader, float, float, float, float>(&LinkLoader::rotation));
}

void Pose::LinkLoader::rotation(float angle, float x, float y, float z) {
  // The angle is in radians, unlike in the keyframe and transform loaders; repeated statements add
  // up.
  obj.rotate_link(index, Angle::of_radians(angle), Vector3(x, y, z));
}

}  // namespace Qel::GL
