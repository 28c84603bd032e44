// What a resource manager loads, when, and what it unloads again: policies, the request
// queue, the age and budget passes, and how failed loads end.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/except.h"
#include "datafile/collection.h"
#include "gl/resources/resource_manager.h"
#include "tests/gl/resources/scripted_resource_helpers.h"
#include "tests/support/data_file_text.h"

namespace {
namespace resource_loading_test {

using namespace Qel::GL;
using QelTest::error_of;
using QelTest::ScriptedResource;
using QelTest::Step;
using QelTest::sync_step;
using QelTest::thread_step;
using State = ManagedResource::State;

// The four files hold 4, 2, 3 and 1 bytes, so data sizes can be read off them; background loading
// is off, so a load runs all its steps within the call that asks for it.
class ManagedLoading: public ::testing::Test {
protected:
  ManagedLoading() {
    source.files = {{"a.dat", "aaaa"}, {"b.dat", "bb"}, {"c.dat", "ccc"}, {"d.dat", "d"}};
    collection.add_source(source);
    manager.set_background_loading(false);
  }

  // Managed, with the file as its location.
  void manage(ScriptedResource &r, const std::string &file) {
    r.set_manager(&manager);
    // The location is what later loads open; under LOAD_AT_LOCATION, setting it also starts the
    // load.
    manager.set_resource_location(r, collection, file);
    observer.names[&r] = file;
  }
  // The state is read from the manager's record for the resource.
  State state(const Resource &r) { return manager.get_managed_resource(r).state; }
  // Each tick advances the frame counter by one from 0, so 5 and then 10 ticks reach frame 15.
  void tick(unsigned n) {
    for (unsigned i = 0; i < n; ++i)
      manager.tick();
  }

  QelTest::MemorySource source;
  Qel::DataFile::Collection collection;
  QelTest::NamingObserver observer;
  ResourceManager manager;
};

namespace {

// Steps for both threads; without background loading all of them run at once.
std::vector<QelTest::Step> mixed_steps() { return {thread_step(), sync_step(), thread_step()}; }

}  // namespace

TEST_F(ManagedLoading, LoadsAtTheLocationWhenTheLocationIsSet) {
  manager.set_load_policy(ResourceManager::LOAD_AT_LOCATION);
  ScriptedResource r(mixed_steps());
  r.set_manager(&manager);
  observer.names[&r] = "a";
  // The observer is attached before the location is set, so that it sees the load the location
  // triggers.
  manager.observe_resource(r, observer);
  manager.set_resource_location(r, collection, "a.dat");

  EXPECT_TRUE(r.is_loaded());
  EXPECT_EQ(state(r), ManagedResource::LOADED);
  EXPECT_EQ(r.steps_run, 3);
  EXPECT_EQ(r.content, "aaaa");
  // The record's data size is the file's byte count, 4 for "aaaa", and the manager's total follows
  // it.
  EXPECT_EQ(manager.get_managed_resource(r).data_size, 4u);
  EXPECT_EQ(manager.get_total_data_size(), 4u);
  EXPECT_EQ(observer.events, std::vector<std::string>{"loaded a"});
  // A finished load keeps neither a loader nor an open file.
  EXPECT_EQ(manager.get_managed_resource(r).loader, nullptr);
  EXPECT_EQ(manager.get_managed_resource(r).io, nullptr);
}

TEST_F(ManagedLoading, LoadsOnFirstUseAndOnlyCountsLaterUses) {
  ScriptedResource r(mixed_steps());
  r.set_manager(&manager);
  // Under the manager's default policy a use loads, but without a location it throws
  // std::runtime_error "no location" and leaves the record UNLOADED.
  EXPECT_EQ(error_of([&] { manager.resource_used(r); }), "no location");
  EXPECT_THROW(manager.resource_used(r), std::runtime_error);
  EXPECT_EQ(state(r), ManagedResource::UNLOADED);

  manager.set_resource_location(r, collection, "b.dat");
  EXPECT_FALSE(r.is_loaded());
  tick(3);
  manager.resource_used(r);
  EXPECT_TRUE(r.is_loaded());
  // The use that loads also records the frame, which is 3 after three ticks.
  EXPECT_EQ(manager.get_managed_resource(r).last_used, 3u);
  tick(2);
  manager.resource_used(r);
  // A later use only moves last_used to 5, and the resource is loaded only once.
  EXPECT_EQ(r.loads, 1);
  EXPECT_EQ(manager.get_managed_resource(r).last_used, 5u);
}

TEST_F(ManagedLoading, AFirstUseWithBackgroundLoadingQueuesTheResource) {
  manager.set_background_loading(true);
  ScriptedResource r(mixed_steps());
  manage(r, "c.dat");
  manager.resource_used(r);
  // With background loading, the use only queues the record; nothing loads until ticks dispatch
  // it.
  EXPECT_EQ(state(r), ManagedResource::QUEUED);
  EXPECT_EQ(manager.get_pending_queue(), std::deque<ManagedResource *>{&manager.get_managed_resource(r)});
  EXPECT_EQ(r.loads, 0);
  QelTest::tick_until(manager, [&] { return r.is_loaded(); });
  EXPECT_EQ(r.content, "ccc");
  // The total is 3 bytes, the size of "ccc".
  EXPECT_EQ(manager.get_total_data_size(), 3u);
  EXPECT_TRUE(manager.get_pending_queue().empty());
}

TEST_F(ManagedLoading, LoadsExplicitlyOnlyWhenAsked) {
  manager.set_load_policy(ResourceManager::LOAD_EXPLICITLY);
  ScriptedResource r(mixed_steps());
  manage(r, "a.dat");
  manager.resource_used(r);
  manager.resource_used(r);
  // Under LOAD_EXPLICITLY, uses never load.
  EXPECT_EQ(state(r), ManagedResource::UNLOADED);
  EXPECT_EQ(r.loads, 0);
  manager.load_resource(r);
  EXPECT_TRUE(r.is_loaded());
}

TEST_F(ManagedLoading, LoadingWhatIsQueuedLoadingOrLoadedDoesNothing) {
  const State states[] = {ManagedResource::QUEUED, ManagedResource::LOADING, ManagedResource::LOADED};
  for (State s: states) {
    ScriptedResource r(mixed_steps());
    manage(r, "a.dat");
    ManagedResource &record = manager.get_managed_resource(r);
    // The state is forced directly on the record to check that load_resource returns early for
    // each busy state; it is set back to UNLOADED before r is destroyed at the end of the loop.
    record.state = s;
    manager.load_resource(r);
    EXPECT_EQ(record.state, s) << s;
    EXPECT_EQ(r.loads, 0) << s;
    EXPECT_TRUE(manager.get_pending_queue().empty()) << s;
    record.state = ManagedResource::UNLOADED;
  }
}

TEST_F(ManagedLoading, WithoutLocationLoadingFailsWhateverTheState) {
  ScriptedResource r(mixed_steps());
  r.set_manager(&manager);
  manager.get_managed_resource(r).state = ManagedResource::LOADED;
  // The location check comes before the state check, so even a record marked LOADED throws "no
  // location".
  EXPECT_EQ(error_of([&] { manager.load_resource(r); }), "no location");
  manager.get_managed_resource(r).state = ManagedResource::UNLOADED;
}

TEST_F(ManagedLoading, QueuesLowerPrioritiesFirstInOrderOfArrival) {
  manager.set_background_loading(true);
  manager.set_load_policy(ResourceManager::LOAD_EXPLICITLY);
  // The second argument sets the priority; lower numbers go first and equal ones keep their order
  // of arrival, which gives second, fourth, first, third.
  ScriptedResource first(mixed_steps(), 1);
  ScriptedResource second(mixed_steps(), 0);
  ScriptedResource third(mixed_steps(), 1);
  ScriptedResource fourth(mixed_steps(), 0);
  for (ScriptedResource *r: {&first, &second, &third, &fourth}) {
    manage(*r, "a.dat");
    manager.load_resource(*r);
  }
  auto record = [&](const Resource &r) { return &manager.get_managed_resource(r); };
  EXPECT_EQ(manager.get_pending_queue(),
            (std::deque<ManagedResource *>{record(second), record(fourth), record(first), record(third)}));
  EXPECT_EQ(state(first), ManagedResource::QUEUED);
}

TEST_F(ManagedLoading, TheAgePassUnloadsWhatIdledLongerThanTheLimit) {
  manager.set_max_idle_frames(10);
  ScriptedResource r(mixed_steps());
  manage(r, "a.dat");
  manager.observe_resource(r, observer);
  tick(5);
  manager.resource_used(r);
  ASSERT_TRUE(r.is_loaded());
  // Used in frame 5: still wanted in frame 15 (idle 10), stale in frame 16 (idle 11).
  tick(10);
  EXPECT_EQ(manager.get_frame(), 15u);
  EXPECT_TRUE(r.is_loaded());
  manager.tick();
  EXPECT_FALSE(r.is_loaded());
  EXPECT_EQ(r.unloads, 1);
  // Unloading clears the content and takes the 4 bytes off the total, and the observer hears of
  // it.
  EXPECT_EQ(r.content, "");
  EXPECT_EQ(manager.get_total_data_size(), 0u);
  EXPECT_EQ(observer.events, (std::vector<std::string>{"loaded a.dat", "unloaded a.dat"}));

  // The next use loads it again.
  manager.resource_used(r);
  EXPECT_TRUE(r.is_loaded());
  EXPECT_EQ(r.content, "aaaa");
  EXPECT_EQ(manager.get_total_data_size(), 4u);
}

TEST_F(ManagedLoading, TheAgePassLeavesTheFirstTenFramesAlone) {
  manager.set_max_idle_frames(10);
  manager.set_load_policy(ResourceManager::LOAD_EXPLICITLY);
  ScriptedResource used(mixed_steps());
  ScriptedResource never_used(mixed_steps());
  manage(used, "a.dat");
  manage(never_used, "b.dat");
  manager.load_resource(used);
  manager.load_resource(never_used);
  manager.resource_used(used);
  // Both were loaded in frame 0 and one was also used then; at frame 10 neither has idled more
  // than 10 frames.
  tick(10);
  EXPECT_TRUE(used.is_loaded());
  EXPECT_TRUE(never_used.is_loaded());
  // In frame 11 both go, so a record that was only loaded is aged from frame 0 just like one that
  // was used.
  manager.tick();
  EXPECT_FALSE(used.is_loaded());
  EXPECT_FALSE(never_used.is_loaded());
}

TEST_F(ManagedLoading, TheBudgetPassUnloadsTheLargestIdleTimesSizeFirst) {
  source.files["600.dat"] = std::string(600, 'x');
  source.files["400.dat"] = std::string(400, 'y');
  source.files["500.dat"] = std::string(500, 'z');
  ScriptedResource big(mixed_steps());
  ScriptedResource small(mixed_steps());
  ScriptedResource fresh(mixed_steps());
  manage(big, "600.dat");
  manage(small, "400.dat");
  manage(fresh, "500.dat");
  for (ScriptedResource *r: {&big, &small, &fresh})
    manager.observe_resource(*r, observer);

  // Frames of use: small in frame 1, big in frame 11, fresh in frame 20.
  tick(1);
  manager.resource_used(small);
  tick(10);
  manager.resource_used(big);
  tick(9);
  manager.resource_used(fresh);
  // 600 + 400 + 500 bytes.
  ASSERT_EQ(manager.get_total_data_size(), 1500u);

  // In frame 21: the 400 bytes idle 20 frames (8000), the 600 bytes 10 (6000), the 500
  // bytes 1, which is not more than min_idle_frames.
  manager.set_size_budget(1000);
  // Once the 400 bytes go, the total is 1100, still above 1000, so the 600 bytes go next and leave
  // 500 within the budget.
  manager.tick();
  EXPECT_EQ(observer.events, (std::vector<std::string>{"loaded 400.dat", "loaded 600.dat", "loaded 500.dat",
                                                       "unloaded 400.dat", "unloaded 600.dat"}));
  EXPECT_EQ(manager.get_total_data_size(), 500u);
  EXPECT_TRUE(fresh.is_loaded());
}

TEST_F(ManagedLoading, ADispatchOfStaleRequestsDropsThemAll) {
  manager.set_background_loading(true);
  manager.set_load_policy(ResourceManager::LOAD_EXPLICITLY);
  manager.set_min_idle_frames(3);
  // Two loads that hold the loading thread take both its slots, so that later requests
  // wait in the queue.
  ScriptedResource blockers[] = {ScriptedResource({thread_step(Step::BLOCK)}),
                                 ScriptedResource({thread_step(Step::BLOCK)})};
  ScriptedResource first(mixed_steps());
  ScriptedResource second(mixed_steps());
  manage(blockers[0], "c.dat");
  manage(blockers[1], "d.dat");
  manage(first, "a.dat");
  manage(second, "b.dat");
  for (ScriptedResource &blocker: blockers)
    manager.load_resource(blocker);
  // The first tick dispatches both blockers to the loading thread.
  tick(1);
  EXPECT_EQ(state(blockers[1]), ManagedResource::LOADING);

  // Asked for in frame 1 and not used since: stale from frame 5 (1 + 3 < 5).
  manager.load_resource(first);
  manager.load_resource(second);
  tick(4);
  // At frame 5 the two requests are still queued behind the blockers.
  EXPECT_EQ(manager.get_pending_queue().size(), 2u);
  for (ScriptedResource &blocker: blockers)
    blocker.release.open();
  QelTest::tick_until(manager, [&] { return blockers[0].is_loaded() && blockers[1].is_loaded(); });
  // Once the slots free up, the stale requests are dropped rather than loaded: both return to
  // UNLOADED and no load runs.
  EXPECT_TRUE(manager.get_pending_queue().empty());
  EXPECT_EQ(state(first), ManagedResource::UNLOADED);
  EXPECT_EQ(state(second), ManagedResource::UNLOADED);
  EXPECT_EQ(first.loads + second.loads, 0);

  // One fresh request takes the stale ones along.
  manager.set_load_policy(ResourceManager::LOAD_ON_USE);
  manager.resource_used(first);
  manager.load_resource(second);
  QelTest::tick_until(manager, [&] { return first.is_loaded() && second.is_loaded(); });
  // All four are loaded: the blockers' c.dat and d.dat add 3 and 1 bytes, and a.dat and b.dat add
  // 4 and 2, 10 in all.
  EXPECT_EQ(manager.get_total_data_size(), 3u + 1u + 4u + 2u);
}

namespace {

// A background request made in a later frame, each way one can be made.
struct LateRequestCase {
  // The policy under which the request is made.
  ResourceManager::LoadPolicy policy;
  // The number of ticks before the request, which becomes its frame.
  unsigned frame;
};
const LateRequestCase late_request_cases[] = {
    {ResourceManager::LOAD_EXPLICITLY, 1},  {ResourceManager::LOAD_EXPLICITLY, 5},
    {ResourceManager::LOAD_EXPLICITLY, 200}, {ResourceManager::LOAD_AT_LOCATION, 1},
    {ResourceManager::LOAD_AT_LOCATION, 5}, {ResourceManager::LOAD_AT_LOCATION, 200},
};

}  // namespace

TEST_F(ManagedLoading, ABackgroundRequestCountsAsAUseInTheFrameItIsMade) {
  for (const LateRequestCase &c: late_request_cases) {
    // A fresh manager for each case keeps its default settings rather than the fixture's, and its
    // frame count starts at zero.
    ResourceManager late;
    late.set_load_policy(c.policy);
    ScriptedResource r(mixed_steps());
    r.set_manager(&late);
    for (unsigned i = 0; i < c.frame; ++i)
      late.tick();
    // Under LOAD_AT_LOCATION, this is the request.
    late.set_resource_location(r, collection, "a.dat");
    if (c.policy == ResourceManager::LOAD_EXPLICITLY)
      late.load_resource(r);
    ManagedResource &record = late.get_managed_resource(r);
    // Making the request sets last_used to the current frame, so however late the request comes,
    // the dispatch finds it fresh.
    EXPECT_EQ(record.last_used, c.frame) << c.policy << " " << c.frame;
    // Dropping the request would leave it unloaded.
    QelTest::tick_until(late, [&] { return r.is_loaded() || record.state == ManagedResource::UNLOADED; });
    EXPECT_TRUE(r.is_loaded()) << c.policy << " " << c.frame;
    EXPECT_EQ(r.content, "aaaa") << c.policy << " " << c.frame;
  }
}

TEST_F(ManagedLoading, AFileNoSourceHasFailsToOpen) {
  ScriptedResource r(mixed_steps());
  manage(r, "missing.dat");
  // The error names the file and has the class resource_load_error, and no step runs.
  EXPECT_EQ(error_of([&] { manager.load_resource(r); }), "missing.dat: open failed");
  EXPECT_THROW(manager.load_resource(r), resource_load_error);
  EXPECT_EQ(state(r), ManagedResource::UNLOADED);
  EXPECT_EQ(r.loads, 0);
}

TEST_F(ManagedLoading, AKindWithoutLoaderFails) {
  ScriptedResource r({});
  manage(r, "a.dat");
  // An empty step list produces no loader, which is reported as std::logic_error; the file opened
  // for it is not kept.
  EXPECT_EQ(error_of([&] { manager.load_resource(r); }), "no loader created");
  EXPECT_THROW(manager.load_resource(r), std::logic_error);
  EXPECT_EQ(state(r), ManagedResource::UNLOADED);
  EXPECT_EQ(manager.get_managed_resource(r).io, nullptr);
}

TEST_F(ManagedLoading, AStepThatThrowsInASynchronousLoadLeavesTheResourceUnloaded) {
  ScriptedResource r({thread_step(), sync_step(QelTest::Step::THROW), thread_step()});
  manage(r, "a.dat");
  // In a synchronous load, the step's own std::out_of_range reaches the caller as it is, with only
  // its message, unlike the file-prefixed report from the loading thread.
  EXPECT_EQ(error_of([&] { manager.load_resource(r); }), "step 1");
  EXPECT_THROW(manager.load_resource(r), std::out_of_range);
  const ManagedResource &record = manager.get_managed_resource(r);
  EXPECT_EQ(record.state, ManagedResource::UNLOADED);
  EXPECT_EQ(record.loader, nullptr);
  EXPECT_EQ(record.io, nullptr);
  // Each try loaded afresh and was undone.
  EXPECT_EQ(r.loads, 2);
  EXPECT_EQ(r.unloads, 2);
}

TEST_F(ManagedLoading, ADispatchThatFailsToStartLeavesTheResourceToLoadAgain) {
  manager.set_background_loading(true);
  ScriptedResource r(mixed_steps());
  // late.dat is absent when the tick dispatches the request.
  manage(r, "late.dat");
  manager.resource_used(r);
  // The open failure comes out of tick; the record returns to UNLOADED and leaves the queue.
  EXPECT_EQ(error_of([&] { manager.tick(); }), "late.dat: open failed");
  EXPECT_EQ(state(r), ManagedResource::UNLOADED);
  EXPECT_TRUE(manager.get_pending_queue().empty());

  // Once the file exists, the next use queues the record again and it loads.
  source.files["late.dat"] = "late";
  manager.resource_used(r);
  QelTest::tick_until(manager, [&] { return r.is_loaded(); });
  EXPECT_EQ(r.content, "late");
}

TEST_F(ManagedLoading, RemovingAQueuedResourceTakesItOffTheQueue) {
  manager.set_background_loading(true);
  ScriptedResource r(mixed_steps());
  manage(r, "a.dat");
  manager.resource_used(r);
  // Clearing the manager removes the record and takes it off the queue, so the tick loads nothing.
  r.set_manager(nullptr);
  EXPECT_TRUE(manager.get_pending_queue().empty());
  manager.tick();
  EXPECT_EQ(r.loads, 0);
}

TEST_F(ManagedLoading, RemovingALoadedResourceTakesItsSizeOffTheTotal) {
  ScriptedResource kept(mixed_steps());
  ScriptedResource removed(mixed_steps());
  manage(kept, "a.dat");
  manage(removed, "c.dat");
  manager.resource_used(kept);
  manager.resource_used(removed);
  ASSERT_EQ(manager.get_total_data_size(), 7u);
  // Removal takes its 3 bytes off the 7 yet leaves its content loaded.
  removed.set_manager(nullptr);
  EXPECT_EQ(manager.get_total_data_size(), 4u);
  EXPECT_EQ(removed.content, "ccc");
}

TEST_F(ManagedLoading, CallsForUnknownResourcesNameTheirAddress) {
  ScriptedResource stranger(mixed_steps());
  const std::string key =
      "Qel::GL::Resource const*(" + std::to_string(reinterpret_cast<std::uintptr_t>(&stranger)) + ")";
  EXPECT_EQ(error_of([&] { manager.load_resource(stranger); }), key);
  // The error has the class Qel::key_error.
  EXPECT_THROW(manager.load_resource(stranger), Qel::key_error);
  // An unmanaged resource is no concern of any manager's.
  manager.resource_used(stranger);
  // resource_used ignores it without throwing or loading.
  EXPECT_EQ(stranger.loads, 0);
}

}  // namespace resource_loading_test
}  // namespace
