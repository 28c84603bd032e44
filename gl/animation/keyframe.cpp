/*
 * Fills keyframes, mostly from data files. Position, rotation and scaling statements go through
 * the Transform setters, which also set the matching mask bits. Transform and uniforms blocks go
 * to sub-loaders that work on the same keyframe. Poses come from the collection, either by name or
 * by loading an inline block and adding the result there.
 */
#include "gl/animation/keyframe.h"

#include "datafile/loader_actions.h"
#include "fs/path.h"
#include "gl/animation/pose.h"

#include <memory>

namespace Qel::GL {

void KeyFrame::set_transform(const Transform &t) { transform = t; }

void KeyFrame::set_matrix(const Matrix &m) { transform = Transform::from_matrix(m); }

void KeyFrame::set_uniform(const std::string &name, const AnimatedUniform &value) {
  // std::map::emplace leaves an existing entry untouched, so the old value is erased first; the
  // uniforms loader skips this step and so keeps the first value.
  uniforms.erase(name);
  uniforms.emplace(name, value);
}

void KeyFrame::set_pose(const Pose *p) { pose = p; }

KeyFrame::Loader::Loader(KeyFrame &keyframe, DataFile::Collection *collection)
    : CollectionObjectLoader<KeyFrame>(keyframe, collection) {
  set_actions(shared_actions<Loader>());
}

KeyFrame::Loader::Loader(KeyFrame &keyframe, DataFile::Collection &collection) : Loader(keyframe, &collection) {}

void KeyFrame::Loader::set_inline_base_name(const std::string &name) { inline_base_name = name; }

void KeyFrame::Loader::init_actions() {
  using namespace DataFile;
  add_keyword("position", new LoaderFuncN<Loader, float, float, float>(&Loader::position));
  add_keyword("rotation", new LoaderFuncN<Loader, float, float, float, float>(&Loader::rotation));
  // Two registrations under one keyword, told apart by their argument counts: "scaling 2" and
  // "scaling 1 2 3".
  add_keyword("scaling", new LoaderFunc1<Loader, float>(&Loader::scaling_uniform));
  add_keyword("scaling", new LoaderFuncN<Loader, float, float, float>(&Loader::scaling));
  add_keyword("transform", new LoaderFunc0<Loader>(&Loader::transform));
  add_keyword("uniforms", new LoaderFunc0<Loader>(&Loader::uniforms));
  add_keyword("pose", new LoaderFunc1<Loader, const std::string &>(&Loader::pose));
  add_keyword("pose", new LoaderFunc0<Loader>(&Loader::pose_inline));
}

void KeyFrame::Loader::position(float x, float y, float z) { obj.transform.set_position(Transform::Vector3(x, y, z)); }

// The angle is in degrees and is converted before Transform turns the axis and angle into its
// Euler angles.
void KeyFrame::Loader::rotation(float degrees, float x, float y, float z) {
  obj.transform.set_rotation(Transform::Angle::of_degrees(degrees), Transform::Vector3(x, y, z));
}

void KeyFrame::Loader::scaling_uniform(float s) { obj.transform.set_scale(s); }

void KeyFrame::Loader::scaling(float x, float y, float z) { obj.transform.set_scale(Transform::Vector3(x, y, z)); }

void KeyFrame::Loader::transform() {
  // The block writes into the keyframe's own transform, so it combines with the statements around
  // it, a later statement overriding an earlier one for the same component.
  Transform::Loader loader(obj.transform);
  load_sub(loader);
}

void KeyFrame::Loader::uniforms() {
  UniformsLoader loader(obj);
  load_sub(loader);
}

// The keyframe only refers to the collection's pose.
void KeyFrame::Loader::pose(const std::string &name) { obj.pose = &get_collection().get<Pose>(name); }

void KeyFrame::Loader::pose_inline() {
  DataFile::Collection &collection = get_collection();
  // A unique_ptr holds the pose until the collection has accepted it, so an exception from the
  // block or from add deletes the pose instead of leaking it.
  auto pose = std::make_unique<Pose>();
  Pose::Loader loader(*pose, collection);
  load_sub(loader);
  // With an inline base name of "walk", the pose is added as "walk.pose".
  const std::string base = inline_base_name.empty() ? FS::get_file_name(get_source()) : inline_base_name;
  collection.add(base + ".pose", pose.get());
  obj.pose = pose.release();
}

KeyFrame::UniformsLoader::UniformsLoader(KeyFrame &keyframe) : ObjectLoader<KeyFrame>(keyframe) {
  set_actions(shared_actions<UniformsLoader>());
}

void KeyFrame::UniformsLoader::init_actions() {
  using namespace DataFile;
  using L = UniformsLoader;
  using S = const std::string &;
  // Each arity maps to one method whose first argument fixes the size: "uniform tint 1 0.5" stores
  // size 2 with the values 1, 0.5, 0, 0.
  add_keyword("uniform", new LoaderFuncN<L, S, float>(&L::uniform1));
  add_keyword("uniform", new LoaderFuncN<L, S, float, float>(&L::uniform2));
  add_keyword("uniform", new LoaderFuncN<L, S, float, float, float>(&L::uniform3));
  add_keyword("uniform", new LoaderFuncN<L, S, float, float, float, float>(&L::uniform4));
  add_keyword("uniform1f", new LoaderFuncN<L, S, float>(&L::uniform1));
  add_keyword("uniform2f", new LoaderFuncN<L, S, float, float>(&L::uniform2));
  add_keyword("uniform3f", new LoaderFuncN<L, S, float, float, float>(&L::uniform3));
  add_keyword("uniform4f", new LoaderFuncN<L, S, float, float, float, float>(&L::uniform4));
}

void KeyFrame::UniformsLoader::uniform1(const std::string &name, float x) {
  obj.uniforms.emplace(name, AnimatedUniform(1, x));
}

void KeyFrame::UniformsLoader::uniform2(const std::string &name, float x, float y) {
  obj.uniforms.emplace(name, AnimatedUniform(2, x, y));
}

void KeyFrame::UniformsLoader::uniform3(const std::string &name, float x, float y, float z) {
  obj.uniforms.emplace(name, AnimatedUniform(3, x, y, z));
}

void KeyFrame::UniformsLoader::uniform4(const std::string &name, float x, float y, float z, float w) {
  obj.uniforms.emplace(name, AnimatedUniform(4, x, y, z, w));
}

}  // namespace Qel::GL
