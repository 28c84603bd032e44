/*
 * Owns one OpenAL buffer name from construction to destruction and fills it with PCM. Every way of
 * filling it, from a Sound, a file name or the loader's in-memory bytes, ends in the raw data
 * call, which records the byte count for get_size.
 */
#include "al/buffer.h"

#include "al/sound.h"
#include "datafile/loader_actions.h"
#include "io/memory.h"

#include <AL/al.h>

namespace Qel::AL {

Buffer::Buffer() { alGenBuffers(1, &id); }

Buffer::~Buffer() { alDeleteBuffers(1, &id); }

void Buffer::data(Format format, const void *bytes, std::uint32_t byte_count, std::uint32_t frequency) {
  size = byte_count;
  alBufferData(id, format, bytes, static_cast<ALsizei>(byte_count), static_cast<ALsizei>(frequency));
}

void Buffer::data(const Sound &sound) {
  data(sound.get_format(), sound.get_data(), sound.get_size(), sound.get_frequency());
}

void Buffer::load_data(const std::string &file_name) {
  Sound sound;
  // The decoded PCM lives only in this local Sound and is freed on return, after OpenAL has copied
  // it.
  sound.load_file(file_name);
  data(sound);
}

Buffer::Loader::Loader(Buffer &buffer) : ObjectLoader<Buffer>(buffer) { set_actions(shared_actions<Loader>()); }

void Buffer::Loader::init_actions() {
  add_keyword("sound_data", new DataFile::LoaderFunc1<Loader, const std::string &>(&Loader::sound_data));
}

void Buffer::Loader::sound_data(const std::string &bytes) {
  IO::Memory stream(bytes.data(), bytes.size());
  Sound sound;
  // get_source() serves as the name that shows in decoder errors.
  sound.load_io(stream, get_source());
  obj.data(sound);
}

}  // namespace Qel::AL
