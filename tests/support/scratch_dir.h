#ifndef QEL_TESTS_SUPPORT_SCRATCH_DIR_H
#define QEL_TESTS_SUPPORT_SCRATCH_DIR_H

#include <string>

namespace QelTest {

// A fresh directory under the system's temporary directory (its real path, so paths under
// it compare equal to what realpath makes of them), removed with everything in it when the
// object goes away.
class ScratchDir {
public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;

  const std::string &str() const { return dir; }
  std::string path(const std::string &name) const { return dir + "/" + name; }
  std::string operator/(const std::string &name) const { return path(name); }

private:
  std::string dir;
};

// Whole files in and out; std::runtime_error on failure.
void write_bytes(const std::string &path, const std::string &content);
std::string read_bytes(const std::string &path);

}  // namespace QelTest

#endif
