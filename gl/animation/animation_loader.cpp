/*
 * Reads an animation from data statements, keeping a running time that interval advances and at
 * which each keyframe and event is placed. Keyframes go straight to the animation's private
 * checked step, so the curves are built once in finish rather than per keyframe. A slopes
 * statement shapes the segment ended by the next ordinary keyframe, and its end slope carries over
 * as the start slope of the following one. slope_state tracks both and rejects control keyframes
 * in such a segment.
 */
#include "datafile/loader_actions.h"
#include "fs/path.h"
#include "gl/animation/animation.h"
#include "gl/animation/armature.h"
#include "math/vector.h"
#include "strings/format.h"

#include <memory>
#include <stdexcept>

namespace Qel::GL {

namespace {

const char *const mixed_segment = "can't use both slopes and control keyframes in same segment";

}  // namespace

Animation::Loader::Loader(Animation &animation, DataFile::Collection *collection)
    : CollectionObjectLoader<Animation>(animation, collection) {
  set_actions(shared_actions<Loader>());
}

Animation::Loader::Loader(Animation &animation, DataFile::Collection &collection) : Loader(animation, &collection) {}

// The keyframe, control_keyframe and event keywords are registered once per argument form.
void Animation::Loader::init_actions() {
  using namespace DataFile;
  using L = Loader;
  using S = const std::string &;
  add_keyword("armature", new LoaderFunc1<L, S>(&L::armature));
  add_keyword("control_keyframe", new LoaderFunc1<L, S>(&L::control_keyframe));
  add_keyword("control_keyframe", new LoaderFunc0<L>(&L::control_keyframe_inline));
  add_keyword("event", new LoaderFunc1<L, S>(&L::event));
  add_keyword("event", new LoaderFuncN<L, S, int>(&L::event_int));
  add_keyword("event", new LoaderFuncN<L, S, float>(&L::event_float));
  add_keyword("event", new LoaderFuncN<L, S, float, float>(&L::event2));
  add_keyword("event", new LoaderFuncN<L, S, float, float, float>(&L::event3));
  add_keyword("event", new LoaderFuncN<L, S, float, float, float, float>(&L::event4));
  add_keyword("interval", new LoaderFunc1<L, float>(&L::interval));
  add_keyword("keyframe", new LoaderFunc1<L, S>(&L::keyframe));
  add_keyword("keyframe", new LoaderFunc0<L>(&L::keyframe_inline));
  add_keyword("looping", new LoaderFunc1<L, bool>(&L::looping));
  add_keyword("slopes", new LoaderFuncN<L, float, float>(&L::slopes));
}

void Animation::Loader::finish() { obj.create_curves(); }

void Animation::Loader::armature(const std::string &name) { obj.set_armature(&get_collection().get<Armature>(name)); }

// Control keyframes shape the segment themselves, so an inherited start slope is dropped, and
// slopes given for it are an error.
void Animation::Loader::begin_control() {
  slope_state &= ~2u;
  if (slope_state & 1)
    throw std::logic_error(mixed_segment);
}

void Animation::Loader::control_keyframe(const std::string &name) {
  begin_control();
  add(&get_collection().get<KeyFrame>(name), true, false);
}

void Animation::Loader::control_keyframe_inline() {
  begin_control();
  load_inline(true);
}

void Animation::Loader::keyframe(const std::string &name) { add(&get_collection().get<KeyFrame>(name), false, false); }

void Animation::Loader::keyframe_inline() { load_inline(false); }

void Animation::Loader::load_inline(bool control) {
  auto keyframe = std::make_unique<KeyFrame>();
  KeyFrame::Loader loader(*keyframe, coll);
  if (coll)
    loader.set_inline_base_name(format("%s: %d.kframe", FS::get_file_name(get_source()), obj.keyframes.size()));
  load_sub(loader);
  // Released only after add has taken ownership, so a keyframe that fails the checks is deleted
  // here.
  add(keyframe.get(), control, true);
  keyframe.release();
}

void Animation::Loader::add(const KeyFrame *keyframe, bool control, bool owned) {
  if (slope_state == 0 || control)
    obj.add_keyframe(current_time, keyframe, control, owned);
  else
    obj.add_keyframe(current_time, keyframe, owned, start_slope, end_slope);
  // The end slope becomes the next segment's start, bit 0 moves to bit 1 and bit 1 drops out.
  // Trace for slopes 0.5 2 followed by keyframes A, B and C: A is added with 0.5 and 2, leaving
  // start 2 and state 2. B is added with 2 and 1, leaving state 0. C is added plainly.
  start_slope = end_slope;
  end_slope = 1;
  slope_state = (slope_state << 1) & 3;
}

void Animation::Loader::event(const std::string &name) { obj.add_event(current_time, name); }

void Animation::Loader::event_int(const std::string &name, int value) { obj.add_event(current_time, name, value); }

void Animation::Loader::event_float(const std::string &name, float value) {
  obj.add_event(current_time, name, value);
}

void Animation::Loader::event2(const std::string &name, float x, float y) {
  obj.add_event(current_time, name, LinAl::Vector<float, 2>(x, y));
}

void Animation::Loader::event3(const std::string &name, float x, float y, float z) {
  obj.add_event(current_time, name, LinAl::Vector<float, 3>(x, y, z));
}

void Animation::Loader::event4(const std::string &name, float x, float y, float z, float w) {
  obj.add_event(current_time, name, LinAl::Vector<float, 4>(x, y, z, w));
}

void Animation::Loader::interval(float seconds) {
  // Seconds become microseconds in float, truncated: 0.25 gives 250000.
  current_time += static_cast<Time::Duration>(seconds * 1000000.0f);
}

void Animation::Loader::looping(bool l) { obj.set_looping(l); }

void Animation::Loader::slopes(float start, float end) {
  // A segment already holding a control keyframe can't take slopes.
  if (!obj.keyframes.empty() && obj.keyframes.back().control)
    throw std::logic_error(mixed_segment);
  // Setting the state to 1 also replaces an inherited start slope with the given one.
  slope_state = 1;
  start_slope = start;
  end_slope = end;
}

}  // namespace Qel::GL
