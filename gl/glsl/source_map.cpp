/*
 * Keeps source names in a vector offset by base_index, growing it at either end as names arrive.
 * It uses this vector to replace the source numbers in driver logs with names.
 */
#include "gl/glsl/source_map.h"

#include "strings/format.h"
#include "strings/lexical.h"
#include "strings/regex.h"
#include "strings/utils.h"

namespace Qel::GL::SL {

namespace {

// A number past 32 bits names no source of ours: its line is kept as the driver wrote it
// rather than losing the rest of the log behind a conversion error.
bool read_number(const std::string &text, std::uint32_t &value) {
  try {
    value = lexical_cast<std::uint32_t>(text);
    return true;
  } catch (const lexical_error &) {
    return false;
  }
}

}  // namespace

void SourceMap::set_name(unsigned index, const std::string &name) {
  // The first name fixes base_index. A lower index later prepends empty names: with base 5, index
  // 3 inserts two empty names and makes the base 3.
  if (source_names.empty())
    base_index = index;
  else if (index < base_index) {
    source_names.insert(source_names.begin(), base_index - index, std::string());
    base_index = index;
  }
  std::uint32_t position = index - base_index;
  if (position >= source_names.size())
    source_names.resize(position + std::size_t{1});
  source_names[position] = name;
}

void SourceMap::merge_from(const SourceMap &other) {
  // The map first widens to cover the other map's range at both ends, then copies names at the
  // offset between the two bases.
  if (other.base_index < base_index) {
    source_names.insert(source_names.begin(), base_index - other.base_index, std::string());
    base_index = other.base_index;
  }
  std::uint32_t end = base_index + static_cast<std::uint32_t>(source_names.size());
  std::uint32_t other_end = other.base_index + static_cast<std::uint32_t>(other.source_names.size());
  if (end < other_end)
    source_names.resize(other_end - base_index);
  std::uint32_t offset = other.base_index - base_index;
  for (std::size_t i = 0; i < other.source_names.size(); ++i)
    if (!other.source_names[i].empty())
      source_names[offset + i] = other.source_names[i];
}

// An index below the base wraps around to a huge position and, like one past the end, yields the
// shared empty name.
const std::string &SourceMap::get_name(unsigned index) const {
  static const std::string no_name;
  std::uint32_t position = index - base_index;
  return position < source_names.size() ? source_names[position] : no_name;
}

std::string SourceMap::translate_errors(const std::string &log) const {
  // The two styles drivers write: "0(17) : message" and "ERROR: 0:17: message".
  static const Regex driver_line("^(([0-9]+)\\(([0-9]+)\\) :|ERROR: ([0-9]+):([0-9]+):) (.*)$");

  std::string result;
  for (const std::string &line : split(log, '\n')) {
    RegMatch match = driver_line.match(line);
    // The first style fills groups 2 and 3 and the second fills groups 4 and 5; group 6 is the
    // message in both.
    unsigned first = (match && match.group(2).matched) ? 2 : 4;
    std::uint32_t index = 0;
    std::uint32_t number = 0;
    // A line that fails to match, or that holds a number too large for 32 bits, stays as written.
    if (match && read_number(match.group(first).text, index) && read_number(match.group(first + 1).text, number)) {
      const std::string &name = get_name(index);
      result += format("%s:%d: %s", name.empty() ? std::string("<unknown>") : name, number, match.group(6).text);
    } else
      result += line;
    result += '\n';
  }
  return result;
}

}  // namespace Qel::GL::SL
