// The automatic AMD retry: after a failed AMD handshake in a link, the kept AMD text is sent
// again (up to the AMD RETRIES option's count of times) before HANDSHAKE FAILED is written.
//
// The counter is -1 while no retry is armed; the AMD command and the message dialogs set it
// to 0 when they send an AMD text that may be retried, and a file send sets it back to -1.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "db/ale_chars.h"
#include "db/event_numbers.h"

namespace vesk {

// The engine timer that resends an AMD text after a failed handshake.
inline constexpr int kAmdRetryTimerEvent = EV_AMD_RETRY_TIMER;
inline constexpr int kAmdRetryDelayMs = 3000;
// The last wait for a late answer goes on this long at a time while a frame is being heard.
inline constexpr int kAmdLastWaitStepMs = 500;

struct AmdRetryState {
  // Keeps apart the threads that run command lines (the AMD command arms a retry: the command
  // executor, the host port's listener) and the engine's worker (the dialogs' and the data
  // bar's sends, the handshake's outcome and the retry itself).
  std::mutex mutex;
  // -1: no automatic AMD retry armed; otherwise the retries made for the AMD text in hand.
  int counter = -1;
  // The station the text went to when its retry was armed: its answer, late, ends the retry.
  std::string awaited;
  // The retries spent, the retry timer waits once more for that late answer before the text is
  // reported failed (it may have been shown there, the answer lost or still on its way).
  bool last_wait = false;
  // When the text in hand last went out in a frame (station clock; -1: never yet): only a frame
  // of the station it went to that ends within kAmdLateAnswerMs of that answers it late.
  int64_t went_out_ms = -1;
  // When that last wait began: it goes on while an answer is being heard, up to the longest
  // wait for a reply.
  int64_t last_wait_since_ms = 0;
};

// A late answer to an AMD text: the answer was on the air as the wait for it ran out, or held
// by the channel briefly; a frame of that station long after is its own (a call of its own).
inline constexpr int64_t kAmdLateAnswerMs = 20000;

AmdRetryState& amd_retry_state();

void ale_set_amd_retry_counter(int value);
int ale_amd_retry_counter();
// A failed AMD handshake: arms a retry (linked, in LINKED IDLE or IND LINKED WAIT RESPONSE,
// retries left) or writes HANDSHAKE FAILED; an AMD text in hand whose retries are spent is
// reported failed when its late answer has not come in the retry's delay, nor is being heard
// as it ends.
void ale_amd_handshake_failed();
// The AMD text in hand did not reach the stations it went to: said with its first address, its
// text and `why`, and forgotten, so that no later failed handshake sends it again.
void ale_amd_in_hand_failed(const char* why);
// An AMD text that did not reach the stations it went to (`to`): said with the first address, the
// text and `why` (nothing when there is no text), and forgotten.
void ale_amd_not_answered(AddressList& to, std::string& text, const char* why);
// The link ended (the return to scan) with an AMD text in hand, its answer not come: it is
// reported failed now, its retry called off. Kept, a failed handshake of a later link sent it
// again, to stations that had shown it or that it was never for.
void ale_amd_link_ended();
// This station's answer to another station's frame went unacknowledged: HANDSHAKE FAILED. The
// AMD text in hand, which went in none of this station's answers, waits for its own exchange.
void ale_answer_unacknowledged();
// The AMD retry timer expired: resend the kept AMD text to the first linked station, or, its
// retries spent, report it failed.
void ale_amd_auto_retry_send();
// An in-link handshake was answered: the AMD text in hand has arrived, and a later failed
// handshake (another station's call, a data frame) does not send it again.
void ale_amd_handshake_answered();
// The frame of the link just sent carried the AMD text in hand (it is no longer waiting for one).
void ale_amd_in_hand_sent();
// A frame answering the AMD text in hand came from `caller` after the wait for it ran out:
// when a retry of the text is armed and not yet sent (or, with `retry_waiting`, asked for and
// still waiting for the channel), and `caller` is the station the text went to, the retry is
// stopped and the handshake taken as answered (true).
bool ale_amd_retry_answered_late(const std::string& caller, bool retry_waiting = false);

}  // namespace vesk
