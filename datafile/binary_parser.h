#ifndef QEL_DATAFILE_BINARY_PARSER_H
#define QEL_DATAFILE_BINARY_PARSER_H

#include "datafile/keyword_definition.h"
#include "datafile/parser_mode.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Qel::DataFile {

// The compact syntax that follows "__bin": keywords are numbers the file defines ("__kwd"),
// strings may be pooled ("__str"), integers are variable-length and floats have the
// precision set by "__flt". A statement is its keyword number, one encoded argument per
// signature letter, a count of sub-statements and those statements.
//
// It also reads statements straight into an ArgumentStore (direct loading), level by
// level: a statement loaded directly leaves its sub-statements in the input until its
// action loads them or a peek at a shallower level skips them.
class BinaryParser : public ParserMode {
public:
  // Sub-statements nested deeper than this throw nesting_error, as in the text syntax.
  static constexpr std::uint32_t max_depth = 1000;

  BinaryParser(Input &input, const std::string &source);
  ~BinaryParser() override;

  Statement parse_statement() override;
  // Acts on "__kwd", "__str" and "__flt".
  void process_control_statement(const Statement &statement) override;
  // The definition of the next statement at a nesting level, or null when the level has
  // none left or the input has ended; nesting_error "bad level" below the open levels.
  const KeywordDefinition *peek_keyword(std::uint32_t level) override;
  // Reads the next statement at the level into an ArgumentStore and executes the action.
  bool load_directly(std::uint32_t level, Loader &loader, const LoaderAction &action) override;

  // Field widths of a float of `bits` bits: exponent then fraction.
  struct FloatLayout {
    int exponent;
    int fraction;
    explicit FloatLayout(int bits);
  };
  struct SplitFloat {
    bool negative = false;
    bool special = false;  // infinity or NaN
    int exponent = 0;      // unbiased
    std::uint64_t fraction = 0;  // leading 1 in bit 63; 0 for zero, subnormal and special
  };
  static SplitFloat split_float(std::uint64_t bits, FloatLayout layout);
  // A double from a split float; NaN becomes infinity, tiny values and -0 become +0.0.
  static double compose_float(const SplitFloat &value);

private:
  long read_int() {
    const int byte = in->get();
    // Most numbers fit one byte: -64 to 63.
    if (byte >= 0 && !(byte & 0x80))
      return static_cast<long>((byte ^ 0x40) - 0x40);
    return read_longer_int(byte);
  }
  // The rest of a number whose first byte (or -1) was read.
  long read_longer_int(int byte);
  // The floats of consecutive 'f' letters from `first` on, up to float_run of them, read
  // as one block; returns how many.
  std::size_t read_floats(const std::string &signature, std::size_t first, double *values);
  double decode_float(const unsigned char *bytes) const;
  bool read_bool();
  std::string read_string();
  std::string read_symbol();
  int read_byte();
  std::int32_t read_count();
  // A definition with its keyword made once, which every statement of it then shares.
  struct Known {
    std::shared_ptr<const KeywordDefinition> definition;
    Keyword keyword;
  };
  const Known &definition_of(std::int32_t number) const;
  void define(std::int32_t number, std::shared_ptr<const KeywordDefinition> definition);
  Statement parse_statement(std::uint32_t depth);
  template <typename Arguments>
  void read_arguments(const std::string &signature, Arguments out);

  static constexpr std::size_t float_run = 8;
  // Keyword numbers from -3 (the built-in ones) up to below this are looked up by index,
  // since writers number their keywords from 1; any others in the map.
  static constexpr std::int32_t indexed_keywords = 4096;
  // Shared so that a definition replaced by "__kwd" outlives a store still laid out by it.
  std::vector<Known> indexed;  // at number + 3
  std::map<std::int32_t, Known> sparse;
  std::map<std::uint32_t, std::string> strings;
  std::int32_t float_precision = 32;
  // Worked out once per "__flt", not per float read.
  FloatLayout float_layout{32};
  std::size_t float_bytes = 4;
  Known peeked;
  std::vector<std::uint32_t> levels;
};

}  // namespace Qel::DataFile

#endif
