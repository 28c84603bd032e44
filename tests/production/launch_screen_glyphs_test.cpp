// The launch screen over the production's font: under a 1920 x 1080 X server of its own,
// the window's three lines show the designs of data/petscii-glyphs.txt, each design pixel
// a square of 6 screen pixels (glyphs 48 high, one unit wide and high).
#include "tests/production/frame_helpers.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>
#include <string>

namespace {
namespace launch_screen_glyphs_test {

namespace {

using Design = std::array<std::string, 8>;  // rows from the top, '#' ink

std::map<int, Design> read_designs() {
  std::istringstream in(QelTest::read_bytes(QelTest::source_dir() + "/data/petscii-glyphs.txt"));
  std::map<int, Design> designs;
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("code "))
      for (std::string &row : designs[std::stoi(line.substr(5))])
        std::getline(in, row);
  return designs;
}

TEST(LaunchScreenGlyphs, TheThreeLinesShowTheProductionsDesigns) {
  QelTest::ScratchDir dir;
  QelTest::make_directory(dir / "data");
  const std::string run_data = QelTest::binary_dir() + "/run/data/";
  // launch_screen_main takes the font by the name "ui.font".
  QelTest::copy_file(run_data + "petscii.font", dir / "data/ui.font");
  for (const char *name : {"petscii.png", "text.tech", "text.glsl"})
    QelTest::copy_file(run_data + name, dir / ("data/" + std::string(name)));
  const std::string shot = dir / "shot.ppm";
  QelTest::ProgramRun run = QelTest::on_own_x_server(
      "1920x1080x24", {QelTest::test_program("launch_screen_main"), dir.str(), "1920", "1080", "5", shot});
  const QelTest::ProgramResult result = QelTest::run_program(run);
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  const QelTest::Frame picture = QelTest::read_ppm(shot);
  ASSERT_EQ(picture.width, 1920u);
  ASSERT_EQ(picture.height, 1080u);

  const std::map<int, Design> designs = read_designs();
  ASSERT_EQ(designs.size(), 256u);
  const std::string lines[] = {"Going fullscreen in 5...", "Press ENTER now to remain windowed",
                               "Press ESC at any time to exit"};
  // Baselines 57.6 units apart around the middle, counted from the top.
  const double baselines[] = {540 - 57.6, 540, 540 + 57.6};
  unsigned ink = 0, wrong = 0;
  for (int row = 0; row < 3; ++row) {
    const std::string &line = lines[row];
    const double left = 960 - 24.0 * static_cast<double>(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
      const Design &design = designs.at(static_cast<unsigned char>(line[i]));
      for (int gy = 0; gy < 8; ++gy)
        for (int gx = 0; gx < 8; ++gx) {
          // The middle of the design pixel's square.
          const auto x = static_cast<std::size_t>(left + 48.0 * static_cast<double>(i) + 6 * gx + 3);
          const auto y = static_cast<std::size_t>(baselines[row] - 48 + 6 * gy + 3);
          const bool shown = picture.rgb[(y * picture.width + x) * 3] > 128;
          const bool drawn = design[gy][gx] == '#';
          ink += drawn;
          if (shown != drawn && ++wrong <= 5)
            ADD_FAILURE() << "'" << line[i] << "' of line " << row << ", design pixel " << gx << "," << gy << ": "
                          << (drawn ? "blank" : "ink");
        }
    }
  }
  EXPECT_GT(ink, 1000u);
  EXPECT_EQ(wrong, 0u);
  // Between the words nothing at all, up to the spaces' edges: the glyph below the space
  // in the atlas has ink along their shared edge, which filtering showed as an underscore.
  for (int row = 0; row < 3; ++row) {
    const std::string &line = lines[row];
    const double left = 960 - 24.0 * static_cast<double>(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != ' ')
        continue;
      unsigned lit = 0;
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
          const auto px = static_cast<std::size_t>(left + 48.0 * static_cast<double>(i) + x);
          const auto py = static_cast<std::size_t>(baselines[row] - 48 + y);
          // Faint too: a blend of a quarter of the ink is a red of 40.
          lit += picture.rgb[(py * picture.width + px) * 3] > 16;
        }
      EXPECT_EQ(lit, 0u) << "the space at " << i << " of line " << row;
    }
  }
}

}  // namespace

}  // namespace launch_screen_glyphs_test
}  // namespace
