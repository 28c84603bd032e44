#ifndef QEL_PRODUCTION_HALVORIN_H
#define QEL_PRODUCTION_HALVORIN_H

#include "demoscene/demo.h"
#include "production/main_stage.h"

// The production's demo: the main stage under "main_stage", the screen updated on every
// sequencer update, the production's eighteen action keywords, and the timeline
// "halvorin.demo" read from the collection.
class Halvorin : public Qel::DemoScene::Demo {
public:
  // IO::file_not_found "halvorin.demo" when no source has the timeline; its errors as
  // data-file errors naming it and the line.
  Halvorin(Qel::GL::View &view, Qel::DataFile::Collection &resources);
  ~Halvorin() override;

private:
  MainStage stage;
  Screen::Tick screen_tick;
};

#endif
