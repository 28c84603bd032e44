/*
 * Provides the helpers the resource tests script their loads with. ScriptedResource::load hands
 * out a ScriptedLoader that runs one scripted step per process call, counting it and recording its
 * thread, and that throws or blocks on a Gate as told before reading a line into content at the
 * end. Gate is a flag that opens once, under a mutex and condition variable. MemorySource serves
 * named strings as streams and counts opens. Three polling helpers wait, sync a loading thread, or
 * tick a manager until a condition holds, and throw after 60 seconds.
 */
#include "tests/gl/resources/scripted_resource_helpers.h"

#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

#include "io/base.h"
#include "io/memory.h"

namespace QelTest {

namespace {

// Far beyond any load here, even on a loaded machine under the sanitizers.
constexpr auto patience = std::chrono::seconds(60);
// Between looks, leaves the core to the loading thread.
constexpr auto poll = std::chrono::microseconds(200);

class ScriptedLoader: public Qel::GL::Resource::AsyncLoader {
public:
  ScriptedLoader(ScriptedResource &r, Qel::IO::Seekable &io) : resource(r), io(io) { }

  // Read before each step; at() throws if asked past the last step.
  bool needs_sync() const override { return resource.steps.at(next).on_rendering_thread; }

  // Runs one step per call and returns false until the last one, which reads a line into content;
  // the counter and thread id are recorded before the action, so throwing steps count.
  bool process() override {
    const Step &step = resource.steps.at(next);
    ++resource.steps_run;
    resource.step_threads.push_back(std::this_thread::get_id());
    switch (step.action) {
    case Step::THROW: throw std::out_of_range("step " + std::to_string(next));
    case Step::THROW_NON_STANDARD: throw 42;
    // Opening reached lets a test know the loader got here; the loader then holds until release
    // opens.
    case Step::BLOCK:
      resource.reached.open();
      resource.release.wait();
      break;
    case Step::RUN: break;
    }
    if (++next < resource.steps.size())
      return false;
    io.getline(resource.content);
    return true;
  }

private:
  ScriptedResource &resource;
  Qel::IO::Seekable &io;
  std::size_t next = 0;
};

}  // namespace

// The flag is set under the lock before notifying, so a waiter checking the predicate cannot miss
// it; nothing closes a gate again.
void Gate::open() {
  std::lock_guard lock(mutex);
  is_opened = true;
  opened.notify_all();
}

void Gate::wait() {
  std::unique_lock lock(mutex);
  opened.wait(lock, [this] { return is_opened; });
}

bool Gate::is_open() {
  std::lock_guard lock(mutex);
  return is_opened;
}

ScriptedResource::ScriptedResource(std::vector<Step> s, int p) : steps(std::move(s)), priority(p) { }

ScriptedResource::ScriptedResource(ScriptedResource &&other) :
  Resource(std::move(other)),
  steps(other.steps),
  priority(other.priority),
  content(std::move(other.content)),
  loads(other.loads),
  unloads(other.unloads)
{ }

// Leaving the manager here takes the record out before the object ends.
ScriptedResource::~ScriptedResource() { set_manager(nullptr); }

Qel::GL::Resource::AsyncLoader *ScriptedResource::load(Qel::IO::Seekable &io, const Qel::GL::Resources *) {
  ++loads;
  // An empty script gives no loader; otherwise the loader keeps references to this resource and to
  // io, so both must outlive it.
  return steps.empty() ? nullptr : new ScriptedLoader(*this, io);
}

void ScriptedResource::unload() {
  content.clear();
  ++unloads;
}

// An unknown name gives null; the stream reads the map's string in place, so that entry must not
// change while it is read.
Qel::IO::Seekable *MemorySource::open(const std::string &name) {
  auto i = files.find(name);
  if (i == files.end())
    return nullptr;
  ++opened[name];
  return new Qel::IO::Memory(i->second.data(), i->second.size());
}

// Checks every 200 microseconds and throws runtime_error once 60 seconds pass.
void wait_until(const std::function<bool()> &condition) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the condition never came true");
    std::this_thread::sleep_for(poll);
  }
}

// Opens the gate after 50 ms on a new thread; the caller must join it, and the gate must outlive
// it.
std::thread open_later(Gate &gate) {
  return std::thread([&gate] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.open();
  });
}

// Sleeps only when sync reports it did nothing, so rounds with work run back to back.
void sync_until(Qel::GL::ResourceManager::LoadingThread &thread, const std::function<bool()> &condition) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the loading thread never got there");
    if (!thread.sync())
      std::this_thread::sleep_for(poll);
  }
}

// Ticks the manager every round, then sleeps, until the condition holds or time runs out.
void tick_until(Qel::GL::ResourceManager &manager, const std::function<bool()> &condition) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the loading thread never got there");
    manager.tick();
    std::this_thread::sleep_for(poll);
  }
}

}  // namespace QelTest
