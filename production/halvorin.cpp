/*
 * Builds the production's demo. It sets up the stage and the screen tick, then the action
 * keywords, and reads the timeline last, because the timeline's loaders resolve keywords and named
 * things through the sequencer and the demo.
 */
#include "production/halvorin.h"

#include "datafile/collection.h"
#include "datafile/parser.h"
#include "io/except.h"
#include "io/buffered.h"
#include "production/ending.h"
#include "production/flip_cascade.h"
#include "production/light_color.h"
#include "production/parameter_actions.h"
#include "production/show_image.h"

#include <memory>

Halvorin::Halvorin(Qel::GL::View &view, Qel::DataFile::Collection &resources)
    : Demo(view, resources), stage(resources), screen_tick(stage.get_screen()) {
  sequencer.register_action_type<Screen::BorderFade>("screen_border");
  sequencer.register_action_type<LightColor>("light_color");
  sequencer.register_action_type<ShowImage>("show_image");
  sequencer.register_action_type<FlipCascade>("flip_cascade");
  register_effect_actions(sequencer);
  sequencer.register_action_type<Greetings::GreetAction>("greet");
  sequencer.register_action_type<Ending>("ending");
  sequencer.add_action(screen_tick);
  // The stage is added before the timeline is read, because the timeline's actions name its things
  // and effects.
  add_stage("main_stage", stage);

  const char *const timeline = "halvorin.demo";
  const std::unique_ptr<Qel::IO::Seekable> file(resources.open_raw(timeline));
  if (!file)
    throw Qel::IO::file_not_found(timeline);
  Qel::IO::Buffered in(*file);
  Qel::DataFile::Parser parser(in, timeline);
  Qel::DemoScene::Sequencer::Loader loader(sequencer, *this);
  loader.load(parser);
}

// The timeline's actions point into the stage; the demo's destructor deletes them uncalled.
Halvorin::~Halvorin() = default;
