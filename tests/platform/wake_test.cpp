#include "platform/wake.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"

namespace vesk {
namespace {

// A deadline far enough that reaching it means the notice was missed (a hang bound only).
constexpr int64_t kLong = 20'000'000'000LL;

int64_t in(RealClock& clock, int64_t ns) { return clock.mono_ns() + ns; }

// Notices given before a wait, one or several, make exactly one wait return notified; the
// next wait with nothing given runs to its deadline (no count left over keeps it ready), and
// a notice after that is not lost to the ones taken before it.
TEST(Wakeup, NoticesBeforeAWaitAreTakenOnceAndTheNextIsNotLost) {
  RealClock clock;
  Wakeup wake;
  for (int given : {1, 2, 5}) {
    for (int i = 0; i < given; ++i) wake.notify();
    EXPECT_TRUE(wake.wait_until(clock, in(clock, kLong))) << given << " notices";
    EXPECT_FALSE(wake.wait_until(clock, in(clock, 1'000'000))) << "after " << given << " notices";
  }
  wake.notify();
  EXPECT_TRUE(wake.wait_until(clock, kWakeNever));
}

// A notice from another thread wakes a wait under way (or about to start), round after round.
TEST(Wakeup, ANoticeFromAnotherThreadWakesTheWaiter) {
  RealClock clock;
  Wakeup wake, back;
  std::atomic<int> woken{0};
  std::thread waiter([&] {
    for (int round = 0; round < 200; ++round) {
      if (wake.wait_until(clock, in(clock, kLong))) ++woken;
      back.notify();
    }
  });
  for (int round = 0; round < 200; ++round) {
    wake.notify();
    ASSERT_TRUE(back.wait_until(clock, in(clock, kLong))) << "round " << round;
  }
  waiter.join();
  EXPECT_EQ(woken.load(), 200);
}

}  // namespace
}  // namespace vesk
