// The loading thread: which thread runs each step, how loads finish and fail, how many
// records it takes at once, and how it stops or gives a record back.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "datafile/collection.h"
#include "gl/resources/resource_manager.h"
#include "tests/gl/resources/scripted_resource_helpers.h"
#include "tests/support/data_file_text.h"

namespace {
namespace loading_thread_test {

using namespace Qel::GL;
using QelTest::error_of;
using QelTest::ScriptedResource;
using QelTest::Step;
using QelTest::sync_step;
using QelTest::thread_step;
using LoadingThread = ResourceManager::LoadingThread;

// Each test builds its own LoadingThread; the fixture supplies three in-memory files of 5, 4 and 5
// bytes and keeps every record and resource alive until the test ends.
class LoadingThreadTest: public ::testing::Test {
protected:
  LoadingThreadTest() {
    source.files = {{"a.dat", "alpha"}, {"b.dat", "beta"}, {"c.dat", "gamma"}};
    collection.add_source(source);
  }

  // A resource with its record outside any manager, as a manager hands it over.
  ManagedResource &record(std::vector<Step> steps, const std::string &file = "a.dat") {
    // A std::list keeps earlier references valid as more resources are added, which the records
    // returned before rely on.
    ScriptedResource &r = resources.emplace_back(std::move(steps));
    ManagedResource &m = *records.emplace_back(std::make_unique<ManagedResource>(r));
    // The location is what add_resource opens; a file the source lacks fails there with "open
    // failed".
    m.location = {&collection, file};
    // Naming the resource by its file makes observer events read like "loaded a.dat".
    observer.names[&r] = file;
    m.add_observer(observer);
    return m;
  }
  // The static_cast holds because every record here is made by record() around a ScriptedResource.
  static ScriptedResource &resource_of(const ManagedResource &m) { return static_cast<ScriptedResource &>(*m.resource); }

  // Capacity grows by one at each sync that finds the loading thread idle with every slot
  // taken: fill the slots with loads that need only the rendering thread.
  void grow_capacity(LoadingThread &thread, unsigned target) {
    // Example: from capacity 2, the first round adds 2 records and grows it to 3, and the second
    // adds 3 and grows it to 4.
    while (thread.get_capacity() < target) {
      const unsigned slots = thread.get_capacity();
      for (unsigned i = 0; i < slots; ++i)
        thread.add_resource(record({sync_step()}));
      // That one sync both runs the sync-only loads to the end and finds the thread idle with all
      // its slots full.
      ASSERT_TRUE(thread.sync());
      ASSERT_EQ(thread.get_pending_count(), 0u);
    }
  }

  QelTest::MemorySource source;
  Qel::DataFile::Collection collection;
  QelTest::NamingObserver observer;
  std::list<ScriptedResource> resources;
  std::vector<std::unique_ptr<ManagedResource>> records;
  // The test's own thread plays the rendering thread, so steps recorded with this id ran inside
  // sync.
  const std::thread::id rendering = std::this_thread::get_id();
};

TEST_F(LoadingThreadTest, ALoadThatStartsOnTheRenderingThreadNeverReachesTheLoadingThread) {
  LoadingThread thread;
  ManagedResource &m = record({sync_step(), sync_step()});
  thread.add_resource(m);
  // The record turns LOADING and counts as pending at once, before any step has run.
  EXPECT_EQ(m.state, ManagedResource::LOADING);
  EXPECT_EQ(thread.get_pending_count(), 1u);
  EXPECT_TRUE(thread.sync());
  EXPECT_EQ(m.state, ManagedResource::LOADED);
  // With no thread step, sync runs both steps itself on the test thread.
  EXPECT_EQ(resource_of(m).step_threads, std::vector<std::thread::id>(2, rendering));
  EXPECT_EQ(thread.get_pending_count(), 0u);
  // The five bytes of "alpha" are reported once; taking the size again gives zero.
  EXPECT_EQ(thread.take_loaded_size(), 5u);
  EXPECT_EQ(thread.take_loaded_size(), 0u);
}

TEST_F(LoadingThreadTest, ALoadCompletedOnTheLoadingThreadIsLoadedAtTheNextSync) {
  LoadingThread thread;
  ManagedResource &m = record({thread_step(), thread_step()});
  thread.add_resource(m);
  QelTest::wait_until([&] { return m.state == ManagedResource::LOAD_DONE; });
  // LOAD_DONE is reached on the loading thread, but observers are told only when a sync turns it
  // LOADED.
  EXPECT_TRUE(observer.events.empty());
  QelTest::sync_until(thread, [&] { return m.state == ManagedResource::LOADED; });
  EXPECT_EQ(observer.events, std::vector<std::string>{"loaded a.dat"});
  EXPECT_EQ(resource_of(m).content, "alpha");
  ASSERT_EQ(resource_of(m).step_threads.size(), 2u);
  EXPECT_NE(resource_of(m).step_threads[0], rendering);
  EXPECT_NE(resource_of(m).step_threads[1], rendering);
  // Finishing drops the loader and the open file.
  EXPECT_EQ(m.loader, nullptr);
  EXPECT_EQ(m.io, nullptr);
}

TEST_F(LoadingThreadTest, ALoadPassesBetweenTheThreadsAsItsStepsAsk) {
  LoadingThread thread;
  ManagedResource &m = record({thread_step(), sync_step(), sync_step(), thread_step(), sync_step()});
  thread.add_resource(m);
  QelTest::sync_until(thread, [&] { return m.state == ManagedResource::LOADED; });
  const std::vector<std::thread::id> &threads = resource_of(m).step_threads;
  ASSERT_EQ(threads.size(), 5u);
  // Each step runs on the thread its kind asks for, however the two kinds alternate.
  const bool on_rendering[] = {false, true, true, false, true};
  for (std::size_t i = 0; i < threads.size(); ++i)
    EXPECT_EQ(threads[i] == rendering, on_rendering[i]) << "step " << i;
}

TEST_F(LoadingThreadTest, FailuresAreReportedOnePerSyncOldestFirstThenFinished) {
  LoadingThread thread;
  ManagedResource &first = record({thread_step(Step::THROW)}, "a.dat");
  ManagedResource &second = record({thread_step(), thread_step(Step::THROW_NON_STANDARD)}, "b.dat");
  thread.add_resource(first);
  thread.add_resource(second);
  QelTest::wait_until([&] {
    return first.state == ManagedResource::LOAD_FAILED && second.state == ManagedResource::LOAD_FAILED;
  });

  // Each sync rethrows one failure, oldest first, with the file name, the exception's class and
  // its message; the record stays LOAD_FAILED until a later sync.
  EXPECT_EQ(error_of([&] { thread.sync(); }), "a.dat: std::out_of_range: step 0");
  EXPECT_EQ(first.state, ManagedResource::LOAD_FAILED);
  // An exception not derived from std::exception is reported as "unknown exception".
  EXPECT_EQ(error_of([&] { thread.sync(); }), "b.dat: unknown exception");
  EXPECT_EQ(second.state, ManagedResource::LOAD_FAILED);
  // The sync after the last report finishes both failures, unloading each once and telling
  // observers nothing; with nothing left pending, the next sync returns false.
  EXPECT_TRUE(thread.sync());
  for (ManagedResource *m: {&first, &second}) {
    EXPECT_EQ(m->state, ManagedResource::UNLOADED);
    EXPECT_EQ(resource_of(*m).unloads, 1);
    EXPECT_EQ(m->loader, nullptr);
  }
  EXPECT_TRUE(observer.events.empty());
  EXPECT_EQ(thread.get_pending_count(), 0u);
  EXPECT_FALSE(thread.sync());
}

TEST_F(LoadingThreadTest, FailuresAreReportedAsResourceLoadErrors) {
  LoadingThread thread;
  ManagedResource &m = record({thread_step(Step::THROW)}, "c.dat");
  thread.add_resource(m);
  QelTest::wait_until([&] { return m.state == ManagedResource::LOAD_FAILED; });
  // The rethrown failure has the class resource_load_error.
  EXPECT_THROW(thread.sync(), resource_load_error);
  EXPECT_TRUE(thread.sync());
}

TEST_F(LoadingThreadTest, AStepThatThrowsOnTheRenderingThreadEndsItsLoad) {
  LoadingThread thread;
  ManagedResource &m = record({thread_step(), sync_step(Step::THROW)}, "b.dat");
  thread.add_resource(m);
  std::string error;
  // Sync is repeated until the load has come back from its thread step and its sync step has
  // thrown; earlier syncs report no error.
  QelTest::wait_until([&] {
    error = error_of([&] { thread.sync(); });
    return error != "no error";
  });
  EXPECT_EQ(error, "b.dat: std::out_of_range: step 1");
  // A failure inside sync is finished in that same call, unlike a loading-thread failure, which
  // needs a further sync.
  EXPECT_EQ(m.state, ManagedResource::UNLOADED);
  EXPECT_EQ(resource_of(m).unloads, 1);
  EXPECT_EQ(thread.get_pending_count(), 0u);
  EXPECT_FALSE(thread.sync());
  EXPECT_EQ(resource_of(m).steps_run, 2);
}

TEST_F(LoadingThreadTest, StartingFailuresReachTheCallerAndQueueNothing) {
  LoadingThread thread;
  ManagedResource &missing = record({thread_step()}, "missing.dat");
  // Errors from starting a load reach the caller of add_resource directly; nothing is queued and
  // the record stays UNLOADED.
  EXPECT_EQ(error_of([&] { thread.add_resource(missing); }), "missing.dat: open failed");
  ManagedResource &no_loader = record({});
  // A record with an empty step list produces no loader.
  EXPECT_EQ(error_of([&] { thread.add_resource(no_loader); }), "no loader created");
  EXPECT_EQ(thread.get_pending_count(), 0u);
  EXPECT_EQ(missing.state, ManagedResource::UNLOADED);
  EXPECT_EQ(no_loader.state, ManagedResource::UNLOADED);
}

TEST_F(LoadingThreadTest, CapacityGrowsWhileTheThreadIdlesWithEverySlotTaken) {
  struct Case {
    unsigned pending;
    unsigned capacity_after;
  };
  // At capacity 4 with nothing waiting for the loading thread.
  const Case cases[] = {{4, 5}, {3, 4}};
  for (const Case &c: cases) {
    LoadingThread thread;
    // A new thread starts with two slots.
    EXPECT_EQ(thread.get_capacity(), 2u);
    grow_capacity(thread, 4);
    ASSERT_EQ(thread.get_capacity(), 4u);
    for (unsigned i = 0; i < c.pending; ++i)
      thread.add_resource(record({sync_step()}));
    EXPECT_EQ(thread.get_pending_count(), c.pending);
    EXPECT_TRUE(thread.sync());
    EXPECT_EQ(thread.get_capacity(), c.capacity_after) << c.pending << " pending";
  }
}

TEST_F(LoadingThreadTest, CapacityShrinksWhileMoreThanTwoRecordsWait) {
  struct Case {
    unsigned capacity_before;
    unsigned capacity_after;
  };
  const Case cases[] = {{4, 3}, {2, 2}};
  for (const Case &c: cases) {
    LoadingThread thread;
    grow_capacity(thread, c.capacity_before);
    // The blocked load, together with the two added after it, makes three records waiting for the
    // loading thread.
    ManagedResource &blocked = record({thread_step(Step::BLOCK)});
    thread.add_resource(blocked);
    // Waiting until the loading thread sits inside the blocking step means the other two are
    // queued behind it.
    resource_of(blocked).reached.wait();
    ManagedResource &second = record({thread_step()});
    ManagedResource &third = record({thread_step()});
    thread.add_resource(second);
    thread.add_resource(third);
    // All three wait for the loading thread, which works on the first.
    thread.sync();
    // One sync shrinks capacity by one, from 4 to 3, but not below the starting 2.
    EXPECT_EQ(thread.get_capacity(), c.capacity_after) << "from " << c.capacity_before;
    resource_of(blocked).release.open();
    QelTest::sync_until(thread, [&] { return thread.get_pending_count() == 0; });
    // After the block is released, every record still loads, so shrinking dropped none.
    EXPECT_EQ(third.state, ManagedResource::LOADED);
  }
}

TEST_F(LoadingThreadTest, TerminatingAnIdleThreadReturns) {
  LoadingThread thread;
  thread.terminate();
  thread.terminate();
}

TEST_F(LoadingThreadTest, TerminatingWaitsForTheRunningStep) {
  LoadingThread thread;
  ManagedResource &m = record({thread_step(Step::BLOCK), thread_step(), sync_step()});
  thread.add_resource(m);
  resource_of(m).reached.wait();
  // The release is opened from another thread so that terminate, which waits for the running step,
  // can return.
  std::thread opener = QelTest::open_later(resource_of(m).release);
  thread.terminate();
  // The thread ended after the steps it could run, before the rendering thread's.
  EXPECT_EQ(resource_of(m).steps_run, 2);
  opener.join();
  // The record is left LOADING, since no sync finished it.
  EXPECT_EQ(m.state, ManagedResource::LOADING);
  // Its queues are forgotten: taking the record back only finishes it.
  thread.remove_resource(m);
  EXPECT_EQ(m.state, ManagedResource::UNLOADED);
  EXPECT_EQ(m.loader, nullptr);
}

TEST_F(LoadingThreadTest, TakingBackTheRecordInWorkWaitsForTheThread) {
  LoadingThread thread;
  ManagedResource &m = record({thread_step(Step::BLOCK), thread_step()});
  thread.add_resource(m);
  resource_of(m).reached.wait();
  std::thread opener = QelTest::open_later(resource_of(m).release);
  // remove_resource blocks until the running step ends, so by the time it returns the release has
  // been opened.
  thread.remove_resource(m);
  EXPECT_TRUE(resource_of(m).release.is_open());
  opener.join();
  // It had completed, so it finished as a success.
  EXPECT_EQ(m.state, ManagedResource::LOADED);
  EXPECT_EQ(observer.events, std::vector<std::string>{"loaded a.dat"});
  EXPECT_EQ(thread.get_pending_count(), 0u);
  // The loaded size counts toward the next take even though the load ended through
  // remove_resource.
  EXPECT_EQ(thread.take_loaded_size(), 5u);
  EXPECT_FALSE(thread.sync());
}

TEST_F(LoadingThreadTest, TakingBackAWaitingRecordAbandonsItsLoad) {
  LoadingThread thread;
  ManagedResource &blocked = record({thread_step(Step::BLOCK)});
  ManagedResource &waiting = record({thread_step(), sync_step()}, "b.dat");
  ManagedResource &synced = record({sync_step(), thread_step()}, "c.dat");
  thread.add_resource(blocked);
  resource_of(blocked).reached.wait();
  thread.add_resource(waiting);
  thread.add_resource(synced);
  // These records were added while the loading thread was busy, and each is taken back before any
  // of its steps runs, whether its first step is a thread step or a sync step: each is unloaded
  // once and loses its loader.
  thread.remove_resource(waiting);
  thread.remove_resource(synced);
  for (ManagedResource *m: {&waiting, &synced}) {
    EXPECT_EQ(m->state, ManagedResource::UNLOADED);
    EXPECT_EQ(resource_of(*m).steps_run, 0);
    EXPECT_EQ(resource_of(*m).unloads, 1);
    EXPECT_EQ(m->loader, nullptr);
  }
  // Only the blocked record is still pending, and it loads normally once released.
  EXPECT_EQ(thread.get_pending_count(), 1u);
  resource_of(blocked).release.open();
  QelTest::sync_until(thread, [&] { return blocked.state == ManagedResource::LOADED; });
  EXPECT_EQ(observer.events, std::vector<std::string>{"loaded a.dat"});
}

}  // namespace loading_thread_test
}  // namespace
