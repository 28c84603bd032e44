#ifndef QEL_TESTS_PRODUCTION_PRODUCTION_DATA_HELPERS_H
#define QEL_TESTS_PRODUCTION_PRODUCTION_DATA_HELPERS_H

#include "datafile/collection.h"
#include "datafile/directory_source.h"
#include "demoscene/demo.h"
#include "production/screen_state.h"
#include "tests/demoscene/demo_helpers.h"
#include "tests/support/scratch_dir.h"

#include <string>
#include <vector>

namespace QelTest {

// A demo whose collection reads the files a test writes into a scratch directory, and a
// screen without GL for the actions it reads.
struct DataDemo {
  ScratchDir dir;
  Qel::DataFile::DirectorySource files;
  Qel::DataFile::Collection resources;
  IdleView view;
  Qel::DemoScene::Demo demo{view, resources};
  ScreenState screen;

  DataDemo() { resources.add_source(files); }

  // The source lists its directory when it is added, so each new file is listed anew.
  void write(const std::string &name, const std::string &text) {
    write_bytes(dir / name, text);
    files.add_directory(Qel::FS::Path(dir.str()), true);
  }
};

// The output of tests/production/mt19937_reference.py with the arguments, one value a line.
std::vector<std::string> mt19937_reference(const std::string &what, const std::string &argument);

}  // namespace QelTest

#endif
