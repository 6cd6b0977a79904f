// ALE timing periods: how long the link state machine listens before it transmits (TWT),
// waits for a response (TWR, TWRT) or for the responses of a net, group or anycall (TWRN),
// how long a responder waits for its own response slot (SWT) and for the caller's
// acknowledgement (TWAN), and the link activity time-out (TWA). The slot-width agreement
// that a caller announces in a tw command word is in ale/frames/slot_width.h.
//
// Every computed time is a count of word times Tw multiplied by the double 130.666666 ms and
// then truncated to whole milliseconds, so that the periods match the protocol's figures to the
// millisecond. The computed SWT, TWAN and TWRN are held until the state machine starts their
// timers through the getters.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ale/frames/slot_width.h"
#include "ale/words/ale_word.h"
#include "db/ale_chars.h"
#include "modem/channel_access.h"

namespace vesk {

inline constexpr int kTwtVoiceMs = 2352;         // 18 Tw on a voice (or mixed) channel
inline constexpr int kTwtDataMs = 784;           // 6 Tw on a data channel
inline constexpr int kTwrDefaultMs = 2000;       // no peer record
inline constexpr int kTwrtDefaultMs = 5000;
inline constexpr double kTwrnAqcNetExtra = 2221.333322;

struct TimingState {
  double swt_ms = 0;
  // The slotted call the held SWT answers: when its end was heard, the answer slots before this
  // station's, and its caller (not known for an anycall's drawn slots, nor AQC-ALE's).
  SlotSchedule slots;
  double twan_ms = 0;
  double twrn_ms = 0;
  // Drawing of anycall response slots; fixed seed so that simulated runs repeat.
  unsigned random_state = 1;
};

TimingState& timing_state();

// Periods, in whole ms. Each writes its trace line with Trace Timers on.
int ale_twa_period_ms();
void timer_start_twa();
int ale_twt_period_ms();
int ale_twr_period_ms();
int ale_twrt_period_ms();
// The computed SWT less the PTT delay, at least one tick: a responder always answers.
int ale_swt_period_ms();
int ale_twan_period_ms();
// Clears the acknowledgement-wait flag and returns TWAN.
int ale_twan_restart();
int ale_twrn_period_ms();

// Computations: each sets the held SWT, TWAN or TWRN. `net` is a net index (0-19);
// `list`/`count` a call's address list; `caller` the calling station, `own` this station's
// address in the call.
void ale_swt_random();
void ale_swt_net(int net, const char* caller);
void ale_swt_group(const AddressList& list, const char* caller);
void ale_swt_aqc_slot(int n);
void ale_twan_anycall();
void ale_twan_net(int net, const char* caller);
void ale_twan_group(const AddressList& list, const char* caller);
void ale_twan_aqc_slot(int n);
void ale_twrn_anycall();
void ale_twrn_net(int net, int lqa);
void ale_twrn_group(const AddressList& list, const char* own, int lqa);

// Word times from the end of a net or group call to the end of its last answer slot as the
// caller counts them (the slot-width agreement aside): the caller's own turn, as long as an
// answer to its own address, then a slot per station in `answering`, each as long as that
// station's answer to `caller`; with `lqa` every answer carries an LQA word. An empty name (a
// member without a record) has no slot.
int ale_answer_slots_tw(const std::string& caller, const AddressList& answering, int lqa);

// The answer slot of `member` after a net call of `caller` on net `net` (NORMAL signalling, no
// slot-width agreement), as the member counts it: its start after the call's end and its
// length, in word times, with `lqa` as in the answers. False when `member` has no slot there.
bool ale_net_answer_slot_tw(int net, const std::string& caller, const std::string& member, int lqa, int* start_tw,
                            int* length_tw);
// Every member's answer slot after a net call of `caller` on net `net` (from the call's end as
// the members hear it), counted with an LQA word and without; `only`: those of these members.
std::vector<AnswerSlot> ale_net_answer_slots(int net, const std::string& caller, const AddressList* only = nullptr);

}  // namespace vesk
