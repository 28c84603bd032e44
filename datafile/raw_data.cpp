#include "datafile/raw_data.h"

#include "core/except.h"
#include "datafile/collection.h"
#include "datafile/except.h"
#include "io/except.h"
#include "io/base.h"
#include "io/zlib_compressed.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>

namespace Qel::DataFile {

namespace {

constexpr char magic[4] = {'Q', 'D', 'R', 1};
constexpr std::size_t header_size = 14;
constexpr unsigned flag_compressed = 0x0001;
// A payload whose length nobody vouches for grows in steps from here, so a forged
// header costs no more memory than the data behind it.
constexpr std::uint64_t first_step = 1 << 20;

static_assert(sizeof(std::size_t) >= sizeof(std::uint64_t), "payload sizes are 64-bit");

[[noreturn]] void refused() { throw std::runtime_error("RawData::write_io: output refused data"); }

void write_all(IO::Base &out, const char *bytes, std::uint64_t count) {
  while (count) {
    std::size_t n = out.do_write(bytes, count);
    if (n == 0)
      refused();
    bytes += n;
    count -= n;
  }
}

void put_byte(IO::Base &out, unsigned byte) {
  if (out.put(static_cast<char>(byte)) != 1)
    refused();
}

// Sits between the compressor and the output: passes every byte on or remembers why it
// could not. The compressor finishes its stream in its destructor, where it has to
// swallow errors; this keeps them for write_io to report.
class WriteAll : public IO::Base {
public:
  explicit WriteAll(IO::Base &out) : out(out) { mode = IO::WRITE; }

  void set_block(bool) override { throw unsupported("WriteAll::set_block"); }
  void set_inherit(bool) override { throw unsupported("WriteAll::set_inherit"); }
  const IO::NativeHandle &get_handle(IO::Mode) override { throw unsupported("WriteAll::get_handle"); }
  std::size_t do_read(char *, std::size_t) override { throw unsupported("WriteAll::do_read"); }

  std::size_t do_write(const char *bytes, std::size_t count) override {
    if (failed())
      return 0;
    try {
      write_all(out, bytes, count);
      return count;
    } catch (...) {
      error = std::current_exception();
      return 0;
    }
  }

  bool failed() const { return error != nullptr; }
  void check() const {
    if (error)
      std::rethrow_exception(error);
  }

private:
  IO::Base &out;
  std::exception_ptr error;
};

}  // namespace

RawData::RawData() = default;

RawData::~RawData() {
  // The decompressor refers to the input: it goes first.
  compressed.reset();
  if (owned_input)
    delete in;
}

bool RawData::detect_signature(const std::string &signature) {
  return signature.size() == sizeof(magic) && std::memcmp(signature.data(), magic, sizeof(magic)) == 0;
}

bool RawData::detect(IO::Seekable &io) {
  std::string signature(sizeof(magic), '\0');
  std::size_t got = 0;
  while (got < signature.size()) {
    const std::size_t n = io.do_read(signature.data() + got, signature.size() - got);
    if (!n)
      break;
    got += n;
  }
  signature.resize(got);
  io.seek(0, IO::BEGIN);
  return detect_signature(signature);
}

void RawData::open_io(IO::Base &input, const std::string &name) {
  if (in)
    throw std::logic_error("input already exists");
  unsigned char header[header_size];
  // One read: the header comes whole from any input it is worth reading from.
  if (input.do_read(reinterpret_cast<char *>(header), header_size) < header_size)
    throw data_error(name, 0, "Missing header");
  if (std::memcmp(header, magic, sizeof(magic)) != 0)
    throw data_error(name, 0, "Bad header");

  std::uint64_t payload = 0;
  for (std::size_t i = 4; i < 12; ++i)
    payload = payload << 8 | header[i];
  unsigned flags = header[12] << 8 | header[13];

  std::unique_ptr<IO::ZlibCompressed> decompressor;
  if (flags & flag_compressed)
    decompressor = std::make_unique<IO::ZlibCompressed>(input, IO::READ, 9);
  // A reader attached again after a load must not read through the old input's
  // decompressor, which refers to a stream that may be gone.
  compressed = std::move(decompressor);
  src_name = name;
  in = &input;
  owned_input = false;
  size = payload;
  done = 0;
}

void RawData::open_file(Collection &collection, const std::string &name) {
  if (in)
    throw std::logic_error("input already exists");
  std::unique_ptr<IO::Seekable> stream(collection.open_raw(name));
  if (!stream)
    throw IO::file_not_found(name);
  open_io(*stream, name);
  in = stream.release();
  owned_input = true;
}

std::int64_t RawData::known_remaining() const {
  auto *seekable = dynamic_cast<IO::Seekable *>(in);
  if (!seekable)
    return -1;
  IO::SeekOffset here, end;
  try {
    here = seekable->tell();
    end = seekable->seek(0, IO::END);
  } catch (const std::exception &) {
    // A pipe or a stream without an end: its length is not known.
    return -1;
  }
  seekable->seek(here, IO::BEGIN);
  return end > here ? end - here : 0;
}

void RawData::load() {
  if (!in)
    throw std::logic_error("no input");
  if (data)
    throw std::logic_error("already loaded");
  // A payload the input is known to hold goes straight into one buffer. Any other grows
  // with what arrives and, when short, ends as "Truncated data" with data set like every
  // other early end.
  if (!compressed) {
    std::int64_t remaining = known_remaining();
    if (remaining >= 0 && size <= static_cast<std::uint64_t>(remaining)) {
      owned_data.reset(new char[size]);
      load_into(owned_data.get());
      return;
    }
  }
  load_growing();
}

void RawData::load_growing() {
  std::uint64_t capacity = std::min(size, first_step);
  owned_data.reset(new char[capacity]);
  data = owned_data.get();
  for (;;) {
    read_payload(data + done, capacity - done);
    if (done == size)
      break;
    std::uint64_t next = capacity > size / 2 ? size : capacity * 2;
    std::unique_ptr<char[]> bigger(new char[next]);
    std::memcpy(bigger.get(), data, done);
    owned_data = std::move(bigger);
    data = owned_data.get();
    capacity = next;
  }
  finish_load();
}

void RawData::load_into(void *destination) {
  if (!in)
    throw std::logic_error("no input");
  data = static_cast<char *>(destination);
  read_payload(data + done, size - done);
  finish_load();
}

void RawData::read_payload(char *destination, std::uint64_t count) {
  IO::Base &source = compressed ? *compressed : *in;
  while (count) {
    std::size_t got;
    try {
      got = source.do_read(destination, count);
    } catch (const IO::zlib_error &error) {
      // The compressed stream was cut off before its end marker: the file is short.
      if (error.code() != Z_BUF_ERROR)
        throw;
      got = 0;
    }
    if (got == 0)
      throw data_error(src_name, 0, "Truncated data");
    destination += got;
    done += got;
    count -= got;
  }
}

void RawData::finish_load() {
  if (owned_input)
    delete in;
  owned_input = false;
  in = nullptr;
}

void RawData::write_io(IO::Base &output, bool compress) const {
  if (!data)
    throw std::logic_error("no data");
  write_all(output, magic, sizeof(magic));
  for (int shift = 56; shift >= 0; shift -= 8)
    put_byte(output, static_cast<unsigned>(size >> shift) & 0xFF);
  put_byte(output, 0);
  put_byte(output, compress ? flag_compressed : 0);

  if (!compress) {
    write_all(output, data, size);
    return;
  }
  WriteAll sink(output);
  std::size_t taken;
  {
    IO::ZlibCompressed deflater(sink, IO::WRITE, 9);
    taken = deflater.do_write(data, size);
  }
  sink.check();
  if (taken != size)
    refused();
}

}  // namespace Qel::DataFile
