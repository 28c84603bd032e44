#ifndef QEL_TESTS_DATAFILE_SOURCE_HELPERS_H
#define QEL_TESTS_DATAFILE_SOURCE_HELPERS_H

#include <string>
#include <vector>

namespace QelTest {

// A fresh directory under the system's temporary directory, removed with everything in
// it when the object goes away.
class ScratchDir {
public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;

  const std::string &str() const { return dir; }
  std::string operator/(const std::string &name) const { return dir + "/" + name; }

private:
  std::string dir;
};

// Whole files in and out; std::runtime_error on failure.
void write_bytes(const std::string &path, const std::string &content);
std::string read_bytes(const std::string &path);

// Runs a shell command and returns its standard output split into lines; throws
// std::runtime_error when the command fails.
std::vector<std::string> run_lines(const std::string &command);

// Quotes a word for the shell.
std::string shell_quote(const std::string &word);

}  // namespace QelTest

#endif
