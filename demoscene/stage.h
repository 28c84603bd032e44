#ifndef QEL_DEMOSCENE_STAGE_H
#define QEL_DEMOSCENE_STAGE_H

#include "demoscene/action.h"
#include "demoscene/demo.h"
#include "gl/render/camera.h"

#include <map>
#include <memory>
#include <string>

namespace Qel::GL {
class Renderable;
class View;
}  // namespace Qel::GL

namespace Qel::DemoScene {

class Sequencer;

// One scene set-up of a demo: a camera, the things and named actions it offers the
// timeline, and a render pipeline for each view that shows it. "use_stage" puts it into a
// view, building that view's pipeline the first time; "set_camera" copies a camera
// resource into its camera. A stage lives as a member or base
// of its demo and is never deleted through a Stage pointer.
class Stage {
public:
  class UseInView;
  class SetCamera;

  // Publishes the camera, as a GL::Placeable, under prefix + "camera".
  virtual void add_things(Demo::ThingMap &things, const std::string &prefix);
  // Adds the stage's named actions, each under prefix + its name.
  virtual void define_actions(Sequencer &sequencer, const std::string &prefix);
  // What draws the stage into the view; null when the stage has none.
  virtual std::unique_ptr<GL::Renderable> create_pipeline(GL::View &view) = 0;

protected:
  Stage();
  ~Stage();

  // One per view: each view keeps drawing its own while another view shows the stage.
  std::map<GL::View *, std::unique_ptr<GL::Renderable>> pipelines;
  GL::Camera camera;
};

// "use_stage": shows the stage in the view from its start on, also after its end.
class Stage::UseInView : public Action {
public:
  class Loader;

  UseInView() = default;
  UseInView(GL::View &view, Stage &stage) : view(&view), stage(&stage) {}

  // std::logic_error "null view" or "null stage".
  void validate() const override;
  // std::logic_error "null pipeline" when the stage builds none.
  void start(float start_beat, float length) override;

private:
  GL::View *view = nullptr;
  Stage *stage = nullptr;
};

class Stage::UseInView::Loader : public DataFile::DerivedObjectLoader<UseInView, Action::Loader> {
public:
  Loader(UseInView &action, Demo &demo);

protected:
  void init_actions() override;

private:
  void set_stage(const std::string &name);
  void set_view(const std::string &name);
};

// "set_camera": copies a camera resource into the stage's camera at its start.
class Stage::SetCamera : public Action {
public:
  class Loader;

  SetCamera() = default;
  SetCamera(Stage &stage, const GL::Camera &camera) : stage(&stage), camera(&camera) {}

  // std::logic_error "null stage" or "null camera".
  void validate() const override;
  void start(float start_beat, float length) override;

private:
  Stage *stage = nullptr;
  const GL::Camera *camera = nullptr;
};

class Stage::SetCamera::Loader : public DataFile::DerivedObjectLoader<SetCamera, Action::Loader> {
public:
  Loader(SetCamera &action, Demo &demo);

protected:
  void init_actions() override;

private:
  void set_camera(const std::string &name);
  void set_stage(const std::string &name);
};

}  // namespace Qel::DemoScene

#endif
