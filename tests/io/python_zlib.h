#ifndef QEL_TESTS_IO_PYTHON_ZLIB_H
#define QEL_TESTS_IO_PYTHON_ZLIB_H

// Python's zlib module as the reference for compressed data, run through python3.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>
#include <unistd.h>

namespace QelTest {

inline std::string temp_file_with(const std::string &data) {
  char name[] = "/tmp/qel-zlib-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0)
    throw std::runtime_error("mkstemp");
  close(fd);
  std::ofstream(name, std::ios::binary) << data;
  return name;
}

// Runs `expression` in Python once for each input, with `data` bound to the input's
// bytes, and returns the bytes each gives: python_bytes("zlib.compress(data, 9)", {text}).
// One Python process serves the whole list, since starting one is slow.
inline std::vector<std::string> python_bytes(const std::string &expression, const std::vector<std::string> &inputs) {
  std::string packed;
  for (const std::string &input : inputs)
    packed += std::to_string(input.size()) + "\n" + input;
  std::string in = temp_file_with(packed), out = temp_file_with("");
  std::string script =
      "import sys, zlib\n"
      "src = open(sys.argv[1], 'rb'); dst = open(sys.argv[2], 'wb')\n"
      "while True:\n"
      "    size = src.readline()\n"
      "    if not size: break\n"
      "    data = src.read(int(size))\n"
      "    result = " + expression + "\n"
      "    dst.write(b'%d\\n' % len(result) + result)\n";
  std::string script_file = temp_file_with(script);
  std::string command = "python3 " + script_file + " " + in + " " + out;
  int status = std::system(command.c_str());
  std::ifstream file(out, std::ios::binary);
  std::vector<std::string> results;
  std::string size;
  while (std::getline(file, size)) {
    std::string result(std::stoul(size), '\0');
    file.read(result.data(), static_cast<std::streamsize>(result.size()));
    results.push_back(std::move(result));
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove(script_file.c_str());
  if (status != 0 || results.size() != inputs.size())
    throw std::runtime_error("python3 failed: " + expression);
  return results;
}

inline std::string python_bytes(const std::string &expression, const std::string &data) {
  return python_bytes(expression, std::vector<std::string>{data}).front();
}

inline std::string python_compress(const std::string &data) { return python_bytes("zlib.compress(data, 9)", data); }
inline std::string python_decompress(const std::string &data) { return python_bytes("zlib.decompress(data)", data); }

}  // namespace QelTest

#endif
