// When the station may open an exchange on its channel: after listening long enough since it
// was tuned, and once nothing has been heard (nor sent by itself) for the turnaround.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "modem/channel_access.h"
#include "platform/station.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

struct Block {
  int channel;
  int64_t ms;
  bool transmitting, heard;
};

TEST(ChannelAccess, OpeningWaitsForListeningAndQuiet) {
  struct Case {
    const char* what;
    std::vector<Block> blocks;
    int channel;
    int64_t now;
    bool after_tune;
    int64_t wait;
  };
  const Case cases[] = {
      {"no block received yet: the input's readiness decides", {}, 1, 5000, true, 0},
      {"tuned 0.5 s ago, quiet", {{1, 1000, false, false}, {1, 1500, false, false}}, 1, 1500, true, 1000},
      {"tuned long ago, quiet", {{1, 1000, false, false}, {1, 9000, false, false}}, 1, 9000, true, 0},
      {"another channel than the one listened to", {{1, 1000, false, false}}, 2, 9000, true, kChannelListenMs},
      {"something heard 0.5 s ago", {{1, 1000, false, false}, {1, 8500, false, true}}, 1, 9000, true, 1500},
      {"own transmission ended 0.5 s ago", {{1, 1000, false, false}, {1, 8500, true, false}}, 1, 9000, true, 1500},
      {"a station sending where it stands waits for quiet only", {{1, 8000, false, false}}, 1, 8500, false, 0},
      {"and for what it heard", {{1, 1000, false, false}, {1, 8500, false, true}}, 1, 9000, false, 1500},
      {"retuned: what was heard on the channel left does not count",
       {{1, 1000, false, false}, {1, 8500, false, true}, {2, 8600, false, false}}, 2, 9000, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    Station st(dir.path(), std::make_unique<SimClock>());
    StationScope scope(st);
    for (const Block& b : c.blocks) channel_access_block(b.channel, b.ms, b.transmitting, b.heard);
    EXPECT_EQ(channel_access_wait_ms(c.channel, c.now, c.after_tune), c.wait);
  }
}

// Two stations that waited for the same end draw their extra waits apart, in whole steps.
TEST(ChannelAccess, TheSpreadIsDrawnInSteps) {
  test::TempDir dir;
  Station st(dir.path(), std::make_unique<SimClock>());
  StationScope scope(st);
  bool differs = false;
  const int64_t first = channel_access_draw_spread_ms();
  for (int i = 0; i < 50; ++i) {
    const int64_t d = channel_access_draw_spread_ms();
    EXPECT_EQ(d % kChannelSpreadStepMs, 0);
    EXPECT_LT(d, kChannelSpreadStepMs * kChannelSpreadSteps);
    differs = differs || d != first;
  }
  EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace vesk
