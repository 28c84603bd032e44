/*
 * Tests Qel::Time: conversions between microsecond counts and timespec or timeval, now against
 * CLOCK_REALTIME, get_cpu_time against the process CPU clock, and sleep, including its error for
 * negative spans and its behaviour when signals interrupt it. SIGUSR1 handlers are installed with
 * sigaction and the old ones restored after each test.
 */
#include "core/time.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "core/except.h"

namespace {
namespace time_test {

namespace {

// Sub-microsecond nanoseconds are dropped.
std::int64_t micros_of(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

TEST(Time, ConversionsTruncateTowardZero) {
  struct Case { std::int64_t count; long sec, usec; };
  // For example, -1500000 becomes -1 s and -500000 µs, both fields negative, and not -2 s plus
  // 500000 µs.
  const Case cases[] = {
    {0, 0, 0},
    {2500000, 2, 500000},
    {-1500000, -1, -500000},
    {999999, 0, 999999},
    {-1, 0, -1},
    {1000000, 1, 0},
    {-3000000, -3, 0},
    {1700000000123456, 1700000000, 123456},
  };
  for (const auto &c : cases) {
    timespec ts = Qel::Time::to_timespec(c.count);
    EXPECT_EQ(ts.tv_sec, c.sec) << c.count;
    EXPECT_EQ(ts.tv_nsec, c.usec * 1000) << c.count;
    timeval tv = Qel::Time::to_timeval(c.count);
    EXPECT_EQ(tv.tv_sec, c.sec) << c.count;
    EXPECT_EQ(tv.tv_usec, c.usec) << c.count;
    // from_timeval must undo to_timeval exactly, negative counts included.
    EXPECT_EQ(Qel::Time::from_timeval(tv), c.count);
  }
}

TEST(Time, NowFollowsTheWallClock) {
  std::int64_t before = micros_of(CLOCK_REALTIME);
  Qel::Time::Instant t = Qel::Time::now();
  std::int64_t after = micros_of(CLOCK_REALTIME);
  EXPECT_LE(before, t);
  EXPECT_LE(t, after);

  Qel::Time::Instant last = Qel::Time::now();
  for (int i = 0; i < 10000; ++i) {
    Qel::Time::Instant next = Qel::Time::now();
    ASSERT_GE(next, last);
    last = next;
  }
}

TEST(Time, CpuTimeAgreesWithTheProcessClock) {
  Qel::Time::Duration cpu_before = Qel::Time::get_cpu_time();
  std::int64_t clock_before = micros_of(CLOCK_PROCESS_CPUTIME_ID);
  // Burn about 100 ms of CPU.
  volatile unsigned sink = 0;
  // The clock is read after each 1000 additions until 100 ms of CPU is used; sink is volatile so
  // the loop is kept.
  while (micros_of(CLOCK_PROCESS_CPUTIME_ID) - clock_before < 100000)
    for (int i = 0; i < 1000; ++i)
      sink = sink + i;
  Qel::Time::Duration cpu_used = Qel::Time::get_cpu_time() - cpu_before;
  std::int64_t clock_used = micros_of(CLOCK_PROCESS_CPUTIME_ID) - clock_before;
  // getrusage and the process CPU clock count the same time, to within a clock tick.
  EXPECT_NEAR(static_cast<double>(cpu_used), static_cast<double>(clock_used), 20000.0);
}

TEST(Time, SleepLastsAtLeastTheSpan) {
  std::int64_t start = micros_of(CLOCK_MONOTONIC);
  Qel::Time::sleep(0);
  EXPECT_LT(micros_of(CLOCK_MONOTONIC) - start, 50000);

  start = micros_of(CLOCK_MONOTONIC);
  Qel::Time::sleep(20000);
  EXPECT_GE(micros_of(CLOCK_MONOTONIC) - start, 20000);
}

TEST(Time, NegativeSleepThrowsWithTheSystemText) {
  const std::string want = std::string("nanosleep: ") + std::strerror(EINVAL);
  // Whole and fractional negative spans alike give EINVAL from nanosleep, reported as "nanosleep:
  // " plus the system text with code -1.
  for (Qel::Time::Duration span : {-1LL, -1500000LL, -1000000LL}) {
    try {
      Qel::Time::sleep(span);
      ADD_FAILURE() << "no exception for " << span;
    } catch (const Qel::system_error &e) {
      EXPECT_EQ(e.what(), want) << span;
      EXPECT_EQ(e.code(), -1);
    }
  }
}

// The signal handler increments it while the test thread reads it, hence atomic.
std::atomic<int> signals_seen{0};
void count_signal(int) { ++signals_seen; }

TEST(Time, SignalsDoNotLengthenASleep) {
  struct sigaction action = {}, old_action;
  action.sa_handler = count_signal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old_action), 0);
  signals_seen = 0;

  // Signal the sleeper every 20 ms (giving up after a second). A sleep that started
  // over after each signal would last until the signals stop; one that sleeps only
  // the remainder ends after its 200 ms.
  pthread_t sleeper = pthread_self();
  std::atomic<bool> done{false};
  // done is checked before each signal; the main thread sets it, joins, and only then restores the
  // old handler.
  std::thread pest([&] {
    for (int i = 0; i < 50 && !done; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (!done)
        pthread_kill(sleeper, SIGUSR1);
    }
  });
  std::int64_t start = micros_of(CLOCK_MONOTONIC);
  Qel::Time::sleep(200000);
  std::int64_t slept = micros_of(CLOCK_MONOTONIC) - start;
  done = true;
  pest.join();
  sigaction(SIGUSR1, &old_action, nullptr);

  // At 20 ms intervals a 200 ms sleep sees several signals; three is a margin-safe floor.
  EXPECT_GE(signals_seen, 3);
  EXPECT_GE(slept, 200000);
  // The signals can go on for a second, so a sleep restarted in full after each one would exceed
  // 500 ms.
  EXPECT_LT(slept, 500000);
}

TEST(Time, InterruptedSleepSleepsTheRemainder) {
  struct sigaction action = {}, old_action;
  action.sa_handler = count_signal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old_action), 0);
  signals_seen = 0;

  // One signal halfway through a 400 ms sleep: the sleep ends near 400 ms, not 600.
  pthread_t sleeper = pthread_self();
  std::thread pest([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pthread_kill(sleeper, SIGUSR1);
  });
  std::int64_t start = micros_of(CLOCK_MONOTONIC);
  Qel::Time::sleep(400000);
  std::int64_t slept = micros_of(CLOCK_MONOTONIC) - start;
  pest.join();
  sigaction(SIGUSR1, &old_action, nullptr);

  // A sleep restarted after the signal would last 200 + 400 = 600 ms; 550 ms separates that from
  // sleeping only the remaining 200 ms.
  EXPECT_EQ(signals_seen, 1);
  EXPECT_GE(slept, 400000);
  EXPECT_LT(slept, 550000);
}

}  // namespace

}  // namespace time_test
}  // namespace
