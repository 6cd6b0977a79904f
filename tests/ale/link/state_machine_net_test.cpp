// The link state machine's net, group and allcall calls with their slotted responses, from
// scanning and inside a link, driven by received frames and timers on one station.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ale/link/ale_timing.h"
#include "ale/link/amd_retry.h"
#include "ale/link/call_setup.h"
#include "ale/engine/events.h"
#include "ale/frames/frame_sections.h"
#include "ale/link/link_state.h"
#include "ale/link/state_machine.h"
#include "ale/link/state_machine_linked.h"
#include "ale/engine/timer.h"
#include "db/log.h"
#include "db/options.h"
#include "db/tables.h"
#include "modem/channel_access.h"
#include "modem/fsk8.h"
#include "modem/sound_card.h"
#include "tests/ale/link/linked_states_fixture.h"

namespace vesk::test {
namespace {

TEST_F(LinkedStatesTest, NetCallCollectsSlottedResponsesAndAcknowledges) {
  start_scanning();
  ale_call_address("NETA", "");
  run_ms(3000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_RESPONSE);
  ASSERT_EQ(frames.size(), 1u);
  for (const char* member : {"A1", "A2", "A3"}) receive_reply(member);
  EXPECT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_RESPONSE) << "every slot is heard out";
  EXPECT_TRUE(ale_called_list().empty() || ale_called_list() == std::vector<std::string>{""});
  run_ms(20000);
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  ASSERT_EQ(frames.size(), 2u) << "the call and the acknowledgement";
  // The acknowledgement is queued at 40 ms, ahead of its keying at 370 ms: the sound card's
  // two queued blocks keep it off the air until after the keying (the vesk-ale-sim test).
  EXPECT_FALSE(keyed_at_send[1]);
  EXPECT_EQ(ale_linked_count(), 3);
  for (const char* member : {"A1", "A2", "A3"}) EXPECT_TRUE(logged(std::string("[LINKED  ][") + member));
  EXPECT_EQ(states, (std::vector<int>{2, 5, 19, 22, 20, 11}));
}

// The caller's acknowledgement goes in its turn after the answer slots, but never over another
// station's transmission that took the turn (a station that missed the call, calling into the
// quiet slots, or keyed in the slot of a member whose answer was never read): it waits for the
// channel to be quiet for the turnaround after it, then goes.
TEST_F(LinkedStatesTest, NetCallersAcknowledgementWaitsForTheQuietAfterAnotherStationsCall) {
  struct Case {
    const char* what;
    bool heard;           // a transmission heard after A1's answer
    bool past_slots;      // begun 1.5 s after the last slot begins, later than an answer there;
                          // otherwise 0.5 s after A3's (counted without LQA) begins
    int64_t length;       // 0: to 1.5 s past the responses' wait
    bool a3_answers;      // its end is A3's answer, read
    bool waits;           // the acknowledgement waits for the quiet after it
  };
  const Case cases[] = {
      {"nothing heard but the answer", false, false, 0, false, false},
      {"a call heard from inside the last slot to past it", true, true, 0, false, true},
      {"one heard in the slot of a member whose answer was not read", true, false, 1500, false, true},
      {"the answer of the member in that slot, read", true, false, 1500, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_scanning();
    const std::size_t sent = frames.size();
    ale_call_address("NETA", "");
    // The call waits its slots after what the case before heard.
    for (int i = 0; i < 150 && ale_link_state() != ALE_STATE_NET_WAIT_RESPONSE; ++i) run_ms(100);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_RESPONSE);
    receive_reply("A1");
    int start = 0, length = 0;
    ASSERT_TRUE(ale_net_answer_slot_tw(call_setup().peer_net, ale_own_address_text(), "A3", 0, &start, &length));
    int64_t slot = static_cast<int64_t>(start * kAleTwMs) + 500;
    if (c.past_slots)
      for (const AnswerSlot& s : ale_net_answer_slots(call_setup().peer_net, ale_own_address_text()))
        slot = std::max<int64_t>(slot, s.start_ms + 1500);
    const int64_t from = linked_states().replies_from_ms + static_cast<int64_t>(3 * kAleTwMs) + slot;
    const int64_t waits_end = linked_states().replies_from_ms + ale_twrn_period_ms();
    ASSERT_LT(from, waits_end);
    const int64_t heard_to = c.length > 0 ? from + c.length : waits_end + 1500;
    ASSERT_GT(heard_to + kChannelQuietMs, waits_end) << "the quiet after it ends past the responses' wait";
    int64_t acked_at = -1;
    bool answered = false;
    for (int64_t now = clock().mono_ms(); now < heard_to + 5000 && acked_at < 0; now = clock().mono_ms()) {
      channel_access_block(db_current_channel_index(), now, false, c.heard && now >= from && now <= heard_to);
      if (c.a3_answers && now > heard_to && !std::exchange(answered, true)) receive_frame("ME", "A3");
      run_ms(kTickMs);
      if (frames.size() == sent + 2) acked_at = clock().mono_ms();
    }
    ASSERT_GE(acked_at, 0) << "the acknowledgement goes";
    if (c.waits) EXPECT_GE(acked_at, heard_to + kChannelQuietMs);
    else EXPECT_LT(acked_at, std::max(waits_end, heard_to) + 500);
    ale_abort();
    run_ms(500);
  }
}

// A member calling this station on its own (a scanning call, this station's address repeated)
// while the net's answers are collected has not answered the net call: it is neither linked
// nor named in the acknowledgement.
TEST_F(LinkedStatesTest, AMembersOwnScanningCallIsNoAnswerToTheNetCall) {
  start_scanning();
  ale_call_address("NETA", "");
  run_ms(3000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_RESPONSE);
  receive_reply("A1");
  run_to_slot_of("A2");
  begin_frame();
  for (int i = 0; i < 4; ++i) ale_frame_event_text(EV_RX_TO, "ME");
  ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
  ale_frame_event_text(EV_RX_THIS_IS, "A2");
  ale_frame_event_text(EV_RX_FRAME_END, "");
  run_ms(20000);
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_EQ(ale_linked_name_list(), (std::vector<std::string>{"A1"}));
  EXPECT_FALSE(logged("[LINKED  ][A2 "));
}

// A member's own text to this station (a frame carrying a DTM or DBM message, sent from its
// link) heard while the net's answers are collected is no answer either: taken for one, the
// member was linked and acknowledged here while it had called, not answered (it took the
// acknowledgement for a call). An answer that acknowledges a text the call carried is one.
TEST_F(LinkedStatesTest, AMembersOwnTextIsNoAnswerToTheNetCall) {
  struct Case {
    const char* what;
    bool acknowledges;
  };
  const Case cases[] = {{"a member's own text", false}, {"an answer acknowledging the call's text", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ale_abort();
    run_ms(100);
    display_clear_monitor();
    start_scanning();
    ale_call_address("NETA", "");
    run_ms(3000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_RESPONSE);
    receive_reply("A1");
    run_to_slot_of("A2");
    begin_frame();
    ale_frame_event_text(EV_RX_TO, "ME");
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_data_message_set();  // as the command-word decoder does for a DTM or DBM word
    if (c.acknowledges) ale_ack_in_frame_set();  // as the DTM acknowledgement does
    ale_frame_event_text(EV_RX_THIS_IS, "A2");
    ale_frame_event_text(EV_RX_FRAME_END, "");
    run_ms(20000);
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    EXPECT_EQ(ale_linked_name_list(),
              c.acknowledges ? (std::vector<std::string>{"A1", "A2"}) : (std::vector<std::string>{"A1"}));
    EXPECT_EQ(logged("[LINKED  ][A2 "), c.acknowledges);
  }
}

// A member's frame heard while a net caller collects the replies may bring a data block with
// ARQ (the member's own text, sent as the net call crossed it): the net's acknowledgement does
// not acknowledge it, so the acknowledgement owed is dropped with the block, not kept to go
// out in some later answer to that member long after it reported the text dropped. From
// scanning and inside a link.
TEST_F(LinkedStatesTest, ABlockHeardWhileTheNetsRepliesAreCollectedIsNotAcknowledgedLater) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "inside a link" : "from scanning");
    if (linked) {
      link_with_abc();
      ale_send_amd_address("NETA", "HELLO");
    } else {
      start_scanning();
      ale_call_address("NETA", "");
    }
    run_ms(3000);
    ASSERT_EQ(ale_link_state(), linked ? ALE_STATE_NET_LINKED_WAIT_RESPONSE : ALE_STATE_NET_WAIT_RESPONSE);
    run_to_slot_of("A2");
    begin_frame();
    ale_frame_event_text(EV_RX_TO, "ME");
    auto* ack = new FrameSection;  // what the block of A2's frame leaves owed
    ack->kind = SECTION_DTM_CONTROL;
    ASSERT_EQ(ale_section_push_ack(ack), 1);
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(EV_RX_THIS_IS, "A2");
    ale_frame_event_text(EV_RX_FRAME_END, "");
    run_ms(20000);
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    EXPECT_EQ(ale_section_count(SECTIONS_ACK), 0);
    ale_abort();
    run_ms(500);
  }
}

TEST_F(LinkedStatesTest, CallerHearsTheLastSlotOutBeforeAcknowledging) {
  start_scanning();
  ale_call_address("NETA", "");
  run_ms(3000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_RESPONSE);
  receive_reply("A1");
  run_to_slot_of("A3");
  begin_frame();  // A3's answer is still coming in when the wait runs out
  ale_link_event(EV_TWRN_TIMER);
  EXPECT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_RESPONSE);
  ale_frame_event_text(EV_RX_TO, "ME");
  ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
  ale_frame_event_text(EV_RX_THIS_IS, "A3");
  ale_frame_event_text(EV_RX_FRAME_END, "");
  EXPECT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_COMPLETION_OF_ACK);
  EXPECT_EQ(ale_linked_name_list(), (std::vector<std::string>{"A1", "A3"}));
}

// Only the stations a call from scanning named answer it: a caller word garbled by replies
// overlapping in their slots ("AH"), or a known station outside the call, is neither linked
// nor acknowledged.
TEST_F(LinkedStatesTest, OnlyTheCalledStationsRepliesToACallFromScanningLink) {
  struct Case {
    const char* name;
    AddressList called;
    std::vector<const char*> replies;
    std::vector<std::string> linked;
  } cases[] = {
      {"net call", {"NETA"}, {"A1", "AH", "CAL"}, {"A1"}},
      {"group call", {"A1", "A2"}, {"A2", "AH", "A3"}, {"A2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_scanning();
    ale_place_call(c.called, "");
    run_ms(3000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_RESPONSE);
    for (const char* replier : c.replies) receive_reply(replier);
    run_ms(20000);
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    EXPECT_EQ(ale_linked_name_list(), c.linked);
    for (const char* outsider : {"AH", "CAL", "A3"}) EXPECT_FALSE(logged(std::string("[LINKED  ][") + outsider + " "));
    ale_abort();
    run_ms(500);
    frames.clear();
  }
}

TEST_F(LinkedStatesTest, UnansweredCallsRetryOrGiveUp) {
  struct Case {
    const char* name;
    const char* address;
    std::vector<int> states;  // up to the first state after the response wait
  } cases[] = {
      {"a net call tries the next channel", "NETA", {2, 5, 19, 22, 5}},
      {"an anycall gives up at once", "@@?", {2, 5, 19, 22, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_scanning();
    ale_call_address(c.address, "");
    for (int t = 0; t < 600 && states.size() < c.states.size(); ++t) run_ms(100);
    EXPECT_EQ(states, c.states);
    if (c.states.back() == ALE_STATE_SCANNING) {
      EXPECT_TRUE(logged("[FAILED  ]"));
      EXPECT_EQ(frames.size(), 1u) << "no channel retry";
    }
    ale_abort();
    run_ms(100);
    frames.clear();
  }
}

TEST_F(LinkedStatesTest, AllcallLinksWithoutResponses) {
  for (const char* address : {"@?@", "@A@"}) {
    SCOPED_TRACE(address);
    start_scanning();
    ale_call_address(address, "");
    run_ms(3000);
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    EXPECT_EQ(frames.size(), 1u);
    EXPECT_EQ(states, (std::vector<int>{2, 5, 19, 11}));
    ale_abort();
    frames.clear();
  }
}

TEST_F(LinkedStatesTest, NetResponderAnswersInItsSlotAndLinksOnTheAcknowledgement) {
  start_scanning();
  receive_frame("NETB", "CAL");
  ASSERT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_COMPLETION_OF_RESPONSE);
  EXPECT_STREQ(ale_own_address_text(), "ME") << "the answer is from the member, not the net";
  EXPECT_TRUE(frames.empty()) << "slot 0 is the caller's";
  run_ms(5000);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(keyed_at_send[0]);
  EXPECT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_ACK);
  receive_frame("ME", "CAL");
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_EQ(ale_linked_name_list(), std::vector<std::string>{"CAL"});
  EXPECT_EQ(states, (std::vector<int>{2, 4, 18, 21, 11}));
}

// A member's answer goes in its slot only: where another station's transmission, none of the
// call's answers, has been heard in it for longer than it takes to hear it (a station that
// missed the call keyed into its silent slots), the answer is not sent over it, and the member
// goes back to what it did. One heard earlier and long over leaves the slot free.
TEST_F(LinkedStatesTest, NetResponderSendsNoAnswerOverATransmissionInItsSlot) {
  struct Case {
    const char* what;
    bool in_link;
    int64_t heard_from, heard_to;  // after the call, ms; heard_to < 0: until the slot has passed
    bool answered;
  };
  const Case cases[] = {
      {"inside a link, a call heard in the slot", true, 300, -1, false},
      {"from scanning, a call heard in the slot", false, 300, -1, false},
      {"from scanning, a call heard and over before the slot", false, 300, 600, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.in_link) link_with_abc();
    else start_scanning();
    const std::size_t sent = frames.size();
    receive_frame("NETB", "CAL");
    const int64_t call_end = clock().mono_ms();
    const int64_t slot = static_cast<int64_t>(timing_state().swt_ms);
    ASSERT_GT(slot, 2600) << "the slot comes after the quiet a heard transmission needs";
    for (int64_t t = 0; t < slot + 1500; t += kTickMs) {
      const bool heard = t >= c.heard_from && (c.heard_to < 0 || t <= c.heard_to);
      channel_access_block(db_current_channel_index(), call_end + t, false, heard);
      run_ms(kTickMs);
    }
    EXPECT_EQ(frames.size(), sent + (c.answered ? 1 : 0));
    if (!c.answered) EXPECT_EQ(ale_link_state(), c.in_link ? ALE_STATE_LINKED_IDLE : ALE_STATE_SCANNING);
    ale_abort();
    run_ms(500);
  }
}

TEST_F(LinkedStatesTest, NetResponderTakesOnlyItsCallersAcknowledgement) {
  // A frame for this station from anyone but the net caller it answered (a damaged caller
  // word, another station) is not the acknowledgement: the wait goes on and the caller's own
  // acknowledgement after it links.
  for (const char* other : {"ECH", "CA", "A1"}) {
    SCOPED_TRACE(other);
    start_scanning();
    receive_frame("NETB", "CAL");
    run_ms(5000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_ACK);
    receive_frame("ME", other);
    EXPECT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_ACK);
    EXPECT_EQ(ale_linked_count(), 0);
    EXPECT_FALSE(logged(std::string("[LINKED  ][") + other + " "));
    receive_frame("ME", "CAL");
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    EXPECT_EQ(ale_linked_name_list(), std::vector<std::string>{"CAL"});
    ale_abort();
    run_ms(100);
  }

  // The wait runs out during such a frame, or during another member's answer to the caller:
  // it ends by its timer after the frame, never stuck and never linked.
  struct Late {
    const char* name;
    const char* called;
    const char* caller;
  } late[] = {{"a damaged caller", "ME", "ECH"}, {"another member's answer", "CAL", "A2"}};
  for (const Late& c : late) {
    SCOPED_TRACE(c.name);
    net_ack_wait_ends_inside_a_frame();
    ale_frame_event_text(EV_RX_TO, c.called);
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(EV_RX_THIS_IS, c.caller);
    ale_frame_event_text(EV_RX_FRAME_END, "");
    EXPECT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_ACK);
    run_ms(kAckAfterLastAnswerMs + 100);
    EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
    EXPECT_EQ(ale_linked_count(), 0);
  }
}

// On a busy channel the acknowledgement wait runs out inside one frame after another. A frame
// of the caller this station answered that names others only (its acknowledgement of the
// other members, its clear of another station) ends the wait: the station is back to scanning,
// linked with no one, and answers the caller's next net call as a new call instead of taking
// it for the acknowledgement.
TEST_F(LinkedStatesTest, NetResponderStopsWaitingOnceItsCallerAcknowledgedOthers) {
  struct Case {
    const char* name;
    const char* called;
    bool tis;
  } cases[] = {{"acknowledgement of another member", "A2", true}, {"clear of another station", "A1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net_ack_wait_ends_inside_a_frame();
    ale_frame_event_text(EV_RX_TO, "A1");
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(EV_RX_THIS_IS, "A3");
    ale_frame_event_text(EV_RX_FRAME_END, "");
    begin_frame();
    run_ms(kAckAfterLastAnswerMs + 100);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_ACK) << "the wait runs out inside the next frame";
    ale_frame_event_text(EV_RX_TO, c.called);
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(c.tis ? EV_RX_THIS_IS : EV_RX_THIS_WAS, "CAL");
    ale_frame_event_text(EV_RX_FRAME_END, "");
    EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
    EXPECT_EQ(ale_linked_count(), 0);

    receive_frame("NETB", "CAL");
    EXPECT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_COMPLETION_OF_RESPONSE);
    EXPECT_EQ(ale_linked_count(), 0);
    EXPECT_FALSE(logged("[LINKED  ][CAL "));
    ale_abort();
    run_ms(100);
  }
}

// A wait that ran out inside a frame is kept to the frame's end by a flag. Left set as that wait
// ended otherwise (as a member, the caller acknowledged others; as a caller, the modem reset
// ended the replies' wait), it ended this station's next net call's wait at the first reply: the
// acknowledgement, carrying the call's text, went out over the later members' slots.
TEST_F(LinkedStatesTest, ANetCallHearsEverySlotOutAfterAnEarlierWaitRanOutInAFrame) {
  struct Case {
    const char* what;
    std::function<void()> earlier_wait;
  } cases[] = {
      {"a member's acknowledgement wait, the caller acknowledging others",
       [this] {
         net_ack_wait_ends_inside_a_frame();
         ale_frame_event_text(EV_RX_TO, "A2");
         ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
         ale_frame_event_text(EV_RX_THIS_IS, "CAL");
         ale_frame_event_text(EV_RX_FRAME_END, "");
         EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
       }},
      {"a caller's replies wait, ended by a modem reset",
       [this] {
         start_scanning();
         ale_call_address("NETA", "");
         for (int ms = 0; ale_link_state() != ALE_STATE_NET_WAIT_RESPONSE && ms < 10000; ms += 10) run_ms(10);
         receive_reply("A1");
         begin_frame();
         ale_link_event(EV_TWRN_TIMER);
         ale_reset_modem();
         EXPECT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_COMPLETION_OF_ACK);
         run_ms(5000);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.earlier_wait();
    ale_abort();
    run_ms(500);
    start_scanning();
    ale_call_address("NETA", "");
    for (int ms = 0; ale_link_state() != ALE_STATE_NET_WAIT_RESPONSE && ms < 10000; ms += 10) run_ms(10);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_RESPONSE);
    receive_reply("A1");
    EXPECT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_RESPONSE) << "A2's and A3's slots are heard out";
    ale_abort();
    run_ms(500);
  }
}

// The caller missed this station's slotted answer and calls again while the station waits for
// its acknowledgement: its net call repeated, or a scanning call of this station alone. That is
// a fresh call, answered as from scanning; taken for the acknowledgement, it linked this end
// alone. The acknowledgement that follows the new answer links.
TEST_F(LinkedStatesTest, ACallersFreshCallIsNoAcknowledgementOfTheSlottedAnswer) {
  struct Case {
    const char* what;
    bool net;
    int answering;  // the state that answers the fresh call
    int waiting;    // the state that waits for its acknowledgement
  };
  const Case cases[] = {
      {"the net call repeated", true, ALE_STATE_NET_WAIT_COMPLETION_OF_RESPONSE, ALE_STATE_NET_WAIT_ACK},
      {"a scanning call of this station", false, ALE_STATE_IND_WAIT_COMPLETION_OF_RESPONSE, ALE_STATE_IND_WAIT_ACK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ale_abort();
    run_ms(100);
    display_clear_monitor();
    start_scanning();
    receive_frame("NETB", "CAL");
    run_ms(5000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_ACK);
    const std::size_t sent = frames.size();
    begin_frame();
    for (int i = 0; i < (c.net ? 1 : 4); ++i) ale_frame_event_text(EV_RX_TO, c.net ? "NETB" : "ME");
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(EV_RX_THIS_IS, "CAL");
    ale_frame_event_text(EV_RX_FRAME_END, "");
    EXPECT_FALSE(logged("[LINKED  ][CAL"));
    EXPECT_EQ(ale_link_state(), c.answering);
    for (int i = 0; i < 100 && ale_link_state() != c.waiting; ++i) run_ms(100);
    ASSERT_EQ(ale_link_state(), c.waiting);
    EXPECT_EQ(frames.size(), sent + 1) << "the answer to the fresh call";
    receive_frame("ME", "CAL");
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    EXPECT_EQ(ale_linked_name_list(), std::vector<std::string>{"CAL"});
  }
}

// The caller's acknowledgement names this station and another member in each pass (TO ME, TO
// A2, TO ME, TO A2); its first word lost on the air, the last pass heard names A2 alone. ME
// was named in the frame: it is acknowledged and linked, not sent back to scanning as by an
// acknowledgement of the others only.
TEST_F(LinkedStatesTest, NetResponderLinksWhenTheAcknowledgementsFirstWordIsLost) {
  start_scanning();
  receive_frame("NETB", "CAL");
  run_ms(5000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_ACK);
  begin_frame();
  for (const char* name : {"A2", "ME", "A2"}) ale_frame_event_text(EV_RX_TO, name);
  ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
  ale_frame_event_text(EV_RX_THIS_IS, "CAL");
  ale_frame_event_text(EV_RX_FRAME_END, "");
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_EQ(ale_linked_name_list(), std::vector<std::string>{"CAL"});
}

TEST_F(LinkedStatesTest, SlottedResponderTimesOut) {
  // The acknowledgement wait runs out during a received frame (another member's late answer):
  // the frame is heard out first, and the caller's acknowledgement after it is waited for.
  net_ack_wait_ends_inside_a_frame();
  EXPECT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_ACK);
  ale_frame_event_text(EV_RX_FRAME_END, "");
  EXPECT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_ACK);
  EXPECT_EQ(ale_ack_wait(), 0);
  run_ms(kAckAfterLastAnswerMs - 100);
  EXPECT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_ACK);
  run_ms(200);
  EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);

  // Out of a frame it waits one word time more for an acknowledgement just beginning, and
  // longer when its own answer ended only a moment before (the caller keys after it).
  receive_frame("NETB", "CAL");
  run_ms(5000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_ACK);
  ale_link_event(EV_TWAN_TIMER);
  EXPECT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_ACK);
  run_ms(kAckAfterLastAnswerMs + 10);
  EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);

  // Before its slot, with scanning stopped: it still goes back to SCANNING.
  ale_link_event(EV_STOP_SCAN);
  ASSERT_EQ(ale_link_state(), ALE_STATE_SCANNING_STOPPED);
  receive_frame("NETB", "CAL");
  ASSERT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_COMPLETION_OF_RESPONSE);
  ale_link_event(EV_TWAN_TIMER);
  EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
  run_ms(3000);
  EXPECT_TRUE(frames.size() == 2u) << "the pending slot sends nothing";
}

// A net frame inside the link whose caller clears before this station's slot is not
// answered: the caller leaves the link (CLEARED), and the link stands while others are left.
TEST_F(LinkedStatesTest, NetFrameWhoseCallerClearsBeforeTheSlotIsNotAnswered) {
  for (const bool another : {true, false}) {
    SCOPED_TRACE(another ? "another station linked" : "the caller alone linked");
    link_with_abc();
    if (another) ale_linked_add("CAL");
    const char* caller = another ? "CAL" : "ABC";
    receive_frame("NETB", caller);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE);
    receive_frame("NETB", caller, false);
    EXPECT_TRUE(logged(std::string("[CLEARED ][") + caller));
    run_ms(8000);
    EXPECT_TRUE(frames.empty()) << "no answer after the clear";
    expect_link_left_with(another ? "ABC" : "");
  }
}

TEST_F(LinkedStatesTest, NetExchangeInsideTheLink) {
  link_with_abc();
  // The caller: 11 -> 23 -> 27 -> 24 -> 11, hearing the responders.
  ale_send_amd_address("NETA", "HELLO");
  run_ms(3000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_RESPONSE);
  receive_reply("A2");
  EXPECT_TRUE(logged("[RESPOND ][A2"));
  run_ms(20000);
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_EQ(frames.size(), 2u);
  EXPECT_EQ(states, (std::vector<int>{11, 23, 27, 24, 11}));

  // The member: 11 -> 25 -> 26 -> 11.
  states = {11};
  receive_frame("NETB", "CAL");
  ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE);
  run_ms(5000);
  EXPECT_EQ(frames.size(), 3u);
  ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_ACK);
  receive_frame("ME", "CAL");
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_EQ(states, (std::vector<int>{11, 25, 26, 11}));
}

// The replies to a net frame inside the link link the net's members that answer; another
// station's frame heard meanwhile (its own call to this station) links no one.
TEST_F(LinkedStatesTest, OnlyTheCalledNetsMembersLinkByTheirReplies) {
  link_with_abc();
  ale_send_amd_address("NETA", "HELLO");
  run_ms(3000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_RESPONSE);
  receive_reply("A2");
  receive_frame("ME", "CAL");
  EXPECT_TRUE(logged("[LINKED  ][A2"));
  EXPECT_FALSE(logged("[LINKED  ][CAL"));
  EXPECT_EQ(ale_linked_name_list(), (std::vector<std::string>{"ABC", "A2"}));
}

// The acknowledgement of a net frame inside the link names the members whose replies were
// heard, as after a net call from scanning: A1, whose reply was not heard, does not take it
// for its own, nor would a member that missed the frame take it for a new net call.
TEST_F(LinkedStatesTest, NetFrameInsideTheLinkIsAcknowledgedToTheMembersHeard) {
  link_with_abc();
  ale_send_amd_address("NETA", "HELLO");
  run_ms(3000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_RESPONSE);
  receive_reply("A2");
  receive_reply("A3");
  run_ms(20000);
  ASSERT_EQ(frames.size(), 2u);
  std::string ack;
  for (AleWord w : frames[1])
    for (int c : {ale_word_char1(w), ale_word_char2(w), ale_word_char3(w)}) ack += static_cast<char>(c);
  EXPECT_NE(ack.find("A2"), std::string::npos) << ack;
  EXPECT_NE(ack.find("A3"), std::string::npos) << ack;
  EXPECT_EQ(ack.find("A1"), std::string::npos) << ack;
  EXPECT_EQ(ack.find("NETA"), std::string::npos) << ack;
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
}

// A net frame inside the link that no member replied to is not acknowledged: the
// acknowledgement would read as a new net call to the members outside the link.
TEST_F(LinkedStatesTest, NetFrameInsideTheLinkWithoutRepliesIsNotAcknowledged) {
  link_with_abc();
  ale_send_amd_address("NETA", "HELLO");
  run_ms(3000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_RESPONSE);
  run_ms(20000);
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_EQ(frames.size(), 1u) << "the net frame only";
  EXPECT_EQ(ale_linked_name_list(), std::vector<std::string>{"ABC"});
}

// A member that never heard the net frame may send its own text inside the link, or call its own
// net, in a reply's slot: that frame is no reply (taken for one, the net's text was counted
// answered by a member that never had it). The net frame went unanswered, said so, and the
// member's frame is answered.
TEST_F(LinkedStatesTest, AMembersOwnTextInAReplysSlotIsNoReply) {
  db_set_option_int(opt::LINKED_TWX, 1);
  struct Case {
    const char* what;
    const char* called;  // the member's frame goes to
    const char* text;    // and brings
    int answering;
  } cases[] = {
      {"its text to this station", "ME", "HI THERE", ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE},
      {"its own net call", "NETB", "", ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    display_clear_monitor();
    link_with_abc();
    ale_linked_add("A2");
    ale_send_amd_address("NETA", "HELLO");
    run_ms(3000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_RESPONSE);
    begin_frame();
    ale_frame_event_text(EV_RX_TO, c.called);
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    if (c.text[0] != '\0') ale_frame_event_text(EV_RX_AMD, c.text);
    ale_frame_event_text(EV_RX_THIS_IS, "A2");
    ale_frame_event_text(EV_RX_FRAME_END, "");
    EXPECT_FALSE(logged("[RESPOND ][A2"));
    EXPECT_TRUE(logged("[AMD FAILED][NETA") || logged("AMD AUTO RETRY"));
    EXPECT_EQ(ale_link_state(), c.answering) << "A2's frame is answered";
    run_ms(8000);
    ASSERT_EQ(frames.size(), 2u);
    std::string to;  // the answer's first address
    for (int k = 0; k < 3 && k < static_cast<int>(frames[1].size()); ++k)
      for (int ch : {ale_word_char1(frames[1][k]), ale_word_char2(frames[1][k]), ale_word_char3(frames[1][k])})
        to += static_cast<char>(ch);
    EXPECT_NE(to.find("A2"), std::string::npos) << to;
    ale_abort();
    run_ms(kChannelQuietMs + kChannelSpreadStepMs * kChannelSpreadSteps + 500);
  }
}

// Frames for this station heard while it waits for the replies to its net frame inside the
// link, from the linked station outside the net (its own text, say) and from a station calling
// it, are no replies: none is logged as one, and with no member's reply the frame is not
// acknowledged.
TEST_F(LinkedStatesTest, OtherStationsFramesInTheNetsReplyWaitAreNoReplies) {
  link_with_abc();
  ale_send_amd_address("NETA", "HELLO");
  run_ms(3000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_RESPONSE);
  receive_frame("ME", "ABC");
  receive_frame("ME", "CAL");
  run_ms(20000);
  EXPECT_FALSE(logged("[RESPOND ]"));
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_EQ(frames.size(), 1u) << "the net frame only";
  EXPECT_EQ(ale_linked_name_list(), std::vector<std::string>{"ABC"});
}

// A linked station's own text to this station, heard once a member has replied to the net
// frame, was shown here: the acknowledgement that ends the wait names its sender with the
// members heard, and is its answer (left out, its sender reported failed a text shown here).
// A frame of that station with no text is owed no answer.
TEST_F(LinkedStatesTest, ALinkedStationsTextInTheNetsReplyWaitIsAnsweredByTheAcknowledgement) {
  struct Case {
    const char* what;
    const char* text;  // the linked station's frame brings
    bool named;        // in the acknowledgement
  } cases[] = {{"its text", "HI THERE", true}, {"a frame without a text", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link_with_abc();
    ale_send_amd_address("NETA", "HELLO");
    run_ms(3000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_RESPONSE);
    receive_reply("A2");
    begin_frame();
    ale_frame_event_text(EV_RX_TO, "ME");
    if (c.text[0] != '\0') {
      ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
      ale_frame_event_text(EV_RX_AMD, c.text);
    }
    ale_frame_event_text(EV_RX_THIS_IS, "ABC");
    ale_frame_event_text(EV_RX_FRAME_END, "");
    run_ms(20000);
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    ASSERT_EQ(frames.size(), 2u) << "the net frame and its acknowledgement";
    std::string ack;
    for (AleWord w : frames[1])
      for (int ch : {ale_word_char1(w), ale_word_char2(w), ale_word_char3(w)}) ack += static_cast<char>(ch);
    EXPECT_NE(ack.find("A2"), std::string::npos) << ack;
    EXPECT_EQ(ack.find("ABC") != std::string::npos, c.named) << ack;
    EXPECT_FALSE(logged("[RESPOND ][ABC"));
    ale_abort();
    run_ms(500);
    frames.clear();
  }
}

// A member inside a link that answers another station's net call and has its answer
// acknowledged is linked with that caller too, as the caller is with it.
TEST_F(LinkedStatesTest, NetCallAnsweredInsideALinkLinksItsCaller) {
  link_with_abc();
  receive_frame("NETB", "CAL");
  ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE);
  run_ms(5000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_ACK);
  receive_frame("ME", "CAL");
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_EQ(ale_linked_name_list(), (std::vector<std::string>{"ABC", "CAL"}));
  EXPECT_TRUE(logged("[LINKED  ][CAL"));
}

// A member inside a link waiting for the acknowledgement of its answer takes it only from the
// caller it answered: another station's frame for it (A1's own net call, a damaged caller
// word) links no one, and the caller's acknowledgement after it still links the caller.
TEST_F(LinkedStatesTest, LinkedNetResponderTakesOnlyItsCallersAcknowledgement) {
  link_with_abc();
  for (const char* other : {"A1", "CA"}) {
    SCOPED_TRACE(other);
    receive_frame("NETB", "CAL");
    run_ms(5000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_ACK);
    receive_frame("ME", other);
    EXPECT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_ACK);
    EXPECT_FALSE(logged(std::string("[LINKED  ][") + other + " "));
    receive_frame("ME", "CAL");
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    EXPECT_EQ(ale_linked_name_list(), (std::vector<std::string>{"ABC", "CAL"}));
  }
}

// A member inside a link waiting for its caller's acknowledgement hears another station's frame
// for it that brings a text (shown here as the frame ended): the wait ends and that frame is
// answered, so that its sender does not report failed a text shown here. A text under a caller
// word known nowhere here (a damaged one) has no station to answer: the wait goes on.
TEST_F(LinkedStatesTest, LinkedNetResponderAnswersAnotherStationsFrameThatBringsAText) {
  db_set_option_int(opt::LINKED_TWX, 1);
  struct Case {
    const char* caller;
    bool answered;
  } cases[] = {{"A1", true}, {"CA", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    display_clear_monitor();
    // The answer slots of the net call heard in the case before are over: the call to ABC goes.
    run_ms(kSlotsOverMs);
    link_with_abc();
    receive_frame("NETB", "CAL");
    run_ms(5000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_ACK);
    const std::size_t sent = frames.size();
    begin_frame();
    ale_frame_event_text(EV_RX_TO, "ME");
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(EV_RX_AMD, "HI THERE");
    ale_frame_event_text(EV_RX_THIS_IS, c.caller);
    ale_frame_event_text(EV_RX_FRAME_END, "");
    ASSERT_TRUE(logged("HI THERE"));
    if (c.answered) {
      EXPECT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE);
      for (int ms = 0; ms < 20000 && ale_link_state() != ALE_STATE_IND_LINKED_WAIT_ACK; ms += 100) run_ms(100);
      ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_ACK);
      EXPECT_EQ(frames.size(), sent + 1) << "the answer to A1";
      receive_frame("ME", "A1");
      EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
      EXPECT_TRUE(logged("[LINKED  ][A1 "));
    } else {
      EXPECT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_ACK);
      EXPECT_EQ(frames.size(), sent);
    }
    ale_abort();
    run_ms(500);
  }
}

// A member inside a link whose wait for the acknowledgement runs out while another station's
// frame is heard (a long call that holds the channel) waits for that frame's end: the caller
// keys its acknowledgement only once it is over. The acknowledgement that follows links the
// caller here too; with none following the wait ends, as the caller's end of the exchange did.
TEST_F(LinkedStatesTest, LinkedNetResponderTakesTheAcknowledgementThatFollowsAFrameHeardInItsWait) {
  for (const bool acknowledged : {true, false}) {
    SCOPED_TRACE(acknowledged);
    link_with_abc();
    receive_frame("NETB", "CAL");
    run_ms(5000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_ACK);
    begin_frame();
    run_ms(30000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_ACK) << "the frame is heard out";
    ale_frame_event_text(EV_RX_FRAME_END, "");
    run_ms(2000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_ACK);
    if (acknowledged) {
      receive_frame("ME", "CAL");
      EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
      EXPECT_EQ(ale_linked_name_list(), (std::vector<std::string>{"ABC", "CAL"}));
      EXPECT_FALSE(logged("HANDSHAKE FAILED"));
    } else {
      run_ms(3000);
      EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
      EXPECT_EQ(ale_linked_name_list(), std::vector<std::string>{"ABC"});
      EXPECT_TRUE(logged("HANDSHAKE FAILED"));
    }
    ale_abort();
    run_ms(500);
  }
}

// A member inside a link waiting for the acknowledgement of its answer gives it up at a frame of
// its caller that cannot be it: the caller's clear of this station, its acknowledgement naming
// the others only, its next net call (answered in its slot, as in the link). None links the
// caller; taken for the acknowledgement, the next net call linked it here alone.
TEST_F(LinkedStatesTest, LinkedNetResponderGivesUpAtItsCallersFramesThatAreNoAcknowledgement) {
  struct Case {
    const char* name;
    const char* called;
    bool tis;
    int state;
  } cases[] = {
      {"clear", "ME", false, ALE_STATE_LINKED_IDLE},
      {"the others acknowledged", "A2", true, ALE_STATE_LINKED_IDLE},
      {"next net call", "NETB", true, ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link_with_abc();
    receive_frame("NETB", "CAL");
    run_ms(5000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_ACK);
    receive_frame(c.called, "CAL", c.tis);
    EXPECT_EQ(ale_link_state(), c.state);
    EXPECT_EQ(ale_linked_name_list(), std::vector<std::string>{"ABC"});
    EXPECT_FALSE(logged("[LINKED  ][CAL"));
    ale_abort();
    run_ms(500);
  }
}


// A station waiting for its slot to answer CAL's net frame inside the link hears A2's frame for
// it, which brings a data block: its answer goes to CAL and carries CAL's acknowledgement only.
// (It carried A2's too, and CAL took it for the acknowledgement of its own block to the net:
// CAL reported the text sent while this station never showed it.)
TEST_F(LinkedStatesTest, ASlottedAnswerCarriesNoAcknowledgementOfAnotherStationsBlock) {
  link_with_abc();
  ale_linked_add("CAL");
  ale_linked_add("A2");
  std::vector<int> dropped;
  const auto bound = frame_sections().hooks.dtm_ack_dropped;
  frame_sections().hooks.dtm_ack_dropped = [&dropped, bound](int value) {
    dropped.push_back(value);
    if (bound) bound(value);
  };
  auto frame_with_block = [](const char* called, const char* caller, int ack_value) {
    begin_frame();
    ale_frame_event_text(EV_RX_TO, called);
    auto* ack = new FrameSection;  // what the frame's block leaves owed
    ack->kind = SECTION_DTM_CONTROL;
    ack->value = ack_value;
    ASSERT_EQ(ale_section_push_ack(ack), 1);
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(EV_RX_THIS_IS, caller);
    ale_frame_event_text(EV_RX_FRAME_END, "");
  };
  frame_with_block("NETB", "CAL", 1);
  ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE);
  frame_with_block("ME", "A2", 2);
  EXPECT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE);
  run_ms(5000);
  frame_sections().hooks.dtm_ack_dropped = bound;
  EXPECT_EQ(frames.size(), 1u) << "the answer to CAL in the slot";
  EXPECT_STREQ(ale_first_called_address(), "CAL");
  EXPECT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_ACK);
  EXPECT_EQ(dropped, std::vector<int>{2}) << "A2's acknowledgement dropped, CAL's sent";
  EXPECT_EQ(ale_section_count(SECTIONS_ACK), 0);
}


// A member's frame for this station that begins after that member's answer slot has ended (its
// own call or text, sent as the replies are still collected) is no reply to the net call, from
// scanning or inside the link: it links no one and is not acknowledged as a reply. A reply in
// its slot is. (A member's call heard 9 s after its slot was taken for its reply: the net's
// text counted answered by a station that never showed it.) Members of three-word addresses
// give slots short against the replies' whole time, as in a net of four.
TEST_F(LinkedStatesTest, AMembersFrameAfterItsAnswerSlotIsNoReply) {
  for (const char* name : {"BRAVOXYZ", "CHARLIEQ", "DELTAXYZ"}) db_add_other_address(name, 0, 0, 0);
  const char* net[] = {"NETC", "ME", "BRAVOXYZ", "CHARLIEQ", "DELTAXYZ"};
  ASSERT_EQ(db_add_net_from_list(net, 5), 1);
  for (const bool in_link : {false, true}) {
    SCOPED_TRACE(in_link ? "inside the link" : "from scanning");
    const int waiting = in_link ? ALE_STATE_NET_LINKED_WAIT_RESPONSE : ALE_STATE_NET_WAIT_RESPONSE;
    if (in_link) {
      link_with_abc();
      ale_send_amd_address("NETC", "HELLO");
    } else {
      start_scanning();
      ale_call_address("NETC", "");
    }
    for (int ms = 0; ale_link_state() != waiting && ms < 10000; ms += 10) run_ms(10);
    ASSERT_EQ(ale_link_state(), waiting);
    int start = 0, length = 0;
    ASSERT_TRUE(ale_net_answer_slot_tw(db_find_net_index("NETC"), "ME", "BRAVOXYZ", 1, &start, &length));
    const int after_slot_ms = static_cast<int>((start + length) * kAleTwMs) + 3200;
    ASSERT_LT(after_slot_ms + 1000, ale_twrn_period_ms()) << "the frame begins while the replies are collected";
    receive_reply("CHARLIEQ");
    run_ms(static_cast<int>(linked_states().replies_from_ms + after_slot_ms - station().clock().mono_ms()));
    begin_frame();
    run_ms(1000);
    ale_frame_event_text(EV_RX_TO, "ME");
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(EV_RX_THIS_IS, "BRAVOXYZ");
    ale_frame_event_text(EV_RX_FRAME_END, "");
    run_ms(20000);
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    EXPECT_EQ(ale_linked_has("CHARLIEQ"), 1);
    EXPECT_EQ(ale_linked_has("BRAVOXYZ"), 0);
    EXPECT_FALSE(logged("[LINKED  ][BRAVOXYZ"));
    ale_abort();
    run_ms(500);
    frames.clear();
  }
}

// A member's frame for this station that begins before that member's answer slot is no reply
// either: heard at once as the net frame ends, it was on the air under it (a member's scanning
// call to this station, heard from its tail, ends as a reply does), and heard in an earlier
// member's slot it is the member's own call. Taken for a reply, the net's text was counted
// answered by a station that never heard it, and no line said it failed there.
TEST_F(LinkedStatesTest, AMembersFrameBeforeItsAnswerSlotIsNoReply) {
  struct Case {
    const char* what;
    const char* heard_in;  // the slot whose start the frame is heard at ("": at once)
    bool reply;
  } cases[] = {{"at once", "", false}, {"in an earlier member's slot", "A1", false}, {"in its own slot", "A3", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    display_clear_monitor();
    link_with_abc();
    ale_send_amd_address("NETA", "HELLO");
    for (int ms = 0; ale_link_state() != ALE_STATE_NET_LINKED_WAIT_RESPONSE && ms < 10000; ms += 10) run_ms(10);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_RESPONSE);
    if (c.heard_in[0] != '\0') run_to_slot_of(c.heard_in);
    receive_frame("ME", "A3");
    run_ms(20000);
    EXPECT_EQ(logged("[RESPOND ][A3"), c.reply);
    EXPECT_EQ(ale_linked_has("A3"), c.reply ? 1 : 0);
    EXPECT_EQ(logged("[AMD FAILED][NETA"), !c.reply) << "the text's end at its sender";
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    ale_abort();
    run_ms(500);
    frames.clear();
  }
}

// The AMD text a call carries ends once: a response from the station called links and
// delivers it; a clear in place of the response, or the station called calling its own net
// (this station answers that call and links as a member), leaves it undelivered, and it is
// reported failed. (Either way it was dropped in silence.)
TEST_F(LinkedStatesTest, ACallsTextNotAnsweredByTheStationCalledIsReportedFailed) {
  struct Case {
    const char* what;
    const char* called;
    bool delivered;
  } cases[] = {{"the response", "ABC", true}, {"a clear", "ABC", false}, {"the station called's net call", "CAL", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_scanning();
    mark_log();
    ale_send_amd_address(c.called, "HELLO");
    run_ms(3000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_WAIT_RESPONSE);
    if (std::string(c.what) == "a clear") {
      receive_frame("ME", c.called, false);
    } else if (c.delivered) {
      receive_frame("ME", c.called);
      run_ms(1000);
    } else {
      receive_frame("NETB", c.called);
      run_ms(5000);
      ASSERT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_ACK);
      receive_frame("ME", c.called);
      EXPECT_EQ(ale_linked_has(c.called), 1);
    }
    const std::string log = new_log();
    const std::string failed = std::string("[AMD FAILED][") + c.called;
    EXPECT_EQ(log.find(failed) != std::string::npos, !c.delivered);
    EXPECT_EQ(log.find(failed), log.rfind(failed)) << "once";
    ale_abort();
    run_ms(500);
    EXPECT_EQ(new_log().find(failed) != std::string::npos, !c.delivered) << "nothing more at the end";
    frames.clear();
  }
}

// The text a call carries goes in the caller's acknowledgement, not in the call: an answer does
// not deliver it. Killed before the acknowledgement is out (a net's answers still collected, an
// individual acknowledgement still on the air), the call ends its text as failed; once the
// acknowledgement is out the text has gone, and the kill says nothing of it. (Taken as delivered
// at the net's first answer, it ended in silence at a kill in the later slots, shown nowhere.)
TEST_F(LinkedStatesTest, ACallsTextEndsWithTheAcknowledgementThatCarriesIt) {
  struct Case {
    const char* what;
    const char* called;
    bool ack_out;
  } cases[] = {{"a net call, killed while its answers are collected", "NETA", false},
               {"a net call, killed once its acknowledgement is out", "NETA", true},
               {"an individual call, killed during its acknowledgement", "A1", false},
               {"an individual call, killed once its acknowledgement is out", "A1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool net = std::string(c.called) == "NETA";
    start_scanning();
    mark_log();
    ale_send_amd_address(c.called, "HELLO");
    run_ms(3000);
    ASSERT_EQ(ale_link_state(), net ? ALE_STATE_NET_WAIT_RESPONSE : ALE_STATE_IND_WAIT_RESPONSE);
    if (net) receive_reply("A1");
    else receive_frame("ME", "A1");
    if (c.ack_out) {
      for (int ms = 0; ms < 30000 && ale_link_state() != ALE_STATE_LINKED_IDLE; ms += 100) run_ms(100);
      ASSERT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    } else {
      ASSERT_EQ(ale_link_state(), net ? ALE_STATE_NET_WAIT_RESPONSE : ALE_STATE_IND_WAIT_COMPLETION_OF_ACK);
    }
    ale_abort();
    run_ms(500);
    const std::string failed = std::string("[AMD FAILED][") + c.called;
    const std::string log = new_log();
    EXPECT_EQ(log.find(failed) != std::string::npos, !c.ack_out) << log;
    EXPECT_EQ(log.find(failed), log.rfind(failed)) << "once";
    frames.clear();
  }
}

// A frame for this station that names other stations too (a net frame, a group frame) gives it a
// slot among theirs, whatever the state it finds the station in takes it for: the answer it asks
// for (the acknowledgement of a response or of the net's replies, the net's acknowledgement that
// the frame's text joins) waits for this station's slot. Keyed at once, it went into the slots of
// the stations the frame named before this one.
TEST_F(LinkedStatesTest, AnAnswerToAFrameThatGaveTheStationASlotWaitsForTheSlot) {
  // The frames CAL sends: its net NETB's call, and a group frame naming ME before A2 (ME's slot
  // after A2's).
  auto net_frame = [] {
    ale_frame_event_text(EV_RX_TO, "NETB");
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(EV_RX_THIS_IS, "CAL");
    ale_frame_event_text(EV_RX_FRAME_END, "");
  };
  auto group_frame = [] {
    for (const char* called : {"ME", "A2", "ME", "A2"}) ale_frame_event_text(EV_RX_THRU, called);
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(EV_RX_THIS_IS, "CAL");
    ale_frame_event_text(EV_RX_FRAME_END, "");
  };
  // The net's replies are heard out into a frame: its end is answered with the acknowledgement.
  auto replies_run_out_in_a_frame = [this](const char* reply) {
    receive_reply(reply);
    begin_frame();
    ale_link_event(EV_TWRN_TIMER);
  };
  struct Case {
    const char* what;
    std::function<void()> to_state;  // the station brought to its state, a frame begun or not
    bool group;                      // the frame CAL sends
    int answering;                   // the state that keys the answer
  } cases[] = {
      {"the net's caller from scanning",
       [&] {
         start_scanning();
         ale_call_address("NETA", "");
         run_ms(3000);
         ASSERT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_RESPONSE);
         replies_run_out_in_a_frame("A1");
       },
       false, ALE_STATE_NET_WAIT_COMPLETION_OF_ACK},
      {"the net's caller inside the link",
       [&] {
         link_with_abc();
         ale_send_amd_address("NETA", "HELLO");
         run_ms(3000);
         ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_RESPONSE);
         replies_run_out_in_a_frame("A2");
       },
       true, ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_ACK},
      {"a caller from scanning answered by the station called",
       [&] {
         start_scanning();
         ale_call_address("CAL", "");
         run_ms(3000);
         ASSERT_EQ(ale_link_state(), ALE_STATE_IND_WAIT_RESPONSE);
         begin_frame();
       },
       true, ALE_STATE_IND_WAIT_COMPLETION_OF_ACK},
      {"a text's sender inside the link answered by the station called",
       [&] {
         db_set_option_int(opt::LINKED_TWX, 1);  // the text asks for an answer
         link_with_abc();
         ale_send_amd_address("CAL", "HELLO");
         run_ms(1000);
         ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_RESPONSE);
         await_answer();
         begin_frame();
       },
       false, ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_ACK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The slots of the frame heard in the case before are over: the call goes.
    run_ms(kSlotsOverMs);
    frames.clear();
    c.to_state();
    const std::size_t sent = frames.size();
    const int keys = key_count();
    if (c.group) group_frame();
    else net_frame();
    ASSERT_EQ(ale_frame_context().kind, c.group ? FRAME_KIND_GROUP : FRAME_KIND_NET);
    ASSERT_EQ(ale_link_state(), c.answering);
    const int slot_ms = ale_sm_slot_key_delay_ms();
    ASSERT_GT(slot_ms, 1000) << "another station's slot comes first";
    run_ms(slot_ms - kTickMs);
    EXPECT_EQ(frames.size(), sent) << "nothing before the slot";
    EXPECT_EQ(key_count(), keys);
    run_ms(1000);
    EXPECT_EQ(frames.size(), sent + 1) << "the answer in the slot";
    EXPECT_EQ(key_count(), keys + 1);
    ale_abort();
    run_ms(500);
  }
}

}  // namespace
}  // namespace vesk::test
