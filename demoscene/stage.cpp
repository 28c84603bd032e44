/*
 * Implements a stage's published things and its two timeline actions. UseInView finds or builds
 * its view's pipeline in the stage's map, which is keyed by view, then points the view at the
 * stage's camera and that pipeline. SetCamera copies a camera resource's placement and projection
 * into the stage's camera, so it reaches every view that was given that camera. The loaders
 * resolve names through the demo, with stages and views taken from its things and cameras from its
 * resources.
 */
#include "demoscene/stage.h"

#include "datafile/collection.h"
#include "datafile/loader_actions.h"
#include "gl/render/renderable.h"
#include "gl/render/view.h"

#include <stdexcept>
#include <utility>

namespace Qel::DemoScene {

Stage::Stage() = default;

Stage::~Stage() = default;

void Stage::add_things(Demo::ThingMap &things, const std::string &prefix) {
  things[prefix + "camera"] = static_cast<GL::Placeable *>(&camera);
}

// No named actions by default; a derived stage overrides this to add its own.
void Stage::define_actions(Sequencer &, const std::string &) {}

void Stage::UseInView::validate() const {
  if (!view)
    throw std::logic_error("null view");
  if (!stage)
    throw std::logic_error("null stage");
}

void Stage::UseInView::start(float, float) {
  // A pipeline is built only the first time a view shows the stage; later starts for the same view
  // reuse it.
  auto shown = stage->pipelines.find(view);
  if (shown == stage->pipelines.end()) {
    std::unique_ptr<GL::Renderable> pipeline = stage->create_pipeline(*view);
    // The throw comes before emplacing, so the map never holds a null pipeline and a later start
    // tries to build one again.
    if (!pipeline)
      throw std::logic_error("null pipeline");
    shown = stage->pipelines.emplace(view, std::move(pipeline)).first;
  }
  // Only start is overridden, so the view keeps this camera and content after the action ends.
  view->set_camera(&stage->camera);
  view->set_content(shown->second.get());
}

Stage::UseInView::Loader::Loader(UseInView &action, Demo &demo) : DerivedObjectLoader(action, demo) {
  set_actions(shared_actions<Loader>());
}

void Stage::UseInView::Loader::init_actions() {
  using L = Loader;
  add_keyword("stage", new DataFile::LoaderFunc1<L, const std::string &>(&L::set_stage));
  add_keyword("view", new DataFile::LoaderFunc1<L, const std::string &>(&L::set_view));
}

void Stage::UseInView::Loader::set_stage(const std::string &name) { obj.stage = demo.get_thing<Stage>(name); }

void Stage::UseInView::Loader::set_view(const std::string &name) { obj.view = demo.get_thing<GL::View>(name); }

void Stage::SetCamera::validate() const {
  if (!stage)
    throw std::logic_error("null stage");
  if (!camera)
    throw std::logic_error("null camera");
}

void Stage::SetCamera::start(float, float) {
  GL::Camera &target = stage->camera;
  target.set_object_matrix(camera->get_object_matrix());
  target.set_up_direction(camera->get_up_direction());
  // A zero field of view is read as orthographic, with the width derived from the height: height 2
  // and aspect 1.5 give set_orthographic(3, 2).
  if (camera->get_field_of_view().radians() != 0) {
    target.set_field_of_view(camera->get_field_of_view());
  } else {
    const float height = camera->get_orthographic_height();
    target.set_orthographic(height * camera->get_aspect_ratio(), height);
  }
  // The depth clip is copied for both kinds of projection.
  target.set_depth_clip(camera->get_near_clip(), camera->get_far_clip());
}

Stage::SetCamera::Loader::Loader(SetCamera &action, Demo &demo) : DerivedObjectLoader(action, demo) {
  set_actions(shared_actions<Loader>());
}

void Stage::SetCamera::Loader::init_actions() {
  using L = Loader;
  add_keyword("camera", new DataFile::LoaderFunc1<L, const std::string &>(&L::set_camera));
  add_keyword("stage", new DataFile::LoaderFunc1<L, const std::string &>(&L::set_stage));
}

void Stage::SetCamera::Loader::set_camera(const std::string &name) {
  // The camera is looked up when the file is loaded; the action keeps only a pointer to the
  // collection's camera.
  obj.camera = &demo.get_resources().get<GL::Camera>(name);
}

void Stage::SetCamera::Loader::set_stage(const std::string &name) { obj.stage = demo.get_thing<Stage>(name); }

}  // namespace Qel::DemoScene
