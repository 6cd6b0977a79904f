// The link state machine's linked states: exchanges inside a link, clears and time-outs,
// driven by received frames and timers on one station.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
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
#include "platform/station.h"
#include "tests/ale/link/linked_states_fixture.h"

namespace vesk::test {
namespace {

// The first address word's three characters: where the frame `f` goes.
std::string first_address(const std::vector<AleWord>& f) {
  std::string to;
  for (int ch : {ale_word_char1(f[0]), ale_word_char2(f[0]), ale_word_char3(f[0])}) to += static_cast<char>(ch);
  return to;
}

// Whether the frame carries a text (an AMD's words), not the addresses alone.
bool carries_text(const std::vector<AleWord>& f) {
  return std::any_of(f.begin(), f.end(), [](AleWord w) {
    const int type = ale_word_type(w);
    return type == ALE_CMD || type == ALE_DATA || type == ALE_REP;
  });
}

TEST_F(LinkedStatesTest, ExchangeInsideTheLinkWithLinkedTwx) {
  db_set_option_int(opt::LINKED_TWX, 1);
  link_with_abc();
  // The caller's side: 11 -> 12 -> 16 -> 13 -> 11.
  ale_send_amd_address("ABC", "HELLO");
  run_ms(1000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_RESPONSE);
  await_answer();
  receive_frame("ME", "ABC");
  run_ms(1500);
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_EQ(frames.size(), 2u);
  EXPECT_EQ(states, (std::vector<int>{11, 12, 16, 13, 11}));

  // The called side: 11 -> 14 -> 15 -> 11.
  states = {11};
  receive_frame("ME", "ABC");
  run_ms(1500);
  ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_ACK);
  EXPECT_EQ(frames.size(), 3u);
  receive_frame("ME", "ABC");
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_EQ(states, (std::vector<int>{11, 14, 15, 11}));

  // A frame that carried a message and left nothing to send is not answered.
  ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
  ale_frame_event_text(EV_RX_TO, "ME");
  ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
  ale_data_message_set();  // as the command-word decoder does for a DTM or DBM message
  ale_frame_event_text(EV_RX_THIS_IS, "ABC");
  ale_frame_event_text(EV_RX_FRAME_END, "");
  run_ms(1500);
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_EQ(frames.size(), 3u);
}

// The station a text went to inside the link answers it in its own net frame's acknowledgement,
// which names the members it heard and this station: the text was delivered, and no
// acknowledgement follows (one keyed at once went in another named station's slot). An answer
// naming this station alone is acknowledged.
TEST_F(LinkedStatesTest, AnAnswerNamingOthersTooDeliversTheTextUnacknowledged) {
  db_set_option_int(opt::LINKED_TWX, 1);
  struct Case {
    const char* what;
    std::vector<const char*> called;  // the answer's address words (a list names each twice)
    std::size_t frames;               // sent in all
  } cases[] = {{"an acknowledgement naming others too", {"A2", "ME", "A2", "ME"}, 1}, {"an answer to this station", {"ME"}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    display_clear_monitor();
    link_with_abc();
    ale_send_amd_address("ABC", "HELLO");
    run_ms(1000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_RESPONSE);
    await_answer();
    ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
    for (const char* to : c.called) ale_frame_event_text(EV_RX_TO, to);
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(EV_RX_THIS_IS, "ABC");
    ale_frame_event_text(EV_RX_FRAME_END, "");
    run_ms(15000);
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    EXPECT_EQ(frames.size(), c.frames);
    EXPECT_FALSE(logged("AMD FAILED"));
    EXPECT_FALSE(logged("AMD AUTO RETRY"));
    ale_abort();
    run_ms(500);
    frames.clear();
  }
}

// A frame for this station whose ending names one caller and then another is two stations'
// frames mixed on the air (a station keyed into it): its words between may be either's, its text
// lost or another's. It is neither shown nor answered, so no sender counts this station as having
// a text it never had. The same frame with one caller is shown and answered.
TEST_F(LinkedStatesTest, AFrameWhoseEndingNamesTwoCallersIsNeitherShownNorAnswered) {
  db_set_option_int(opt::LINKED_TWX, 1);
  struct Case {
    const char* what;
    std::vector<const char*> callers;
    bool taken;
  } cases[] = {{"one caller", {"ABC"}, true}, {"two callers", {"CAL", "ABC"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    display_clear_monitor();
    link_with_abc();
    const std::size_t sent = frames.size();
    ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
    ale_frame_event_text(EV_RX_TO, "ME");
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(EV_RX_AMD, "HI THERE");
    for (const char* caller : c.callers) ale_frame_event_text(EV_RX_THIS_IS, caller);
    ale_frame_event_text(EV_RX_FRAME_END, "");
    run_ms(5000);
    EXPECT_EQ(logged("HI THERE"), c.taken);
    EXPECT_EQ(frames.size(), sent + (c.taken ? 1 : 0)) << "the answer";
    ale_abort();
    run_ms(500);
    frames.clear();
  }
}

// A station waiting for the answer to its frame inside the link hears a frame between two other
// stations end (a call or a clear, or the last words of one that named only its caller, also a
// linked station other than the one called: its frame crossed this one, the called station's
// did not), or a clear from a station outside the link: the wait goes on, nothing is repeated
// over the answer that follows, and the answer is taken. A global clear from a station outside the link ends
// nothing either.
TEST_F(LinkedStatesTest, AFrameBetweenOthersDoesNotEndTheWaitForTheAnswer) {
  db_set_option_int(opt::LINKED_TWX, 1);
  db_add_other_address("XYZ", 0, 0, 0);
  struct Case {
    const char* what;
    const char* called;
    bool tis;
    bool linked = false;  // XYZ is linked here too
  };
  const Case cases[] = {
      {"a call between others", "DEF", true},
      {"a clear between others", "DEF", false},
      {"the clear of a station outside the link", "ME", false},
      {"the end of an outside station's frame, heard after this station's", nullptr, true},
      {"the end of another linked station's frame, heard after this station's", nullptr, true, true},
      {"a call of this station from outside the link", "ME", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ale_return_to_scan();
    // The call heard in the case before (to an address unknown here, which may be a net's) no
    // longer holds the channel.
    run_ms(15000);
    link_with_abc();
    if (c.linked) ale_linked_add("XYZ");
    ale_send_amd_address("ABC", "HELLO");
    run_ms(1000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_RESPONSE);
    if (c.called != nullptr) {
      receive_frame(c.called, "XYZ", c.tis);
    } else {
      ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
      ale_frame_event_text(EV_RX_THIS_IS, "XYZ");
      ale_frame_event_text(EV_RX_FRAME_END, "");
    }
    EXPECT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_RESPONSE);
    run_ms(500);
    EXPECT_EQ(frames.size(), 1u) << "nothing keyed over the answer";
    receive_frame("ME", "ABC");
    run_ms(1500);
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    EXPECT_EQ(frames.size(), 2u) << "the text, then the acknowledgement of the answer";
  }
  // XYZ's clear of this station, and an allcall clear from it: XYZ is not linked here.
  receive_frame("ME", "XYZ", false);
  run_ms(100);
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_FALSE(logged("[CLEARED ][XYZ"));
  db_enable_allcalls();
  ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
  ale_frame_event_text(EV_RX_ALLCALL, "ME");
  ale_frame_event_text(EV_RX_THIS_WAS, "XYZ");
  ale_frame_event_text(EV_RX_FRAME_END, "");
  run_ms(100);
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_EQ(ale_linked_name_list(), std::vector<std::string>{"ABC"});
}

// A station waiting for the answer to its frame (to XYZ, outside the link) hears a frame for it
// from another linked station instead: CAL's net call, ABC's own frame. That is no answer (taken
// for one, the acknowledgement went to XYZ, which took it for a call and linked alone); it came
// in the answer's place, so the frame went unanswered, and the linked station's frame is
// answered as in LINKED IDLE: in this station's slot, or with a response.
TEST_F(LinkedStatesTest, OnlyTheStationCalledAnswersAFrameInsideTheLink) {
  db_set_option_int(opt::LINKED_TWX, 1);
  db_add_other_address("XYZ", 0, 0, 0);
  struct Case {
    const char* what;
    const char* called;
    const char* caller;
    int answering;
  };
  const Case cases[] = {
      {"a linked station's net call", "NETB", "CAL", ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE},
      {"a linked station's own frame", "ME", "ABC", ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ale_return_to_scan();
    // The answer slots of a net call heard in the case before are over: the call to ABC goes.
    run_ms(kSlotsOverMs);
    display_clear_monitor();
    link_with_abc();
    ale_linked_add("CAL");
    ale_send_amd_address("XYZ", "HELLO");
    run_ms(1000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_RESPONSE);
    receive_frame(c.called, c.caller);
    EXPECT_EQ(ale_link_state(), c.answering);
    run_ms(6000);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(first_address(frames[1]), c.caller) << "the answer to the linked station's frame";
    EXPECT_FALSE(logged("[LINKED  ][XYZ"));
    EXPECT_EQ(ale_linked_name_list(), (std::vector<std::string>{"ABC", "CAL"}));
  }
}

// A linked station's frame calls a station outside the link, which answers from scanning and
// waits for the acknowledgement: the answer is acknowledged and both ends link, also when it
// comes after the wait for it ran out. An answer that acknowledged the text the frame carried
// is neither acknowledged nor linked, late or not.
TEST_F(LinkedStatesTest, AStationCalledFromOutsideTheLinkIsAcknowledgedAndLinks) {
  db_set_option_int(opt::LINKED_TWX, 1);
  db_add_other_address("XYZ", 0, 0, 0);
  struct Case {
    const char* what;
    bool text_acknowledged;
    bool late;
  } cases[] = {{"an answer", false, false},
               {"an answer after the wait", false, true},
               {"a text's acknowledgement", true, false},
               {"a text's acknowledgement after the wait", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ale_return_to_scan();
    display_clear_monitor();
    link_with_abc();
    ale_send_amd_address("XYZ", "HELLO");
    run_ms(1000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_RESPONSE);
    if (c.late) {
      run_ms(ale_twr_period_ms() + 100);
      ale_set_called("ABC");  // a repeat to the link is under way
    } else {
      await_answer();
    }
    ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
    ale_frame_event_text(EV_RX_TO, "ME");
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    if (c.text_acknowledged) ale_ack_in_frame_set();  // as the DTM acknowledgement does
    ale_frame_event_text(EV_RX_THIS_IS, "XYZ");
    ale_frame_event_text(EV_RX_FRAME_END, "");
    const bool links = !c.text_acknowledged;
    EXPECT_EQ(logged("[LINKED  ][XYZ            ]"), links);
    const std::size_t sent = frames.size();
    run_ms(1500);
    EXPECT_EQ(frames.size(), sent + (links ? 1 : 0)) << "the acknowledgement";
    if (links) {
      EXPECT_STREQ(ale_first_called_address(), "XYZ") << "the acknowledgement's address";
    }
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    EXPECT_EQ(ale_linked_name_list(),
              links ? (std::vector<std::string>{"ABC", "XYZ"}) : (std::vector<std::string>{"ABC"}));
  }
}

// The peer's answer begins a moment before the wait for it runs out, its first word not yet
// decoded: over the whole wait its tones are too short to count as activity, but a word is
// being heard, and the wait goes on (nothing is repeated over the answer).
TEST_F(LinkedStatesTest, AnAnswerBegunAsTheWaitRunsOutIsWaitedFor) {
  db_set_option_int(opt::LINKED_TWX, 1);
  link_with_abc();
  ale_send_amd_address("ABC", "HELLO");
  run_ms(1000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_RESPONSE);
  uint32_t r = 1;
  auto feed = [&r](int samples, double tone_hz) {
    std::vector<int16_t> x(static_cast<std::size_t>(samples));
    for (int n = 0; n < samples; ++n) {
      r = r * 1664525u + 1013904223u;
      const double t = tone_hz > 0 ? 0.1 * 32767 * std::cos(2 * M_PI * tone_hz * n / 8000) : 0;
      x[static_cast<std::size_t>(n)] = static_cast<int16_t>(std::lround(t) + static_cast<int>((r >> 16) % 4001) - 2000);
    }
    for (int i = 0; i < samples; i += FSK_RX_BLOCK_SAMPLES)
      snd_fsk_rx_block(&x[static_cast<std::size_t>(i)], std::min(FSK_RX_BLOCK_SAMPLES, samples - i));
  };
  feed(8000 * 3, 0);
  feed(2400, 1250);
  run_ms(ale_twr_period_ms());
  EXPECT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_RESPONSE);
  EXPECT_EQ(frames.size(), 1u);
  receive_frame("ME", "ABC");
  run_ms(1500);
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_EQ(frames.size(), 2u) << "the text, then the acknowledgement of the answer";
}

// A caller word garbled on the air neither links a station nobody called nor replaces the
// partner of a link.
TEST_F(LinkedStatesTest, GarbledCallerNeitherLinksNorReplacesThePartner) {
  db_set_option_int(opt::LINKED_TWX, 1);
  start_scanning();
  ale_call_address("ABC", "");
  run_ms(3000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_IND_WAIT_RESPONSE);
  receive_frame("ME", "XQZ");  // a response from an address this station did not call
  EXPECT_NE(ale_link_state(), ALE_STATE_IND_WAIT_COMPLETION_OF_ACK);
  EXPECT_FALSE(logged("[LINKED  ][XQZ"));
  ale_abort();
  run_ms(500);

  link_with_abc();
  for (const char* garbled : {"ABQ", "QQQ"}) {
    receive_frame("ME", garbled);
    run_ms(1500);
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_ACK) << garbled;
    EXPECT_STREQ(ale_first_called_address(), "ABC") << garbled;
    receive_frame("ME", "ABC");
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE) << garbled;
    EXPECT_EQ(ale_linked_name_list(), (std::vector<std::string>{"ABC"})) << garbled;
  }
  EXPECT_FALSE(logged("[LINKED  ][ABQ"));
  // A clear whose caller word was garbled still ends the link with the partner.
  receive_frame("ME", "ABX", false);
  run_ms(100);
  EXPECT_EQ(ale_linked_count(), 0);
  EXPECT_NE(ale_link_state(), ALE_STATE_LINKED_IDLE);
}

// A station waiting for the acknowledgement of its answer inside the link hears a frame for
// it from a station outside the link: that station is not linked (no one-sided link), and
// the wait goes on to the peer's acknowledgement or its own timer.
TEST_F(LinkedStatesTest, OutsideStationsFrameInTheAckWaitLinksNoOne) {
  db_set_option_int(opt::LINKED_TWX, 1);
  db_add_other_address("XYZ", 0, 0, 0);
  for (const bool acknowledged : {true, false}) {
    SCOPED_TRACE(acknowledged ? "the peer's acknowledgement follows" : "the wait runs out");
    ale_return_to_scan();
    link_with_abc();
    receive_frame("ME", "ABC");
    run_ms(1500);
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_ACK);
    const std::size_t sent = frames.size();
    receive_frame("ME", "XYZ");
    EXPECT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_ACK);
    if (acknowledged) receive_frame("ME", "ABC");
    else run_ms(ale_twr_period_ms() + 100);
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    EXPECT_EQ(ale_linked_name_list(), std::vector<std::string>{"ABC"});
    EXPECT_FALSE(logged("[LINKED  ][XYZ"));
    EXPECT_EQ(frames.size(), sent) << "nothing keyed for the outside station";
  }
}

TEST_F(LinkedStatesTest, InLinkFrameWithoutLinkedTwxIsNotAnswered) {
  db_set_option_int(opt::LINKED_TWX, 0);
  link_with_abc();
  ale_send_amd_address("ABC", "HELLO");
  run_ms(3000);
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_EQ(frames.size(), 1u);
  receive_frame("ME", "ABC");
  run_ms(1500);
  EXPECT_EQ(frames.size(), 1u);
  EXPECT_EQ(states, (std::vector<int>{11, 12, 11}));
}

// A send asked for while a frame is heard waits for the channel: the frame's end, the quiet in
// which its answer is due, and the slots drawn by a request that waited for others.
TEST_F(LinkedStatesTest, InitiateDuringAReceivedFrameIsRetriedLater) {
  link_with_abc();
  begin_frame();
  ale_send_amd_address("ABC", "HELLO");
  run_ms(4900);
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_TRUE(frames.empty());
  // The frame's sound heard to its end, as the sound card notes it.
  channel_access_block(db_current_channel_index(), station().clock().mono_ms(), false, true);
  ale_frame_event_text(EV_RX_FRAME_END, "");
  run_ms(kChannelQuietMs - 100);
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE) << "the answer's turn after the frame heard";
  run_ms(kChannelSpreadSteps * kChannelSpreadStepMs + 3000);
  EXPECT_EQ(frames.size(), 1u);
}

// A send asked for while a frame is heard waits for its turn; the frame heard is ABC's, for
// this station, and its answer sets the frame's addresses to ABC. The send, once out, goes to
// the station it was asked for, from the own address it was asked with (it went to ABC, the
// station last answered).
TEST_F(LinkedStatesTest, ASendPutOffKeepsItsOwnAddresses) {
  db_set_option_int(opt::LINKED_TWX, 1);
  link_with_abc();
  ale_linked_add("A1");
  begin_frame();
  ASSERT_TRUE(ale_send_in_link({"NETA"}, "HELLO"));
  run_ms(500);
  EXPECT_TRUE(frames.empty()) << "put off";
  ale_frame_event_text(EV_RX_TO, "ME");
  ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
  ale_frame_event_text(EV_RX_THIS_IS, "ABC");
  ale_frame_event_text(EV_RX_FRAME_END, "");
  run_ms(1500);
  ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_ACK);
  receive_frame("ME", "ABC");
  ASSERT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  for (int i = 0; i < 100 && frames.size() < 2; ++i) run_ms(100);
  ASSERT_EQ(frames.size(), 2u) << "the answer to ABC, then the send";
  std::string to;
  for (int n = 0; n < 2; ++n)
    for (int ch : {ale_word_char1(frames[1][n]), ale_word_char2(frames[1][n]), ale_word_char3(frames[1][n])})
      to += static_cast<char>(ch);
  EXPECT_EQ(to.substr(0, 4), "NETA");
  EXPECT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_RESPONSE);
}

TEST_F(LinkedStatesTest, LinkEnds) {
  struct Case {
    const char* name;
    void (*end)(LinkedStatesTest&);
    std::size_t frames;
  } cases[] = {
      {"own clear", [](LinkedStatesTest&) { ale_terminate_address("ABC", ""); }, 1},
      {"received clear", [](LinkedStatesTest&) { receive_frame("ME", "ABC", false); }, 0},
      {"link time-out", [](LinkedStatesTest&) { ale_link_event(EV_TWA_TIMER); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link_with_abc();
    c.end(*this);
    run_ms(3000);
    EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
    EXPECT_EQ(ale_linked_count(), 0);
    EXPECT_EQ(frames.size(), c.frames);
    EXPECT_FALSE(keyed());
  }
  EXPECT_TRUE(logged("[CLEARED ][ABC"));
}

// What the link put off (a frame was heard) when the link ends before it goes: a text ends
// with the link, reported failed; a call goes on, to the station it was asked for. The text's
// put-off initiate started a call after the link had gone, to whatever the call state named by
// then (the net just cleared, called as one station).
TEST_F(LinkedStatesTest, WhatALinkPutOffWhenTheLinkEnds) {
  struct Case {
    const char* name;
    void (*ask)();
    bool calls;
  } cases[] = {
      {"a text", [] { ASSERT_TRUE(ale_send_in_link({"A1"}, "HELLO")); }, false},
      {"a call", [] { ale_call_address("A1", ""); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link_with_abc();
    begin_frame();
    c.ask();
    run_ms(500);
    ASSERT_TRUE(frames.empty()) << "put off";
    // The frame heard is ABC's clear of this station.
    ale_frame_event_text(EV_RX_TO, "ME");
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(EV_RX_THIS_WAS, "ABC");
    ale_frame_event_text(EV_RX_FRAME_END, "");
    ASSERT_EQ(ale_link_state(), ALE_STATE_SCANNING);
    states.clear();
    std::string called;
    for (int i = 0; i < 100 && called.empty(); ++i) {
      run_ms(100);
      if (ale_link_state() == ALE_STATE_LISTEN_BEFORE_CALL) called = ale_first_called_address();
    }
    if (c.calls) {
      EXPECT_EQ(called, "A1");
    } else {
      EXPECT_EQ(std::count(states.begin(), states.end(), ALE_STATE_LISTEN_BEFORE_CALL), 0);
      EXPECT_TRUE(logged("[AMD FAILED][A1")) << log_monitor_text();
    }
    ale_abort();
    run_ms(500);
  }
}

TEST_F(LinkedStatesTest, ClearLeavesTheLinkUpWhileStationsRemain) {
  link_with_abc();
  ale_linked_add("A1");
  ale_terminate_address("ABC", "");
  run_ms(3000);
  EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  EXPECT_EQ(ale_linked_name_list(), std::vector<std::string>{"A1"});
  EXPECT_TRUE(logged("[CLEARED ][ABC")) << "the clear is reported carried out";
  receive_frame("ME", "A1", false);
  EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
}

// A linked station's clear heard while this station's own call of another is under way (still
// listening before it keys, or keyed and waiting for the answer) ends the link with it here too:
// it has gone, and kept linked here it stayed so until the link's time-out.
TEST_F(LinkedStatesTest, APeersClearHeardDuringAnotherCallEndsItsLink) {
  for (const bool call_sent : {false, true}) {
    SCOPED_TRACE(call_sent ? "the call sent" : "the call not yet keyed");
    ale_return_to_scan();
    display_clear_monitor();
    link_with_abc();
    ale_call_address("A1", "");
    run_ms(100);
    for (int i = 0; call_sent && frames.empty() && i < 100; ++i) run_ms(100);
    ASSERT_EQ(frames.size(), call_sent ? 1u : 0u);
    ASSERT_NE(ale_link_state(), ALE_STATE_LINKED_IDLE) << "the call of A1 is under way";
    receive_frame("ME", "ABC", false);
    EXPECT_TRUE(logged("[CLEARED ][ABC"));
    EXPECT_EQ(ale_linked_has("ABC"), 0);
  }
}

// A clear is asked for while a frame is heard, so it waits; meanwhile a station it ends joins
// the link again: A2, a member of the net NETA cleared (its answer to a text for the net, say),
// or ABC itself (a call of it). The clear, once out and logged, ends the link with that station
// too, which heard it (it stayed linked here alone); a station it was not for stays: A1 when ABC
// is cleared, ABC (linked by a call of its own, not a member) when the net is.
TEST_F(LinkedStatesTest, AClearEndsTheLinkWithAStationThatJoinedWhileItWaited) {
  struct Case {
    const char* cleared;
    const char* joined;
    std::vector<std::string> left;
  };
  const Case cases[] = {{"NETA", "A2", {"ABC"}}, {"ABC", "ABC", {"A1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cleared);
    ale_return_to_scan();
    display_clear_monitor();
    link_with_abc();
    ale_linked_add("A1");
    begin_frame();
    ale_terminate_address(c.cleared, "");
    ale_linked_add(c.joined);
    ale_frame_event_text(EV_RX_FRAME_END, "");
    run_ms(12000);
    ASSERT_EQ(frames.size(), 1u) << "the clear";
    EXPECT_TRUE(logged(std::string("[CLEARED ][") + c.cleared));
    EXPECT_EQ(ale_linked_name_list(), c.left);
    EXPECT_EQ(ale_link_state(), c.left.empty() ? ALE_STATE_SCANNING : ALE_STATE_LINKED_IDLE);
  }
}

// A clear heard inside a link of ABC and A2 ends the link with the station that sent it: its
// caller read whole, or read damaged and matching one linked station in most places ("Q2" is
// A2's). A caller like none of them ("XYZ") names no sender: the clear ends no link and logs
// no CLEARED line. (Both damaged clears ended ABC's link, the first linked, while its sender
// stayed linked here.)
TEST_F(LinkedStatesTest, AClearHeardEndsTheLinkWithItsSenderOnly) {
  struct Case {
    const char* caller;
    const char* cleared;  // the CLEARED line's station; empty: none
    std::vector<std::string> left;
  };
  const Case cases[] = {{"A2", "A2", {"ABC"}}, {"Q2", "A2", {"ABC"}}, {"XYZ", "", {"ABC", "A2"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    ale_return_to_scan();
    display_clear_monitor();
    link_with_abc();
    ale_linked_add("A2");
    receive_frame("ME", c.caller, false);
    run_ms(3000);
    EXPECT_EQ(logged("[CLEARED ]"), c.cleared[0] != '\0');
    if (c.cleared[0] != '\0') {
      EXPECT_TRUE(logged(std::string("[CLEARED ][") + c.cleared));
    }
    EXPECT_EQ(ale_linked_name_list(), c.left);
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
  }
}

// A clear of ABC asked while a frame is heard waits for its turn; before it goes, A1 (also
// linked) leaves the link by a path of its own: the operator clears A1 too, or A1 clears. ABC
// stays linked here until a clear has reached it, and every station leaves with its CLEARED
// line. (Taken from the table when its clear was asked, ABC was dropped without a word: the
// second clear took the first one's place, or the link ended with A1's clear and ABC's was
// refused, while ABC stayed linked at its end.)
TEST_F(LinkedStatesTest, AClearWaitingForItsTurnKeepsItsStationLinkedUntilItGoes) {
  struct Case {
    const char* what;
    void (*meanwhile)();
    std::vector<std::string> sent;  // the frames' first addresses, in order
  } cases[] = {
      {"the operator clears A1 too", [] { ale_terminate_address("A1", ""); }, {"ABC", "A1@"}},
      {"A1 clears", [] { receive_frame("ME", "A1", false); }, {"ABC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    display_clear_monitor();
    link_with_abc();
    ale_linked_add("A1");
    begin_frame();
    ale_terminate_address("ABC", "");
    run_ms(200);
    c.meanwhile();
    ale_frame_event_text(EV_RX_FRAME_END, "");
    for (int i = 0; i < 400 && ale_link_state() != ALE_STATE_SCANNING; ++i) run_ms(100);
    std::vector<std::string> sent;
    for (const auto& f : frames) sent.push_back(first_address(f));
    EXPECT_EQ(sent, c.sent);
    EXPECT_TRUE(logged("[CLEARED ][ABC"));
    EXPECT_TRUE(logged("[CLEARED ][A1"));
    EXPECT_FALSE(logged("NO LINK LEFT TO END"));
    EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
    EXPECT_EQ(ale_linked_count(), 0);
    ale_abort();
    run_ms(kChannelQuietMs + 500);
  }
}

// A clear to a global or in-link address reaches every station of the link: once it has gone
// out, none is left linked, and the link ends with the one CLEARED line naming the address.
TEST_F(LinkedStatesTest, AClearToAGlobalAddressEndsEveryLinkOnceItHasGone) {
  for (const char* address : {"@?@", "?@?", "@@@"}) {
    SCOPED_TRACE(address);
    display_clear_monitor();
    link_with_abc();
    ale_linked_add("A1");
    ale_terminate_address(address, "");
    for (int i = 0; i < 100 && ale_link_state() != ALE_STATE_SCANNING; ++i) run_ms(100);
    EXPECT_EQ(frames.size(), 1u) << "the clear";
    EXPECT_TRUE(logged(std::string("[CLEARED ][") + address));
    EXPECT_FALSE(logged("[TIME OUT]"));
    EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
    EXPECT_EQ(ale_linked_count(), 0);
    ale_abort();
    run_ms(kChannelQuietMs + 500);
  }
}

// A station of the link not heard from for the link's time-out, while the traffic with another
// keeps the link up, times out alone (its TIME OUT line names it) and the link goes on with the
// station heard; one heard meanwhile, in a frame to anyone, stays. The last station heard is
// left to the link's own time-out.
TEST_F(LinkedStatesTest, StationNotHeardForTheTimeOutLeavesTheLinkAlone) {
  db_set_option_int(opt::LINKED_TWX, 0);
  db_set_twa_secs(60);
  db_add_other_address("XYZ", 0, 0, 0);
  struct Case {
    const char* name;
    const char* a1_calls;  // the station A1's frame at 40 s is for, or null
    std::vector<std::string> linked;
  } cases[] = {
      {"never heard", nullptr, {"ABC"}},
      {"heard calling another station", "XYZ", {"ABC", "A1"}},
      {"heard calling this station", "ME", {"ABC", "A1"}},
      {"heard to its last word, its end cut by this station's transmission", "CUT", {"ABC", "A1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link_with_abc();
    ale_linked_add("A1");
    mark_log();
    for (int t = 0; t < 4; ++t) {
      run_ms(20000);
      receive_frame("ME", "ABC");
      if (t == 1 && c.a1_calls != nullptr && std::string(c.a1_calls) == "CUT") {
        begin_frame();
        ale_frame_event_text(EV_RX_TO, "ME");
        ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
        ale_frame_event_text(EV_RX_THIS_IS, "A1");
        ale_link_event(EV_TRANSMISSION_COMPLETE);
        ale_reset_modem();
      } else if (t == 1 && c.a1_calls != nullptr) {
        receive_frame(c.a1_calls, "A1");
      }
    }
    run_ms(100);
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    EXPECT_EQ(ale_linked_name_list(), c.linked);
    const std::string lines = new_log();
    EXPECT_EQ(lines.find("[TIME OUT][A1 ") != std::string::npos, c.linked.size() == 1);
    EXPECT_EQ(lines.find("[CLEARED ]"), std::string::npos);
    if (c.linked.size() == 1) {
      // ABC falls silent too: the link ends by its own time-out.
      run_ms(61000);
      EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
      EXPECT_NE(new_log().find("[TIME OUT][               ]"), std::string::npos);
      EXPECT_EQ(new_log().find("[TIME OUT][ABC"), std::string::npos);
    }
    ale_abort();
    run_ms(500);
  }
}

// The peer's clear was lost (under this station's own frame, say): the peer is gone, while this
// station keeps sending inside the link. Its frames that ask for an answer get none, and the
// peer, not heard in the link for the link's time-out, times out and the link ends, though each
// frame restarted the link's time-out. A scanning call of the peer to another station (sent only
// from scanning) does not tell it is in the link, nor the end of a frame whose calls were lost
// (it may be such a call's); its frame to another station inside the link does, and frames that
// ask for no answer keep the link up, as any frame sent does.
TEST_F(LinkedStatesTest, ALinkWhoseFramesGoUnansweredEndsWhenNoOneIsHeardForTheTimeOut) {
  db_set_twa_secs(60);
  db_add_other_address("XYZ", 0, 0, 0);
  enum Heard { kNothing, kScanningCall, kCallerOnly, kInLinkFrame };
  struct Case {
    const char* name;
    const char* to;  // the station this station sends a text to every 20 s
    int linked_twx;  // 0: the text asks for no answer
    Heard abc;       // what is heard of ABC before each text
    bool ends;
  } cases[] = {
      {"texts to the peer unanswered", "ABC", 1, kNothing, true},
      {"texts to a station outside the link unanswered", "XYZ", 1, kNothing, true},
      {"the peer heard only calling another station from scanning", "ABC", 1, kScanningCall, true},
      {"the peer heard only in frames whose calls were lost", "ABC", 1, kCallerOnly, true},
      {"the peer heard calling another station inside the link", "ABC", 1, kInLinkFrame, false},
      {"texts asking for no answer", "ABC", 0, kNothing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db_set_option_int(opt::LINKED_TWX, c.linked_twx);
    link_with_abc();
    mark_log();
    for (int t = 0; t < 5 && ale_link_state() == ALE_STATE_LINKED_IDLE; ++t) {
      if (c.abc != kNothing && t > 0) {
        ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
        const int cycles = c.abc == kScanningCall ? 3 : c.abc == kCallerOnly ? 0 : 1;
        for (int cycle = 0; cycle < cycles; ++cycle) ale_frame_event_text(EV_RX_TO, "XYZ");
        ale_frame_event_text(EV_RX_THIS_IS, "ABC");
        ale_frame_event_text(EV_RX_FRAME_END, "");
        run_ms(1000);
      }
      ale_send_amd_address(c.to, "HELLO");
      run_ms(20000);
      if (t == 1) {
        EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE) << "not ended before the time-out";
      }
    }
    const std::string lines = new_log();
    EXPECT_EQ(lines.find("HANDSHAKE FAILED") != std::string::npos, c.linked_twx != 0);
    EXPECT_EQ(ale_link_state(), c.ends ? ALE_STATE_SCANNING : ALE_STATE_LINKED_IDLE);
    EXPECT_EQ(lines.find("[TIME OUT][ABC            ]") != std::string::npos, c.ends) << lines;
    ale_abort();
    run_ms(500);
  }
}

// An AMD text's answer comes after the wait for it ran out, while the text's automatic retry is
// armed: the text has arrived, so the retry does not go, and the answer is acknowledged. A frame
// of the station that brings a text of its own is no answer: the retry goes.
TEST_F(LinkedStatesTest, ALateAnswerToAnAmdStopsItsArmedRetry) {
  db_set_option_int(opt::LINKED_TWX, 1);
  struct Case {
    const char* name;
    const char* answers;  // the station whose frame comes after the wait, or null
    const char* text;     // the frame's own AMD text, or null
    bool retried;
  } cases[] = {
      {"no answer", nullptr, nullptr, true},
      {"a late answer", "ABC", nullptr, false},
      {"the peer's own text", "ABC", "HI", true},
      {"another station's frame", "A1", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ale_return_to_scan();
    display_clear_monitor();
    link_with_abc();
    ale_linked_add("A1");
    ale_set_amd_retry_counter(0);  // as the AMD command does
    ale_send_amd_address("ABC", "HELLO");
    run_ms(1000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_RESPONSE);
    run_ms(ale_twr_period_ms() + 100);
    ASSERT_TRUE(logged("AMD AUTO RETRY IN 3 SECONDS"));
    const std::size_t sent = frames.size();
    if (c.answers != nullptr) {
      ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
      ale_frame_event_text(EV_RX_TO, "ME");
      ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
      if (c.text != nullptr) ale_frame_event_text(EV_RX_AMD, c.text);
      ale_frame_event_text(EV_RX_THIS_IS, c.answers);
      ale_frame_event_text(EV_RX_FRAME_END, "");
    }
    // A retry due while this station answers the peer's own frame waits for that exchange.
    run_ms(kAmdRetryDelayMs + 15000);
    EXPECT_EQ(logged("AMD AUTO RETRY SENDING"), c.retried);
    if (!c.retried) {
      EXPECT_EQ(frames.size(), sent + 1) << "the acknowledgement, and no retry";
      EXPECT_EQ(ale_amd_retry_counter(), -1);
      EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    }
    ale_abort();
    run_ms(500);
  }
}

// The late answer is on the air when the retry comes due: the retry, asked for, waits for the
// channel, and the answer ends the text. The retry is withdrawn and the answer acknowledged (sent
// after it, the text was shown there twice). Another station's frame then leaves the retry to go.
TEST_F(LinkedStatesTest, ALateAnswerHeardAsTheRetryComesDueWithdrawsTheRetry) {
  struct Case {
    const char* answers;
    bool retried;
  } cases[] = {{"ABC", false}, {"A1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    text_to_abc_awaiting_its_retry();
    const std::size_t sent = frames.size();
    ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
    ale_frame_event_text(EV_RX_TO, "ME");
    run_ms(kAmdRetryDelayMs + 500);
    ASSERT_NE(new_log().find("AMD AUTO RETRY SENDING"), std::string::npos);
    ASSERT_EQ(frames.size(), sent) << "the retry waits for the frame heard";
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(EV_RX_THIS_IS, c.answers);
    ale_frame_event_text(EV_RX_FRAME_END, "");
    run_ms(20000);
    std::size_t texts = 0;
    for (std::size_t i = sent; i < frames.size(); ++i) texts += carries_text(frames[i]) ? 1 : 0;
    EXPECT_EQ(texts, c.retried ? 1u : 0u);
    if (!c.retried) {
      EXPECT_EQ(frames.size(), sent + 1) << "the acknowledgement";
      EXPECT_EQ(new_log().find("[AMD FAILED]"), std::string::npos);
      EXPECT_EQ(ale_amd_retry_counter(), -1);
    }
    ale_abort();
    run_ms(500);
    frames.clear();
  }
}

// The station a text went to answers it in its turn: the text has arrived. A frame of that
// station begun while the text was still going out (its own frame keyed at the same moment, a
// scanning call of this one) is no answer: it never heard the text. Taken for one, the text was
// forgotten as arrived, shown nowhere and never reported failed. The text is kept for its
// retry, which goes once this station has answered that frame.
TEST_F(LinkedStatesTest, OnlyAFrameInItsTurnAnswersATextInsideTheLink) {
  db_set_option_int(opt::LINKED_TWX, 1);
  struct Case {
    const char* what;
    int cycles;    // the frame's calling cycles (several: a scanning call)
    bool in_turn;  // it began once the text had ended and the station could key and send a word
    bool answer;
  } cases[] = {
      {"the answer, in its turn", 1, true, true},
      {"a frame begun while the text went out", 1, false, false},
      {"a scanning call, in the answer's turn", 3, true, false},
      {"a scanning call begun while the text went out", 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ale_return_to_scan();
    display_clear_monitor();
    link_with_abc();
    ale_send_amd_address("ABC", "HELLO");
    run_ms(1000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_RESPONSE);
    if (c.in_turn) await_answer();
    ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
    for (int cycle = 0; cycle < c.cycles; ++cycle) ale_frame_event_text(EV_RX_TO, "ME");
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(EV_RX_THIS_IS, "ABC");
    ale_frame_event_text(EV_RX_FRAME_END, "");
    EXPECT_EQ(call_setup().inlink_text.empty(), c.answer) << "the text in hand";
    EXPECT_EQ(logged("AMD AUTO RETRY IN 3 SECONDS"), !c.answer);
    // Answered or not, the frame gets its own answer: the acknowledgement, or a response.
    EXPECT_EQ(ale_link_state(),
              c.answer ? ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_ACK : ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE);
    run_ms(1500);
    if (!c.answer) {
      // The station's acknowledgement of that response ends the exchange; the retry follows.
      await_answer();
      receive_frame("ME", "ABC");
      run_ms(kAmdRetryDelayMs + 2000);
    }
    EXPECT_EQ(logged("AMD AUTO RETRY SENDING"), !c.answer);
    EXPECT_FALSE(logged("AMD FAILED"));
    ale_abort();
    run_ms(500);
  }
}

// An AMD text whose retry is armed went in none of the frames of an exchange that another send
// opens meanwhile (the operator's net call of the link, answered by a member): the answers to
// that exchange do not end it. Its retry goes, and unanswered it is reported failed. (It was
// forgotten as answered, its retry found no text, and it ended neither shown nor reported.)
TEST_F(LinkedStatesTest, AnotherExchangeAnsweredLeavesAnAmdWhoseRetryIsArmed) {
  db_set_option_int(opt::LINKED_TWX, 1);
  link_with_abc();
  ale_linked_add("A1");
  ale_set_amd_retry_counter(0);  // as the AMD command does
  ale_send_amd_address("A1", "HELLO");
  run_ms(1000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_RESPONSE);
  run_ms(ale_twr_period_ms() + 100);
  ASSERT_TRUE(logged("AMD AUTO RETRY IN 3 SECONDS"));
  ale_call_address("NETA", "");
  run_ms(3000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_RESPONSE);
  receive_frame("ME", "A2");
  run_ms(20000);
  EXPECT_TRUE(logged("AMD AUTO RETRY SENDING"));
  run_ms(ale_twr_period_ms() + 2 * kAmdRetryDelayMs);
  EXPECT_TRUE(logged("[AMD FAILED][A1             ][HELLO] NOT ANSWERED"));
  EXPECT_EQ(ale_amd_retry_counter(), -1);
}

// The last try of an AMD text goes unanswered too: its answer may still come late, as a
// retry's does (the text shown there, the answer lost or slow), and only when none has come in
// the retry's delay is the text reported failed. (It was reported failed at once, and the
// operator sent again a text already shown.)
TEST_F(LinkedStatesTest, TheLastTryOfAnAmdWaitsForItsLateAnswerBeforeItFails) {
  db_set_option_int(opt::LINKED_TWX, 1);
  struct Case {
    const char* name;
    const char* answers;  // the station whose frame comes after the last wait, or null
    bool failed;
  } cases[] = {
      {"no answer", nullptr, true},
      {"a late answer", "ABC", false},
      {"another station's frame", "A1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ale_return_to_scan();
    display_clear_monitor();
    link_with_abc();
    ale_linked_add("A1");
    ale_set_amd_retry_counter(0);  // as the AMD command does
    ale_send_amd_address("ABC", "HELLO");
    run_ms(1000);
    run_ms(ale_twr_period_ms() + 100);
    ASSERT_TRUE(logged("AMD AUTO RETRY IN 3 SECONDS"));
    run_ms(kAmdRetryDelayMs + 1000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_RESPONSE);
    run_ms(ale_twr_period_ms() + 100);
    ASSERT_TRUE(logged("HANDSHAKE FAILED"));
    EXPECT_FALSE(logged("[AMD FAILED]"));
    if (c.answers != nullptr) {
      ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
      ale_frame_event_text(EV_RX_TO, "ME");
      ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
      ale_frame_event_text(EV_RX_THIS_IS, c.answers);
      ale_frame_event_text(EV_RX_FRAME_END, "");
    }
    run_ms(kAmdRetryDelayMs + 1000);
    EXPECT_EQ(logged("[AMD FAILED][ABC            ][HELLO] NOT ANSWERED"), c.failed);
    EXPECT_EQ(ale_amd_retry_counter(), -1);
    ale_abort();
    run_ms(500);
  }
}

// A linked station's clear heard while this station waits for an answer inside the link ends
// the link with it (the clear ends its frame in place of the frame end, and the wait stood
// until the link's time-out, the station kept): with no station left the link ends, with one
// left the wait goes on for it.
TEST_F(LinkedStatesTest, ClearHeardDuringAWaitInsideTheLinkEndsTheLinkWithItsSender) {
  db_set_option_int(opt::LINKED_TWX, 1);
  struct Case {
    const char* name;
    const char* to;      // the station or net sent a text, or empty
    const char* called;  // the frame received, or empty
    int wait_ms;
    int state;
  } cases[] = {
      {"response", "ABC", "", 1000, ALE_STATE_IND_LINKED_WAIT_RESPONSE},
      {"acknowledgement", "", "ME", 1500, ALE_STATE_IND_LINKED_WAIT_ACK},
      {"net replies", "NETA", "", 3000, ALE_STATE_NET_LINKED_WAIT_RESPONSE},
      {"net acknowledgement", "", "NETB", 5000, ALE_STATE_NET_LINKED_WAIT_ACK},
  };
  for (const Case& c : cases) {
    for (const bool another : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (another ? ", another station linked" : ""));
      link_with_abc();
      if (another) ale_linked_add("A1");
      if (c.to[0] != '\0') ale_send_amd_address(c.to, "HELLO");
      if (c.called[0] != '\0') receive_frame(c.called, std::string(c.called) == "ME" ? "ABC" : "CAL");
      run_ms(c.wait_ms);
      ASSERT_EQ(ale_link_state(), c.state);
      const std::size_t cleared = log_monitor_text().rfind("[CLEARED ][ABC");
      receive_frame("ME", "ABC", false);
      EXPECT_NE(log_monitor_text().rfind("[CLEARED ][ABC"), cleared);
      EXPECT_EQ(ale_linked_has("ABC"), 0);
      run_ms(25000);
      expect_link_left_with(another ? "A1" : "");
    }
  }
}

TEST_F(LinkedStatesTest, PollAnswerGoesOutWithTheClear) {
  start_scanning();
  ale_start_poll("ABC", 2);
  run_ms(3000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_IND_WAIT_RESPONSE);
  frames.clear();
  receive_frame("ME", "ABC");
  ASSERT_EQ(ale_link_state(), ALE_STATE_LINKED_BRINGING_DOWN_LINK);
  ASSERT_EQ(ale_section_count(SECTIONS_POLL), 1);
  run_ms(1000);
  ASSERT_EQ(frames.size(), 1u);
  bool lqa = false;
  for (AleWord w : frames[0]) lqa = lqa || ale_word_type(w) == ALE_CMD;
  EXPECT_TRUE(lqa) << "the clear carries the LQA command word";
  EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
}

TEST_F(LinkedStatesTest, SendQueueIsPolledWhileLinked) {
  link_with_abc();
  run_ms(1000);
  EXPECT_EQ(timer_is_running(EV_SM_POLL_TIMER), 1) << "the poll goes on while the link stands";
  ASSERT_EQ(ale_queue_traffic_text("DATA"), 1);
  run_ms(3000);
  EXPECT_EQ(frames.size(), 1u) << "a traffic section starts a data frame";
  EXPECT_EQ(states.at(1), ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME);
}

TEST_F(LinkedStatesTest, InLinkWordAnswers) {
  struct Case {
    int answer;
    int state;
  } cases[] = {
      {INLINK_ANSWER_RESPONSE, ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE},
      {INLINK_ANSWER_SLOTTED, ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE},
      {INLINK_NO_ANSWER, ALE_STATE_LINKED_IDLE},
  };
  // What the in-link word asks of the station, as the AQC-ALE receiver leaves it in the frame.
  int& answer = frame_event_state().ctx.aqc.inlink_answer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    link_with_abc();
    answer = c.answer;
    ale_link_event(EV_AQC_INLINK);
    EXPECT_EQ(ale_link_state(), c.state);
    ale_abort();
    run_ms(100);
  }
  // No answer and nobody left in the link: the link ends.
  link_with_abc();
  ale_linked_clear();
  answer = INLINK_NO_ANSWER;
  ale_link_event(EV_AQC_INLINK);
  EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
}


// A linked station called by a third with a scanning call answers that caller as heard, also
// one it knows nothing of, never the station it is linked with (which took the answer for a
// call, while the caller heard none).
TEST_F(LinkedStatesTest, AScanningCallOfALinkedStationIsAnsweredToItsCaller) {
  db_set_option_int(opt::LINKED_TWX, 1);
  for (const char* caller : {"A1", "XQZ"}) {
    SCOPED_TRACE(caller);
    ale_return_to_scan();
    link_with_abc();
    ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
    for (int i = 0; i < 4; ++i) ale_frame_event_text(EV_RX_TO, "ME");
    ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
    ale_frame_event_text(EV_RX_THIS_IS, caller);
    ale_frame_event_text(EV_RX_FRAME_END, "");
    run_ms(1500);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_ACK);
    EXPECT_STREQ(ale_first_called_address(), caller);
  }
}

// A wait for a frame inside the link, or for the response to a call, is drawn out by frames
// between other stations heard in it, but not for ever: a channel busy with others ends it
// within its longest. (Each frame of others started the wait anew, and a station stayed in its
// handshake for minutes, its data link deaf meanwhile.)
TEST_F(LinkedStatesTest, AWaitForAFrameEndsThoughOthersKeepTheChannelBusy) {
  db_set_option_int(opt::LINKED_TWX, 1);
  struct Case {
    const char* what;
    int waiting;  // the state of the wait
  } cases[] = {{"the response inside the link", ALE_STATE_IND_LINKED_WAIT_RESPONSE},
               {"the acknowledgement inside the link", ALE_STATE_IND_LINKED_WAIT_ACK},
               {"the response to a call", ALE_STATE_IND_WAIT_RESPONSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ale_return_to_scan();
    run_ms(500);
    if (c.waiting == ALE_STATE_IND_WAIT_RESPONSE) {
      start_scanning();
      ale_call_address("ABC", "");
      run_ms(3000);
    } else {
      link_with_abc();
      if (c.waiting == ALE_STATE_IND_LINKED_WAIT_RESPONSE) ale_send_amd_address("ABC", "HELLO");
      else receive_frame("ME", "ABC");
      run_ms(1500);
    }
    ASSERT_EQ(ale_link_state(), c.waiting);
    // A frame of others at each half of the reply time.
    const int every = std::max(100, ale_twr_period_ms() / 200 * 100);
    int ms = 0;
    for (; ms < 120000 && ale_link_state() == c.waiting; ms += every) {
      receive_frame("A2", "A3");
      run_ms(every);
    }
    EXPECT_NE(ale_link_state(), c.waiting);
    EXPECT_LE(ms, kReplyWaitLongestMs + ale_twr_period_ms() + 500);
    ale_abort();
    run_ms(500);
  }
}

// What inside the link waits for the channel: a key held for a channel never free (a signal
// heard on it without a pause) or for a serial-tone transmission heard without an end, and a send
// put off while frames of others are heard without an end. A text (also a net's) and an answer
// (also in its slot) each wait at most kChannelWaitLongestMs, then are given up with the busy
// line, and nothing keys. The link stands after a text (which goes unanswered: its retry or
// failure follows) and an answer. (A clear is never given up: see below.)
TEST_F(LinkedStatesTest, AKeyHeldInsideTheLinkIsGivenUpByItsLongest) {
  db_set_option_int(opt::LINKED_TWX, 1);
  const std::string busy = "[CHANNEL BUSY: NOT FREE WITHIN 30 S]";
  const auto busy_lines = [&] {
    const std::string log = log_monitor_text();
    int n = 0;
    for (std::size_t at = log.find(busy); at != std::string::npos; at = log.find(busy, at + 1)) ++n;
    return n;
  };
  enum class Busy { Signal, SerialTone, Frame };
  struct Case {
    const char* what;
    Busy busy;
    void (*ask)();
    int held;   // the state that waits
    int after;  // the state once it is given up
  } cases[] = {
      {"a text", Busy::Signal, [] { ale_send_amd_address("ABC", "HELLO"); },
       ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME, ALE_STATE_LINKED_IDLE},
      {"a text over serial tone", Busy::SerialTone, [] { ale_send_amd_address("ABC", "HELLO"); },
       ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME, ALE_STATE_LINKED_IDLE},
      {"the answer to a frame", Busy::SerialTone, [] { receive_frame("ME", "ABC"); },
       ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE, ALE_STATE_LINKED_IDLE},
      {"a text to a net", Busy::Signal, [] { ale_send_in_link({"NETA"}, "HELLO"); },
       ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME, ALE_STATE_LINKED_IDLE},
      {"the answer in its slot", Busy::SerialTone, [] { receive_frame("NETB", "CAL"); },
       ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE, ALE_STATE_LINKED_IDLE},
      {"a text put off for a frame", Busy::Frame, [] { ale_send_amd_address("ABC", "HELLO"); },
       ALE_STATE_LINKED_IDLE, ALE_STATE_LINKED_IDLE},
  };
  SoundCardState& sc = sound_card();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link_with_abc();
    const int keys = key_count(), lines = busy_lines();
    sc.modem_rx_channel = db_current_channel_index();
    sc.modem_rx_on = c.busy == Busy::SerialTone;
    if (c.busy == Busy::Frame) begin_frame();
    c.ask();
    int ms = 0;
    bool held = false;
    for (; ms < 3 * kChannelWaitLongestMs && busy_lines() == lines; ms += 100) {
      if (c.busy == Busy::Signal)
        channel_access_block(db_current_channel_index(), station().clock().mono_ms(), false, true);
      run_ms(100);
      held = held || ale_link_state() == c.held;
    }
    EXPECT_TRUE(held) << ale_link_state();
    EXPECT_EQ(busy_lines(), lines + 1);
    EXPECT_LE(ms, kChannelWaitLongestMs + 7000) << "the send's own put-offs and its key lead aside";
    EXPECT_EQ(ale_link_state(), c.after);
    EXPECT_EQ(ale_linked_count(), c.after == ALE_STATE_LINKED_IDLE ? 1 : 0);
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(key_count(), keys);
    sc.modem_rx_on = false;
    ale_abort();
    // The channel free again for the next case's call (quiet, and the slots of one that waited).
    run_ms(kChannelQuietMs + kChannelSpreadSteps * kChannelSpreadStepMs);
  }
}

// A clear inside the link is never given up for a busy channel: over a signal heard without a
// pause, or a serial-tone transmission heard without an end, it waits as long as the link stands
// (its waits are no activity of the link), and the link's time-out ends the link with its line:
// over serial tone at most kSerialToneHeardLongestMs after the time-out's period, so that a
// peer's longest transmission is heard out, yet a channel never quiet holds no link for ever.
// Nothing keys over either. (A clear was given up after 30 s, or 20 minutes of serial tone, and
// never sent, its peer left linked.)
TEST_F(LinkedStatesTest, AClearWaitsForTheChannelAsLongAsTheLinkStands) {
  db_set_twa_secs(60);
  struct Case {
    const char* what;
    bool serial_tone;  // else a signal without a pause
    bool clear;
    const char* line;
    int least_ms, most_ms;  // from the link's start to its end here
  } cases[] = {
      {"a clear over serial tone", true, true, "[TIME OUT][", kSerialToneHeardLongestMs,
       60000 + kSerialToneHeardLongestMs + 7000},
      {"the link's time-out over serial tone", true, false, "[TIME OUT][", kSerialToneHeardLongestMs,
       60000 + kSerialToneHeardLongestMs + 2000},
      {"a clear over a signal", false, true, "[TIME OUT][", 55000, 60000 + 7000},
  };
  SoundCardState& sc = sound_card();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link_with_abc();
    mark_log();
    const int keys = key_count();
    sc.modem_rx_channel = db_current_channel_index();
    sc.modem_rx_on = c.serial_tone;
    if (c.clear) ale_terminate_address("ABC", "");
    int ms = 0;
    for (; ms < 2 * kSerialToneHeardLongestMs && ale_link_state() != ALE_STATE_SCANNING; ms += 100) {
      if (!c.serial_tone) channel_access_block(db_current_channel_index(), station().clock().mono_ms(), false, true);
      run_ms(100);
    }
    EXPECT_GT(ms, c.least_ms);
    EXPECT_LE(ms, c.most_ms);
    EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
    const std::string log = new_log();
    EXPECT_NE(log.find(c.line), std::string::npos);
    EXPECT_EQ(log.find("[CHANNEL BUSY: NOT FREE WITHIN"), std::string::npos);
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(key_count(), keys);
    sc.modem_rx_on = false;
    ale_abort();
    run_ms(kChannelQuietMs + 500);  // the next case's call finds the channel free
  }
}

// A clear asked while a frame is being received goes in this station's own turn when the frame
// is its peer's, for this station: at once, in place of the answer, never held for a channel its
// own peer keeps busy (the frame's text is not acknowledged, so not shown; its sender hears the
// clear). After a frame of others it waits for the channel. (The clear, asked while the peer
// sent a text of 12 frames, waited for a channel the peer kept busy, was given up and never
// sent; the peer's text went on, shown and acknowledged.)
TEST_F(LinkedStatesTest, AClearPutOffForThePeersFrameGoesInTheStationsTurn) {
  struct Case {
    const char* what;
    const char* called;
    const char* caller;
    bool in_turn;
  } cases[] = {{"the peer's frame for this station", "ME", "ABC", true},
               {"a frame between others", "A2", "CAL", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link_with_abc();
    begin_frame();
    ale_terminate_address("ABC", "");
    run_ms(2000);
    ASSERT_TRUE(frames.empty()) << "nothing over the frame";
    receive_frame(c.called, c.caller);
    run_ms(900);
    ASSERT_EQ(frames.size(), c.in_turn ? 1u : 0u);
    if (c.in_turn) {
      EXPECT_EQ(first_address(frames[0]), "ABC");
    }
    for (int i = 0; i < 200 && ale_link_state() != ALE_STATE_SCANNING; ++i) run_ms(100);
    EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
    ASSERT_EQ(frames.size(), 1u) << "the clear, once";
    EXPECT_EQ(first_address(frames[0]), "ABC");
    ale_abort();
    run_ms(500);
  }
}


// A clear whose key waits for the channel (others keep it busy) while a linked station's frame
// for this station comes in: from the station the clear ends, the clear goes in this station's
// turn as its answer; from another linked station, that frame is answered first and the clear
// follows. (Held on, the clear went out long after the sender's wait for an answer: the text
// the frame carried, shown here, was sent again and shown twice, or reported failed.)
TEST_F(LinkedStatesTest, AClearWaitingForTheChannelTakesTheTurnAFrameForThisStationGives) {
  db_set_option_int(opt::LINKED_TWX, 1);
  struct Case {
    const char* caller;
    std::vector<std::string> sent;  // the frames' first addresses, in order
  } cases[] = {{"ABC", {"ABC"}}, {"A1", {"A1@", "ABC"}}};  // a two-character address is padded
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    link_with_abc();
    ale_linked_add("A1");
    ale_terminate_address("ABC", "");
    for (int i = 0; i < 30; ++i) {
      channel_access_block(db_current_channel_index(), station().clock().mono_ms(), false, true);
      run_ms(100);
    }
    ASSERT_EQ(ale_link_state(), ALE_STATE_LINKED_BRINGING_DOWN_LINK);
    ASSERT_TRUE(frames.empty()) << "the clear waits for the channel";
    receive_frame("ME", c.caller);
    run_ms(900);
    ASSERT_EQ(frames.size(), 1u) << "keyed in this station's turn";
    EXPECT_EQ(first_address(frames[0]), c.sent[0]);
    for (int i = 0; i < 300 && frames.size() < c.sent.size(); ++i) run_ms(100);
    std::vector<std::string> sent;
    for (const auto& f : frames) sent.push_back(first_address(f));
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(ale_linked_has("ABC"), 0) << "the clear went out";
    ale_abort();
    run_ms(kChannelQuietMs + kChannelSpreadStepMs * kChannelSpreadSteps + 500);  // past every slot drawn
  }
}

// A linked station's clear heard while this station's own frame of the link waits for the
// channel (others keep it busy) ends that station's link here too: missed, it stayed linked at
// this end alone. With no station left the link ends, and the frame is not sent.
TEST_F(LinkedStatesTest, AClearHeardWhileAFrameWaitsForTheChannelEndsThatStationsLink) {
  db_set_option_int(opt::LINKED_TWX, 1);
  struct Case {
    const char* clearing;
    bool a1_linked;
    std::vector<std::string> left;  // linked after the clear
  } cases[] = {{"A1", true, {"ABC"}}, {"ABC", false, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clearing);
    display_clear_monitor();
    link_with_abc();
    if (c.a1_linked) ale_linked_add("A1");
    ale_send_amd_address("ABC", "HELLO");
    for (int i = 0; i < 30; ++i) {
      channel_access_block(db_current_channel_index(), station().clock().mono_ms(), false, true);
      run_ms(100);
    }
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME);
    ASSERT_TRUE(frames.empty()) << "the frame waits for the channel";
    receive_frame("ME", c.clearing, false);
    EXPECT_TRUE(logged(std::string("[CLEARED ][") + c.clearing));
    EXPECT_EQ(ale_linked_name_list(), c.left);
    run_ms(5000);
    if (c.left.empty()) {
      EXPECT_TRUE(frames.empty()) << "no link left to send it in";
      EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
    }
    ale_abort();
    run_ms(kChannelQuietMs + 500);
  }
}

// A text or call of the link that still waits for the channel yields to a frame for this station
// heard meanwhile (a linked station's own call, a net call): that frame is answered as in LINKED
// IDLE, and the own frame, which never went out, is held until that exchange ends, then sent. Held on, it
// kept the channel its answer needed, and the caller reported its text failed.
TEST_F(LinkedStatesTest, AFrameOfTheLinkWaitingForTheChannelYieldsToAFrameForThisStation) {
  db_set_option_int(opt::LINKED_TWX, 1);
  struct Case {
    const char* what;
    const char* text;  // the own frame's text (empty: a call inside the link)
    const char* called;
    const char* caller;
    int answering;
  } cases[] = {
      {"the station the text is for calls", "HELLO", "ME", "ABC", ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE},
      {"another linked station calls", "HELLO", "ME", "A1", ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE},
      {"a linked station's net call", "HELLO", "NETB", "A1", ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE},
      {"a call inside the link, another linked station calls", "", "ME", "A1",
       ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    display_clear_monitor();
    link_with_abc();
    ale_linked_add("A1");
    mark_log();
    if (c.text[0] != '\0') ale_send_amd_address("ABC", c.text);
    else ale_call_address("ABC", "");
    for (int i = 0; i < 30; ++i) {
      channel_access_block(db_current_channel_index(), station().clock().mono_ms(), false, true);
      run_ms(100);
    }
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME);
    ASSERT_TRUE(frames.empty()) << "the own frame waits for the channel";
    receive_frame(c.called, c.caller);
    EXPECT_EQ(ale_link_state(), c.answering);
    run_ms(20000);
    ASSERT_FALSE(frames.empty()) << log_monitor_text();
    EXPECT_EQ(first_address(frames[0]).rfind(c.caller, 0), 0u) << "the answer goes first";
    const std::string log = new_log();
    EXPECT_NE(log.find(c.text[0] != '\0' ? "[AMD HELD][ABC            ][HELLO] UNTIL THE EXCHANGE UNDER WAY ENDS"
                                         : "[CALL HELD][ABC            ] UNTIL THE EXCHANGE UNDER WAY ENDS"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("GOES NOW"), std::string::npos);
    EXPECT_EQ(first_address(frames.back()).rfind("ABC", 0), 0u) << "then the own frame, once that exchange ended";
    EXPECT_EQ(log.find("NOT FREE WITHIN"), std::string::npos);
    ale_abort();
    run_ms(kChannelQuietMs + 500);
  }
}

// A text whose frame went unanswered waits for its retry; a call of the link asked for meanwhile
// that yields to a frame for this station is asked for again, and the text goes by its retry
// alone. Taken for the call's text, it went twice, and its addressee showed it twice.
TEST_F(LinkedStatesTest, ACallYieldingWhileATextWaitsForItsRetryLeavesTheTextToTheRetry) {
  text_to_abc_awaiting_its_retry();
  ale_call_address("ABC", "");
  for (int i = 0; i < 20; ++i) {
    channel_access_block(db_current_channel_index(), station().clock().mono_ms(), false, true);
    run_ms(100);
  }
  ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME);
  const std::size_t sent = frames.size();
  receive_frame("ME", "A1");
  // ABC answers each frame of this station that waits for its answer.
  int texts = 0;
  const int64_t until = station().clock().mono_ms() + 40000;
  for (std::size_t seen = sent; station().clock().mono_ms() < until;) {
    run_ms(100);
    for (; seen < frames.size(); ++seen) texts += carries_text(frames[seen]) ? 1 : 0;
    if (ale_link_state() == ALE_STATE_IND_LINKED_WAIT_RESPONSE) {
      await_answer();
      receive_frame("ME", "ABC");
    }
  }
  const std::string log = new_log();
  EXPECT_EQ(texts, 1) << log;
  EXPECT_NE(log.find("AMD AUTO RETRY SENDING"), std::string::npos) << log;
  EXPECT_NE(log.find("[CALL HELD][ABC            ] GOES NOW"), std::string::npos) << log;
  EXPECT_EQ(log.find("[AMD FAILED]"), std::string::npos) << log;
}

// A net call of the station a text went to that brings a text of its own, heard as the wait for
// the answer goes on, is that station's own exchange, no answer: this station's text goes
// unanswered, its retry armed, and the net call is answered in its slot. Taken for the answer,
// the text ended as arrived, never shown there nor reported failed. (Its net frame with no text
// of its own is its answer: see AnAnswerToAFrameThatGaveTheStationASlotWaitsForTheSlot.)
TEST_F(LinkedStatesTest, ANetCallOfTheStationATextWentToIsNoAnswer) {
  db_set_option_int(opt::LINKED_TWX, 1);
  link_with_abc();
  ale_linked_add("CAL");
  ale_set_amd_retry_counter(0);
  ale_send_amd_address("CAL", "HELLO");
  run_ms(1000);
  ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_RESPONSE);
  run_ms(1000);
  ale_frame_event_text(EV_RX_FRAME_BEGIN, "");
  ale_frame_event_text(EV_RX_TO, "NETB");
  ale_frame_event_text(EV_RX_MESSAGE_SECTION, "");
  ale_frame_event_text(EV_RX_AMD, "ITS OWN");
  ale_frame_event_text(EV_RX_THIS_IS, "CAL");
  ale_frame_event_text(EV_RX_FRAME_END, "");
  run_ms(1000);
  EXPECT_TRUE(logged("ITS OWN")) << log_monitor_text();
  EXPECT_TRUE(logged("AMD AUTO RETRY IN 3 SECONDS")) << log_monitor_text();
  EXPECT_EQ(ale_link_state(), ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE);
}

// The station a text went to clears in its turn, in place of its answer: it heard the frame,
// and the text ends as sent (no retry, no failure line). Another linked station's clear heard
// in the wait is no answer: the text goes unanswered, its retry armed.
TEST_F(LinkedStatesTest, TheClearOfTheStationATextWentToEndsTheTextAsSent) {
  db_set_option_int(opt::LINKED_TWX, 1);
  struct Case {
    const char* clearing;
    bool answered;
  } cases[] = {{"ABC", true}, {"A1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clearing);
    link_with_abc();
    ale_linked_add("A1");
    mark_log();
    ale_send_amd_address("ABC", "HELLO");
    run_ms(1000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_RESPONSE);
    receive_frame("ME", c.clearing, false);
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    run_ms(1000);
    const std::string log = new_log();
    EXPECT_NE(log.find(std::string("[CLEARED ][") + c.clearing), std::string::npos);
    EXPECT_EQ(log.find("AMD AUTO RETRY") == std::string::npos && log.find("[AMD FAILED]") == std::string::npos,
              c.answered);
    ale_abort();
    run_ms(500);
  }
}

// A clear asked while an AMD text of the link awaits its answer (in the wait, or with its retry
// armed) goes once the text has ended, answered or reported failed, and carries no text: a
// clear asks no answer, so the text it carried was shown there and reported failed here at the
// link's end.
TEST_F(LinkedStatesTest, AClearWaitsForTheAmdTextInHandAndCarriesNoText) {
  db_set_option_int(opt::LINKED_TWX, 1);
  db_set_option_int(opt::AMD_RETRIES, 1);
  struct Case {
    const char* what;
    bool asked_in_the_wait;  // else once the retry is armed
    bool retry_answered;
  } cases[] = {
      {"asked in the wait, the retry answered", true, true},
      {"asked with the retry armed, the retry answered", false, true},
      {"asked with the retry armed, the retry unanswered", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link_with_abc();
    mark_log();
    ale_set_amd_retry_counter(0);  // as the AMD command does
    ale_send_amd_address("ABC", "HELLO");
    run_ms(1000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_RESPONSE);
    if (c.asked_in_the_wait) ale_terminate_address("ABC", "");
    run_ms(ale_twr_period_ms() + 100);
    ASSERT_NE(new_log().find("AMD AUTO RETRY IN 3 SECONDS"), std::string::npos);
    if (!c.asked_in_the_wait) ale_terminate_address("ABC", "");
    run_ms(kAmdRetryDelayMs + 1000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_IND_LINKED_WAIT_RESPONSE) << "the retry goes before the clear";
    ASSERT_TRUE(carries_text(frames.back()));
    if (c.retry_answered) receive_frame("ME", "ABC");
    run_ms(2 * ale_twr_period_ms() + 2 * kAmdRetryDelayMs + 5000);
    const std::string log = new_log();
    EXPECT_EQ(log.find("[AMD FAILED][ABC            ][HELLO] NOT ANSWERED\n") != std::string::npos, !c.retry_answered);
    EXPECT_EQ(log.find("ON RETURN TO SCAN"), std::string::npos);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(ale_word_type(frames.back().back()), ALE_TWAS) << "the clear went";
    EXPECT_FALSE(carries_text(frames.back()));
    EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
    ale_abort();
    run_ms(500);
    frames.clear();
  }
}

}  // namespace
}  // namespace vesk::test
