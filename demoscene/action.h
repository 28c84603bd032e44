#ifndef QEL_DEMOSCENE_ACTION_H
#define QEL_DEMOSCENE_ACTION_H

#include "datafile/object_loader.h"

namespace Qel::DemoScene {

class Demo;

// Something that happens on a demo's timeline. The sequencer starts it at the beginning of
// each interval scheduled for it, tells it of every whole beat reached, ticks it with the
// beat reached (never past the interval's end) and the beats covered since the previous
// call, and ends it at the interval's end. A permanent action is started once with length
// FLT_MAX and never ended.
class Action {
public:
  virtual ~Action();

  // Throws std::logic_error naming a missing reference ("null view"...); called right
  // after the action was read from a timeline.
  virtual void validate() const = 0;
  virtual void start(float start_beat, float length);
  virtual void beat(int whole_beat);
  virtual void tick(float beat, float delta);
  virtual void end(float end_beat);

  // The base of every loader that reads an action from a timeline: it knows the demo, through
  // which the derived loaders resolve named things and resources.
  class Loader : public DataFile::ObjectLoader<Action> {
  public:
    Loader(Action &action, Demo &demo) : ObjectLoader(action), demo(demo) {}

    Demo &get_demo() const { return demo; }

  protected:
    Demo &demo;
  };
};

}  // namespace Qel::DemoScene

#endif
