/*
 * Decodes the binary statement syntax. Variable-length signed integers carry keyword numbers,
 * counts, string lengths and pool numbers, and read_arguments turns each signature letter into a
 * value for either a Statement or an ArgumentStore. Control statements fill three tables that last
 * for the whole input: keyword definitions, the string pool and the float layout. parse_statement
 * reads whole statement trees. peek_keyword and load_directly instead keep a stack of remaining
 * sub-statement counts, one for each directly loaded statement still open, and skip any leftovers
 * on the way back up.
 */
#include "datafile/binary_parser.h"

#include "core/except.h"
#include "datafile/argument_store.h"
#include "datafile/except.h"
#include "datafile/loader.h"
#include "strings/format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace Qel::DataFile {

namespace {

// Strings are read in pieces of this size, so a length field larger than the input
// fails at the end of the input instead of reserving the whole length first.
constexpr std::size_t string_chunk = 65536;
constexpr std::size_t short_string = 64;

// A missing argument throws the same type_mismatch as an empty Variant, naming void as the held
// type.
template <typename T>
const T &control_argument(const Statement &statement, std::size_t index) {
  if (index >= statement.args.size())
    throw type_mismatch(typeid(T), typeid(void));
  return statement.args[index].value.value<T>();
}

std::shared_ptr<const KeywordDefinition> builtin(const char *keyword, const char *signature) {
  return std::make_shared<const KeywordDefinition>(keyword, signature);
}

// A fixed count of bytes, most significant first; the compiler makes it one load.
template <int N>
std::uint64_t big_endian(const unsigned char *bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < N; ++i)
    value = (value << 8) | bytes[i];
  return value;
}

// Where read_arguments puts the values: the arguments of a Statement...
struct StatementArguments {
  std::vector<Value> &args;
  void set_bool(std::size_t, bool value) { args.emplace_back('b', value); }
  void set_int(std::size_t, long value) { args.emplace_back('i', value); }
  void set_float(std::size_t, double value) { args.emplace_back('f', value); }
  void set_string(std::size_t, std::string &&value) { args.emplace_back('s', std::move(value)); }
  void set_symbol(std::size_t, std::string &&value) { args.emplace_back('e', Symbol{std::move(value)}); }
};

// ...or the slots of an ArgumentStore.
struct StoreArguments {
  ArgumentStore &store;
  void set_bool(std::size_t index, bool value) { store.set_bool(index, value); }
  void set_int(std::size_t index, long value) { store.set_int(index, value); }
  void set_float(std::size_t index, double value) { store.set_float(index, value); }
  void set_string(std::size_t index, std::string &&value) { store.string_slot(index) = std::move(value); }
  void set_symbol(std::size_t index, std::string &&value) { store.string_slot(index) = std::move(value); }
};

}  // namespace

// The exponent width is 3·log2(bits) − 7, truncated; the constant sits a little above 3/ln 2, so
// powers of two land just over a whole number. 32 bits give 8 and 23, 64 give 11 and 52, and 16
// give 5 and 10.
BinaryParser::FloatLayout::FloatLayout(int bits)
    : exponent(static_cast<int>(std::log(static_cast<double>(bits)) * 4.3281 - 7)),
      fraction(bits - exponent - 1) {}

// The built-in keywords take numbers that a file's "__kwd" cannot use, since it accepts only 1 and
// up.
BinaryParser::BinaryParser(Input &input, const std::string &source) : ParserMode(input, source) {
  define(-1, builtin("__kwd", "iss"));
  define(-2, builtin("__str", "is"));
  define(-3, builtin("__flt", "i"));
}

BinaryParser::~BinaryParser() = default;

inline int BinaryParser::read_byte() {
  int byte = in->get();
  if (byte < 0)
    throw parse_error("");
  return byte;
}

// The first byte has its high bit set (or is -1 at end of input). Each further byte adds 7 bits
// until one has its high bit clear, and the result is then sign-extended from its top bit. 0x81
// 0x00 gives 128; 0xFF 0x7F gives 16383, whose bit 13 is set, so the result is -1.
long BinaryParser::read_longer_int(int byte) {
  if (byte < 0)
    throw parse_error("");
  // Unsigned arithmetic keeps the low 64 bits of overlong numbers without overflow.
  std::uint64_t value = static_cast<std::uint64_t>(byte & 0x7F);
  int bits = 7;
  for (;;) {
    byte = read_byte();
    value = (value << 7) | static_cast<std::uint64_t>(byte & 0x7F);
    bits = std::min(bits + 7, 64);
    if (!(byte & 0x80))
      break;
  }
  if (bits < 64) {
    const std::uint64_t sign = std::uint64_t(1) << (bits - 1);
    value = (value ^ sign) - sign;
  }
  return static_cast<long>(value);
}

std::int32_t BinaryParser::read_count() {
  // Only the low 32 bits count, read as signed; a negative count is a syntax_error naming it.
  auto count = static_cast<std::int32_t>(static_cast<std::uint64_t>(read_int()));
  if (count < 0)
    throw syntax_error(format("%d", count));
  return count;
}

bool BinaryParser::read_bool() { return read_byte() != 0; }

std::string BinaryParser::read_string() {
  auto length = static_cast<std::int32_t>(static_cast<std::uint64_t>(read_int()));
  // A negative length names a pooled string instead: -3 looks up the text "__str" stored as number
  // 3.
  if (length < 0) {
    const std::uint32_t number = 0u - static_cast<std::uint32_t>(length);
    auto found = strings.find(number);
    if (found == strings.end())
      throw key_error(number);
    return found->second;
  }
  const auto size = static_cast<std::size_t>(length);
  if (size <= short_string) {
    // Read aside and copied once, rather than cleared first and read over.
    char buffer[short_string];
    if (in->read(buffer, size) < size)
      throw parse_error("");
    return std::string(buffer, size);
  }
  std::string text;
  for (std::size_t left = size; left > 0;) {
    const std::size_t piece = std::min(left, string_chunk);
    const std::size_t start = text.size();
    text.resize(start + piece);
    if (in->read(text.data() + start, piece) < piece)
      throw parse_error("");
    left -= piece;
  }
  return text;
}

std::string BinaryParser::read_symbol() {
  // Symbols are always pool numbers, so 0 is always a key_error, because "__str" stores only 1 and
  // up.
  const auto number = static_cast<std::uint32_t>(static_cast<std::uint64_t>(read_int()));
  auto found = strings.find(number);
  if (found == strings.end())
    throw key_error(number);
  return found->second;
}

// Any set bit at or above e + m counts as the sign. A normal value gets its hidden 1 back at bit
// m, shifted to bit 63. For example, 32-bit 0x3F800000 has exponent field 127 and bias 127, giving
// exponent 0 and fraction 1 << 63.
BinaryParser::SplitFloat BinaryParser::split_float(std::uint64_t bits, FloatLayout layout) {
  const int e = layout.exponent;
  const int m = layout.fraction;
  const std::uint64_t all_ones = (std::uint64_t(1) << e) - 1;
  const std::uint64_t exponent = (bits >> m) & all_ones;
  SplitFloat result;
  result.special = exponent == all_ones;
  result.negative = e + m < 64 && (bits >> (e + m)) != 0;
  if (exponent != 0 && !result.special)
    result.fraction = ((bits & ((std::uint64_t(1) << m) - 1)) | (std::uint64_t(1) << m)) << (63 - m);
  result.exponent = static_cast<int>(exponent) - static_cast<int>(all_ones >> 1);
  return result;
}

// Rounds the fraction half up to 53 bits by keeping one extra bit, adding one and dropping it. A
// carry to 2^53 raises the exponent, and the mask then leaves a zero fraction. With fraction 1 <<
// 63 and exponent 0, cut is 2^52 and biased is 1023, which gives 1.0. No subnormals are produced.
double BinaryParser::compose_float(const SplitFloat &value) {
  constexpr int m = 52;
  constexpr int all_ones = 2047;
  const std::uint64_t sign = value.negative ? std::uint64_t(1) << 63 : 0;
  const std::uint64_t cut = ((value.fraction >> (62 - m)) + 1) >> 1;
  const long biased = static_cast<long>(value.exponent) + (all_ones >> 1) + ((cut >> m) > 1 ? 1 : 0);
  if (value.special || biased >= all_ones)
    return std::bit_cast<double>(sign | (std::uint64_t(all_ones) << m));
  if (value.fraction == 0 || biased <= 0)
    return 0.0;
  return std::bit_cast<double>(sign | (static_cast<std::uint64_t>(biased) << m) |
                               (cut & ((std::uint64_t(1) << m) - 1)));
}

std::size_t BinaryParser::read_floats(const std::string &signature, std::size_t first, double *values) {
  std::size_t count = 1;
  // The run stops at float_run letters, so bytes holds at most 8 floats of at most 8 bytes each.
  while (count < float_run && first + count < signature.size() && signature[first + count] == 'f')
    ++count;
  const std::size_t size = float_bytes;
  unsigned char bytes[float_run * 8];
  if (in->read(reinterpret_cast<char *>(bytes), count * size) < count * size)
    throw parse_error("");
  for (std::size_t k = 0; k < count; ++k)
    values[k] = decode_float(bytes + k * size);
  return count;
}

// Zero, subnormal, infinite and NaN 32- and 64-bit values also go through compose_float, so every
// precision maps them the same way.
double BinaryParser::decode_float(const unsigned char *bytes) const {
  // The common precisions are IEEE layouts: only the departures need the general path.
  if (float_precision == 64) {
    const std::uint64_t bits = big_endian<8>(bytes);
    const std::uint64_t exponent = bits >> 52 & 0x7FF;
    if (exponent != 0 && exponent != 0x7FF)
      return std::bit_cast<double>(bits);
    return compose_float(split_float(bits, float_layout));
  }
  if (float_precision == 32) {
    const std::uint64_t bits = big_endian<4>(bytes);
    const std::uint64_t exponent = bits >> 23 & 0xFF;
    if (exponent != 0 && exponent != 0xFF)
      return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    return compose_float(split_float(bits, float_layout));
  }
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < float_bytes; ++i)
    bits = (bits << 8) | bytes[i];
  return compose_float(split_float(bits, float_layout));
}

// Numbers from -3 to 4095 use indexed, where an empty slot or one past the end is unknown. All
// other numbers use sparse.
const BinaryParser::Known &BinaryParser::definition_of(std::int32_t number) const {
  if (number >= -3 && number < indexed_keywords) {
    const auto index = static_cast<std::size_t>(number + 3);
    if (index < indexed.size() && indexed[index].definition)
      return indexed[index];
  } else if (auto found = sparse.find(number); found != sparse.end()) {
    return found->second;
  }
  throw key_error(number);
}

// A later definition under the same number replaces the earlier one. indexed grows only to the
// highest number defined, so defining 4095 makes 4099 slots.
void BinaryParser::define(std::int32_t number, std::shared_ptr<const KeywordDefinition> definition) {
  Known known{definition, Keyword(definition->keyword)};
  if (number >= -3 && number < indexed_keywords) {
    const auto index = static_cast<std::size_t>(number + 3);
    if (index >= indexed.size())
      indexed.resize(index + 1);
    indexed[index] = std::move(known);
  } else {
    sparse[number] = std::move(known);
  }
}

template <typename Arguments>
void BinaryParser::read_arguments(const std::string &signature, Arguments out) {
  for (std::size_t i = 0; i < signature.size(); ++i) {
    switch (signature[i]) {
    case 'b':
      out.set_bool(i, read_bool());
      break;
    case 'e':
      out.set_symbol(i, read_symbol());
      break;
    case 'f': {
      double values[float_run];
      const std::size_t count = read_floats(signature, i, values);
      for (std::size_t k = 0; k < count; ++k)
        out.set_float(i + k, values[k]);
      i += count - 1;
      break;
    }
    case 'i':
      out.set_int(i, read_int());
      break;
    case 's':
      out.set_string(i, read_string());
      break;
    default:
      break;
    }
  }
}

Statement BinaryParser::parse_statement() { return parse_statement(0); }

// peek_keyword also calls this to skip leftovers, passing the number of open levels as depth so
// that the depth limit counts them.
Statement BinaryParser::parse_statement(std::uint32_t depth) {
  // A peeked definition is held until the statement is read; no "__kwd" can replace one
  // meanwhile, as control statements are acted on only once read.
  const Known held = std::move(peeked);
  peeked = Known();
  const Known *known = &held;
  if (!known->definition) {
    // Only the top level may end here; inside a block the statement is cut short.
    if (depth == 0 && in->peek() < 0)
      return Statement();
    known = &definition_of(static_cast<std::int32_t>(static_cast<std::uint64_t>(read_int())));
  }
  const KeywordDefinition *definition = known->definition.get();
  Statement statement;
  statement.keyword = known->keyword;
  statement.valid = true;
  statement.source = *src;
  statement.args.reserve(definition->signature.size());
  read_arguments(definition->signature, StatementArguments{statement.args});
  // This is taken before the sub-statements are read. The nested calls also count levels.back()
  // down, and restoring from this value makes the whole tree count once. With 3 left, a statement
  // with two sub-statements leaves 2.
  const std::uint32_t remembered = levels.empty() ? 0 : levels.back();
  const std::int32_t count = read_count();
  // A statement at depth max_depth is still read, but only if it has no sub-statements.
  if (count > 0 && depth >= max_depth)
    throw nesting_error(format("blocks nested deeper than %d", max_depth));
  for (std::int32_t i = 0; i < count; ++i)
    statement.sub.push_back(parse_statement(depth + 1));
  if (remembered != 0)
    levels.back() = remembered - 1;
  return statement;
}

// Other keywords are ignored. Out-of-range numbers and signature letters outside "befis" are a
// bad_definition naming the keyword; a repeated "__str" number replaces its text.
void BinaryParser::process_control_statement(const Statement &statement) {
  const std::string &keyword = statement.keyword;
  if (keyword == "__kwd") {
    const long number = control_argument<long>(statement, 0);
    const std::string &name = control_argument<std::string>(statement, 1);
    const std::string &signature = control_argument<std::string>(statement, 2);
    if (number < 1 || number > std::numeric_limits<std::int32_t>::max())
      throw bad_definition("__kwd");
    if (signature.find_first_not_of("befis") != std::string::npos)
      throw bad_definition("__kwd");
    define(static_cast<std::int32_t>(number), std::make_shared<const KeywordDefinition>(name, signature));
  } else if (keyword == "__str") {
    const long number = control_argument<long>(statement, 0);
    const std::string &text = control_argument<std::string>(statement, 1);
    if (number < 1 || number > std::numeric_limits<std::uint32_t>::max())
      throw bad_definition("__str");
    strings[static_cast<std::uint32_t>(number)] = text;
  } else if (keyword == "__flt") {
    const long bits = control_argument<long>(statement, 0);
    // Below 8 bits the layout leaves fewer than two exponent bits; above 64 no double fits.
    if (bits < 8 || bits > 64)
      throw bad_definition("__flt");
    float_precision = static_cast<std::int32_t>(bits);
    float_layout = FloatLayout(float_precision);
    // Whole bytes per float, rounded up: 12 bits take 2.
    float_bytes = static_cast<std::size_t>(bits + 7) / 8;
  }
}

// levels holds, for each open directly loaded statement, how many of its sub-statements are still
// unread.
const KeywordDefinition *BinaryParser::peek_keyword(std::uint32_t level) {
  if (levels.size() < level)
    throw nesting_error("bad level");
  while (levels.size() > level) {
    // Deeper levels still open: skip what their actions left unread.
    for (std::uint32_t left = levels.back(); left > 0; --left)
      parse_statement(static_cast<std::uint32_t>(levels.size()));
    peeked = Known();
    levels.pop_back();
  }
  // A count of 0 means the level is used up, so nothing is read.
  if (!levels.empty() && levels.back() == 0) {
    peeked = Known();
    return nullptr;
  }
  if (peeked.definition)
    return peeked.definition.get();
  // End of input is a normal end only outside every open level; inside one, statements are still
  // owed.
  if (in->peek() < 0) {
    if (levels.empty())
      return nullptr;
    throw parse_error("");
  }
  peeked = definition_of(static_cast<std::int32_t>(static_cast<std::uint64_t>(read_int())));
  return peeked.definition.get();
}

// A keyword already peeked is used as it is, without a peek_keyword call for level.
bool BinaryParser::load_directly(std::uint32_t level, Loader &loader, const LoaderAction &action) {
  if (!peeked.definition && !peek_keyword(level))
    return false;
  if (levels.size() >= max_depth)
    throw nesting_error(format("blocks nested deeper than %d", max_depth));
  // Held here, the definition outlives any "__kwd" that replaces it while the action runs, and the
  // store is destroyed first.
  const std::shared_ptr<const KeywordDefinition> definition = std::move(peeked.definition);
  peeked = Known();
  ArgumentStore store(*definition);
  read_arguments(definition->signature, StoreArguments{store});
  // This statement counts against its enclosing level. Its own count then opens a new level before
  // the action runs, so the action can load the sub-statements at the next level or leave them to
  // be skipped.
  if (!levels.empty())
    --levels.back();
  levels.push_back(static_cast<std::uint32_t>(read_count()));
  action.execute(loader, store);
  return true;
}

}  // namespace Qel::DataFile
