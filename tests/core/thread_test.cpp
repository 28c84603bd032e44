/*
 * Tests Qel::Thread, Qel::Mutex and Qel::Semaphore. FunctionThread runs a lambda as the thread
 * body, and the tests coordinate with it through semaphores: one tells the main thread the body is
 * running, another holds the body there while the main thread checks state. Durations use the
 * monotonic clock; thread names are read back from each thread's comm file.
 */
#include "core/thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>

#include "core/except.h"
#include "core/mutex.h"
#include "core/semaphore.h"
#include "core/time.h"

namespace {
namespace thread_test {

namespace {

// A thread running a given function; it joins in its own destructor, as subclasses
// should, so the body never outlives the members it uses.
class FunctionThread : public Qel::Thread {
public:
  // The body receives the thread itself, so it can poll is_killed.
  explicit FunctionThread(std::function<void(FunctionThread &)> body, const std::string &name = "")
      : Qel::Thread(name), body_(std::move(body)) {}
  ~FunctionThread() override { join(); }

  using Qel::Thread::is_killed;

private:
  void main() override { body_(*this); }

  std::function<void(FunctionThread &)> body_;
};

// Microseconds from CLOCK_MONOTONIC, which wall-clock changes do not move.
std::int64_t monotonic_micros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

// Empty when the file cannot be opened, as getline then stores nothing.
std::string read_comm(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

TEST(Thread, JoinWaitsForTheBody) {
  std::atomic<bool> ran{false};
  FunctionThread t([&](FunctionThread &) {
    Qel::Time::sleep(20000);
    ran = true;
  });
  t.launch();
  t.join();
  EXPECT_TRUE(ran);
  t.join();  // a second join does nothing
}

TEST(Thread, LaunchesOnlyOnce) {
  FunctionThread t([](FunctionThread &) {});
  t.launch();
  try {
    t.launch();
    FAIL() << "second launch accepted";
  } catch (const Qel::already_called &e) {
    // The message names the method called twice.
    EXPECT_STREQ(e.what(), "Thread::launch");
  }
  t.join();
  // Launching again after the body ended and was joined still throws.
  EXPECT_THROW(t.launch(), Qel::already_called);
}

TEST(Thread, UnlaunchedThreadJoinsNothing) {
  std::atomic<bool> ran{false};
  {
    FunctionThread t([&](FunctionThread &) { ran = true; });
    t.kill();
    t.join();
  }
  EXPECT_FALSE(ran);
}

TEST(Thread, NamesFittingTheSystemLimitAreCarried) {
  struct Case { std::string name; bool carried; };
  const Case cases[] = {
    {"fifteen-chars-x", true},    // 15 bytes: the system's limit
    {"sixteen-chars-xy", false},  // 16 bytes: refused, the thread stays unnamed
  };
  // A thread whose name was refused keeps this name inherited from the main thread.
  const std::string inherited = read_comm(gettid());
  for (const auto &c : cases) {
    // Limit 1 each: started says tid is stored, finish keeps the body alive while its comm file is
    // read.
    Qel::Semaphore started(1), finish(1);
    std::atomic<pid_t> tid{0};
    FunctionThread t([&](FunctionThread &) {
      tid = gettid();
      started.signal();
      finish.wait();
    }, c.name);
    t.launch();
    started.wait();
    EXPECT_EQ(read_comm(tid), c.carried ? c.name : inherited) << c.name;
    finish.signal();
    t.join();
  }
}

TEST(Thread, KillAsksARunningBodyToEnd) {
  Qel::Semaphore started(1);
  FunctionThread t([&](FunctionThread &self) {
    started.signal();
    while (!self.is_killed())
      Qel::Time::sleep(1000);
  });
  t.launch();
  started.wait();
  EXPECT_FALSE(t.is_killed());
  t.kill();
  EXPECT_TRUE(t.is_killed());
  t.join();
}

TEST(Thread, KillAfterTheBodyEndedDoesNothing) {
  FunctionThread t([](FunctionThread &) {});
  t.launch();
  // Give the body time to end, without joining: the thread is finished, not running.
  Qel::Time::sleep(100000);
  t.kill();
  // kill sets no flag once the body has ended.
  EXPECT_FALSE(t.is_killed());
  t.join();
}

TEST(Mutex, TrylockSeesAnotherHolder) {
  Qel::Mutex m;
  EXPECT_TRUE(m.trylock());
  std::atomic<int> other{-1};
  {
    // Leaving the scope joins t before other is read; trylock from another thread while the main
    // thread holds m gives 0.
    FunctionThread t([&](FunctionThread &) { other = m.trylock(); });
    t.launch();
  }
  EXPECT_EQ(other, 0);
  m.unlock();

  Qel::Semaphore locked(1), release(1);
  FunctionThread holder([&](FunctionThread &) {
    Qel::MutexLock lock(m);
    locked.signal();
    release.wait();
  });
  holder.launch();
  locked.wait();
  EXPECT_FALSE(m.trylock());
  release.signal();
  holder.join();
  EXPECT_TRUE(m.trylock());
  m.unlock();
}

TEST(Mutex, SerialisesIncrements) {
  Qel::Mutex m;
  long counter = 0;
  const int per_thread = 20000;
  // The read and the write are separate steps, so without the lock concurrent threads would lose
  // increments.
  auto body = [&](FunctionThread &) {
    for (int i = 0; i < per_thread; ++i) {
      Qel::MutexLock lock(m);
      long seen = counter;
      counter = seen + 1;
    }
  };
  {
    // The scope's end joins all four before counter is checked: 4 × 20000 = 80000.
    FunctionThread a(body), b(body), c(body), d(body);
    for (FunctionThread *t : {&a, &b, &c, &d})
      t->launch();
  }
  EXPECT_EQ(counter, 4L * per_thread);
}

TEST(Semaphore, CountNeverExceedsTheLimit) {
  for (unsigned limit : {1u, 3u}) {
    // Five signals leave exactly limit counts: 1 or 3 non-blocking waits succeed and the next
    // fails.
    Qel::Semaphore s(limit);
    for (int i = 0; i < 5; ++i)
      s.signal();
    for (unsigned i = 0; i < limit; ++i)
      EXPECT_TRUE(s.wait(0)) << limit;
    EXPECT_FALSE(s.wait(0)) << limit;
  }
}

TEST(Semaphore, WaitBlocksUntilTheNextSignal) {
  Qel::Semaphore s(1);
  s.signal();
  s.signal();
  s.signal();
  s.wait();  // passes at once: one count was kept
  std::atomic<bool> passed{false};
  FunctionThread waiter([&](FunctionThread &) {
    s.wait();
    passed = true;
  });
  waiter.launch();
  // After 30 ms the waiter is still blocked, showing the extra signals were not kept.
  Qel::Time::sleep(30000);
  EXPECT_FALSE(passed);
  s.signal();
  waiter.join();
  EXPECT_TRUE(passed);
}

TEST(Semaphore, TimedWaitGivesUpAfterItsTimeOut) {
  Qel::Semaphore s(1);
  std::int64_t start = monotonic_micros();
  EXPECT_FALSE(s.wait(10000));
  std::int64_t waited = monotonic_micros() - start;
  EXPECT_GE(waited, 9000);  // the wall-clock deadline is rounded to microseconds
  EXPECT_LT(waited, 1000000);

  s.signal();
  start = monotonic_micros();
  EXPECT_TRUE(s.wait(10000));
  EXPECT_LT(monotonic_micros() - start, 9000);
  EXPECT_FALSE(s.wait(0));  // the count went back to 0
}

TEST(Semaphore, TimedWaitTakesASignalGivenMeanwhile) {
  Qel::Semaphore s(1);
  FunctionThread t([&](FunctionThread &) {
    Qel::Time::sleep(20000);
    s.signal();
  });
  t.launch();
  EXPECT_TRUE(s.wait(5000000));
  t.join();
}

TEST(Semaphore, HugeTimeOutDoesNotOverflow) {
  Qel::Semaphore s(1);
  s.signal();
  // The deadline from an INT64_MAX timeout must not overflow; with a count present the wait
  // succeeds.
  EXPECT_TRUE(s.wait(INT64_MAX));
}

TEST(Semaphore, DeadlineAlreadyPassedGivesUpAtOnce) {
  // Negative timeouts down to INT64_MIN act as a deadline already past.
  for (std::int64_t timeout : {std::int64_t{-1}, std::int64_t{-3600} * 1000000, INT64_MIN}) {
    Qel::Semaphore s(1);
    EXPECT_FALSE(s.wait(timeout)) << timeout;
    s.signal();
    EXPECT_TRUE(s.wait(timeout)) << timeout;  // a count there is taken all the same
    EXPECT_FALSE(s.wait(timeout)) << timeout;
  }
}

}  // namespace

}  // namespace thread_test
}  // namespace
