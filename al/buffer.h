#ifndef QEL_AL_BUFFER_H
#define QEL_AL_BUFFER_H

#include "al/format.h"
#include "core/noncopyable.h"
#include "datafile/object_loader.h"

#include <cstdint>
#include <string>

namespace Qel::AL {

class Sound;

// One block of PCM held by OpenAL, which copies the bytes it is given.
class Buffer : private NonCopyable {
public:
  // "sound_data" with the complete bytes of an encoded sound file, decoded whole.
  class Loader : public DataFile::ObjectLoader<Buffer> {
  public:
    explicit Loader(Buffer &buffer);

  protected:
    void init_actions() override;

  private:
    void sound_data(const std::string &bytes);
  };

  Buffer();
  ~Buffer();

  void data(Format format, const void *bytes, std::uint32_t size, std::uint32_t frequency);
  void data(const Sound &sound);
  // Decodes the named sound file whole into the buffer.
  void load_data(const std::string &file_name);

  // Bytes last loaded.
  std::uint32_t get_size() const { return size; }
  std::uint32_t get_id() const { return id; }

private:
  std::uint32_t id = 0;
  std::uint32_t size = 0;
};

}  // namespace Qel::AL

#endif
