/*
 * Implements the recording helpers. RecordAction turns each argument back into text by its
 * signature letter, appends one line to the RecordingLoader's log and then runs its optional
 * follow-up. failure turns a thrown exception into its message.
 */
#include "tests/datafile/loader_helpers.h"

#include "strings/format.h"

namespace QelTest {

using namespace Qel::DataFile;

namespace {

// Renders 'i' as a long, 'f' as a double, 'b' as true or false, 'e' as '#' plus the symbol name,
// and anything else as a quoted string.
std::string text_of(char letter, const Value &value) {
  switch (letter) {
  case 'i':
    return Qel::format("%d", value.get<long>());
  case 'f':
    return Qel::format("%g", value.get<double>());
  case 'b':
    return value.get<bool>() ? "true" : "false";
  case 'e':
    return "#" + value.value.value<Symbol>().name;
  default:
    return "\"" + value.get<std::string>() + "\"";
  }
}

// Does the same for an ArgumentStore, where a symbol is read back as a std::string.
std::string text_of(char letter, const ArgumentStore &store, std::size_t i) {
  switch (letter) {
  case 'i':
    return Qel::format("%d", store.get<long>(i));
  case 'f':
    return Qel::format("%g", store.get<double>(i));
  case 'b':
    return store.get<bool>(i) ? "true" : "false";
  case 'e':
    return "#" + store.get<std::string>(i);
  default:
    return "\"" + store.get<std::string>(i) + "\"";
  }
}

}  // namespace

void RecordAction::execute(Loader &loader, const Statement &statement) const {
  // Throws bad_cast when the action runs on a loader that is not a RecordingLoader.
  auto &rec = dynamic_cast<RecordingLoader &>(loader);
  std::string line = rec.prefix + name + "(";
  for (std::size_t i = 0; i < statement.args.size(); ++i)
    line += (i ? " " : "") + text_of(statement.args[i].signature, statement.args[i]);
  rec.log.push_back(line + ")");
  // Runs after the line is logged, so any sub-block loaded by then is logged below its parent's
  // line.
  if (then)
    then(rec);
}

void RecordAction::execute(Loader &loader, const ArgumentStore &arguments) const {
  auto &rec = dynamic_cast<RecordingLoader &>(loader);
  const std::string &sig = arguments.get_definition().signature;
  std::string line = rec.prefix + name + "(";
  // The letters come from the keyword definition's signature, since the store keeps no letter per
  // argument.
  for (std::size_t i = 0; i < sig.size(); ++i)
    line += (i ? " " : "") + text_of(sig[i], arguments, i);
  rec.log.push_back(line + ")");
  if (then)
    then(rec);
}

RecordAction *record(const std::string &signature, const std::string &name,
                     std::function<void(RecordingLoader &)> then) {
  auto *action = new RecordAction(signature, name);
  action->then = std::move(then);
  return action;
}

// Catches only std::exception and returns "no error" when f returns normally.
std::string failure(const std::function<void()> &f) {
  try {
    f();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "no error";
}

}  // namespace QelTest
