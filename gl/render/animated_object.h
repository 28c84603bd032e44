#ifndef QEL_GL_RENDER_ANIMATED_OBJECT_H
#define QEL_GL_RENDER_ANIMATED_OBJECT_H

#include "datafile/object_loader.h"
#include "gl/animation/keyframe.h"
#include "gl/core/matrix.h"
#include "gl/materials/program_data.h"
#include "gl/render/object_instance.h"

#include <string>
#include <vector>

namespace Qel::GL {

// An object instance with uniform values of its own, which an animation player drives
// along with its placement: animated uniforms, and the link matrices of an armature pose
// as the matrix array "pose". They go to the renderer with each draw of this instance
// only, and stay until overwritten.
class AnimatedObject: public ObjectInstance {
public:
  class Loader;

  explicit AnimatedObject(const Object &object);

  // A float for one component, a vector for two to four; std::invalid_argument
  // "AnimatedObject::set_uniform" for another count, storing nothing.
  void set_uniform(const std::string &name, const KeyFrame::AnimatedUniform &value);
  // "pose" covers links 0 to the highest one set so far; links never set are all zero,
  // not the identity.
  void set_pose_matrix(unsigned link, const Matrix &matrix);

  const ProgramData &get_shader_data() const { return shader_data; }

  // The placement, then the instance's uniform values.
  void setup_render(Renderer &renderer, Tag tag) const override;

private:
  // 16 floats per link, column by column.
  std::vector<float> pose_data;
  ProgramData shader_data;
};

// The instance's statements, and "position", "rotation" (degrees about an axis), "scale"
// (one factor or three), each applied after the placement so far: "position" then
// "rotation" turns the thing in its moved frame.
class AnimatedObject::Loader: public DataFile::DerivedObjectLoader<AnimatedObject, ObjectInstance::Loader> {
public:
  explicit Loader(AnimatedObject &object);

protected:
  void init_actions() override;

private:
  void position(float x, float y, float z);
  void rotation(float degrees, float x, float y, float z);
  void scale(float x, float y, float z);
  void scale_uniform(float s);
};

}  // namespace Qel::GL

#endif
