// Channel access in the transmitter: the requests it holds for the channel, when it lets each
// go, and when it gives one up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modem/channel_access.h"
#include "modem/sound_card.h"
#include "radio/transmitter.h"
#include "tests/radio/radio_fixture.h"

namespace vesk {
namespace {

constexpr int kChannel = 3;

class ChannelTurnTest : public test::RadioFixture {
 protected:
  int64_t now() { return clock().mono_ms(); }
  // Station time moves on by `ms` in ticks, the consumer looking again at each; `heard` says
  // whether a block at that time carries another station's signal.
  void step_ms(int64_t ms, const std::function<bool(int64_t)>& heard) {
    for (const int64_t end = now() + ms; now() < end;) {
      clock().advance_to_ns((now() + 10) * 1000000);
      channel_access_block(kChannel, now(), false, heard(now()));
      transmitter_step();
    }
  }
  int busy_lines() const {
    int n = 0;
    for (std::size_t at = log().find("[CHANNEL BUSY: NOT FREE WITHIN 30 S]"); at != std::string::npos;
         at = log().find("[CHANNEL BUSY: NOT FREE WITHIN 30 S]", at + 1))
      ++n;
    return n;
  }
};

struct Decision {
  int64_t at = -1;
  bool go = false;
  int count = 0;
};

// Asks for the channel; the decision is noted with the station's time it came at.
uint64_t ask(ChannelTurn turn, bool never_given_up, Decision* d, SimClock* clock) {
  ChannelAsk a;
  a.turn = turn;
  a.channel = kChannel;
  a.after_tune = false;
  a.never_given_up = never_given_up;
  return transmitter_ask_channel(a, [d, clock](bool go) {
    d->at = clock->mono_ms();
    d->go = go;
    ++d->count;
  });
}

// Each request asked 5 s into a channel kept busy by others until `busy_until` (a serial-tone
// transmission being received until `burst_until`, a net call heard holding its answer slots
// until `reserved_until`): when it goes, or that it is given up (with one busy line).
TEST_F(ChannelTurnTest, EachRequestGoesAtItsTimeOrIsGivenUpOnce) {
  struct Case {
    const char* name;
    ChannelTurn turn;
    bool never_given_up;
    int64_t busy_until, burst_until, reserved_until;  // ms after the ask (0: none)
    int64_t go_from, go_by;                           // -1: given up at the longest
  } cases[] = {
      {"an opener on a free channel goes at once", ChannelTurn::Opens, false, 0, 0, 0, 0, 0},
      {"an opener waits for quiet, then slots", ChannelTurn::Opens, false, 8000, 0, 0, 8000 + 2000 + kChannelSpreadStepMs,
       8000 + 2000 + kChannelSpreadStepMs * kChannelSpreadSteps + 20},
      {"an opener keeps out of a heard net call's answer slots", ChannelTurn::Opens, false, 0, 0, 12000, 12000 + kChannelSpreadStepMs,
       12000 + kChannelSpreadStepMs * kChannelSpreadSteps + 20},
      {"an opener never free is given up at the longest", ChannelTurn::Opens, false, 90000, 0, 0, -1, -1},
      {"an answer goes at once into a busy channel", ChannelTurn::Answer, false, 90000, 0, 90000, 0, 0},
      {"an answer waits for a serial-tone reception's end", ChannelTurn::Answer, false, 0, 7000, 0, 7000, 7000 + 20},
      {"a clear in the own turn waits for the peer's long transmission, never given up",
       ChannelTurn::Answer, true, 0, 75000, 0, 75000, 75000 + 20},
      {"a clear outside its turn waits as long as the channel is busy, never given up", ChannelTurn::Opens, true,
       70000, 0, 0, 70000 + 2000 + kChannelSpreadStepMs,
       70000 + 2000 + kChannelSpreadStepMs * kChannelSpreadSteps + 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    step_ms(5000, [](int64_t) { return false; });
    clear();
    const int64_t t0 = now();
    if (c.burst_until > 0) {
      sound_card().modem_rx_channel = kChannel;
      sound_card().modem_rx_on = true;
    }
    if (c.reserved_until > 0) channel_access_reserve(kChannel, t0 + c.reserved_until);
    const auto heard = [&](int64_t t) { return t - t0 < c.busy_until; };
    channel_access_block(kChannel, t0, false, heard(t0));
    Decision d;
    const uint64_t ticket = ask(c.turn, c.never_given_up, &d, &clock());
    EXPECT_EQ(ticket == 0, c.go_by == 0);
    for (int64_t t = 0; ticket != 0 && t < 120000 && d.count == 0; t += 10) {
      if (c.burst_until > 0 && now() - t0 >= c.burst_until) sound_card().modem_rx_on = false;
      step_ms(10, heard);
    }
    step_ms(1000, heard);
    EXPECT_EQ(d.count, c.go_by == 0 ? 0 : 1) << "decided once, and not at all when let go at once";
    if (c.go_by == 0) {
      EXPECT_EQ(busy_lines(), 0);
    } else if (c.go_from < 0) {
      EXPECT_FALSE(d.go);
      EXPECT_GE(d.at - t0, kChannelWaitLongestMs);
      EXPECT_LE(d.at - t0, kChannelWaitLongestMs + 20);
      EXPECT_EQ(busy_lines(), 1);
    } else {
      EXPECT_TRUE(d.go);
      EXPECT_GE(d.at - t0, c.go_from);
      EXPECT_LE(d.at - t0, c.go_by);
      EXPECT_EQ(busy_lines(), 0);
    }
    sound_card().modem_rx_on = false;
    channel_access_reserve(kChannel, INT64_MIN);
    step_ms(10000, [](int64_t) { return false; });
  }
}

// Two openers held for the same busy channel are let go at different times after it frees, so
// they never key together; one withdrawn is never decided.
TEST_F(ChannelTurnTest, TwoHeldOpenersGoInTurnAndAWithdrawnOneNever) {
  step_ms(5000, [](int64_t) { return false; });
  const int64_t t0 = now();
  const auto heard = [&](int64_t t) { return t - t0 < 6000; };
  channel_access_block(kChannel, t0, false, true);
  Decision first, second, withdrawn;
  ASSERT_NE(ask(ChannelTurn::Opens, false, &first, &clock()), 0u);
  ASSERT_NE(ask(ChannelTurn::Opens, false, &second, &clock()), 0u);
  const uint64_t third = ask(ChannelTurn::Opens, false, &withdrawn, &clock());
  ASSERT_NE(third, 0u);
  EXPECT_EQ(transmitter_channel_requests_held(), 3);
  transmitter_withdraw_channel(third);
  for (int64_t t = 0; t < 60000 && (first.count == 0 || second.count == 0); t += 10) step_ms(10, heard);
  EXPECT_TRUE(first.go && second.go);
  EXPECT_GE(std::min(first.at, second.at) - t0, 6000 + kChannelQuietMs);
  EXPECT_GE(std::abs(first.at - second.at), 1000) << "never keyed together";
  EXPECT_EQ(withdrawn.count, 0);
  EXPECT_EQ(transmitter_channel_requests_held(), 0);
}

// A net call heard on the channel holds it for its answer slots also while the station listens
// on other channels meanwhile (a scan): back on it, an opener keeps out of those slots still.
TEST_F(ChannelTurnTest, AHeardNetCallHoldsItsChannelAcrossAScan) {
  step_ms(5000, [](int64_t) { return false; });
  const int64_t t0 = now();
  channel_access_reserve(kChannel, t0 + 12000);
  for (int channel : {kChannel + 1, kChannel + 2}) {
    for (const int64_t end = now() + 2000; now() < end;) {
      clock().advance_to_ns((now() + 10) * 1000000);
      channel_access_block(channel, now(), false, false);
    }
  }
  step_ms(2000, [](int64_t) { return false; });  // back, and listened to long enough
  Decision d;
  ASSERT_NE(ask(ChannelTurn::Opens, false, &d, &clock()), 0u) << "held for the call's slots";
  for (int64_t t = 0; t < 30000 && d.count == 0; t += 10) step_ms(10, [](int64_t) { return false; });
  EXPECT_TRUE(d.go);
  EXPECT_GE(d.at - t0, 12000);
  EXPECT_EQ(busy_lines(), 0);
}

}  // namespace
}  // namespace vesk
