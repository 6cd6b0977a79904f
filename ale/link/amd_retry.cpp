#include "ale/link/amd_retry.h"

#include <string>

#include "ale/engine/timer.h"
#include "ale/frames/frame_sections.h"
#include "ale/link/call_setup.h"
#include "ale/link/link_state.h"
#include "ale/link/state_machine.h"
#include "ale/words/word_rx.h"
#include "db/log.h"
#include "db/log_lines.h"
#include "db/options.h"
#include "platform/station.h"

namespace vesk {

namespace {

void amd_failed() { ale_amd_in_hand_failed(""); }

// The text in hand has ended: the wait for its last late answer too.
void end_last_wait() {
  AmdRetryState& s = amd_retry_state();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.last_wait) return;
    s.last_wait = false;
    s.counter = -1;
  }
  timer_stop(kAmdRetryTimerEvent);
}

}  // namespace

AmdRetryState& amd_retry_state() { return station().state<AmdRetryState>(); }

void ale_set_amd_retry_counter(int value) {
  AmdRetryState& s = amd_retry_state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.counter = value;
  // A text put in hand (its retries ahead of it) has not gone out yet.
  if (value == 0) s.went_out_ms = -1;
}

void ale_amd_in_hand_sent() {
  if (call_setup().inlink_text.empty() || ale_link_message_waiting()) return;
  AmdRetryState& s = amd_retry_state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.went_out_ms = station().clock().mono_ms();
}

int ale_amd_retry_counter() {
  AmdRetryState& s = amd_retry_state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.counter;
}

void ale_amd_handshake_failed() {
  ale_linked_unanswered();
  const int linked = ale_linked_count();
  const int state = ale_link_state();
  const int retries = db_get_amd_retries();
  const CallSetupState& c = call_setup();
  const char* called = c.inlink_addresses.empty() ? ale_first_called_address() : c.inlink_addresses[0].c_str();
  // An AMD sent inside the link is in hand: one that went in a call is answered by its link.
  // It ends here, sent again or reported failed, also when its retry was called off (a text or
  // a file sent since): kept in silence, it went out again in a later frame of the link, or was
  // reported failed at the shut-down long after it was shown.
  // A text still waiting for its frame (put off, or its retry not out yet) was not in the
  // exchange that failed: it waits for its own.
  const bool in_hand = !c.inlink_text.empty() && !ale_link_message_waiting();
  bool arm = false, last_wait = false, was_waiting = false;
  {
    AmdRetryState& s = amd_retry_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    was_waiting = s.last_wait;
    const bool may_retry = in_hand && s.counter >= 0 && !s.last_wait && linked > 0 &&
                           (state == ALE_STATE_LINKED_IDLE || state == ALE_STATE_IND_LINKED_WAIT_RESPONSE) &&
                           retries > 0;
    if (may_retry) {
      ++s.counter;
      arm = retries >= s.counter;
      // Its retries spent after one at least, the text waits for the last one's late answer.
      last_wait = !arm;
    }
    // Its retries spent (or none to make), the text in hand has failed.
    if (in_hand && !arm && !last_wait && s.counter >= 0) {
      s.counter = -1;
      s.last_wait = false;
    }
    if (arm || last_wait) s.awaited = called == nullptr ? "" : called;
    if (last_wait && !s.last_wait) s.last_wait_since_ms = station().clock().mono_ms();
    s.last_wait = last_wait;
  }
  // Another exchange failed while the text waited for its late answer: it has failed now.
  if (was_waiting && !last_wait) timer_stop(kAmdRetryTimerEvent);
  if (!arm) {
    if (last_wait) timer_start(TimerOwner::AmdRetry, kAmdRetryTimerEvent, kAmdRetryDelayMs);
    else if (in_hand) amd_failed();
    log_handshake_failed();
    return;
  }
  log_amd_auto_retry_armed();
  timer_start(TimerOwner::AmdRetry, kAmdRetryTimerEvent, kAmdRetryDelayMs);
}

void ale_amd_not_answered(AddressList& to, std::string& text, const char* why) {
  if (!text.empty() && !to.empty())
    log_printf("[%s][%s][AMD FAILED][%-15s][%s] NOT ANSWERED%s\n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str(), to[0].substr(0, 15).c_str(), text.c_str(), why);
  text.clear();
  to.clear();
}

void ale_amd_in_hand_failed(const char* why) {
  CallSetupState& c = call_setup();
  end_last_wait();
  ale_amd_not_answered(c.inlink_addresses, c.inlink_text, why);
}

void ale_amd_link_ended() {
  if (call_setup().inlink_text.empty()) return;
  timer_stop(kAmdRetryTimerEvent);
  ale_set_amd_retry_counter(-1);
  ale_amd_in_hand_failed(" ON RETURN TO SCAN");
}

void ale_answer_unacknowledged() {
  ale_linked_unanswered();
  log_handshake_failed();
}

void ale_amd_handshake_answered() {
  // The answer of another exchange (a call inside the link, say) while the text waits for its
  // frame: forgotten, the text went out later all the same, unfollowed.
  if (ale_link_message_waiting()) return;
  // Nor did a text whose retry is armed go in the exchange answered (a net call of the link, say,
  // answered by others): it waits for its retry, or for its last late answer, and ends there.
  // Forgotten here, its retry found no text, and it ended neither shown nor reported failed.
  if (timer_is_running(kAmdRetryTimerEvent) != 0) return;
  end_last_wait();
  ale_set_amd_retry_counter(-1);
  call_setup().inlink_text.clear();
  call_setup().inlink_addresses.clear();
}

bool ale_amd_retry_answered_late(const std::string& caller, bool retry_waiting) {
  if (caller.empty() || (!retry_waiting && timer_is_running(kAmdRetryTimerEvent) == 0)) return false;
  {
    AmdRetryState& s = amd_retry_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A text that never went out (still waiting for its first frame, or that frame given up
    // for a busy channel and its retry armed) has had no answer, late or not, nor has one that
    // went out long ago: the station it is for may send a frame of its own meanwhile.
    if (s.counter < 1 || s.went_out_ms < 0 || station().clock().mono_ms() - s.went_out_ms > kAmdLateAnswerMs ||
        caller != s.awaited)
      return false;
    s.counter = -1;
    s.last_wait = false;
  }
  call_setup().inlink_text.clear();
  call_setup().inlink_addresses.clear();
  timer_stop(kAmdRetryTimerEvent);
  return true;
}

void ale_amd_auto_retry_send() {
  bool last_wait = false;
  int64_t waited_ms = 0;
  {
    AmdRetryState& s = amd_retry_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    last_wait = s.last_wait;
    waited_ms = station().clock().mono_ms() - s.last_wait_since_ms;
  }
  if (last_wait) {
    // A frame is being heard as the wait ends: the late answer may be in it (its first tones
    // went unnoticed as the reply wait ran out, and it is still being taken in). Reported
    // failed before it is read, the text was shown there all the same.
    if (waited_ms < kReplyWaitLongestMs && ale_rx_reply_coming_in()) {
      timer_start(TimerOwner::AmdRetry, kAmdRetryTimerEvent, kAmdLastWaitStepMs);
      return;
    }
    // No late answer came to the last try.
    return amd_failed();
  }
  // An exchange of the link under way (this station answers another's frame): the retry waits
  // for its end. Sent now, it readdressed the answer to the text's stations.
  if (ale_linked_count() > 0 && ale_link_state() != ALE_STATE_LINKED_IDLE) {
    timer_start(TimerOwner::AmdRetry, kAmdRetryTimerEvent, kAmdRetryDelayMs);
    return;
  }
  log_amd_auto_retry_sending();
  if (ale_resend_amd_linked()) return;
  // The link ended before the retry, or the text is gone: it reaches no one.
  ale_set_amd_retry_counter(-1);
  amd_failed();
}

}  // namespace vesk
