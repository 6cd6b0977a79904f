// Net and group calls heard between other stations hold the channel through their answer slots
// and the caller's acknowledgement, and no longer.
#include "ale/link/heard_net_call.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "ale/engine/events.h"
#include "ale/frames/frame_events.h"
#include "ale/link/ale_timing.h"
#include "ale/link/link_state.h"
#include "ale/link/state_machine.h"
#include "db/scan.h"
#include "db/tables.h"
#include "tests/ale/link_fixture.h"

namespace vesk {
namespace {

class HeardNetCallTest : public test::LinkFixture {
 protected:
  HeardNetCallTest() {
    for (const char* name : {"ALF", "BRV", "CHL", "DLT"}) db_add_other_address(name, 0, 0, 0);
    db_set_own_address_at("ME", 0);
    const char* net[] = {"SQUAD", "ME", "ALF", "BRV", "CHL"};
    db_add_net_from_list(net, 5);
    frame_event_state().hooks.heard_call_ended = ale_heard_call_ended;
  }
  // A frame from `caller` to `called`, ending with TIS (or TWAS), heard whole; `section`: the
  // parser found the called addresses (a frame that names this station is for it; a group's
  // THRU words twice, its calling cycle closed); `cycles` calling cycles of the called addresses
  // (more than one: a scanning call).
  static void heard(const char* caller, std::initializer_list<const char*> called, bool tis = true,
                    bool section = false, int cycles = 1) {
    ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
    if (section && called.size() > 1) {
      for (int pass = 0; pass < 2; ++pass)
        for (const char* a : called) ale_frame_event_text(EV_RX_THRU, a);
    } else {
      for (int i = 0; i < cycles; ++i)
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

// A station that missed a call hears only an answer: a frame between two members of a net it
// knows that answers nothing it heard between the two may be a slotted answer, and holds the
// channel as a member's answer does until the caller speaks again. One that follows a frame
// between the same two stations is their own exchange; a scanning call is a call.
TEST_F(HeardNetCallTest, AnAnswerToACallNotHeardHoldsTheChannelUntilTheCallerSpeaks) {
  const int slot_ms = ale_tw_ms(ale_response_word_count("ALF", "BRV", 0));
  struct Frame {
    const char* from;
    const char* to;
    int64_t after_ms;  // heard this long after the frame before
    int cycles = 1;
  };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    bool held;  // after the last frame
  };
  const Case cases[] = {
      {"an answer alone", {{"BRV", "ALF", 0}}, true},
      {"the response to a call heard", {{"ALF", "BRV", 0}, {"BRV", "ALF", 500}}, false},
      {"a reply inside a link", {{"BRV", "ALF", 0}, {"ALF", "BRV", 500}, {"BRV", "ALF", 500}}, false},
      {"an answer long after the two last spoke", {{"ALF", "BRV", 0}, {"BRV", "ALF", 30000}}, true},
      {"an answer after another pair's frame", {{"CHL", "DLT", 0}, {"BRV", "ALF", 500}}, true},
      {"a second member's answer", {{"BRV", "ALF", 0}, {"CHL", "ALF", 2 * slot_ms}}, true},
      {"the same answer again", {{"BRV", "ALF", 0}, {"BRV", "ALF", 1000}, {"BRV", "ALF", 1000}}, false},
      {"a frame between stations of no net known here", {{"DLT", "ALF", 0}}, false},
      {"the caller's acknowledgement", {{"BRV", "ALF", 0}, {"ALF", "BRV", 500}}, false},
      {"a scanning call", {{"BRV", "ALF", 0, 3}}, false},
      {"the caller's net call after the answer", {{"BRV", "ALF", 0}, {"ALF", "CREW", 500}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db_select_channel(2);  // what was held on channel 1 before is not looked at
    heard("DLT", {"CHL"});
    db_select_channel(1);
    advance(60000);
    for (const Frame& f : c.frames) {
      advance(f.after_ms);
      heard(f.from, {f.to}, true, false, f.cycles);
    }
    if (c.held) {
      EXPECT_GE(held_ms(), 2 * slot_ms + 1000) << "the caller's own place, a member's slot and the acknowledgement";
      EXPECT_LT(held_ms(), 6 * slot_ms + 5000) << "not for ever";
    } else {
      EXPECT_EQ(held_ms(), 0);
    }
  }
  // The hold is the channel's, and the caller's clear ends it.
  advance(60000);
  heard("BRV", {"ALF"});
  db_select_channel(2);
  EXPECT_EQ(held_ms(), 0);
  db_select_channel(1);
  EXPECT_GT(held_ms(), 0);
  heard("ALF", {"BRV"}, false);
  EXPECT_EQ(held_ms(), 0);
}

// The same answer heard by a station in a net exchange of its own: once its own call is on the
// air the frame is taken for that exchange's, but while its own net call inside a link still
// waits for the channel nothing of its exchange has gone out, and the answer holds the channel
// for the other call's slots as it would in LINKED IDLE (keyed there, the call went over the
// next member's answer).
TEST_F(HeardNetCallTest, AnOwnNetCallWaitingForTheChannelKeepsOutOfAnotherCallsSlots) {
  struct Case {
    const char* name;
    int state;
    bool key_held;  // the own frame's key waits for the channel
    bool held;      // the channel is held for the answer's call
  };
  const Case cases[] = {
      {"linked, idle", ALE_STATE_LINKED_IDLE, false, true},
      {"its own net call waiting for the channel", ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME, true, true},
      {"its own net call being sent", ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME, false, false},
      {"waiting for its own net call's answers", ALE_STATE_NET_LINKED_WAIT_RESPONSE, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    advance(60000);
    ale_set_link_state(c.state);
    state_machine().key_held = c.key_held;
    heard("BRV", {"ALF"});
    EXPECT_EQ(held_ms() > 0, c.held);
    state_machine().key_held = false;
    heard("ALF", {"BRV"}, false);
  }
}

}  // namespace
}  // namespace vesk
