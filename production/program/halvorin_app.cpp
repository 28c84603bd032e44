// The production's application: the launcher with the production's collection and demo.
// Its starter registers during static initialisation, so this source belongs to the
// program "halvorin" alone; tests link the production's library without it.
#include "demoscene/launcher.h"
#include "production/halvorin.h"
#include "production/resources.h"

#include <memory>

class HalvorinApp : public Qel::DemoScene::Launcher<HalvorinApp> {
public:
  HalvorinApp(int argc, char **argv) : Launcher(argc, argv) { resources.set_ui_assets("petscii.font", "text.tech"); }
  // The demo holds items of the collection (the pipeline, the screen's objects), so it goes
  // first, before the collection does.
  ~HalvorinApp() { delete_demo(); }

  Qel::DemoScene::Resources &get_resources() override { return resources; }
  std::unique_ptr<Qel::DemoScene::Demo> create_demo(Qel::GL::View &view) override {
    return std::make_unique<Halvorin>(view, resources);
  }

private:
  Resources resources;
};
