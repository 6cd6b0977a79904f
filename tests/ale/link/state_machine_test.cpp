// The link state machine: scanning, calls, the handshake, soundings, and the transmitter's
// keying around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ale/dispatch/engine.h"
#include "ale/engine/requests.h"
#include "ale/link/call_setup.h"
#include "ale/engine/events.h"
#include "ale/frames/amd_store.h"
#include "ale/frames/frame_sections.h"
#include "ale/link/link_state.h"
#include "ale/link/state_machine.h"
#include "ale/engine/timer.h"
#include "db/log.h"
#include "db/lqa.h"
#include "db/options.h"
#include "modem/channel_access.h"
#include "modem/sound_card.h"
#include "platform/station.h"
#include "tests/ale/state_machine_fixture.h"

namespace vesk::test {
namespace {

class StateMachineTest : public StateMachineFixture {
 protected:
  // Into the handshake with ABC: as its caller (waiting for the response) or as the called
  // station (waiting for the acknowledgement).
  void enter_handshake_with_abc(bool caller) {
    if (caller) {
      ale_call_address("ABC", "");
      run_ms(3000);
    } else {
      receive_frame("ME", "ABC");
      run_ms(1500);
    }
  }
};

TEST_F(StateMachineTest, CallerLinksThroughTheThreeWayHandshake) {
  start_scanning();
  ASSERT_EQ(ale_link_state(), ALE_STATE_SCANNING);
  ale_call_address("ABC", "");
  run_ms(3000);  // initiate, TWT, keying, the call, its end
  ASSERT_EQ(ale_link_state(), ALE_STATE_IND_WAIT_RESPONSE);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(keyed_at_send[0]) << "keyed before the call's words went out ";
  receive_frame("ME", "ABC");
  EXPECT_EQ(ale_link_state(), ALE_STATE_IND_WAIT_COMPLETION_OF_ACK);
  EXPECT_TRUE(logged("[LINKED  ][ABC            ]"));
  run_ms(1000);
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  ASSERT_EQ(frames.size(), 2u);
  // The acknowledgement is queued at 40 ms, ahead of its keying at 370 ms: the sound card's
  // two queued blocks keep it off the air until after the keying (the vesk-ale-sim test).
  EXPECT_FALSE(keyed_at_send[1]);
  EXPECT_EQ(ale_linked_name_list(), std::vector<std::string>{"ABC"});
  EXPECT_EQ(states, (std::vector<int>{2, 5, 7, 10, 8, 11}));
}

// A call heard on the channel to an address unknown here may be a net's, whose answers and
// acknowledgement follow quiet spells: a call of this station's listens on until they can have
// ended and the slots it drew for having waited have passed, and goes out then when nothing was
// heard meanwhile. A call heard to a known station
// holds nothing (its response follows at once, and a listen hears it).
TEST_F(StateMachineTest, ACallListensOnWhileANetCallHeardMayStillBeAnswered) {
  struct Case {
    const char* called;
    bool held;
  };
  // The scan is not paused on the heard call to follow it (a call asked for then would wait).
  db_set_option_int(opt::LISTEN_CALLS, 0);
  for (const Case c : {Case{"ABC", false}, Case{"NETX", true}}) {
    SCOPED_TRACE(c.called);
    ale_return_to_scan();
    run_ms(15000);
    frames.clear();
    receive_frame(c.called, "XYZ");
    run_ms(100);
    ale_call_address("ABC", "");
    run_ms(2000);  // initiate, TWT 784 ms, keying: the call is queued
    EXPECT_EQ(frames.size(), c.held ? 0u : 1u);
    EXPECT_EQ(ale_link_state(), c.held ? ALE_STATE_LISTEN_BEFORE_CALL : ALE_STATE_IND_WAIT_RESPONSE);
    run_ms(8000 + kChannelSpreadSteps * kChannelSpreadStepMs);  // and the slots of one that waited
    EXPECT_EQ(frames.size(), 1u) << "the call goes once the net's answers could have ended";
  }
}

TEST_F(StateMachineTest, ResponderLinksOnTheAcknowledgement) {
  start_scanning();
  receive_frame("ME", "ABC");
  EXPECT_EQ(ale_link_state(), ALE_STATE_IND_WAIT_COMPLETION_OF_RESPONSE);
  run_ms(1500);
  ASSERT_EQ(frames.size(), 1u) << "the response";
  EXPECT_EQ(ale_link_state(), ALE_STATE_IND_WAIT_ACK);
  receive_frame("ME", "ABC");
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_TRUE(logged("[LINKED  ][ABC            ]"));
  EXPECT_EQ(states, (std::vector<int>{2, 4, 6, 9, 11}));
}

// While the responder waits for its caller's acknowledgement, another station's frame (a clear
// or a call, between others or naming this station) ends nothing: the acknowledgement that
// follows it links. Only the caller's own clear ends the wait.
TEST_F(StateMachineTest, OnlyTheCallersFramesEndTheWaitForTheAcknowledgement) {
  struct Case {
    const char* what;
    const char* called;
    const char* caller;
    bool tis;
    bool ends_wait;
  };
  const Case cases[] = {
      {"a clear between others", "DEF", "XYZ", false, false},
      {"another station's clear of this one", "ME", "XYZ", false, false},
      {"a call between others", "DEF", "XYZ", true, false},
      {"another station's call of this one", "ME", "XYZ", true, false},
      {"the caller's clear", "ME", "ABC", false, true},
  };
  for (const Case& c : cases) {
    ale_return_to_scan();
    start_scanning();
    receive_frame("ME", "ABC");
    run_ms(1500);
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_WAIT_ACK) << c.what;
    receive_frame(c.called, c.caller, c.tis);
    if (c.ends_wait) {
      EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING) << c.what;
      EXPECT_TRUE(logged("[CLEARED ][ABC")) << c.what;
      continue;
    }
    EXPECT_EQ(ale_link_state(), ALE_STATE_IND_WAIT_ACK) << c.what;
    run_ms(500);
    receive_frame("ME", "ABC");
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE) << c.what;
    EXPECT_EQ(ale_linked_name_list(), std::vector<std::string>{"ABC"}) << c.what;
    EXPECT_FALSE(logged("[CLEARED ][XYZ")) << c.what;
  }
}

// The caller gave up on the response while it was on the air and calls again: its fresh
// call (a scanning call, its address repeated) is answered again, not taken for the
// acknowledgement; the acknowledgement that follows the second response links.
TEST_F(StateMachineTest, AFreshCallOfTheCallerIsAnsweredNotTakenForTheAcknowledgement) {
  start_scanning();
  receive_frame("ME", "ABC");
  run_ms(1500);
  ASSERT_EQ(ale_link_state(), ALE_STATE_IND_WAIT_ACK);
  ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
  for (int i = 0; i < 4; ++i) ale_frame_event_text(EV_RX_TO, "ME");
  ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
  ale_frame_event_text(EV_RX_THIS_IS, "ABC");
  ale_frame_event_text(EV_RX_FRAME_END, "");
  EXPECT_FALSE(logged("[LINKED  ][ABC"));
  run_ms(1500);
  EXPECT_EQ(frames.size(), 2u) << "the response, then the response to the fresh call";
  ASSERT_EQ(ale_link_state(), ALE_STATE_IND_WAIT_ACK);
  receive_frame("ME", "ABC");
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_EQ(states, (std::vector<int>{2, 4, 6, 9, 6, 9, 11}));
}

// The acknowledgement read in part, in the wait for it after answering ABCDEF's call: its TO
// words lost or misread, or its caller's address cut after the first word, while what was read
// names this station and its caller. It links, as ABCDEF did on the response. A frame that calls
// another station, names another caller, or comes once the wait has become the listen for the
// caller's next frame, links nothing.
TEST_F(StateMachineTest, AnAcknowledgementReadInPartLinks) {
  db_add_other_address("ABCDEF", 0, 0, 0);
  struct Case {
    const char* what;
    std::vector<const char*> called;  // the TO addresses read
    const char* caller;
    bool after_the_wait;
    bool links;
  } cases[] = {
      {"the TO words lost", {}, "ABCDEF", false, true},
      {"the TO address cut", {"ME", "MEX"}, "ABCDEF", false, true},
      {"the caller's address cut after its first word", {"ME"}, "ABC", false, true},
      {"a call of another station", {"XYZ"}, "ABCDEF", false, false},
      {"another caller", {"ME"}, "ABD", false, false},
      {"the caller cut, and no TO read", {}, "ABC", false, false},
      {"the TO words lost, after the wait", {}, "ABCDEF", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ale_abort();
    run_ms(1000);
    display_clear_monitor();
    start_scanning();
    receive_frame("ME", "ABCDEF");
    run_ms(1500);
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_WAIT_ACK);
    if (c.after_the_wait) {
      // A frame heard unread: the wait becomes a listen for the caller's next frame.
      ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
      ale_frame_event_text(EV_RX_FRAME_END, "");
      for (int i = 0; i < 600 && !ale_sm_listening_for_next_frame(); ++i) run_ms(100);
      ASSERT_TRUE(ale_sm_listening_for_next_frame());
    }
    ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
    for (const char* to : c.called) ale_frame_event_text(EV_RX_TO, to);
    if (!c.called.empty()) ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(EV_RX_THIS_IS, c.caller);
    ale_frame_event_text(EV_RX_FRAME_END, "");
    EXPECT_EQ(ale_link_state() == ALE_STATE_LINKED_IDLE, c.links);
    EXPECT_EQ(logged("[LINKED  ][ABCDEF"), c.links);
    EXPECT_FALSE(logged("[LINKED  ][ABC   ")) << "linked with the caller answered, not with what was read";
  }
}

// A net call of ABC's, heard while this station waits in its handshake with ABC (as the
// responder for the acknowledgement, as the caller for the response), is no reply of that
// handshake: taken for one, this station linked alone. It is answered in this station's slot,
// and the net's acknowledgement links.
TEST_F(StateMachineTest, ANetCallOfThePeerIsNoReplyOfTheHandshake) {
  db_add_other_address("XYZ", 0, 0, 0);
  db_add_own_address("NETME");
  const char* net[] = {"NET1", "ABC", "NETME", "XYZ"};
  ASSERT_EQ(db_add_net_from_list(net, 4), 1);
  struct Case {
    const char* what;
    bool caller;
    int waiting;
  };
  const Case cases[] = {{"the responder waiting for the acknowledgement", false, ALE_STATE_IND_WAIT_ACK},
                        {"the caller waiting for the response", true, ALE_STATE_IND_WAIT_RESPONSE}};
  for (const Case& c : cases) {
    ale_abort();
    run_ms(1000);
    start_scanning();
    display_clear_monitor();
    enter_handshake_with_abc(c.caller);
    ASSERT_EQ(ale_link_state(), c.waiting) << c.what;
    const std::size_t sent = frames.size();
    receive_frame("NET1", "ABC");
    EXPECT_FALSE(logged("[LINKED  ][ABC")) << c.what;
    EXPECT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_COMPLETION_OF_RESPONSE) << c.what;
    for (int i = 0; i < 100 && ale_link_state() != ALE_STATE_NET_WAIT_ACK; ++i) run_ms(100);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_ACK) << c.what;
    EXPECT_EQ(frames.size(), sent + 1) << c.what << ": the slot's answer";
    receive_frame("NETME", "ABC");
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE) << c.what;
    EXPECT_TRUE(logged("[LINKED  ][ABC")) << c.what;
  }
}

// A clear asked for while a call listens on its next channel waits for the call's end: it
// readdressed the call, whose next frames called the net to be cleared instead of ABC. The
// call unanswered, no link is left to end.
TEST_F(StateMachineTest, AClearAskedForWhileACallListensDoesNotReaddressTheCall) {
  db_add_other_address("XYZ", 0, 0, 0);
  db_add_own_address("NETME");
  const char* net[] = {"NET1", "ABC", "NETME", "XYZ"};
  ASSERT_EQ(db_add_net_from_list(net, 4), 1);
  db_set_option_int(opt::SOUNDING_ATTEMPTS, 1);
  start_scanning();
  ale_call_address("ABC", "");
  for (int i = 0; i < 100 && ale_link_state() != ALE_STATE_LISTEN_BEFORE_CALL; ++i) run_ms(10);
  ASSERT_EQ(ale_link_state(), ALE_STATE_LISTEN_BEFORE_CALL);
  ale_terminate_address("NET1", "");
  EXPECT_EQ(ale_called_list(), std::vector<std::string>{"ABC"});
  EXPECT_EQ(std::string(ale_own_address_text()), "ME");
  run_ms(60000);
  ASSERT_EQ(frames.size(), 3u) << "the call on each channel";
  for (const std::vector<AleWord>& f : frames) {
    std::string to;
    for (int ch : {ale_word_char1(f[0]), ale_word_char2(f[0]), ale_word_char3(f[0])}) to += static_cast<char>(ch);
    EXPECT_EQ(to, "ABC");
  }
  EXPECT_TRUE(logged("[FAILED  ][ABC "));
  EXPECT_TRUE(logged("[CLEAR REFUSED][NET1"));
}

// While the caller listens before its call or waits for its response, another station's frame
// for it (a text, say) is not answered: the acknowledgement owed for it is dropped, not sent in
// a later frame to another station (which would show the text its sender reports not confirmed).
TEST_F(StateMachineTest, AFrameNotAnsweredBeforeTheLinkLeavesNoAcknowledgementOwed) {
  struct Case {
    const char* name;
    int wait_ms;
    int state;
  };
  for (const Case& c : {Case{"listening before the call", 200, ALE_STATE_LISTEN_BEFORE_CALL},
                        Case{"waiting for the response", 3000, ALE_STATE_IND_WAIT_RESPONSE}}) {
    SCOPED_TRACE(c.name);
    db_add_other_address("XYZ", 0, 0, 0);
    start_scanning();
    ale_call_address("ABC", "");
    run_ms(c.wait_ms);
    ASSERT_EQ(ale_link_state(), c.state);
    auto* ack = new FrameSection;
    ack->kind = SECTION_DTM_CONTROL;
    ASSERT_EQ(ale_section_push_ack(ack), 1);
    receive_frame("ME", "XYZ");
    EXPECT_NE(ale_link_state(), ALE_STATE_IND_WAIT_COMPLETION_OF_ACK);
    EXPECT_EQ(ale_section_count(SECTIONS_ACK), 0);
    ale_abort();
    run_ms(1000);
  }
}

// While the caller listens before its call or waits for its response, a text in another
// station's frame for it is not shown either: unanswered, the text is sent again or reported
// failed by its sender (shown, it was reported failed after all). The station called, calling
// this one or answering, has its text shown.
TEST_F(StateMachineTest, ATextInAFrameNotAnsweredBeforeTheLinkIsNotShown) {
  struct Case {
    const char* name;
    int wait_ms;
    int state;
    const char* caller;
    bool shown;
  } cases[] = {
      {"listening before the call, another station", 200, ALE_STATE_LISTEN_BEFORE_CALL, "XYZ", false},
      {"listening before the call, the station called", 200, ALE_STATE_LISTEN_BEFORE_CALL, "ABC", true},
      {"waiting for the response, another station", 3000, ALE_STATE_IND_WAIT_RESPONSE, "XYZ", false},
      {"waiting for the response, the station called", 3000, ALE_STATE_IND_WAIT_RESPONSE, "ABC", true},
  };
  db_add_other_address("XYZ", 0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    display_clear_monitor();
    start_scanning();
    ale_call_address("ABC", "");
    run_ms(c.wait_ms);
    ASSERT_EQ(ale_link_state(), c.state);
    ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
    ale_frame_event_text(EV_RX_TO, "ME");
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(EV_RX_AMD, "HELLO");
    ale_frame_event_text(EV_RX_THIS_IS, c.caller);
    ale_frame_event_text(EV_RX_FRAME_END, "");
    EXPECT_EQ(logged(std::string("[AMD][") + c.caller), c.shown) << log_monitor_text();
    ale_abort();
    run_ms(1000);
    ale_amd_repeat_clear(nullptr);
  }
}

// A sender that heard no answer to its text sends the same frame again (its automatic retry).
// This station's operator ending its links (KILL) before or after its answer changes nothing
// the sender can know: the repeat is answered and not shown a second time, whether it arrives
// while scanning or in a link. After the sender's acknowledgement the same text is new.
TEST_F(StateMachineTest, ATextRepeatedAfterThisStationsLinkWasKilledIsShownOnce) {
  struct Case {
    const char* what;
    bool in_link;       // the text came inside a link with ABC
    int answer_ms;      // how long the station ran after the text before its operator's KILL
    bool acknowledged;  // the sender's acknowledgement came before the KILL
    int shown;
  };
  const Case cases[] = {
      {"killed before its answer went", false, 200, false, 1},
      {"killed waiting for the acknowledgement", false, 1500, false, 1},
      {"killed in a link after answering", true, 1500, false, 1},
      {"acknowledged, then killed", false, 1500, true, 2},
  };
  const auto text_from_abc = [] {
    ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
    ale_frame_event_text(EV_RX_TO, "ME");
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(EV_RX_AMD, "HELLO");
    ale_frame_event_text(EV_RX_THIS_IS, "ABC");
    ale_frame_event_text(EV_RX_FRAME_END, "");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ale_amd_repeat_clear();
    if (c.in_link) {
      link_with_abc();
    } else {
      start_scanning();
    }
    const int before = count_in_log("[AMD][ABC");
    text_from_abc();
    run_ms(c.answer_ms);
    if (c.acknowledged) receive_frame("ME", "ABC");
    ale_abort();
    run_ms(1000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_SCANNING);
    frames.clear();
    text_from_abc();
    run_ms(1500);
    EXPECT_EQ(count_in_log("[AMD][ABC") - before, c.shown) << log_monitor_text();
    EXPECT_EQ(frames.size(), 1u) << "the repeat is answered";
    ale_abort();
    run_ms(1000);
  }
}

// A station whose receiver lags the clock (a busy machine kept its audio thread from running)
// may have the reply's tones in its unread input when its wait for the reply runs out: the
// caller's wait for the response, the responder's for the acknowledgement. The wait goes on
// until the receiver has taken in what had been captured by then, and the reply heard
// meanwhile links. A receiver that catches up with no reply in it, one that lags by no more
// than the sound device's period, and one that has stalled leave the wait to end.
TEST_F(StateMachineTest, AReplyInTheUnreadInputOfALaggingReceiverIsHeardBeforeTheWaitEnds) {
  SoundCardState& sc = sound_card();
  constexpr int64_t kFramesPerMs = kAudioRate / 1000;
  enum class Then { Reply, CatchUp, Stall };
  struct Case {
    const char* what;
    bool caller;
    int lag_ms;
    Then then;
    bool wait_goes_on;
  };
  const Case cases[] = {
      {"the caller hears the response", true, 2000, Then::Reply, true},
      {"the responder hears the acknowledgement", false, 2000, Then::Reply, true},
      {"the caller catches up with no response", true, 2000, Then::CatchUp, true},
      {"the caller's receiver stalls", true, 2000, Then::Stall, true},
      {"the caller lags by the device's period", true, kRxLagToleranceMs, Then::CatchUp, false},
  };
  sc.running = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ale_return_to_scan();
    sc.rx_frames_delivered = sc.rx_frames_taken.load();
    start_scanning();
    enter_handshake_with_abc(c.caller);
    const int waiting_state = c.caller ? ALE_STATE_IND_WAIT_RESPONSE : ALE_STATE_IND_WAIT_ACK;
    ASSERT_EQ(ale_link_state(), waiting_state);
    const std::size_t frames_sent = frames.size();
    // The wait ended: the caller went on to its next channel (where it calls again).
    states.clear();
    auto wait_ended = [&] {
      return std::find(states.begin(), states.end(), ALE_STATE_LISTEN_BEFORE_CALL) != states.end();
    };
    // The wait's time runs out while the receiver is `lag_ms` behind.
    sc.rx_frames_delivered += c.lag_ms * kFramesPerMs;
    run_ms(ale_twrt_period_ms() + 100);
    if (!c.wait_goes_on) {
      EXPECT_TRUE(wait_ended());
      continue;
    }
    ASSERT_EQ(ale_link_state(), waiting_state);
    ASSERT_TRUE(states.empty());
    EXPECT_EQ(frames.size(), frames_sent) << "no new call";
    if (c.then == Then::Stall) {
      run_ms(kRxCatchUpLongestMs + c.lag_ms);
      EXPECT_TRUE(wait_ended());
      continue;
    }
    // Half the backlog taken in: the wait goes on for the rest.
    sc.rx_frames_taken += c.lag_ms / 2 * kFramesPerMs;
    run_ms(c.lag_ms / 4);
    ASSERT_EQ(ale_link_state(), waiting_state);
    ASSERT_TRUE(states.empty());
    if (c.then == Then::Reply) {
      auto linked_lines = [] {
        const std::string log = log_monitor_text();
        std::size_t n = 0;
        for (std::size_t at = log.find("[LINKED  ][ABC"); at != std::string::npos; at = log.find("[LINKED  ][ABC", at + 1)) ++n;
        return n;
      };
      const std::size_t linked_before = linked_lines();
      receive_frame("ME", "ABC");
      EXPECT_EQ(linked_lines(), linked_before + 1);
      EXPECT_EQ(ale_link_state(), c.caller ? ALE_STATE_IND_WAIT_COMPLETION_OF_ACK : ALE_STATE_LINKED_IDLE);
      continue;
    }
    sc.rx_frames_taken += c.lag_ms / 2 * kFramesPerMs;
    run_ms(c.lag_ms + 100);
    EXPECT_TRUE(wait_ended()) << "the wait ends once the receiver has caught up";
  }
  sc.running = false;
}

TEST_F(StateMachineTest, KeyingTimes) {
  db_set_ptt_delay(100);
  start_scanning();
  ale_call_address("ABC", "");
  run_ms(100 + 780);  // the initiate and TWT: now keying starts
  ASSERT_EQ(ale_link_state(), ALE_STATE_IND_WAIT_COMPLETION_OF_CALL);
  run_ms(360);
  EXPECT_FALSE(keyed());
  run_ms(10);
  EXPECT_TRUE(keyed()) << "keyed 370 ms after the listen";
  run_ms(120);
  EXPECT_TRUE(frames.empty());
  run_ms(10);
  ASSERT_EQ(frames.size(), 1u) << "key-down at the PTT delay plus 400 ms";
}

TEST_F(StateMachineTest, TwasCallReturnsToScanning) {
  start_scanning();
  ale_end_calls_with_twas();
  ale_call_address("ABC", "");
  run_ms(3000);
  EXPECT_EQ(frames.size(), 1u);
  EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
  EXPECT_EQ(states, (std::vector<int>{2, 5, 7, 2}));
}

TEST_F(StateMachineTest, UnansweredCallTriesEveryChannelForEachAttemptThenFails) {
  db_set_option_int(opt::SOUNDING_ATTEMPTS, 2);
  start_scanning();
  ale_call_address("ABC", "");
  run_ms(120000);  // each next try waits the slots it draws
  EXPECT_EQ(frames.size(), 6u);
  ASSERT_EQ(frame_channels.size(), 6u);
  std::vector<int> first(frame_channels.begin(), frame_channels.begin() + 3);
  EXPECT_EQ(std::vector<int>(frame_channels.begin() + 3, frame_channels.end()), first) << "the same round again";
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<int>{1, 2, 3})) << "each channel once in each attempt";
  EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
  EXPECT_TRUE(logged("[FAILED  ][ABC "));
  EXPECT_EQ(ale_linked_count(), 0);
}

TEST_F(StateMachineTest, VoiceMovesTheCallToTheNextChannel) {
  start_scanning();
  ale_call_address("ABC", "");
  run_ms(200);
  ASSERT_EQ(ale_link_state(), ALE_STATE_LISTEN_BEFORE_CALL);
  const int listened_on = db_current_channel_index();
  ale_link_event(EV_VOICE_DETECTED);
  EXPECT_EQ(ale_link_state(), ALE_STATE_LISTEN_BEFORE_CALL);
  EXPECT_NE(db_current_channel_index(), listened_on);
  EXPECT_TRUE(frames.empty());
}

// A frame already on the air when the listen before the call began shows only as its words:
// a word heard during the listen keeps the call off the channel as a frame's beginning does,
// and the frame heard out, the call moves on to the next channel.
TEST_F(StateMachineTest, AWordHeardDuringTheListenKeepsTheCallOffTheChannel) {
  start_scanning();
  ale_call_address("ABC", "");
  run_ms(200);
  ASSERT_EQ(ale_link_state(), ALE_STATE_LISTEN_BEFORE_CALL);
  const int listened_on = db_current_channel_index();
  EngineEvent word;
  word.event = EV_ALE_WORD;
  word.record.word = 0x0A1B2C;  // a DATA word of a frame whose beginning was not heard
  ale_engine_dispatch_event(word);
  run_ms(5000);
  EXPECT_TRUE(frames.empty()) << "nothing keyed over the frame";
  EXPECT_EQ(db_current_channel_index(), listened_on);
  ale_frame_event_text(EV_RX_FRAME_END, "");
  EXPECT_NE(db_current_channel_index(), listened_on);
  EXPECT_TRUE(frames.empty());
  // A word judged bad is noise, not a frame: the listen ends with the channel quiet.
  ale_abort();
  run_ms(1000);
  start_scanning();
  ale_call_address("ABC", "");
  run_ms(200);
  ASSERT_EQ(ale_link_state(), ALE_STATE_LISTEN_BEFORE_CALL);
  word.record.bad = 1;
  ale_engine_dispatch_event(word);
  run_ms(3000);
  EXPECT_EQ(frames.size(), 1u) << "the call";
}

TEST_F(StateMachineTest, ACallGivenUpOnBusyChannelsIsReportedAsFailed) {
  // The transfer queue learns of every failed call, also one that never went on the air.
  std::vector<int> transfer_events;
  api_state().hooks.transfer_event = [&](int ev) { transfer_events.push_back(ev); };
  start_scanning();
  ale_call_address("ABC", "");
  run_ms(200);
  int voices = 0;
  for (; voices < 50 && ale_link_state() == ALE_STATE_LISTEN_BEFORE_CALL; ++voices) {
    ale_link_event(EV_VOICE_DETECTED);
    run_ms(10);
  }
  run_ms(200);
  EXPECT_LT(voices, 50) << ale_link_state();
  EXPECT_TRUE(frames.empty());
  EXPECT_TRUE(logged("[FAILED  ][ABC "));
  EXPECT_EQ(transfer_events, std::vector<int>{2});
  api_state().hooks.transfer_event = nullptr;
}

// A channel never free (a signal heard on it without a pause, as an input stuck on what it last
// heard would have it): the listen before a call leaves each channel by its longest and the
// call fails with its line; the listen before a sounding gives the sounding up. Nothing keys.
TEST_F(StateMachineTest, AListenOnAChannelNeverFreeEndsByItsLongest) {
  const auto hear_for = [&](int ms, const std::function<bool()>& done) {
    for (int t = 0; t < ms && !done(); t += 100) {
      channel_access_block(db_current_channel_index(), station().clock().mono_ms(), false, true);
      run_ms(100);
    }
  };
  start_scanning();
  ale_call_address("ABC", "");
  std::vector<int> left;
  hear_for(20 * kChannelWaitLongestMs, [&] {
    if (ale_link_state() == ALE_STATE_LISTEN_BEFORE_CALL &&
        (left.empty() || left.back() != db_current_channel_index()))
      left.push_back(db_current_channel_index());
    return logged("[FAILED  ][ABC ");
  });
  EXPECT_TRUE(logged("[FAILED  ][ABC ")) << ale_link_state();
  EXPECT_TRUE(logged("[CHANNEL BUSY: NOT FREE WITHIN 30 S]"));
  EXPECT_GE(left.size(), 2u) << "each channel in turn";
  ale_start_tis_sounding(2);
  run_ms(100);
  ASSERT_EQ(ale_link_state(), ALE_STATE_LISTEN_BEFORE_TIS_SOUND);
  hear_for(2 * kChannelWaitLongestMs, [&] { return ale_link_state() != ALE_STATE_LISTEN_BEFORE_TIS_SOUND; });
  EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
  EXPECT_TRUE(frames.empty());
}

// A serial-tone transmission heard without an end holds the key of the answer to a call and of
// the caller's acknowledgement at most kChannelWaitLongestMs: then the station says the channel is
// busy and scans again, nothing keyed; the caller's call fails with its line.
TEST_F(StateMachineTest, AnAnswerHeldForASerialToneTransmissionEndsByItsLongest) {
  const auto log_count = [](const std::string& piece) {
    const std::string log = log_monitor_text();
    int n = 0;
    for (std::size_t at = log.find(piece); at != std::string::npos; at = log.find(piece, at + 1)) ++n;
    return n;
  };
  struct Case {
    const char* what;
    bool calls;  // this station calls ABC, and its acknowledgement is held; else its response
    int held;
  } cases[] = {{"the response", false, ALE_STATE_IND_WAIT_COMPLETION_OF_RESPONSE},
               {"the acknowledgement", true, ALE_STATE_IND_WAIT_COMPLETION_OF_ACK}};
  SoundCardState& sc = sound_card();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_scanning();
    if (c.calls) {
      ale_call_address("ABC", "");
      run_ms(3000);
      ASSERT_EQ(ale_link_state(), ALE_STATE_IND_WAIT_RESPONSE);
    }
    const std::size_t sent = frames.size();
    sc.modem_rx_channel = db_current_channel_index();
    sc.modem_rx_on = true;
    receive_frame("ME", "ABC");
    run_ms(1000);
    EXPECT_EQ(ale_link_state(), c.held);
    int ms = 1000;
    for (; ms < 2 * kChannelWaitLongestMs && ale_link_state() == c.held; ms += 100) run_ms(100);
    EXPECT_LE(ms, kChannelWaitLongestMs + 1000);
    EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
    EXPECT_EQ(log_count("[CHANNEL BUSY: NOT FREE WITHIN 30 S]"), c.calls ? 2 : 1);
    EXPECT_EQ(logged("[FAILED  ][ABC "), c.calls);
    EXPECT_EQ(frames.size(), sent);
    EXPECT_FALSE(keyed());
    sc.modem_rx_on = false;
  }
}

// A text typed during this station's call of ABC is held until the handshake ends. When the
// link forms it goes inside it, to ABC. When the acknowledgement is given up (a serial-tone
// transmission heard holds it its longest) no link formed: the FAILED line names ABC, which
// leaves the table its response put it in, and the text goes as a fresh call. (Left in the
// table while scanning, ABC was dropped without a word by that fresh call's start.)
// A call carrying a text is answered instead by the station it calls, calling this one during
// the listen; that exchange ends with no link. The text never went: the next call says it failed
// rather than dropping it unsaid.
TEST_F(StateMachineTest, ATextWhoseCallWasAnsweredInsteadIsSaidFailedByTheNextCall) {
  start_scanning();
  ale_send_amd_address("ABC", "HELLO");
  run_ms(200);
  ASSERT_EQ(ale_link_state(), ALE_STATE_LISTEN_BEFORE_CALL);
  receive_frame("ME", "ABC");
  run_ms(1500);
  ASSERT_NE(ale_link_state(), ALE_STATE_LISTEN_BEFORE_CALL) << "ABC's call is answered";
  for (int ms = 0; ms < 60000 && ale_link_state() != ALE_STATE_SCANNING; ms += 100) run_ms(100);
  ASSERT_EQ(ale_link_state(), ALE_STATE_SCANNING) << "no acknowledgement: no link";
  ale_call_address("ABC", "");
  run_ms(200);
  EXPECT_TRUE(logged("[AMD FAILED][ABC            ][HELLO] NOT ANSWERED")) << log_monitor_text();
}

TEST_F(StateMachineTest, ATextHeldDuringTheHandshakeGoesInTheLinkItFormed) {
  struct Case {
    const char* what;
    bool ack_held;
    std::vector<std::string> linked;  // once the text has gone
  } cases[] = {{"the link formed", false, {"ABC"}}, {"the acknowledgement given up", true, {}}};
  SoundCardState& sc = sound_card();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_scanning();
    display_clear_monitor();
    frames.clear();
    enter_handshake_with_abc(true);
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_WAIT_RESPONSE);
    ale_send_amd_address("ABC", "HELLO");
    ASSERT_TRUE(logged("[AMD HELD][ABC"));
    sc.modem_rx_channel = db_current_channel_index();
    sc.modem_rx_on = c.ack_held;
    receive_frame("ME", "ABC");
    for (int ms = 0; ms < 2 * kChannelWaitLongestMs && ale_link_state() == ALE_STATE_IND_WAIT_COMPLETION_OF_ACK; ms += 100)
      run_ms(100);
    sc.modem_rx_on = false;
    EXPECT_EQ(logged("[FAILED  ][ABC"), c.ack_held);
    if (c.ack_held) EXPECT_EQ(ale_linked_count(), 0) << "no link formed";
    run_ms(200);
    EXPECT_EQ(ale_link_state() == ALE_STATE_LISTEN_BEFORE_CALL, c.ack_held) << "a fresh call, only without a link";
    // The call, then the acknowledgement and the text in the link, or the text's own call (after
    // the slots it draws, ABC's response heard lately).
    const std::size_t sent = c.ack_held ? 2u : 3u;
    for (int i = 0; i < 50 + (kChannelQuietMs + kChannelSpreadStepMs * kChannelSpreadSteps) / 100 && frames.size() < sent;
         ++i)
      run_ms(100);
    EXPECT_EQ(frames.size(), sent);
    EXPECT_EQ(ale_linked_name_list(), c.linked);
    EXPECT_FALSE(logged("[TIME OUT]")) << "no station left the table unnamed";
    ale_abort();
    run_ms(kChannelQuietMs + 500);
  }
}

// However a fresh call starts (a call, a net call, a poll) with a station still in the linked
// table, that link ends with its line: the station is named, never dropped without a word.
TEST_F(StateMachineTest, AFreshCallEndsALinkLeftInTheTableWithItsLine) {
  db_add_other_address("A1", 0, 0, 0);
  const char* net[] = {"NETA", "ME", "ABC"};
  ASSERT_EQ(db_add_net_from_list(net, 3), 1);
  struct Case {
    const char* what;
    void (*start)();
  } cases[] = {{"a call", [] { ale_call_address("ABC", ""); }},
               {"a net call", [] { ale_call_address("NETA", ""); }},
               {"a poll", [] { ale_start_poll("ABC", db_current_channel_index()); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_scanning();
    display_clear_monitor();
    ale_linked_add("A1");
    c.start();
    run_ms(300);
    ASSERT_EQ(ale_link_state(), ALE_STATE_LISTEN_BEFORE_CALL);
    EXPECT_EQ(ale_linked_count(), 0);
    EXPECT_TRUE(logged("[TIME OUT][A1"));
    ale_abort();
    run_ms(kChannelQuietMs + 500);
  }
}

TEST_F(StateMachineTest, VoiceStartsASoundingAtOnce) {
  start_scanning();
  ale_start_tis_sounding(2);
  run_ms(100);
  ASSERT_EQ(ale_link_state(), ALE_STATE_LISTEN_BEFORE_TIS_SOUND);
  ale_link_event(EV_VOICE_DETECTED);
  EXPECT_EQ(ale_link_state(), ALE_STATE_TIS_SOUND_IN_PROGRESS);
  run_ms(1000);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(ale_link_state(), ALE_STATE_PAUSE_SCAN) << "stays to hear answers";
  run_ms(2100);
  EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
  EXPECT_EQ(states, (std::vector<int>{2, 29, 31, 3, 2}));
}

TEST_F(StateMachineTest, TwasSoundingReturnsToScanning) {
  start_scanning();
  ale_start_twas_sounding(3);
  run_ms(3000);
  EXPECT_EQ(frames.size(), 1u);
  EXPECT_EQ(states, (std::vector<int>{2, 28, 30, 2}));
}

TEST_F(StateMachineTest, StopInAPauseKeepsTheReturnState) {
  start_scanning();
  ale_start_tis_sounding(2);
  run_ms(2500);
  ASSERT_EQ(ale_link_state(), ALE_STATE_PAUSE_SCAN);
  ale_link_event(EV_STOP_SCAN);
  EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING_STOPPED);
  EXPECT_EQ(ale_return_state(), ALE_STATE_SCANNING);
}

TEST_F(StateMachineTest, PolledStationsAnswerBringsTheLinkDown) {
  start_scanning();
  ale_start_poll("ABC", 2);
  run_ms(3000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_IND_WAIT_RESPONSE);
  receive_frame("ME", "ABC");
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_BRINGING_DOWN_LINK);
  EXPECT_TRUE(logged("[POLLED  ][ABC "));
}

TEST_F(StateMachineTest, CallWhileStoppedIsTheSingleChannelForm) {
  db_set_sclc(0);  // the single-channel call then has no scanning part
  ale_end_calls_with_twas();
  db_select_channel(2);
  ale_call_address("ABC", "");
  run_ms(3000);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frame_channels[0], 2) << "no channel change while not scanning";
  start_scanning();
  ale_call_address("ABC", "");
  run_ms(3000);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_GT(frames[1].size(), frames[0].size()) << "the scanning call is longer";
}

// A return to scanning between keying and key-down leaves no transmitter keyed.
TEST_F(StateMachineTest, ReturnToScanReleasesAKeyingWhoseFrameIsNotSent) {
  struct Case {
    const char* name;
    int after_listen_ms;  // time from the end of the listen to the return
    void (*back_to_scan)();
  } cases[] = {
      {"abort before the keying", 200, [] { ale_abort(); }},
      {"abort between keying and key-down", 380, [] { ale_abort(); }},
      {"link time-out between keying and key-down", 380, [] { ale_link_event(EV_TWA_TIMER); }},
  };
  start_scanning();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int keys = key_count();
    ale_call_address("ABC", "");
    run_ms(100 + 784);
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_WAIT_COMPLETION_OF_CALL);
    run_ms(c.after_listen_ms);
    c.back_to_scan();
    EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
    EXPECT_FALSE(keyed());
    run_ms(2000);
    EXPECT_FALSE(keyed()) << "the pending keying was stopped";
    EXPECT_EQ(key_count() - keys, c.after_listen_ms >= 370 ? 1 : 0);
    EXPECT_TRUE(frames.empty());
  }
}

}  // namespace
}  // namespace vesk::test

namespace vesk::test {
namespace {

// A THIS IS sounding heard while scanning: the pause on it ends in scanning again, and the
// sounding station's link quality on the channel is recorded.
TEST_F(StateMachineTest, HeardSoundingIsRecordedAndScanningGoesOn) {
  start_scanning();
  const int channel = db_current_channel_number();
  LqaRecord before{};
  ASSERT_EQ(db_copy_lqa_record("ABC", channel, &before), 0);
  ASSERT_EQ(before.measured_age, kAgeNever);
  ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
  EXPECT_EQ(ale_link_state(), ALE_STATE_PAUSE_SCAN_SYNC);
  for (int i = 0; i < 3; ++i) ale_frame_event_text(EV_RX_THIS_IS, "ABC");
  ale_frame_event_text(EV_RX_FRAME_END, "");
  EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
  LqaRecord after{};
  ASSERT_EQ(db_copy_lqa_record("ABC", channel, &after), 0);
  EXPECT_EQ(after.measured_age, 0);
  EXPECT_EQ(states, (std::vector<int>{2, 4, 2}));
}

}  // namespace
}  // namespace vesk::test
