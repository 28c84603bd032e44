#include "io/console.h"
#include "io/except.h"
#include "io/file.h"
#include "io/memory.h"
#include "tests/io/stream_helpers.h"

#include "core/except.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {
namespace console_test {

namespace {

using namespace Qel::IO;

// Like every unit that writes to the console, take it during static initialisation.
Console &console_out = Console::instance(1);

// The child scenarios run in a fresh copy of this program whose standard streams were
// set up before it started, so that the consoles see them from static initialisation
// on. They report on descriptor 3 and leave through exit, which runs the consoles'
// destructors like any program end.
void report(const std::string &text) {
  std::string line = text + "\n";
  if (write(3, line.data(), line.size()) < 0)
    std::_Exit(3);
}

std::string termios_text(int fd) {
  termios t;
  if (tcgetattr(fd, &t) != 0)
    return "tcgetattr failed";
  return "icanon=" + std::to_string((t.c_lflag & ICANON) != 0) + " echo=" + std::to_string((t.c_lflag & ECHO) != 0) +
         " vmin=" + std::to_string(t.c_cc[VMIN]) + " vtime=" + std::to_string(t.c_cc[VTIME]) +
         " veof=" + std::to_string(t.c_cc[VEOF]) + " veol=" + std::to_string(t.c_cc[VEOL]);
}

void run_scenario(const std::string &name) {
  Console &in = Console::instance(0);
  if (name == "terminal") {
    unsigned rows = 0, columns = 0;
    console_out.get_window_size(rows, columns);
    report("size " + std::to_string(rows) + "x" + std::to_string(columns));
    // Someone changes the end-of-file character after start-up.
    termios t;
    tcgetattr(0, &t);
    t.c_cc[VEOF] = 5;
    tcsetattr(0, TCSANOW, &t);
    in.set_line_mode(false);
    report("raw " + termios_text(0));
    in.set_line_mode(true);
    report("line " + termios_text(0));
    in.set_echo(false);
    in.set_line_mode(false);
    report("left " + termios_text(0));
  } else if (name == "late_terminal") {
    // Standard input was no terminal at start-up and becomes one now.
    dup2(4, 0);
    in.set_line_mode(true);
    report("line " + termios_text(0));
    in.set_line_mode(false);
    report("left " + termios_text(0));
  } else if (name == "end_of_input") {
    int ends = 0;
    in.signal_reached_end.connect([&] { ++ends; });
    char buf[4];
    std::size_t first = in.do_read(buf, 4), second = in.do_read(buf, 4);
    report("read " + std::to_string(first) + " " + std::to_string(second) + " ends " + std::to_string(ends));
    File file(std::getenv("QEL_CONSOLE_FILE"), WRITE);
    console_out.redirect_to(file);
    console_out.do_write("redirected\n", 11);
  }
}

const bool child_ran = [] {
  const char *scenario = std::getenv("QEL_CONSOLE_CHILD");
  if (!scenario)
    return false;
  try {
    run_scenario(scenario);
  } catch (const std::exception &e) {
    report(std::string("error ") + e.what());
    std::exit(2);
  }
  std::exit(0);
}();

struct Child {
  int status;
  std::vector<std::string> lines;
};

// Starts this program as the child scenario with the given descriptors as its standard
// input and output (and fd 4 when given); a terminal among them becomes its controlling one.
Child run_child(const std::string &scenario, int in, int out, int extra = -1,
                const std::string &file = "") {
  std::vector<std::string> env_text;
  for (char **e = environ; *e; ++e)
    env_text.emplace_back(*e);
  env_text.push_back("QEL_CONSOLE_CHILD=" + scenario);
  env_text.push_back("QEL_CONSOLE_FILE=" + file);
  std::vector<char *> env;
  for (auto &s : env_text)
    env.push_back(s.data());
  env.push_back(nullptr);
  char arg0[] = "test_io";
  char *argv[] = {arg0, nullptr};

  int pipe_fds[2];
  if (pipe(pipe_fds) != 0)
    return {-1, {}};
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int tty = isatty(in) ? in : isatty(out) ? out : extra;
    if (tty >= 0 && isatty(tty))
      ioctl(tty, TIOCSCTTY, 0);
    // Lift the sources clear of the targets before placing them.
    in = fcntl(in, F_DUPFD, 10);
    out = fcntl(out, F_DUPFD, 10);
    int report_fd = fcntl(pipe_fds[1], F_DUPFD, 10);
    if (extra >= 0)
      dup2(fcntl(extra, F_DUPFD, 10), 4);
    dup2(report_fd, 3);
    dup2(in, 0);
    dup2(out, 1);
    execve("/proc/self/exe", argv, env.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;)
    text.append(buf, n);
  close(pipe_fds[0]);
  Child child{-1, {}};
  waitpid(pid, &child.status, 0);
  for (std::size_t start = 0, nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    child.lines.push_back(text.substr(start, nl - start));
  return child;
}

// A pseudo-terminal of 37 rows and 101 columns whose end-of-file and end-of-line
// characters are 1 and 2, so that copies of them can be told from defaults and zeros.
struct Pty {
  int master = -1, slave = -1;
  Pty() {
    winsize ws = {};
    ws.ws_row = 37;
    ws.ws_col = 101;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0)
      return;
    termios t;
    tcgetattr(slave, &t);
    t.c_lflag |= ICANON | ECHO;
    t.c_cc[VEOF] = 1;
    t.c_cc[VEOL] = 2;
    tcsetattr(slave, TCSANOW, &t);
  }
  ~Pty() {
    close(master);
    close(slave);
  }
};

TEST(ConsoleTerminal, LineModeWindowSizeAndRestoreAtExit) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  Child child = run_child("terminal", pty.slave, pty.slave);
  ASSERT_TRUE(WIFEXITED(child.status));
  EXPECT_EQ(WEXITSTATUS(child.status), 0);
  const std::vector<std::string> want = {
    "size 37x101",
    // Line mode off: a read returns after one byte.
    "raw icanon=0 echo=1 vmin=1 vtime=0 veof=5 veol=2",
    // Line mode on takes the end characters found at start-up.
    "line icanon=1 echo=1 vmin=1 vtime=0 veof=1 veol=2",
    "left icanon=0 echo=0 vmin=1 vtime=0 veof=1 veol=2",
  };
  EXPECT_EQ(child.lines, want);
  // Leaving put back what the input console found at start-up.
  EXPECT_EQ(termios_text(pty.slave), "icanon=1 echo=1 vmin=1 vtime=0 veof=1 veol=2");
}

TEST(ConsoleTerminal, NothingSavedWhenInputWasNoTerminalAtStart) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  termios before;
  tcgetattr(pty.slave, &before);
  int null_in = open("/dev/null", O_RDONLY);
  Child child = run_child("late_terminal", null_in, pty.slave, pty.slave);
  close(null_in);
  ASSERT_TRUE(WIFEXITED(child.status));
  EXPECT_EQ(WEXITSTATUS(child.status), 0);
  const std::vector<std::string> want = {
    // The terminal's own end characters stay: there was nothing to copy.
    "line icanon=1 echo=1 vmin=1 vtime=0 veof=1 veol=2",
    "left icanon=0 echo=1 vmin=1 vtime=0 veof=1 veol=2",
  };
  EXPECT_EQ(child.lines, want);
  // And nothing was put back at exit: the terminal keeps its last settings, intact.
  termios after;
  tcgetattr(pty.slave, &after);
  EXPECT_EQ(termios_text(pty.slave), "icanon=0 echo=1 vmin=1 vtime=0 veof=1 veol=2");
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST(ConsoleChild, EndOfInputAndRedirection) {
  QelTest::TempDir dir;
  int null_in = open("/dev/null", O_RDONLY);
  int null_out = open("/dev/null", O_WRONLY);
  Child child = run_child("end_of_input", null_in, null_out, -1, dir.path("out"));
  close(null_in);
  close(null_out);
  ASSERT_TRUE(WIFEXITED(child.status));
  EXPECT_EQ(WEXITSTATUS(child.status), 0);
  EXPECT_EQ(child.lines, std::vector<std::string>{"read 0 0 ends 1"});
  EXPECT_EQ(dir.read("out"), "redirected\n");
}

TEST(Console, ThreeInstancesBuiltOnce) {
  EXPECT_EQ(&Console::instance(1), &console_out);
  EXPECT_EQ(&Console::instance(0), &Console::instance(0));
  EXPECT_NE(&Console::instance(0), &Console::instance(2));
  EXPECT_EQ(Console::instance(0).get_mode(), READ);
  EXPECT_EQ(Console::instance(1).get_mode(), WRITE);
  EXPECT_EQ(Console::instance(2).get_mode(), WRITE);
  EXPECT_EQ(Console::instance(0).get_event_mask(), E_INPUT);
  EXPECT_EQ(Console::instance(2).get_event_mask(), E_NONE);
  EXPECT_EQ(Console::instance(2).get_wait_handle().get(), 2);
  for (int bad : {3, -1}) {
    try {
      Console::instance(bad);
      FAIL() << bad;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "Console::instance");
    }
  }
}

struct ConsoleRefusal { int stream; const char *want; void (*call)(Console &); };
const ConsoleRefusal console_refusals[] = {
  {1, "read", [](Console &c) { char b; c.do_read(&b, 1); }},
  {2, "read", [](Console &c) { c.get(); }},
  {0, "write", [](Console &c) { c.do_write("x", 1); }},
  {0, "write", [](Console &c) { unsigned r, w; c.get_window_size(r, w); }},
  {1, "read", [](Console &c) { c.set_line_mode(true); }},
  {2, "read", [](Console &c) { c.set_echo(false); }},
  {0, "write", [](Console &c) { c.get_handle(WRITE); }},
};

TEST(Console, RefusesTheWrongDirection) {
  for (const auto &c : console_refusals) {
    try {
      c.call(Console::instance(c.stream));
      FAIL() << c.stream << " " << c.want;
    } catch (const invalid_access &e) {
      EXPECT_STREQ(e.what(), c.want) << c.stream;
    }
  }
}

TEST(Console, RedirectNeedsADescriptor) {
  Memory mem("abc", 3);
  try {
    console_out.redirect_to(mem);
    FAIL();
  } catch (const Qel::unsupported &e) {
    EXPECT_STREQ(e.what(), "Memory::get_handle");
  }
  QelTest::TempDir dir;
  File read_only(dir.write("f", ""));
  EXPECT_THROW(console_out.redirect_to(read_only), invalid_access);
}

}  // namespace

}  // namespace console_test
}  // namespace
