// The simulated clock moved by one thread while others sleep on it, start ticks and set its
// wall time: no wake-up is lost, and a tick started meanwhile runs at its own times.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace vesk {
namespace {

constexpr int64_t kMs = 1000000;

// Waits (yielding) until `ready`; a thread left waiting for good (a wake-up lost) ends the
// program after a long bound instead of hanging it.
template <typename Ready>
void wait_for(Ready ready) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > give_up) {
      std::fprintf(stderr, "a thread on the simulated clock never finished\n");
      std::abort();
    }
    std::this_thread::yield();
  }
}

// Advances in `step_ns` steps until `done`.
void advance_until(SimClock& clock, int64_t step_ns, const std::atomic<bool>& done) {
  wait_for([&] {
    clock.advance_ns(step_ns);
    return done.load();
  });
}

TEST(SimClockThreads, ASleeperStartingWhileTheClockMovesIsWokenByTheStepOntoItsDeadline) {
  // The clock moves in 1 ms steps while the sleeper starts to wait, and stops at the deadline:
  // a wake-up lost by that last step would leave the sleeper waiting for good.
  constexpr int kRounds = 2000;
  SimClock clock;
  std::atomic<int64_t> deadline{-1};
  std::atomic<int> woken{0};
  std::thread sleeper([&] {
    for (int i = 1; i <= kRounds; ++i) {
      const int64_t d = clock.mono_ns() + 3 * kMs;
      deadline = d;
      clock.sleep_until_ns(d);
      EXPECT_GE(clock.mono_ns(), d);
      woken = i;
    }
  });
  int64_t last = -1;
  for (int i = 1; i <= kRounds; ++i) {
    wait_for([&] { return deadline.load() > last; });
    last = deadline.load();
    while (clock.mono_ns() < last) clock.advance_ns(kMs);
    wait_for([&] { return woken.load() == i; });
  }
  sleeper.join();
  EXPECT_EQ(clock.mono_ns(), last);
}

TEST(SimClockThreads, ATickStartedWhileTheClockMovesRunsAtItsOwnTimes) {
  // Steps of 7 ms and a period of 10 ms: a tick run at the time an advance reached, instead
  // of at its own, would show as a whole number of steps.
  constexpr int64_t kStep = 7 * kMs, kPeriod = 10 * kMs;
  SimClock clock;
  for (int round = 0; round < 50; ++round) {
    std::atomic<bool> done{false};
    std::vector<int64_t> at;
    std::unique_ptr<TickSource> tick = clock.make_tick_source();
    std::thread starter([&] {
      ASSERT_TRUE(tick->start(kPeriod, [&] {
        at.push_back(clock.mono_ns());
        if (at.size() == 5) done = true;
      }));
    });
    advance_until(clock, kStep, done);
    starter.join();
    tick->stop();
    ASSERT_EQ(at.size(), 5u);
    EXPECT_EQ((at[0] - kPeriod) % kStep, 0) << "round " << round << ": started between two steps";
    for (std::size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], kPeriod) << "round " << round;
  }
}

TEST(SimClockThreads, WallTimeSetWhileTheClockMovesFollowsIt) {
  SimClock clock(0);
  std::atomic<bool> done{false};
  std::thread setter([&] {
    for (int i = 0; i < 1000; ++i) {
      clock.set_utc_ms(1000000);
      const int64_t utc = clock.utc_ms();
      EXPECT_GE(utc, 1000000);
    }
    done = true;
  });
  advance_until(clock, kMs, done);
  setter.join();
  const int64_t offset = clock.utc_ms() - clock.mono_ms();
  clock.advance_ms(5);
  EXPECT_EQ(clock.utc_ms() - clock.mono_ms(), offset);
}

}  // namespace
}  // namespace vesk
