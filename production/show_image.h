#ifndef QEL_PRODUCTION_SHOW_IMAGE_H
#define QEL_PRODUCTION_SHOW_IMAGE_H

#include "production/content_action.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Qel::IO {
class Base;
}

// The timeline's "show_image": while it runs, every update writes one prepared picture into
// the cells' next codes and colours; the flips that reveal it are other actions' work.
class ShowImage : public ScreenState::ContentAction<Qel::DemoScene::Action> {
public:
  class Loader;

  ShowImage() : ContentAction(nullptr, ScreenState::LAYER_CHARACTERS | ScreenState::LAYER_COLORS) {}

  void fill_characters(std::uint8_t *codes, std::size_t count) override;
  void fill_colors(std::uint8_t *colors, std::size_t count) override;
  // std::logic_error "null screen", then "no characters" when no frame was read.
  void validate() const override;

  // Reads frame number `frame` from a frame text: frames written as C byte arrays
  //   unsigned char frameHEX[]={
  //   two unused bytes, 1000 codes and 1000 colours, comma-separated decimals
  //   };
  // The last complete frame of that number wins; a short one changes nothing. A value line
  // of the wanted frame that is no unsigned 32-bit decimal, or a header whose number is
  // none, fails with the conversion's error as a DataFile::data_error naming the source
  // and the line.
  void read_frame(Qel::IO::Base &in, const std::string &source, std::uint32_t frame);

  std::vector<std::uint8_t> characters;
  std::vector<std::uint8_t> colors;
};

// "filename" names the frame text, opened through the demo's resources when the action's
// statements are read (IO::file_not_found when no source has it); "frame" its number.
class ShowImage::Loader
    : public Qel::DataFile::DerivedObjectLoader<ShowImage, ScreenState::ContentAction<Qel::DemoScene::Action>::Loader> {
public:
  Loader(ShowImage &image, Qel::DemoScene::Demo &demo);

protected:
  void init_actions() override;
  void finish() override;

private:
  void set_filename(const std::string &name) { filename = name; }
  void set_frame(int number) { frame = static_cast<std::uint32_t>(number); }

  std::string filename;
  std::uint32_t frame = 0;
};

#endif
