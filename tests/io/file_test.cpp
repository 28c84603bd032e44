/*
 * Exercises File and BufferedFile, the descriptor-backed streams, and the sys_read helper beneath
 * them. Each test builds real files in a TempDir and reads them back with dir.read to see what
 * actually reached disk, separately from what the stream reports. Areas covered: open-mode and
 * creation-flag checks, typed open errors that carry the path, when the end flag and its signal
 * fire, seek errors, and the close-on-exec and non-blocking descriptor flags. On the buffered side
 * they cover position accounting, when pending writes go out, and reads that must restart after a
 * signal.
 */
#include "io/except.h"
#include "io/file.h"
#include "io/slice.h"
#include "tests/io/stream_helpers.h"

#include "core/except.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace {
namespace file_test {

namespace {

using namespace Qel::IO;
using QelTest::TempDir;

// Casts raw bits to File::CreateFlags so a test can pass combinations that no named constant
// spells out, including rejected ones.
File::CreateFlags flags(unsigned f) { return static_cast<File::CreateFlags>(f); }

TEST(File, RefusesModesWithoutAccessAndBadCreationFlags) {
  TempDir dir;
  std::string name = dir.write("f", "x");
  // Each of these modes lacks read and write access, and each must be refused with the same
  // message regardless of which other bits are set.
  for (int m : {0, 4, 8, 16}) {
    try {
      File f(name, static_cast<Mode>(m));
      FAIL() << m;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "File::File mode");
    }
  }
  // Every value here must be refused with "File::File create", while 5 is accepted and does create
  // the file.
  for (unsigned c : {4u, 6u, 7u, 8u, 12u}) {
    try {
      File f(dir.path("new"), WRITE, flags(c));
      FAIL() << c;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "File::File create");
    }
  }
  File created(dir.path("new"), WRITE, flags(5));  // create and exclusive
}

TEST(File, ReportsMissingAndExistingFilesByName) {
  TempDir dir;
  std::string missing = dir.path("missing");
  try {
    // With READ the creation flags are ignored, so a missing file is still file_not_found, and
    // what() is exactly the path, with no prefix.
    File f(missing, READ, flags(3));  // creation flags do nothing for reading
    FAIL();
  } catch (const file_not_found &e) {
    EXPECT_EQ(e.what(), missing);
  }
  EXPECT_THROW(BufferedFile{missing}, file_not_found);
  std::string existing = dir.write("existing", "keep");
  try {
    // Exclusive creation over an existing file throws file_already_exists, and the check at 366
    // shows the contents were not truncated on the way.
    File f(existing, WRITE, flags(5));
    FAIL();
  } catch (const file_already_exists &e) {
    EXPECT_EQ(e.what(), existing);
  }
  EXPECT_EQ(dir.read("existing"), "keep");
}

TEST(File, OtherOpenFailuresAreSystemErrors) {
  TempDir dir;
  try {
    // dir.path("") names the directory itself. EISDIR has no dedicated exception, so it surfaces
    // as Qel::system_error formatted as "open(<path>): " followed by strerror.
    File f(dir.path(""), WRITE);
    FAIL();
  } catch (const Qel::system_error &e) {
    EXPECT_EQ(e.what(), "open(" + dir.path("") + "): " + std::strerror(EISDIR));
  }
}

TEST(File, ReadingWithCreateAndTruncateLeavesTheFileIntact) {
  TempDir dir;
  std::string name = dir.write("data", "contents");
  {
    File f(name, READ, File::CREATE | File::TRUNCATE);
    char buf[16];
    EXPECT_EQ(f.do_read(buf, 16), 8u);
  }
  {
    BufferedFile f(name, READ, File::CREATE | File::TRUNCATE);
    std::string line;
    EXPECT_TRUE(f.getline(line));
    EXPECT_EQ(line, "contents");
  }
  EXPECT_EQ(dir.read("data"), "contents");
}

TEST(File, WritingCreatesAndTruncates) {
  TempDir dir;
  std::string name = dir.write("data", "old contents");
  {
    File f(name, WRITE);
    // A zero-length write returns 0 and leaves the position at 3.
    EXPECT_EQ(f.do_write("new", 3), 3u);
    EXPECT_EQ(f.do_write("", 0), 0u);
    EXPECT_EQ(f.tell(), 3);
    char c;
    try {
      f.do_read(&c, 1);
      FAIL();
    } catch (const invalid_access &e) {
      EXPECT_STREQ(e.what(), "read");
    }
  }
  EXPECT_EQ(dir.read("data"), "new");
  {
    // C_NONE with APPEND keeps "new" and adds after it. The plain WRITE above replaced "old
    // contents", which shows that the default flags truncate.
    File f(name, WRITE | APPEND, File::C_NONE);
    f.do_write("er", 2);
  }
  EXPECT_EQ(dir.read("data"), "newer");
  EXPECT_THROW(File(name, READ).do_write("x", 1), invalid_access);
}

TEST(File, EndFlagComesFromAnEmptyReadOnly) {
  TempDir dir;
  File f(dir.write("f", "abc"));
  int ends = 0;
  f.signal_reached_end.connect([&] { ++ends; });
  char buf[8];
  // A zero-byte request returns 0 without counting as reaching the end.
  EXPECT_EQ(f.do_read(buf, 0), 0u);
  EXPECT_FALSE(f.at_end());
  EXPECT_EQ(f.do_read(buf, 8), 3u);
  EXPECT_FALSE(f.at_end());
  // The first empty read sets the end flag and fires signal_reached_end. The second empty read
  // leaves ends at 1, so the signal fires once per end reached, not once per read.
  EXPECT_EQ(f.do_read(buf, 8), 0u);
  EXPECT_EQ(f.do_read(buf, 8), 0u);
  EXPECT_TRUE(f.at_end());
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(f.seek(1, BEGIN), 1);
  EXPECT_FALSE(f.at_end());
  EXPECT_EQ(f.get(), 'b');
}

TEST(File, SeekErrors) {
  TempDir dir;
  File f(dir.write("f", "abc"));
  f.seek(2, BEGIN);
  try {
    // Seeking 3 back from position 2 would give -1. The message encodes the origin and the signed
    // offset, and the position stays at 2.
    f.seek(-3, CURRENT);
    FAIL();
  } catch (const bad_seek &e) {
    EXPECT_STREQ(e.what(), "CUR-3");
  }
  EXPECT_EQ(f.tell(), 2);
  try {
    // An origin outside SeekType is rejected inside IO::sys_seek, not in File.
    f.seek(0, static_cast<SeekType>(5));
    FAIL();
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "IO::sys_seek");
  }
  EXPECT_EQ(f.seek(-1, END), 2);
}

// Reads FD_CLOEXEC straight from the descriptor. READ_WRITE is accepted here even for a file
// opened only for reading.
bool close_on_exec(Base &s) { return fcntl(s.get_handle(READ_WRITE).get(), F_GETFD) & FD_CLOEXEC; }

TEST(File, DescriptorsCloseOnExecUnlessInherited) {
  TempDir dir;
  std::string name = dir.write("f", "abc");
  File f(name);
  // A fresh descriptor is close-on-exec. set_inherit toggles the flag and the INHERIT mode bit
  // together, and opening with INHERIT leaves the flag clear from the start.
  EXPECT_TRUE(close_on_exec(f));
  f.set_inherit(true);
  EXPECT_FALSE(close_on_exec(f));
  EXPECT_TRUE(f.get_mode() & INHERIT);
  f.set_inherit(false);
  EXPECT_TRUE(close_on_exec(f));
  EXPECT_FALSE(f.get_mode() & INHERIT);
  File inherited(name, READ | INHERIT);
  EXPECT_FALSE(close_on_exec(inherited));
}

TEST(File, SetBlockTogglesNonBlocking) {
  TempDir dir;
  File f(dir.write("f", "abc"));
  int fd = f.get_handle(READ).get();
  // set_block changes O_NONBLOCK on the descriptor and mirrors it in the NONBLOCK mode bit.
  f.set_block(false);
  EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
  EXPECT_TRUE(f.get_mode() & NONBLOCK);
  f.set_block(true);
  EXPECT_FALSE(fcntl(fd, F_GETFL) & O_NONBLOCK);
  EXPECT_FALSE(f.get_mode() & NONBLOCK);
  EXPECT_THROW(f.get_handle(WRITE), invalid_access);
}

TEST(File, DestructionWritesOutLayersAboveAndCloses) {
  TempDir dir;
  int fd;
  {
    File f(dir.path("out"), WRITE);
    fd = f.get_handle(WRITE).get();
    Buffered layer(f, 64);
    layer.do_write("pending", 7);
    // Syncing the file must first write out what the Buffered layer above it holds, or "pending"
    // would not be on disk yet.
    f.sync_to_disk();
    EXPECT_EQ(dir.read("out"), "pending");
    layer.do_write("!", 1);
  }
  EXPECT_EQ(dir.read("out"), "pending!");
  // After the scope the descriptor is closed, so F_GETFD fails with -1.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

TEST(BufferedFile, PositionCountsWhatTheLinesTook) {
  TempDir dir;
  BufferedFile f(dir.write("f", "abcd\n\nef\nrest"));
  std::string line;
  for (const char *want : {"abcd", "", "ef"}) {
    EXPECT_TRUE(f.getline(line));
    EXPECT_EQ(line, want);
  }
  EXPECT_EQ(f.tell(), 9);  // 4 + 1, 0 + 1, 2 + 1
  EXPECT_EQ(f.seek(0, CURRENT), 9);
  EXPECT_TRUE(f.getline(line));
  // "rest" has no newline, so getline takes exactly its 4 bytes: 9 + 4 = 13.
  EXPECT_EQ(f.tell(), 13);
  EXPECT_EQ(f.seek(-4, CURRENT), 9);
  EXPECT_EQ(f.get(), 'r');
  char buf[8];
  // After seeking back to 9 and taking 'r', only "est" remains.
  EXPECT_EQ(f.do_read(buf, 8), 3u);
  EXPECT_EQ(f.tell(), 13);
}

TEST(BufferedFile, ReportsTheEndOnlyAfterTheBufferIsDrained) {
  TempDir dir;
  BufferedFile f(dir.write("f", "0123456789"));
  int ends = 0;
  f.signal_reached_end.connect([&] { ++ends; });
  char buf[5];
  EXPECT_EQ(f.do_read(buf, 5), 5u);
  EXPECT_FALSE(f.at_end());
  EXPECT_EQ(f.do_read(buf, 5), 5u);
  EXPECT_FALSE(f.at_end());
  EXPECT_EQ(f.do_read(buf, 5), 0u);
  EXPECT_TRUE(f.at_end());
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(f.seek(0, BEGIN), 0);
  EXPECT_FALSE(f.at_end());
  std::string line;
  EXPECT_TRUE(f.getline(line));
  EXPECT_EQ(line, "0123456789");
}

TEST(BufferedFile, WritesAtTheLogicalPositionAfterReading) {
  TempDir dir;
  std::string name = dir.write("f", "0123456789");
  {
    // C_NONE avoids truncation, so the ten digits stay in place for the reads below.
    BufferedFile f(name, READ_WRITE, File::C_NONE);
    EXPECT_EQ(f.get(), '0');
    EXPECT_EQ(f.get(), '1');
    EXPECT_EQ(f.get(), '2');
    // A buffered read fetches more than the three bytes taken, yet the write must land at logical
    // position 3, overwriting "34".
    EXPECT_EQ(f.do_write("AB", 2), 2u);
    EXPECT_EQ(f.tell(), 5);
    EXPECT_EQ(f.get(), '5');  // reading again writes the AB out first
    // put writes at 6 after '5' was read, replacing '6', and goes out when f is destroyed.
    EXPECT_EQ(f.put('x'), 1u);
  }
  EXPECT_EQ(dir.read("f"), "012AB5x789");
}

TEST(BufferedFile, WritesGoOutOnSeekAndDestruction) {
  TempDir dir;
  std::string name = dir.path("f");
  {
    BufferedFile f(name, WRITE);
    f.do_write("hello", 5);
    EXPECT_EQ(f.tell(), 5);
    // The write is still held in the buffer. Seeking sends it out before moving, and the 'J' put
    // at 0 goes out at destruction, giving "Jello".
    EXPECT_EQ(dir.read("f"), "");
    EXPECT_EQ(f.seek(0, BEGIN), 0);
    EXPECT_EQ(dir.read("f"), "hello");
    f.put('J');
  }
  EXPECT_EQ(dir.read("f"), "Jello");
}

TEST(BufferedFile, AFailedSeekKeepsThePlace) {
  TempDir dir;
  BufferedFile f(dir.write("f", std::string(10000, 'a') + "b"));
  EXPECT_EQ(f.get(), 'a');
  // A negative target fails and keeps position 1, so the buffered data is not thrown away.
  EXPECT_THROW(f.seek(-5, BEGIN), bad_seek);
  EXPECT_EQ(f.tell(), 1);
  // 1 + 9999 = 10000, the index of the lone 'b'.
  f.seek(9999, CURRENT);
  EXPECT_EQ(f.get(), 'b');
  // From 10001, adding the maximum offset would overflow, and it must throw instead of wrapping.
  EXPECT_THROW(f.seek(std::numeric_limits<SeekOffset>::max(), CURRENT), bad_seek);
}

// BufferedFile passes set_block down to the file but refuses set_inherit and get_handle, naming
// itself.
TEST(BufferedFile, ForwardsBlockingOnly) {
  TempDir dir;
  BufferedFile f(dir.write("f", "x"));
  f.set_block(false);
  f.set_block(true);
  const std::pair<const char *, void (*)(BufferedFile &)> calls[] = {
    {"BufferedFile::set_inherit", [](BufferedFile &x) { x.set_inherit(false); }},
    {"BufferedFile::get_handle", [](BufferedFile &x) { x.get_handle(READ); }},
  };
  for (const auto &[want, call] : calls) {
    try {
      call(f);
      FAIL() << want;
    } catch (const Qel::unsupported &e) {
      EXPECT_STREQ(e.what(), want);
    }
  }
}

// The counter is written from a signal handler, hence volatile sig_atomic_t.
volatile sig_atomic_t interruptions = 0;
void count_interruption(int) { interruptions = interruptions + 1; }

TEST(Descriptors, TransfersRestartAfterASignal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // No SA_RESTART: the blocked read fails with EINTR at every tick.
  struct sigaction sa = {}, old;
  sa.sa_handler = count_interruption;
  sigaction(SIGALRM, &sa, &old);
  // The writer inherits a mask that keeps the signal for the reading thread.
  sigset_t alarm_only, old_mask;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm_only, &old_mask);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(write(fds[1], "late", 4), 4);
  });
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  // The timer fires every 10 ms, so the 150 ms wait gives the read many chances to be interrupted.
  itimerval tick = {{0, 10000}, {0, 10000}}, off = {};
  setitimer(ITIMER_REAL, &tick, nullptr);
  NativeHandle h;
  h.set(fds[0]);
  char buf[8];
  std::size_t got = 0;
  // sys_read must retry after each EINTR and return the 4 bytes that arrive later, without
  // throwing.
  EXPECT_NO_THROW(got = sys_read(h, buf, 8));
  // The timer is stopped before join and before the handler is restored, so no tick hits the
  // default action, which would end the process.
  setitimer(ITIMER_REAL, &off, nullptr);
  writer.join();
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_EQ(std::string(buf, got), "late");
  // At least one interruption proves the retry path actually ran.
  EXPECT_GT(interruptions, 0);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace

}  // namespace file_test
}  // namespace
