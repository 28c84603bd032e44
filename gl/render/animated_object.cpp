/*
 * Implements an object instance that carries its own ProgramData. set_uniform and set_pose_matrix
 * write into that data, and setup_render adds it to the renderer after the base placement setup.
 * The Loader adds "position", "rotation" and "scale" statements, each composed onto the current
 * matrix, so their order in the data changes the result.
 */
#include "gl/render/animated_object.h"

#include "datafile/loader_actions.h"
#include "gl/core/tag.h"
#include "gl/render/renderer.h"

#include <stdexcept>

namespace Qel::GL {

AnimatedObject::AnimatedObject(const Object &object) : ObjectInstance(object) {}

void AnimatedObject::set_uniform(const std::string &name, const KeyFrame::AnimatedUniform &value) {
  const Tag tag(name);
  // The component count chooses between the scalar form and the two-, three- and four-component
  // vector forms.
  switch (value.size) {
  case 1:
    shader_data.uniform(tag, value.values[0]);
    break;
  case 2:
    shader_data.uniform2(tag, value.values);
    break;
  case 3:
    shader_data.uniform3(tag, value.values);
    break;
  case 4:
    shader_data.uniform4(tag, value.values);
    break;
  default:
    throw std::invalid_argument("AnimatedObject::set_uniform");
  }
}

void AnimatedObject::set_pose_matrix(unsigned link, const Matrix &matrix) {
  const std::size_t base = std::size_t(link) * 16;
  // The array grows only when the link lies past the end, and the new floats are zero. Setting
  // link 2 first makes 48 floats, leaving links 0 and 1 zero.
  if (base >= pose_data.size())
    pose_data.resize(base + 16);
  for (unsigned i = 0; i < 16; ++i)
    pose_data[base + i] = matrix[i];
  // The whole array is sent again on every call, with a count of all links stored so far.
  shader_data.uniform_matrix4_array(Tag("pose"), static_cast<unsigned>(pose_data.size() / 16), pose_data.data());
}

void AnimatedObject::setup_render(Renderer &renderer, Tag tag) const {
  // Base setup runs first, then this instance's values are added on top.
  ObjectInstance::setup_render(renderer, tag);
  renderer.add_shader_data(shader_data);
}

AnimatedObject::Loader::Loader(AnimatedObject &object) : DerivedObjectLoader(object) {
  set_actions(shared_actions<Loader>());
}

void AnimatedObject::Loader::init_actions() {
  ObjectInstance::Loader::init_actions();
  add_keyword("position", new DataFile::LoaderFuncN<Loader, float, float, float>(&Loader::position));
  add_keyword("rotation", new DataFile::LoaderFuncN<Loader, float, float, float, float>(&Loader::rotation));
  add_keyword("scale", new DataFile::LoaderFuncN<Loader, float, float, float>(&Loader::scale));
  // This registers the same keyword again, taking one argument instead of three.
  add_keyword("scale", new DataFile::LoaderFunc1<Loader, float>(&Loader::scale_uniform));
}

void AnimatedObject::Loader::position(float x, float y, float z) {
  Matrix m = obj.get_matrix();
  // The translation is composed onto the current placement rather than replacing it.
  obj.set_matrix(m.translate(Matrix::Vector3(x, y, z)));
}

void AnimatedObject::Loader::rotation(float degrees, float x, float y, float z) {
  Matrix m = obj.get_matrix();
  // The statement gives degrees, converted here into the Angle the matrix expects.
  obj.set_matrix(m.rotate(Matrix::Angle::of_degrees(degrees), Matrix::Vector3(x, y, z)));
}

void AnimatedObject::Loader::scale(float x, float y, float z) {
  Matrix m = obj.get_matrix();
  obj.set_matrix(m.scale(Matrix::Vector3(x, y, z)));
}

// A single factor is applied equally to all three axes.
void AnimatedObject::Loader::scale_uniform(float s) { scale(s, s, s); }

}  // namespace Qel::GL
