#ifndef QEL_TESTS_GL_RESOURCES_SCRIPTED_RESOURCE_HELPERS_H
#define QEL_TESTS_GL_RESOURCES_SCRIPTED_RESOURCE_HELPERS_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "datafile/collection_source.h"
#include "gl/resources/resource_manager.h"
#include "gl/resources/resource_observer.h"

namespace QelTest {

// A gate one thread waits at until another opens it; it stays open.
class Gate {
public:
  void open();
  void wait();
  bool is_open();

private:
  std::mutex mutex;
  std::condition_variable opened;
  bool is_opened = false;
};

// One step of a scripted load: the thread it asks for and what it does there.
struct Step {
  enum Action { RUN, THROW, THROW_NON_STANDARD, BLOCK };

  bool on_rendering_thread;
  Action action = RUN;
};

inline Step thread_step(Step::Action action = Step::RUN) { return {false, action}; }
inline Step sync_step(Step::Action action = Step::RUN) { return {true, action}; }

// A resource whose loader follows a script of steps. THROW throws std::out_of_range
// "step <n>", THROW_NON_STANDARD an int, BLOCK opens `reached` and waits for `release`.
// The last step reads the stream's first line as the content, which the data size is
// taken from: one byte per character.
class ScriptedResource: public Qel::GL::Resource {
public:
  explicit ScriptedResource(std::vector<Step> steps, int priority = 0);
  ScriptedResource(ScriptedResource &&other);
  // Leaves the manager while it can still be unloaded.
  ~ScriptedResource() override;

  int get_load_priority() const override { return priority; }
  AsyncLoader *load(Qel::IO::Seekable &io, const Qel::GL::Resources *resources) override;
  std::uint64_t get_data_size() const override { return content.size(); }
  void unload() override;

  const std::vector<Step> steps;
  const int priority;
  Gate reached;
  Gate release;
  std::string content;
  int loads = 0;
  int unloads = 0;
  std::atomic<int> steps_run{0};
  // Which thread ran each step, in order.
  std::vector<std::thread::id> step_threads;
};

// Files in memory; counts what was opened.
class MemorySource: public Qel::DataFile::CollectionSource {
public:
  std::map<std::string, std::string> files;
  std::map<std::string, int> opened;

  bool is_loadable(const Qel::DataFile::CollectionItemTypeBase &, const std::string &) const override { return false; }
  std::list<std::string> get_names(const Qel::DataFile::CollectionItemTypeBase &) const override { return {}; }
  void load(Qel::DataFile::Collection &, const Qel::DataFile::CollectionItemTypeBase &, const std::string &) override { }
  Qel::IO::Seekable *open(const std::string &name) override;
};

// Writes down what it hears, as "<event> <name>" with the name a test gave the resource.
class NamingObserver: public Qel::GL::ResourceObserver {
public:
  void resource_loaded(Qel::GL::Resource &r) override { events.push_back("loaded " + names[&r]); }
  void resource_unloaded(Qel::GL::Resource &r) override { events.push_back("unloaded " + names[&r]); }
  void resource_removed(Qel::GL::Resource &r) override { events.push_back("removed " + names[&r]); }

  std::map<const Qel::GL::Resource *, std::string> names;
  std::vector<std::string> events;
};

// Polls a condition that no call of the code under test waits for, failing after a
// generous time.
void wait_until(const std::function<bool()> &condition);
// Opens the gate from another thread a little later, so that a caller that should wait
// for it has every chance to return too early.
std::thread open_later(Gate &gate);

// Calls sync until the condition holds, failing the test after a generous time; sync
// reports what the loading thread finished, so this is how a test waits for it.
void sync_until(Qel::GL::ResourceManager::LoadingThread &thread, const std::function<bool()> &condition);
// The same through the manager's tick.
void tick_until(Qel::GL::ResourceManager &manager, const std::function<bool()> &condition);

}  // namespace QelTest

#endif
