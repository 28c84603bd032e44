#ifndef QEL_TESTS_DATAFILE_LOADER_HELPERS_H
#define QEL_TESTS_DATAFILE_LOADER_HELPERS_H

#include "datafile/argument_store.h"
#include "datafile/loader.h"

#include <functional>
#include <string>
#include <vector>

namespace QelTest {

// A loader that writes what its actions did into a shared log.
class RecordingLoader : public Qel::DataFile::Loader {
public:
  explicit RecordingLoader(std::vector<std::string> &log, std::string prefix = "") : log(log), prefix(prefix) {}
  std::vector<std::string> &log;
  std::string prefix;
  int finished = 0;
  using Loader::check_sub_statements;

protected:
  void finish() override { ++finished; }
};

// Logs "<prefix><name>(<args>)" with the arguments read back by their letters, from a
// Statement or an ArgumentStore alike; with `sub` set, loads the block with a child loader
// built by `make_child`, or throws `fail` when it is not empty.
class RecordAction : public Qel::DataFile::LoaderAction {
public:
  RecordAction(std::string signature, std::string name) : signature(std::move(signature)), name(std::move(name)) {}
  std::string signature;
  std::string name;
  std::function<void(RecordingLoader &)> then;

  void execute(Qel::DataFile::Loader &loader, const Qel::DataFile::Statement &statement) const override;
  void execute(Qel::DataFile::Loader &loader, const Qel::DataFile::ArgumentStore &arguments) const override;
  std::string get_signature() const override { return signature; }
};

// A fresh RecordAction owned by the caller's table.
RecordAction *record(const std::string &signature, const std::string &name,
                     std::function<void(RecordingLoader &)> then = nullptr);

// The message of what `f` throws, or "no error".
std::string failure(const std::function<void()> &f);

}  // namespace QelTest

#endif
