/*
 * Implements the test doubles declared in tests/io/stream_helpers.h. CountingStream is a seekable
 * stream over a string that logs each requested transfer size and can cap what a write accepts.
 * Opened builds one readable stream of a chosen Kind over given bytes and owns every layer it
 * creates in one vector. Lower layers are pushed first, so top() returns the outermost layer and
 * teardown can remove upper layers before the ones they wrap.
 */
#include "tests/io/stream_helpers.h"

#include "io/buffered.h"
#include "io/except.h"
#include "io/file.h"
#include "io/memory.h"
#include "io/slice.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace QelTest {

CountingStream::CountingStream(std::string d, Qel::IO::Mode m) : data(std::move(d)) { mode = m; }

std::size_t CountingStream::do_write(const char *src, std::size_t size) {
  require_access(Qel::IO::WRITE);
  writes.push_back(size);
  // The size is logged before capping, so writes holds what was asked, not what was taken.
  // Example: size 10, write_limit 4, write_budget 3 gives n = 3 and the budget drops to 0, so
  // every later write returns 0.
  std::size_t n = std::min({size, write_limit, write_budget});
  write_budget -= n;
  // Growing first lets replace() both overwrite existing bytes and extend past the old end.
  if (data.size() < pos + n)
    data.resize(pos + n);
  data.replace(pos, n, src, n);
  pos += n;
  return n;
}

std::size_t CountingStream::do_read(char *buffer, std::size_t size) {
  require_access(Qel::IO::READ);
  reads.push_back(size);
  // seek() keeps pos within data.size(), so this subtraction cannot wrap. A request of 0 bytes
  // never marks the end; only a non-empty request that finds nothing does.
  std::size_t n = std::min(size, data.size() - pos);
  if (n == 0 && size > 0)
    mark_end();
  data.copy(buffer, n, pos);
  pos += n;
  return n;
}

const Qel::IO::NativeHandle &CountingStream::get_handle(Qel::IO::Mode) {
  // Always throws, because there is no native handle behind a string.
  throw std::logic_error("CountingStream has no handle");
}

Qel::IO::SeekOffset CountingStream::seek(Qel::IO::SeekOffset offset, Qel::IO::SeekType origin) {
  // Anything connected to the flush signal runs before the position moves.
  signal_flush_needed.emit();
  // With 10 bytes, seek(-3, END) lands at 7. seek(1, END) would give 11, which throws bad_seek and
  // leaves pos unchanged.
  Qel::IO::SeekOffset from = origin == Qel::IO::BEGIN ? 0 : origin == Qel::IO::CURRENT ? pos : data.size();
  Qel::IO::SeekOffset target = from + offset;
  if (target < 0 || target > static_cast<Qel::IO::SeekOffset>(data.size()))
    throw Qel::IO::bad_seek(offset, origin);
  pos = target;
  // After a successful seek, an earlier end mark no longer applies.
  clear_end();
  return target;
}

const char *kind_name(Kind kind) {
  switch (kind) {
    case Kind::Memory: return "Memory";
    case Kind::Default: return "default operations";
    case Kind::Slice: return "Slice";
    case Kind::Buffered: return "Buffered";
    case Kind::File: return "File";
    case Kind::BufferedFile: return "BufferedFile";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

// The Memory streams point into the content member. content is declared before owned, so it is
// destroyed after every stream that uses it.
Opened::Opened(Kind kind, const std::string &c, const TempDir &dir) : content(c) {
  using namespace Qel::IO;
  switch (kind) {
    case Kind::Memory:
      owned.push_back(std::make_unique<Memory>(content.data(), content.size()));
      break;
    case Kind::Default:
      owned.push_back(std::make_unique<CountingStream>(content, READ));
      break;
    case Kind::Slice: {
      // The bytes sit in the middle of a larger range.
      content = "xyz" + content + "uvw";
      // The stream is created with new and handed to owned, so the same object can also be passed
      // by reference to the Slice. Slice(3, size - 6) then exposes exactly the original bytes.
      auto *mem = new Memory(content.data(), content.size());
      owned.emplace_back(mem);
      owned.push_back(std::make_unique<Slice>(*mem, 3, content.size() - 6));
      break;
    }
    case Kind::Buffered: {
      // A tiny buffer, so that lines cross refills.
      auto *below = new CountingStream(content, READ);
      owned.emplace_back(below);
      owned.push_back(std::make_unique<Buffered>(*below, 3));
      break;
    }
    case Kind::File:
      // Both file kinds write to the same name "kind", so each such Opened overwrites the previous
      // file.
      owned.push_back(std::make_unique<File>(dir.write("kind", content)));
      break;
    case Kind::BufferedFile:
      owned.push_back(std::make_unique<BufferedFile>(dir.write("kind", content)));
      break;
  }
}

// Layers are removed from the back, so each one is destroyed before the stream beneath it.
Opened::~Opened() {
  while (!owned.empty())
    owned.pop_back();
}

}  // namespace QelTest
