/*
 * Reads one picture from a frame text into characters and colours, then serves them as the
 * screen's character and colour layers. After the statements are read, the Loader's finish opens
 * the named file through the demo's resources and calls read_frame. On each update the fill hooks
 * then copy the stored bytes over those layers.
 */
#include "production/show_image.h"

#include "datafile/collection.h"
#include "datafile/except.h"
#include "io/buffered.h"
#include "io/except.h"
#include "strings/lexical.h"
#include "strings/regex.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// Two leading bytes, then 1000 codes and 1000 colours: 2002 bytes.
constexpr std::size_t frame_size = 2 + 2 * ScreenState::cell_count;

// Appends the low byte of every comma-separated value; empty pieces count for nothing.
void append_values(const std::string &line, std::vector<std::uint8_t> &bytes) {
  std::size_t begin = 0;
  // The loop runs while begin is at most the size, so a last piece with no comma is still read.
  // For example, "1,,300" appends 1 and 44 (the low byte of 300), and "5," stops once begin passes
  // the size.
  while (begin <= line.size()) {
    std::size_t end = line.find(',', begin);
    if (end == std::string::npos)
      end = line.size();
    if (end > begin)
      bytes.push_back(static_cast<std::uint8_t>(Qel::lexical_cast<unsigned>(line.substr(begin, end - begin))));
    begin = end + 1;
  }
}

}  // namespace

void ShowImage::fill_characters(std::uint8_t *codes, std::size_t count) {
  // Copies only up to the shorter length, so cells beyond the stored picture keep what earlier
  // sources left.
  std::copy_n(characters.begin(), std::min(count, characters.size()), codes);
}

void ShowImage::fill_colors(std::uint8_t *colors_out, std::size_t count) {
  std::copy_n(colors.begin(), std::min(count, colors.size()), colors_out);
}

void ShowImage::validate() const {
  ContentAction::validate();
  if (characters.empty())
    throw std::logic_error("no characters");
}

void ShowImage::read_frame(Qel::IO::Base &in, const std::string &source, std::uint32_t frame) {
  static const Qel::Regex header("^unsigned char frame([0-9A-F]*)\\[\\]=\\{.*");
  static const Qel::Regex end_line("^\\};$");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(frame_size);
  bool open = false;
  bool wanted = false;
  std::string line;
  std::int32_t number = 0;
  try {
    while (in.getline(line)) {
      ++number;
      if (const Qel::RegMatch match = header.match(line)) {
        // Every header, wanted or not, opens a frame and clears the bytes; its digits are read as
        // hexadecimal, so "frame1A" matches frame 26.
        wanted = Qel::lexical_cast<unsigned>(match.group(1).text, Qel::FormatSpec("X")) == frame;
        open = true;
        bytes.clear();
      } else if (end_line.match(line)) {
        // Bytes past frame_size are ignored; a shorter frame leaves whatever an earlier complete
        // one stored.
        if (open && wanted && bytes.size() >= frame_size) {
          characters.assign(bytes.begin() + 2, bytes.begin() + 2 + ScreenState::cell_count);
          colors.assign(bytes.begin() + 2 + ScreenState::cell_count, bytes.begin() + frame_size);
        }
        open = false;
      } else if (open && wanted)
        append_values(line, bytes);
    }
  } catch (const Qel::lexical_error &e) {
    // number counts the lines read so far, so it names the line whose conversion failed.
    throw Qel::DataFile::data_error(source, number, e.what());
  }
}

ShowImage::Loader::Loader(ShowImage &image, Qel::DemoScene::Demo &demo) : DerivedObjectLoader(image, demo) {
  set_actions(shared_actions<Loader>());
}

void ShowImage::Loader::init_actions() {
  ContentAction::Loader::init_actions();
  add_keyword("filename", new Qel::DataFile::LoaderFunc1<Loader, const std::string &>(&Loader::set_filename));
  add_keyword("frame", new Qel::DataFile::LoaderFunc1<Loader, int>(&Loader::set_frame));
}

void ShowImage::Loader::finish() {
  // The opened file is owned here and freed once reading ends; a null result is reported as
  // file_not_found.
  const std::unique_ptr<Qel::IO::Seekable> file(demo.get_resources().open_raw(filename));
  if (!file)
    throw Qel::IO::file_not_found(filename);
  Qel::IO::Buffered in(*file);
  obj.read_frame(in, filename, frame);
}
