#ifndef QEL_TESTS_GRAPHICS_X_SERVER_LOCK_H
#define QEL_TESTS_GRAPHICS_X_SERVER_LOCK_H

#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Tests run as parallel processes on one Xvfb server. Those that change what the
// whole server shares (focus, pointer, video modes, output properties) hold this lock,
// named after the server, while they do.
class XServerLock {
public:
  XServerLock() {
    const char *display = std::getenv("DISPLAY");
    std::string path = "/tmp/qel-x-server-" + std::string(display ? display : "") + ".lock";
    for (char &c: path)
      if (c == ':')
        c = '_';
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0)
      ::flock(fd, LOCK_EX);
  }
  ~XServerLock() {
    if (fd >= 0)
      ::close(fd);
  }
  XServerLock(const XServerLock &) = delete;
  XServerLock &operator=(const XServerLock &) = delete;

private:
  int fd = -1;
};

#endif
