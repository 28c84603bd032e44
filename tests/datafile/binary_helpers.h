#ifndef QEL_TESTS_DATAFILE_BINARY_HELPERS_H
#define QEL_TESTS_DATAFILE_BINARY_HELPERS_H

#include <cstdint>
#include <string>

namespace QelTest {

// Writes binary data-file bytes by hand, independently of the reader under test.
struct BinaryWriter {
  std::string bytes = "__bin;\n";

  BinaryWriter &raw(std::initializer_list<int> list) {
    for (int b : list)
      bytes += static_cast<char>(b);
    return *this;
  }
  // Shortest big-endian two's-complement groups of 7 bits, 0x80 on all but the last.
  BinaryWriter &varint(long value);
  BinaryWriter &string(const std::string &text) {
    varint(static_cast<long>(text.size()));
    bytes += text;
    return *this;
  }
  BinaryWriter &f64(double value);
  BinaryWriter &byte(int b) { return raw({b}); }
  // The control statements, each without sub-statements.
  BinaryWriter &kwd(long number, const std::string &keyword, const std::string &signature) {
    varint(-1).varint(number).string(keyword).string(signature);
    return varint(0);
  }
  BinaryWriter &str(long number, const std::string &text) {
    varint(-2).varint(number).string(text);
    return varint(0);
  }
  BinaryWriter &flt(long bits) { return varint(-3).varint(bits).varint(0); }
};

}  // namespace QelTest

#endif
