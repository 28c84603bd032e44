// Plays a music file of a directory through a demo in real time, frame by frame as the
// launcher would, for the given seconds:
//   play_music_main DIRECTORY NAME SECONDS
// The sound goes wherever OpenAL's configuration sends it; the capture tests choose its
// wave-file output, which OpenAL reads once per process.
#include "al/context.h"
#include "al/device.h"
#include "core/time.h"
#include "datafile/collection.h"
#include "datafile/directory_source.h"
#include "demoscene/demo.h"
#include "gl/render/view.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <thread>

namespace {

// Nothing is drawn: the demo only plays its music.
class IdleView : public Qel::GL::View {
public:
  const Qel::GL::Framebuffer &get_target() const override { throw std::logic_error("IdleView::get_target"); }
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fputs("usage: play_music_main DIRECTORY NAME SECONDS\n", stderr);
    return 2;
  }
  try {
    Qel::AL::Device device;
    Qel::AL::Context context(device);
    Qel::DataFile::DirectorySource files;
    files.add_directory(Qel::FS::Path(argv[1]), false);
    Qel::DataFile::Collection resources;
    resources.add_source(files);
    IdleView view;
    Qel::DemoScene::Demo demo(view, resources);
    demo.set_music(argv[2]);
    demo.enable_music();
    const Qel::Time::Instant end = Qel::Time::now() + static_cast<Qel::Time::Duration>(std::atof(argv[3]) * 1e6);
    while (Qel::Time::now() < end) {
      demo.tick();
      // About a frame at 60 Hz.
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
