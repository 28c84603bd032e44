/*
 * Builds the stage's resources and effects, publishes them to the demo and the sequencer under a
 * prefix, and puts the screen into the render sequence.
 */
#include "production/main_stage.h"

#include "datafile/collection.h"
#include "demoscene/sequencer.h"
#include "gl/materials/light.h"
#include "gl/render/sequence.h"
#include "gl/render/sequence_builder.h"
#include "gl/render/sequence_template.h"

// Members are initialised in declaration order, so the screen is built before the effects and the
// greetings that take it.
MainStage::MainStage(Qel::DataFile::Collection &resources)
    : sequence_template(&resources.get<Qel::GL::SequenceTemplate>("main.seq")),
      lamp(&resources.get<Qel::GL::Light>("Lamp.light")),
      screen(resources),
      vortex(&screen),
      sphere(&screen),
      twister_bars(&screen),
      greetings(screen, resources) {}

void MainStage::add_things(Qel::DemoScene::Demo::ThingMap &things, const std::string &prefix) {
  // Each assignment replaces any thing already stored under the same prefixed name.
  things[prefix + "light"] = lamp;
  things[prefix + "vortex"] = &vortex;
  things[prefix + "twisterbars"] = &twister_bars;
  things[prefix + "screen"] = &screen;
  things[prefix + "sphere"] = &sphere;
  things[prefix + "greetings"] = &greetings;
}

void MainStage::define_actions(Qel::DemoScene::Sequencer &sequencer, const std::string &prefix) {
  // Registering these four effects as named actions lets the timeline run them by name.
  sequencer.add_named_action(prefix + "vortex", vortex);
  sequencer.add_named_action(prefix + "twisterbars", twister_bars);
  sequencer.add_named_action(prefix + "sphere", sphere);
  sequencer.add_named_action(prefix + "greetings", greetings);
}

std::unique_ptr<Qel::GL::Renderable> MainStage::create_pipeline(Qel::GL::View &view) {
  Qel::GL::SequenceBuilder builder(*sequence_template);
  builder.set_renderable("content", screen);
  return std::unique_ptr<Qel::GL::Renderable>(builder.build_for_view(view));
}
