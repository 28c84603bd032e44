#ifndef QEL_GL_ANIMATION_KEYFRAME_H
#define QEL_GL_ANIMATION_KEYFRAME_H

#include "datafile/collection.h"
#include "datafile/object_loader.h"
#include "gl/animation/transform.h"
#include "gl/core/matrix.h"

#include <cstdint>
#include <map>
#include <string>

namespace Qel::GL {

class Pose;

// One key of an animation: a transform, named uniform values and optionally a pose of an
// armature. Filled once by its loader and only read afterwards.
class KeyFrame {
public:
  class Loader;
  class UniformsLoader;

  // The value of an animated uniform: size components in use (1 to 4); the others are 0
  // wherever the system builds one.
  struct AnimatedUniform {
    std::uint32_t size;
    float values[4];

    AnimatedUniform(std::uint32_t s, float x, float y = 0, float z = 0, float w = 0) : size(s), values{x, y, z, w} {}
  };
  using UniformMap = std::map<std::string, AnimatedUniform>;

  // The whole transform, its mask included.
  void set_transform(const Transform &t);
  // The decomposition of the matrix, every component set.
  void set_matrix(const Matrix &m);
  // Replaces a value stored under the name before.
  void set_uniform(const std::string &name, const AnimatedUniform &value);
  // The pose stays its owner's (the collection's).
  void set_pose(const Pose *p);

  const Transform &get_transform() const { return transform; }
  const UniformMap &get_uniforms() const { return uniforms; }
  const Pose *get_pose() const { return pose; }

private:
  Transform transform;
  UniformMap uniforms;
  const Pose *pose = nullptr;
};

// Keyframe statements: "position", "rotation" (degrees and an axis), "scaling" with one or
// three factors, "transform" and "uniforms" blocks, and "pose" by name or as a block that
// defines one inline. An inline pose joins the collection as the inline base name (by
// default the source's file name) followed by ".pose".
class KeyFrame::Loader : public DataFile::CollectionObjectLoader<KeyFrame> {
public:
  explicit Loader(KeyFrame &keyframe, DataFile::Collection *collection = nullptr);
  Loader(KeyFrame &keyframe, DataFile::Collection &collection);

  void set_inline_base_name(const std::string &name);

protected:
  void init_actions() override;

private:
  void position(float x, float y, float z);
  void rotation(float degrees, float x, float y, float z);
  void scaling_uniform(float s);
  void scaling(float x, float y, float z);
  void transform();
  void uniforms();
  void pose(const std::string &name);
  void pose_inline();

  std::string inline_base_name;
};

// "uniform" (or "uniform1f" to "uniform4f") with a name and one to four values; the first
// value given for a name stays.
class KeyFrame::UniformsLoader : public DataFile::ObjectLoader<KeyFrame> {
public:
  explicit UniformsLoader(KeyFrame &keyframe);

protected:
  void init_actions() override;

private:
  void uniform1(const std::string &name, float x);
  void uniform2(const std::string &name, float x, float y);
  void uniform3(const std::string &name, float x, float y, float z);
  void uniform4(const std::string &name, float x, float y, float z, float w);
};

}  // namespace Qel::GL

#endif
