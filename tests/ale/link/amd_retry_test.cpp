// The automatic AMD retry after a failed handshake in a link: armed only while linked in LINKED
// IDLE or IND LINKED WAIT RESPONSE with retries left, resent by its engine timer, and ended by
// HANDSHAKE FAILED once the retries are spent.
#include <gtest/gtest.h>

#include <string>

#include "ale/engine/events.h"
#include "ale/link/amd_retry.h"
#include "ale/link/call_setup.h"
#include "ale/link/link_state.h"
#include "db/database.h"
#include "db/options.h"
#include "modem/fsk8.h"
#include "tests/ale/engine_fixture.h"

namespace vesk::test {
namespace {

class AmdRetryTest : public EngineFixture {
 protected:
  void SetUp() override {
    db_open();
    start_engine();
    link(1, ALE_STATE_LINKED_IDLE);
  }

  static void link(int stations, int state) {
    ale_linked_clear();
    for (int i = 0; i < stations; ++i) ale_linked_add(i == 0 ? "ABC" : "DEF");
    ale_set_link_state(state);
  }
  static std::string newest() {
    const std::string t = log_monitor_text();
    return t.substr(0, t.find('\n') + 1);
  }
  static std::string line(const char* text) { return "[" + log_time_stamp() + "] * " + text + "\n"; }
  // An AMD text sent inside the link, its retry counter armed by the command that sent it.
  static void amd_in_hand() {
    call_setup().inlink_text = "HELLO";
    call_setup().inlink_addresses = {"ABC"};
    ale_set_amd_retry_counter(0);
  }
};

TEST_F(AmdRetryTest, OneRetryByDefaultSentByItsTimerThenFailed) {
  ale_amd_handshake_failed();  // counter -1: no AMD in hand, no retry armed
  EXPECT_EQ(newest(), line("HANDSHAKE FAILED"));
  EXPECT_FALSE(timer_is_running(kAmdRetryTimerEvent));

  amd_in_hand();
  ale_amd_handshake_failed();
  EXPECT_EQ(newest(), line("AMD AUTO RETRY IN 3 SECONDS"));
  EXPECT_TRUE(timer_is_running(kAmdRetryTimerEvent));
  for (int ms = 0; ms < kAmdRetryDelayMs - kTickMs; ms += kTickMs) tick_and_run();
  EXPECT_EQ(count_in_log("AMD AUTO RETRY SENDING"), 0);
  tick_and_run();
  EXPECT_EQ(count_in_log("AMD AUTO RETRY SENDING"), 1) << log_monitor_text();

  link(1, ALE_STATE_LINKED_IDLE);
  ale_amd_handshake_failed();
  EXPECT_EQ(newest(), line("HANDSHAKE FAILED"));
  EXPECT_EQ(count_in_log("[AMD FAILED][ABC            ][HELLO] NOT ANSWERED"), 1) << log_monitor_text();
  // The text has failed: a later failed handshake does not send it again.
  EXPECT_EQ(ale_amd_retry_counter(), -1);
  ale_amd_handshake_failed();
  EXPECT_EQ(count_in_log("AMD AUTO RETRY IN"), 1);
  EXPECT_EQ(count_in_log("[AMD FAILED]"), 1);
}

TEST_F(AmdRetryTest, AsManyRetriesAsTheOptionAllows) {
  db_set_amd_retries(2);
  amd_in_hand();
  for (const char* expected : {"AMD AUTO RETRY IN 3 SECONDS", "AMD AUTO RETRY IN 3 SECONDS", "HANDSHAKE FAILED"}) {
    ale_amd_handshake_failed();
    EXPECT_EQ(newest(), line(expected));
  }
  // Another exchange that fails in the wait for the last try's late answer ends the text.
  ale_amd_handshake_failed();
  EXPECT_EQ(count_in_log("[AMD FAILED][ABC            ][HELLO] NOT ANSWERED"), 1) << log_monitor_text();
  EXPECT_FALSE(timer_is_running(kAmdRetryTimerEvent));
  EXPECT_EQ(ale_amd_retry_counter(), -1);
  db_set_amd_retries(0);  // no retries at all
  amd_in_hand();
  ale_amd_handshake_failed();
  EXPECT_EQ(newest(), line("HANDSHAKE FAILED"));
  EXPECT_EQ(ale_amd_retry_counter(), -1);
}

// The last try's answer heard as the wait for it ends (its first tones missed as the reply wait
// ran out): the text waits for that frame, which may be its answer, and fails only once
// nothing more is heard. Reported failed while the answer was being read, it had been shown.
TEST_F(AmdRetryTest, TheLastWaitGoesOnWhileAFrameIsHeard) {
  db_set_amd_retries(1);
  amd_in_hand();
  ale_amd_handshake_failed();
  ale_amd_handshake_failed();
  ASSERT_EQ(newest(), line("HANDSHAKE FAILED"));
  fsk_set_word_sync(fsk_state());
  for (int ms = 0; ms < kAmdRetryDelayMs + 4 * kAmdLastWaitStepMs; ms += kTickMs) tick_and_run();
  EXPECT_EQ(count_in_log("[AMD FAILED]"), 0) << log_monitor_text();
  EXPECT_TRUE(timer_is_running(kAmdRetryTimerEvent));
  fsk_clear_word_sync(fsk_state());
  for (int ms = 0; ms < 2 * kAmdLastWaitStepMs; ms += kTickMs) tick_and_run();
  EXPECT_EQ(count_in_log("[AMD FAILED][ABC            ][HELLO] NOT ANSWERED"), 1) << log_monitor_text();
  EXPECT_FALSE(timer_is_running(kAmdRetryTimerEvent));
  // The frame heard is the late answer: the text has arrived.
  amd_in_hand();
  ale_amd_in_hand_sent();
  ale_amd_handshake_failed();
  ale_amd_handshake_failed();
  fsk_set_word_sync(fsk_state());
  for (int ms = 0; ms < kAmdRetryDelayMs + kAmdLastWaitStepMs; ms += kTickMs) tick_and_run();
  EXPECT_TRUE(ale_amd_retry_answered_late("ABC"));
  fsk_clear_word_sync(fsk_state());
  for (int ms = 0; ms < 2 * kAmdLastWaitStepMs; ms += kTickMs) tick_and_run();
  EXPECT_EQ(count_in_log("[AMD FAILED]"), 1) << log_monitor_text();
}

TEST_F(AmdRetryTest, ArmedOnlyWhileLinkedAndIdleOrWaitingForTheResponse) {
  struct Case {
    int stations, state;
    bool armed;
  } cases[] = {
      {1, ALE_STATE_LINKED_IDLE, true},
      {1, ALE_STATE_IND_LINKED_WAIT_RESPONSE, true},
      {0, ALE_STATE_LINKED_IDLE, false},
      {1, ALE_STATE_SCANNING, false},
  };
  for (const Case& c : cases) {
    link(c.stations, c.state);
    amd_in_hand();
    ale_amd_handshake_failed();
    EXPECT_EQ(newest(), line(c.armed ? "AMD AUTO RETRY IN 3 SECONDS" : "HANDSHAKE FAILED")) << c.stations << " " << c.state;
    EXPECT_EQ(ale_amd_retry_counter(), c.armed ? 1 : -1) << c.stations << " " << c.state;
  }
}

// A frame of the station a text went to ends the text as its late answer only once the text
// went out and its wait ran out (its retry armed), and only shortly after. A text that never
// went out (its frame given up for a busy channel, its retry armed all the same; or a new text
// still waiting for its first frame, an earlier text's retry having left the same station
// awaited), or went out long before, has had no answer, whatever its addressee sends meanwhile
// (its own call, say): taken for one, the text was dropped unsent and unreported.
TEST_F(AmdRetryTest, ALateAnswerEndsOnlyATextThatWentOutShortlyBefore) {
  struct Case {
    const char* what;
    bool earlier_text_out, sent;
    int64_t later_ms;  // from its going out to the frame
    bool answered;
  } cases[] = {{"sent, its wait run out", false, true, 2000, true},
               {"sent long before", false, true, kAmdLateAnswerMs + 1000, false},
               {"its frame given up", false, false, 0, false},
               {"the next text, not sent yet", true, false, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link(1, ALE_STATE_LINKED_IDLE);
    if (c.earlier_text_out) {
      amd_in_hand();
      ale_amd_in_hand_sent();
      ale_amd_handshake_failed();
      ASSERT_TRUE(ale_amd_retry_answered_late("ABC"));
      amd_in_hand();
      EXPECT_FALSE(ale_amd_retry_answered_late("ABC", true));
    } else {
      amd_in_hand();
      if (c.sent) ale_amd_in_hand_sent();
      ale_amd_handshake_failed();
      ASSERT_TRUE(timer_is_running(kAmdRetryTimerEvent));
      clock().advance_ms(c.later_ms);
      // Past the retry's delay, the retry was asked for and waits for the channel.
      EXPECT_EQ(ale_amd_retry_answered_late("ABC", c.later_ms > kAmdRetryDelayMs), c.answered);
    }
    EXPECT_EQ(call_setup().inlink_text.empty(), c.answered);
    timer_stop(kAmdRetryTimerEvent);
    ale_set_amd_retry_counter(-1);
  }
}

// A link that clears or times out writes its line, then tells the layer above (which resets the
// external TNC).
using LinkEndTest = AmdRetryTest;

TEST_F(LinkEndTest, ALinkThatEndsTellsTheLayerAbove) {
  std::string seen;
  link_state().hooks.link_cleared = [&] { seen += newest(); };
  ale_link_cleared("ABC");
  link(1, ALE_STATE_LINKED_IDLE);
  ale_link_event(EV_TWA_TIMER);
  EXPECT_NE(seen.find("[CLEARED ][ABC"), std::string::npos) << seen;
  EXPECT_NE(seen.find("[TIME OUT]"), std::string::npos) << seen;
}

}  // namespace
}  // namespace vesk::test
