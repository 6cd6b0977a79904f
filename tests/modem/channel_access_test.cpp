// When the station may open an exchange on its channel: after listening long enough since it
// was tuned, and once nothing has been heard (nor sent by itself) for the turnaround.
#include <gtest/gtest.h>

#include <algorithm>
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

// A radio told its channel slowly (keyed like its front panel) is not on it while the keys go
// out: what stops there to open an exchange waits for as long as that lasts, what is heard
// meanwhile (the frequency before) does not count, and the listen begins when the tune ends.
TEST(ChannelAccess, TheListenBeginsOnceTheRadioIsOnTheChannel) {
  test::TempDir dir;
  Station st(dir.path(), std::make_unique<SimClock>());
  StationScope scope(st);
  channel_access_block(1, 1000, false, false);
  channel_access_tuning(true);
  for (int64_t ms : {1100, 2000, 3000, 9000}) channel_access_block(2, ms, false, true);
  EXPECT_EQ(channel_access_wait_ms(2, 9400, true), kChannelListenMs) << "long after the retune, still tuning";
  EXPECT_EQ(channel_access_wait_ms(2, 9000, false), 0) << "the frequency before was heard, not this channel";
  channel_access_tuning(false);
  channel_access_block(2, 9100, false, false);
  EXPECT_EQ(channel_access_wait_ms(2, 9500, true), 1000);
  EXPECT_EQ(channel_access_wait_ms(2, 10500, true), 0);
}

// Two stations that waited for the same end draw their extra waits apart, in whole slots.
TEST(ChannelAccess, TheSpreadIsDrawnInSteps) {
  test::TempDir dir;
  Station st(dir.path(), std::make_unique<SimClock>());
  StationScope scope(st);
  bool differs = false;
  const int64_t first = channel_access_draw_spread_ms();
  for (int i = 0; i < 50; ++i) {
    const int64_t d = channel_access_draw_spread_ms();
    EXPECT_EQ(d % kChannelSpreadStepMs, 0);
    EXPECT_GT(d, 0) << "the channel's freeing itself is the turn of the exchange that goes on";
    EXPECT_LE(d, kChannelSpreadStepMs * kChannelSpreadSteps);
    differs = differs || d != first;
  }
  EXPECT_TRUE(differs);
}

// The one rule for a held request: it waits for the channel free; held by what others sent, it
// then waits its drawn slots too, and draws again when the channel is heard busy meanwhile (the
// station of another held request keyed first); held only by its own station's transmission it
// draws none. Its longest counts from when it was first held.
TEST(ChannelAccess, AHeldRequestWaitsItsSlotsAfterWhatOthersSent) {
  test::TempDir dir;
  Station st(dir.path(), std::make_unique<SimClock>());
  StationScope scope(st);
  struct Case {
    const char* what;
    bool others;  // what held it was another station's, else its own transmission
  } cases[] = {{"held by another station", true}, {"held by its own transmission", false}};
  int64_t t = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Listened to for long; something heard (or sent) until t + 1000.
    for (int64_t ms = t; ms <= t + 1000; ms += 100) channel_access_block(1, ms, !c.others, c.others);
    ChannelHold hold;
    EXPECT_EQ(channel_access_hold_ms(hold, 1, t + 1000, false), c.others ? kChannelQuietMs : kChannelQuietMs);
    EXPECT_EQ(hold.since_ms, t + 1000);
    // Quiet for the turnaround: only a request held by another station waits on, a whole slot
    // or more.
    const int64_t free_at = t + 1000 + kChannelQuietMs;
    const int64_t slots = channel_access_hold_ms(hold, 1, free_at, false);
    if (!c.others) {
      EXPECT_EQ(slots, 0);
      t = free_at + 60000;
      continue;
    }
    EXPECT_GE(slots, kChannelSpreadStepMs);
    EXPECT_LE(slots, kChannelSpreadStepMs * kChannelSpreadSteps);
    EXPECT_EQ(slots % kChannelSpreadStepMs, 0);
    EXPECT_EQ(channel_access_hold_ms(hold, 1, free_at + slots - 1, false), 1);
    // Another held station keys first, within the slots: this one waits for it, and draws anew.
    const int64_t other_key = free_at + slots / 2;
    channel_access_block(1, other_key, false, true);
    EXPECT_EQ(channel_access_hold_ms(hold, 1, other_key, false), kChannelQuietMs);
    const int64_t again = channel_access_hold_ms(hold, 1, other_key + kChannelQuietMs, false);
    EXPECT_GE(again, kChannelSpreadStepMs);
    EXPECT_EQ(channel_access_hold_ms(hold, 1, other_key + kChannelQuietMs + again, false), 0);
    EXPECT_FALSE(hold.spent(t + 1000 + kChannelWaitLongestMs - 1));
    EXPECT_TRUE(hold.spent(t + 1000 + kChannelWaitLongestMs));
    t = other_key + 60000;
  }
}

// A request that comes once the channel is free, while the slots of those held by what others
// sent still run, draws its own: keyed at once, it would meet one of them in its slot. Once
// the last of those slots has passed, or after the station's own transmission, it goes at once.
TEST(ChannelAccess, ARequestComingDuringOthersSlotsDrawsItsOwn) {
  struct Case {
    const char* what;
    bool others;     // the last transmission heard was another station's
    int64_t after;   // how long after the channel freed the request comes
    bool draws;
  } cases[] = {
      {"just after the channel freed", true, 100, true},
      {"in the last slot", true, kChannelSpreadStepMs * kChannelSpreadSteps - 100, true},
      {"after the last slot", true, kChannelSpreadStepMs * kChannelSpreadSteps, false},
      {"after the station's own transmission", false, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    Station st(dir.path(), std::make_unique<SimClock>());
    StationScope scope(st);
    for (int64_t ms = 0; ms <= 10000; ms += 100) channel_access_block(1, ms, !c.others && ms > 9000, c.others && ms > 9000);
    const int64_t now = 10000 + kChannelQuietMs + c.after;
    for (int64_t ms = 10100; ms <= now; ms += 100) channel_access_block(1, ms, false, false);
    ChannelHold hold;
    const int64_t wait = channel_access_hold_ms(hold, 1, now, false);
    EXPECT_EQ(hold.contended, c.draws);
    if (!c.draws) {
      EXPECT_EQ(wait, 0);
      continue;
    }
    // Its slots count from the channel's freeing, as the held requests' do (a slot drawn that
    // has passed already lets it go now).
    EXPECT_EQ(wait, std::max<int64_t>(hold.spread_ms - c.after, 0));
    if (c.after < kChannelSpreadStepMs) {
      EXPECT_GT(wait, 0);
    }
  }
}

// A net member's answer in its slot: not sent over another station's transmission that is none
// of the call's answers, heard for longer than it takes to hear it by the key (a run that began in
// an earlier slot is another transmission once its frame ended) or ended within the
// turnaround, or carrying a frame for another station than the caller. The call's end was heard at
// 10 s; the member answers at 18 s, the slots before its own begin at 12 and 15 s, their answers
// 2.5 s long, to ALFA.
TEST(ChannelAccess, AnAnswerInItsSlotIsNotSentOverATransmissionThatIsNoAnswer) {
  struct Span {
    int64_t from, to;  // heard, ms
  };
  struct Case {
    const char* what;
    std::vector<Span> heard;
    int64_t now;
    bool taken;
    int64_t key_lead = 0;  // from the decision to the key
    int64_t frame_end = -1;  // when a frame's end was decoded
    const char* to = nullptr;  // the address of a frame decoded at 17 s
  };
  const std::vector<AnswerSlot> earlier = {{2000, 2500}, {5000, 2500}};
  const Case cases[] = {
      {"nothing heard since the call", {{4000, 10000}}, 18000, false},
      {"the slots before answered in turn", {{4000, 10000}, {12500, 14800}, {15400, 17800}}, 18000, false},
      {"an answer before ran into this slot", {{4000, 10000}, {15400, 18000}}, 18000, false},
      {"a call begun between the slots, still heard", {{4000, 10000}, {16400, 18000}}, 18000, true},
      {"one begun before the call ended, heard after it", {{4000, 13000}}, 14000, true},
      {"a call between the slots, ended 1 s ago", {{4000, 10000}, {13500, 17000}}, 18000, true},
      {"one ended 2 s ago and more", {{4000, 10000}, {13500, 15900}}, 18000, false},
      {"one begun 0.6 s ago: not heard long enough to know it", {{4000, 10000}, {17400, 18000}}, 18000, false},
      {"one begun 0.6 s ago, a second into it by the key", {{4000, 10000}, {17400, 18000}}, 18000, true, 400},
      {"an answer before ended with its frame", {{4000, 10000}, {15400, 17700}}, 18000, false, 0, 17700},
      {"one heard on after the answer before ended its frame", {{4000, 10000}, {15400, 18000}}, 18000, true, 0, 16900},
      {"one begun in an earlier slot, on past that slot's answer", {{4000, 10000}, {12300, 18000}}, 18000, true},
      {"an answer before, to the caller", {{4000, 10000}, {15400, 18000}}, 18000, false, 0, -1, "ALFA"},
      {"one begun in an earlier slot, a frame for another station", {{4000, 10000}, {15400, 18000}}, 18000, true, 0, -1, "DELTA"},
      {"one heard on after the answer before ended its frame, for another station", {{4000, 10000}, {12400, 18000}}, 18000, true, 0, 15300, "DELTA"},
      {"an answer before, its address heard with another's characters", {{4000, 10000}, {15400, 18000}}, 18000, false, 0, -1, "DEL ALFA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    Station st(dir.path(), std::make_unique<SimClock>());
    StationScope scope(st);
    for (int64_t ms = 0; ms <= c.now; ms += 100) {
      const bool heard = std::any_of(c.heard.begin(), c.heard.end(), [ms](const Span& h) { return ms >= h.from && ms <= h.to; });
      channel_access_block(1, ms, false, heard);
      if (ms == c.frame_end) channel_access_frame_end(1);
      if (ms == 17000 && c.to != nullptr) channel_access_frame_to(1, c.to);
    }
    EXPECT_EQ(channel_access_slot_taken(1, c.now, c.key_lead, {10000, earlier, "ALFA"}), c.taken);
    // Not for a slot whose earlier answers cannot be known (no call end given), nor on another channel.
    EXPECT_FALSE(channel_access_slot_taken(1, c.now, c.key_lead, {INT64_MIN, earlier, "ALFA"}));
    EXPECT_FALSE(channel_access_slot_taken(2, c.now, c.key_lead, {10000, earlier, "ALFA"}));
  }
}

}  // namespace
}  // namespace vesk
