/*
 * Runs a worker thread for the decoding steps of managed loads, while the rendering thread runs
 * the GL steps in sync. A record moves between load_queue (worker) and sync_queue (sync) until its
 * loader reports completion. queue_mutex guards both queues and errors, size_mutex guards
 * loaded_size, and the semaphore wakes the worker when load_queue stops being empty or on
 * terminate. A failure on the worker is queued and thrown by a later sync.
 */
#include <algorithm>
#include <optional>
#include <utility>
#include "core/time.h"
#include "gl/resources/resource_manager.h"

namespace Qel::GL {

ResourceManager::LoadingThread::LoadingThread():
  Thread("ResourceManager")
{
  // The thread starts as soon as the object exists.
  launch();
}

ResourceManager::LoadingThread::~LoadingThread() {
  // The body waits on members that go before the base class could join it.
  terminate();
}

void ResourceManager::LoadingThread::add_resource(ManagedResource &record) {
  record.start_loading();
  {
    MutexLock lock(queue_mutex);
    // needs_sync decides which side runs the record's first step.
    if (record.loader->needs_sync())
      sync_queue.push_back(&record);
    else
      append_to_load_queue(record);
  }
  ++pending_count;
}

bool ResourceManager::LoadingThread::sync() {
  {
    MutexLock lock(queue_mutex);
    // At most one stored worker error is thrown per call, before any sync step runs.
    if (!errors.empty()) {
      resource_load_error error = errors.front();
      errors.pop_front();
      throw error;
    }
    const std::size_t waiting = load_queue.size();
    // capacity grows by one when the worker has nothing queued and pending_count has reached
    // capacity. It shrinks by one when more than two records wait, but never below 2 through this
    // branch. For example, capacity 4 with an empty queue and 4 pending becomes 5.
    if (!waiting && pending_count == capacity)
      ++capacity;
    else if (waiting > 2 && capacity > 2)
      --capacity;
  }

  bool finished_any = false;
  for (;;) {
    ManagedResource *record;
    {
      MutexLock lock(queue_mutex);
      if (sync_queue.empty())
        return finished_any;
      record = sync_queue.front();
    }
    // A record the worker failed only needs finishing here, because its error is already queued.
    bool complete = record->state == ManagedResource::LOAD_FAILED;
    if (!complete) {
      std::optional<resource_load_error> failure;
      try {
        complete = record->process(true);
      } catch (const std::exception &error) {
        failure.emplace(record->location.name, error);
      } catch (...) {
        failure.emplace(record->location.name, "unknown exception");
      }
      if (failure) {
        // Running the step again next frame would fail again, every frame, for ever.
        {
          MutexLock lock(queue_mutex);
          sync_queue.pop_front();
        }
        --pending_count;
        record->finish_loading(false);
        throw *failure;
      }
    }
    // Off the queue before the observers hear of it: one of them may remove the resource.
    {
      MutexLock lock(queue_mutex);
      sync_queue.pop_front();
      // An incomplete record goes back to the worker for its next step.
      if (!complete)
        append_to_load_queue(*record);
    }
    if (complete) {
      --pending_count;
      add_loaded_size(record->finish_loading(record->state == ManagedResource::LOAD_DONE));
      finished_any = true;
    }
  }
}

std::uint64_t ResourceManager::LoadingThread::take_loaded_size() {
  MutexLock lock(size_mutex);
  // Resetting to 0 makes each loaded byte reported only once.
  return std::exchange(loaded_size, 0);
}

void ResourceManager::LoadingThread::remove_resource(ManagedResource &record) {
  // The worker may be processing the front of load_queue unlocked, so this sleeps and retries
  // until the record is no longer there.
  while (!try_take_back(record))
    Time::sleep(1000);
  add_loaded_size(record.finish_loading(record.state == ManagedResource::LOAD_DONE));
}

void ResourceManager::LoadingThread::terminate() {
  if (terminated)
    return;
  // done is set before the signal, so a worker woken from the semaphore sees it and returns. The
  // queues are cleared only after join.
  done = true;
  semaphore.signal();
  join();
  MutexLock lock(queue_mutex);
  load_queue.clear();
  sync_queue.clear();
  terminated = true;
}

void ResourceManager::LoadingThread::main() {
  bool wait_first = false;
  while (!done) {
    // wait_first is set after the worker emptied load_queue, so it sleeps until something is
    // appended.
    if (wait_first)
      semaphore.wait();
    ManagedResource *record = nullptr;
    for (;;) {
      {
        MutexLock lock(queue_mutex);
        if (!load_queue.empty())
          record = load_queue.front();
      }
      if (record)
        break;
      if (done)
        return;
      semaphore.wait();
    }

    // Decoding runs unlocked; the rendering thread leaves the front entry alone.
    std::optional<resource_load_error> failure;
    try {
      // The record stays at the front of load_queue during this step, which is what makes
      // try_take_back wait.
      record->process(false);
    } catch (const std::exception &error) {
      failure.emplace(record->location.name, error);
    } catch (...) {
      failure.emplace(record->location.name, "unknown exception");
    }

    MutexLock lock(queue_mutex);
    if (failure) {
      errors.push_back(*failure);
      record->state = ManagedResource::LOAD_FAILED;
    }
    load_queue.pop_front();
    // Every worker step, failed or not, passes the record to the sync side, which finishes failed
    // records without running them.
    sync_queue.push_back(record);
    wait_first = load_queue.empty();
  }
}

bool ResourceManager::LoadingThread::try_take_back(ManagedResource &record) {
  MutexLock lock(queue_mutex);
  if (!load_queue.empty() && load_queue.front() == &record)
    return false;
  auto erase = [&](std::deque<ManagedResource *> &queue) {
    auto i = std::find(queue.begin(), queue.end(), &record);
    if (i == queue.end())
      return false;
    queue.erase(i);
    --pending_count;
    return true;
  };
  // A record found in neither queue still counts as taken back.
  if (!erase(load_queue))
    erase(sync_queue);
  return true;
}

void ResourceManager::LoadingThread::append_to_load_queue(ManagedResource &record) {
  const bool was_empty = load_queue.empty();
  load_queue.push_back(&record);
  // Signalling only on the change from empty suffices because the worker drains the queue before
  // it waits again.
  if (was_empty)
    semaphore.signal();
}

void ResourceManager::LoadingThread::add_loaded_size(std::uint64_t size) {
  if (!size)
    return;
  MutexLock lock(size_mutex);
  loaded_size += size;
}

}  // namespace Qel::GL
