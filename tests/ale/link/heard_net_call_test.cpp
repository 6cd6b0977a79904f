// Net and group calls heard between other stations hold the channel through their answer slots
// and the caller's acknowledgement, and no longer.
#include "ale/link/heard_net_call.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "ale/engine/events.h"
#include "ale/frames/frame_events.h"
#include "ale/link/ale_timing.h"
#include "db/scan.h"
#include "db/tables.h"
#include "tests/ale/link_fixture.h"

namespace vesk {
namespace {

class HeardNetCallTest : public test::LinkFixture {
 protected:
  HeardNetCallTest() {
    for (const char* name : {"ALF", "BRV", "CHL", "DLT"}) db_add_other_address(name, 0, 0, 0);
    frame_event_state().hooks.heard_call_ended = ale_heard_call_ended;
  }
  // A frame from `caller` to `called`, ending with TIS (or TWAS), heard whole; `section`: the
  // parser found the called addresses (a frame that names this station is for it; a group's
  // THRU words twice, its calling cycle closed).
  static void heard(const char* caller, std::initializer_list<const char*> called, bool tis = true,
                    bool section = false) {
    ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
    if (section && called.size() > 1) {
      for (int pass = 0; pass < 2; ++pass)
        for (const char* a : called) ale_frame_event_text(EV_RX_THRU, a);
    } else {
      for (const char* a : called) ale_frame_event_text(EV_RX_TO, a);
    }
    if (section) ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(tis ? EV_RX_THIS_IS : EV_RX_THIS_WAS, caller);
    ale_frame_event_text(EV_RX_FRAME_END, "");
  }
  int64_t now() { return st_.clock().mono_ms(); }
  // How long from now the channel is held (0 when it is not).
  int64_t held_ms() {
    const int64_t until = ale_heard_call_holds_until_ms();
    return until > now() ? until - now() : 0;
  }
  void advance(int64_t ms) { st_.sim_clock()->advance_ms(ms); }
};

// A group call is held through every slot that its stations count (their wait for the
// acknowledgement), and for the acknowledgement after it; a call to a station this one knows
// holds nothing beyond its answer, as before.
TEST_F(HeardNetCallTest, AGroupCallHoldsTheChannelThroughItsSlotsAndAcknowledgement) {
  heard("ALF", {"BRV", "CHL"});
  ale_twan_group({"BRV", "CHL"}, "ALF");
  const int twan = ale_twan_period_ms();
  EXPECT_GT(held_ms(), twan + 1000);
  EXPECT_LT(held_ms(), twan + 10000) << "not for ever";
  // An answer in the first slot keeps the hold; the caller's acknowledgement ends it.
  advance(4000);
  heard("BRV", {"ALF"});
  EXPECT_GT(held_ms(), twan - 4000);
  heard("ALF", {"BRV"});
  EXPECT_EQ(held_ms(), 0);
  heard("ALF", {"BRV"});
  EXPECT_EQ(held_ms(), 0) << "a call to a known station";
}

// A call to an address this station does not know may be a net's. Answered by that address, it
// was an individual call; answered by another station, it is a net's, and each answer holds the
// channel for the caller's own place, the next member's slot and the acknowledgement. The
// caller's acknowledgement or its clear ends the hold; the hold is the channel's.
TEST_F(HeardNetCallTest, ACallToAnUnknownAddressIsHeldAsANetsUntilItsAcknowledgement) {
  const int slot_ms = ale_tw_ms(ale_response_word_count("ALF", "ALF", 0));
  heard("ALF", {"XRAY"});
  EXPECT_GE(held_ms(), 3 * slot_ms) << "until a first member's answer can have been heard";
  heard("XRAY", {"ALF"});
  EXPECT_EQ(held_ms(), 0) << "XRAY answered: an individual call";

  struct Case {
    const char* name;
    bool clear;
  };
  for (const Case c : {Case{"acknowledged", false}, Case{"cleared", true}}) {
    SCOPED_TRACE(c.name);
    heard("ALF", {"TEAM"});
    advance(3 * slot_ms);
    heard("BRV", {"ALF"});
    EXPECT_GE(held_ms(), 2 * slot_ms + 1000);
    db_select_channel(2);
    EXPECT_EQ(held_ms(), 0) << "another channel";
    db_select_channel(1);
    advance(2 * slot_ms);
    heard("DLT", {"ALF"});
    EXPECT_GE(held_ms(), 2 * slot_ms + 1000);
    if (c.clear) heard("ALF", {"BRV", "DLT"}, false);
    else heard("ALF", {"BRV", "DLT"});
    EXPECT_EQ(held_ms(), 0);
  }
}

// A net or group call that names this station holds the channel the same way for what this
// station opens (its own answer goes in its slot): a member busy with its own exchange (a clear
// waiting for the channel) keyed it into the other members' slots. The caller's next frame for
// it, or one naming the others only, ends the hold.
TEST_F(HeardNetCallTest, ACallNamingThisStationHoldsTheChannelUntilItsCallersNextFrame) {
  db_add_own_address("ME");
  const char* crew[] = {"CREW", "ALF", "ME", "BRV"};
  ASSERT_EQ(db_add_net_from_list(crew, 4), 1);
  FrameEventHooks& hooks = frame_event_state().hooks;
  hooks.slots_net = [](int net, const char* caller) { ale_twan_net(net, caller); };
  hooks.slots_group = [](const AddressList& list, const char* caller) { ale_twan_group(list, caller); };
  struct Case {
    const char* name;
    std::initializer_list<const char*> call;
    std::initializer_list<const char*> next;
    bool next_tis;
  };
  for (const Case& c : {Case{"net call, acknowledged", {"CREW"}, {"ME"}, true},
                        Case{"group call, the others acknowledged", {"ME", "BRV"}, {"BRV"}, true},
                        Case{"net call, cleared", {"CREW"}, {"ME"}, false}}) {
    SCOPED_TRACE(c.name);
    heard("ALF", c.call, true, true);
    const int twan = ale_twan_period_ms();
    EXPECT_GT(held_ms(), twan + 1000) << "the slots, then the acknowledgement";
    EXPECT_LT(held_ms(), twan + 10000) << "not for ever";
    advance(twan);
    const bool for_me = std::string(*c.next.begin()) == "ME";
    heard("ALF", c.next, c.next_tis, for_me);
    EXPECT_EQ(held_ms(), 0);
  }
}

}  // namespace
}  // namespace vesk
