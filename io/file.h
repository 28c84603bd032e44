#ifndef QEL_IO_FILE_H
#define QEL_IO_FILE_H

#include "io/base.h"
#include "io/buffered.h"

#include <cstdint>
#include <string>

namespace Qel::IO {

// A seekable stream over a file that it opens by name, unbuffered; closed when destroyed.
class File : public Seekable {
public:
  enum CreateFlags : std::uint32_t {
    C_NONE = 0,
    CREATE = 1,
    TRUNCATE = 2,
    EXCLUSIVE = 4,  // needs CREATE, excludes TRUNCATE
  };

  // The creation flags act only when the mode includes WRITE. Throws file_not_found,
  // file_already_exists or system_error when the file cannot be opened.
  File(const std::string &name, Mode mode = READ, CreateFlags create = CreateFlags(CREATE | TRUNCATE));
  ~File() override;

  void set_block(bool block) override;
  void set_inherit(bool inherit) override;
  std::size_t do_write(const char *data, std::size_t size) override;
  std::size_t do_read(char *buffer, std::size_t size) override;
  const NativeHandle &get_handle(Mode access) override;

  SeekOffset seek(SeekOffset offset, SeekType origin) override;
  SeekOffset tell() const override;

  // Writes the layers above out, then asks the system to put the file on disk.
  void sync_to_disk();

private:
  NativeHandle handle;
};

constexpr File::CreateFlags operator|(File::CreateFlags a, File::CreateFlags b) {
  return static_cast<File::CreateFlags>(static_cast<std::uint32_t>(a) | b);
}

// A file with a buffer of 8192 bytes and a position of its own: how the system opens
// the files it loads. Reads and writes go through the buffer; seeks go to the file.
class BufferedFile : public Seekable {
public:
  BufferedFile(const std::string &name, Mode mode = READ, File::CreateFlags create = File::CREATE | File::TRUNCATE);

  void set_block(bool block) override;
  void set_inherit(bool inherit) override;
  std::size_t do_write(const char *data, std::size_t size) override;
  std::size_t do_read(char *buffer, std::size_t size) override;
  std::size_t put(char c) override;
  bool getline(std::string &line) override;
  int get() override;
  const NativeHandle &get_handle(Mode access) override;

  SeekOffset seek(SeekOffset offset, SeekType origin) override;
  SeekOffset tell() const override { return position; }

private:
  void prepare_write();

  File file;
  Buffered buffer;
  SeekOffset position = 0;
};

inline int BufferedFile::get() {
  int c = buffer.Buffered::get();
  if (c != -1)
    ++position;
  return c;
}

}  // namespace Qel::IO

#endif
