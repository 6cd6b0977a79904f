// The resources' one lifecycle: the back-off of a resource that is out, which only work done
// for a while (never an open alone) starts again, and the operator told once for each reason.
#include <gtest/gtest.h>

#include <vector>

#include "platform/resource.h"

namespace vesk {
namespace {

constexpr int64_t kMs = 1000000;

// The waits between the tries of a resource lost at 0 that keeps failing: 1 s after the loss,
// doubling to 30 s and staying there.
TEST(Resource, AResourceOutIsTriedAgainAtWaitsDoublingToHalfAMinute) {
  ResourceLife life;
  int64_t now = 0;
  life.ready(now);
  life.went_out(ResourceState::Lost, now);
  EXPECT_EQ(life.state(), ResourceState::Lost);
  std::vector<int64_t> waits;
  for (int i = 0; i < 8; ++i) {
    const int64_t due = life.retry_due_ns();
    EXPECT_FALSE(life.retry_due(due - 1));
    ASSERT_TRUE(life.retry_due(due));
    waits.push_back((due - now) / kMs);
    now = due;
    life.opening();
    EXPECT_EQ(life.retry_due_ns(), kResourceNever) << "an open under way is not tried again";
    life.retry_failed(now);
    EXPECT_EQ(life.state(), ResourceState::Lost) << "a failed try leaves it as it went";
  }
  EXPECT_EQ(waits, (std::vector<int64_t>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
}

// A resource that opens again and goes out again: the wait goes on doubling unless it did its
// work for a while in between (a stall that reopens at once backs off as any loss does).
TEST(Resource, OnlyWorkDoneForAWhileStartsTheBackOffAgain) {
  struct Case {
    const char* what;
    int64_t carried_after_ms;  // after each open, its work seen this long after; -1 none
    std::vector<int64_t> waits;
  };
  const Case cases[] = {
      {"opens and stalls at once", -1, {1000, 2000, 4000, 8000, 16000, 30000}},
      {"carries a moment, then stalls", 500, {1000, 2000, 4000, 8000, 16000, 30000}},
      {"carries for a while, then is lost", kResourceSteadyMs, {1000, 1000, 1000, 1000, 1000, 1000}},
  };
  for (const Case& c : cases) {
    ResourceLife life;
    int64_t now = 0;
    life.ready(now);
    life.carried(int64_t{kResourceSteadyMs} * kMs);
    now = int64_t{kResourceSteadyMs} * kMs;
    std::vector<int64_t> waits;
    for (std::size_t i = 0; i < c.waits.size(); ++i) {
      life.went_out(ResourceState::Stalled, now);
      const int64_t due = life.retry_due_ns();
      waits.push_back((due - now) / kMs);
      now = due;
      life.opening();
      life.ready(now);
      EXPECT_FALSE(life.out());
      if (c.carried_after_ms >= 0) life.carried(now + c.carried_after_ms * kMs);
      now += 3000 * kMs;
    }
    EXPECT_EQ(waits, c.waits) << c.what;
  }
}

TEST(Resource, TheOperatorIsToldOnceForEachReasonAndAgainAfterItWorked) {
  ResourceLife life;
  EXPECT_TRUE(life.tell("port 3: no such device"));
  EXPECT_FALSE(life.tell("port 3: no such device"));
  EXPECT_TRUE(life.tell("port 3: permission denied"));
  life.forget_told();
  EXPECT_TRUE(life.tell("port 3: permission denied"));
  // Opened again: told again only once it has worked for a while.
  life.ready(0);
  life.carried(1000 * kMs);
  EXPECT_FALSE(life.tell("port 3: permission denied"));
  life.carried(int64_t{kResourceSteadyMs} * kMs);
  EXPECT_TRUE(life.tell("port 3: permission denied"));
  // Something else wanted: told anew and backed off from the first wait.
  life.went_out(ResourceState::Missing, 0);
  life.went_out(ResourceState::Missing, 0);
  life.restart();
  EXPECT_TRUE(life.tell("port 3: permission denied"));
  life.went_out(ResourceState::Missing, 0);
  EXPECT_EQ(life.retry_due_ns(), 1000 * kMs);
  life.retry_now(5);
  EXPECT_EQ(life.retry_due_ns(), 5);
}

}  // namespace
}  // namespace vesk
