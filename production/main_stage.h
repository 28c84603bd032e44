#ifndef QEL_PRODUCTION_MAIN_STAGE_H
#define QEL_PRODUCTION_MAIN_STAGE_H

#include "demoscene/stage.h"
#include "production/greetings.h"
#include "production/screen.h"
#include "production/sphere.h"
#include "production/twister_bars.h"
#include "production/vortex.h"

#include <memory>

namespace Qel::DataFile {
class Collection;
}

namespace Qel::GL {
class Light;
class SequenceTemplate;
}  // namespace Qel::GL

// The production's one stage: the character screen and the four effects that draw on it,
// published to the timeline under the stage's prefix; shown through "main.seq" with the
// screen as its "content", lit by "Lamp.light".
class MainStage : public Qel::DemoScene::Stage {
public:
  // key_error or type_mismatch from the collection for "main.seq", "Lamp.light" and what
  // the screen and the greetings read.
  explicit MainStage(Qel::DataFile::Collection &resources);

  // "light", "vortex", "twisterbars", "screen", "sphere" and "greetings"; no camera.
  void add_things(Qel::DemoScene::Demo::ThingMap &things, const std::string &prefix) override;
  // The four effects, which the timeline runs by name.
  void define_actions(Qel::DemoScene::Sequencer &sequencer, const std::string &prefix) override;
  // "main.seq" built for the view, with the screen as its "content".
  std::unique_ptr<Qel::GL::Renderable> create_pipeline(Qel::GL::View &view) override;

  Screen &get_screen() { return screen; }

private:
  const Qel::GL::SequenceTemplate *sequence_template;
  Qel::GL::Light *lamp;
  Screen screen;
  Vortex vortex;
  Sphere sphere;
  TwisterBars twister_bars;
  Greetings greetings;
};

#endif
