#ifndef QEL_DATAFILE_RAW_DATA_H
#define QEL_DATAFILE_RAW_DATA_H

#include "core/noncopyable.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Qel::IO {
class Base;
class Seekable;
class ZlibCompressed;
}  // namespace Qel::IO

namespace Qel::DataFile {

class Collection;

// One block of binary data in its container: a 14-byte header ("QDR", 0x01, the payload
// size as a big-endian 64-bit number, big-endian 16-bit flags whose bit 0 marks a zlib
// payload) and the payload. A reader is attached to one input, then loads the payload
// into its own buffer or into memory the caller provides; it can write what it holds
// to another stream.
class RawData : private NonCopyable {
public:
  RawData();
  ~RawData() override;

  // Whether the bytes are exactly the container's four-byte magic.
  static bool detect_signature(const std::string &signature);
  // Whether the stream starts with the container's magic; the stream is set back to its start.
  static bool detect(IO::Seekable &io);

  // Reads the header from the input, which the caller keeps alive until the payload is
  // loaded; the name locates errors. data_error "Missing header" or "Bad header".
  void open_io(IO::Base &input, const std::string &name);
  // The same over a file the collection's sources open; IO::file_not_found when none has it.
  void open_file(Collection &collection, const std::string &name);

  // Loads the payload into a buffer of the reader's own; data_error "Truncated data"
  // when the input ends early.
  void load();
  // Loads the payload into the caller's memory of at least get_size() bytes.
  void load_into(void *destination);

  // Writes a container holding the loaded payload, compressed or not; everything is
  // written or the call fails.
  void write_io(IO::Base &output, bool compress) const;

  std::uint64_t get_size() const { return size; }
  const void *get_data() const { return data; }

private:
  // The input's unread length, when the input can tell; -1 otherwise.
  std::int64_t known_remaining() const;
  void load_growing();
  void read_payload(char *destination, std::uint64_t count);
  void finish_load();

  std::string src_name;
  IO::Base *in = nullptr;
  bool owned_input = false;
  std::unique_ptr<IO::ZlibCompressed> compressed;
  std::uint64_t size = 0;
  // Payload bytes already read into data.
  std::uint64_t done = 0;
  char *data = nullptr;
  std::unique_ptr<char[]> owned_data;
};

}  // namespace Qel::DataFile

#endif
