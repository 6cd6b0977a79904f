// The ALE link state machine's transitions for scanning, pausing on activity, listening
// before a call or sounding, sending a call, the individual three-way handshake up to the
// link, and the soundings (states 0 to 10 and 28 to 31). The linked, net, group and anycall
// states (11 to 27) plug in as `linked_states`.
//
// The handler runs as the link state module's state handler, on the engine's worker, after the
// common steps of every event. An event that a state does not list does nothing there.
// Each transition sets the new state before any action that may raise a nested event.
//
// A station that keys for a frame and then goes back to scanning before the frame has gone
// out (a link time-out, an abort, a kill between keying and key-down) stops the pending
// keying and releases the transmitter: it never stays keyed for a frame that will not be sent.
#pragma once

#include <cstdint>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "db/event_numbers.h"
#include "modem/channel_access.h"

namespace vesk {

// Timer 1085: its expiry keys the transmitter.
inline constexpr int kKeyTransmitterTimer = EV_KEY_TRANSMITTER_TIMER;
inline constexpr int kKeyDownExtraMs = 400;
// The transmitter is keyed this long after every keying. A frame queued at key-down starts
// on the air only after the two blocks (a word each) the sound card has queued ahead of it,
// so even the caller's acknowledgement, queued at PTT delay plus 40 ms, starts after keying.
inline constexpr int kKeyTransmitterMs = 370;
inline constexpr int kKeyDownAnswerExtraMs = 40;  // the caller answering a response
inline constexpr int kKeyUpMs = 10;
inline constexpr int kPauseDwellMs = 1000;        // a pause on activity
inline constexpr int kAfterTisSoundDwellMs = 2000;

struct StateMachineState {
  // Set when this station keys for a frame; cleared when the frame's transmission completes.
  std::atomic<int> keyed_for_frame{0};
  // A frame was heard while listening before a call: the channel is busy, and the frame is
  // heard out in case it is the station called calling this one.
  bool listen_busy = false;
  // The call's lack of a linking-protection key has been said.
  bool lp_refusal_logged = false;
  // A reply wait that ran out while the receiver lagged goes on until the receiver has taken
  // in `rx_catch_up_to` frames: what had been captured when it ran out. The timer start that
  // carries it on (number and generation), and when the wait first ran out (station's ms).
  int64_t rx_catch_up_to = 0;
  int rx_catch_up_timer = 0;
  uint64_t rx_catch_up_generation = 0;
  int64_t rx_catch_up_since_ms = 0;
  // A key the transmitter holds for the channel (radio/transmitter.h transmitter_ask_channel):
  // its ticket and its ask's number (the answer to an older ask is stale), the key-down's extra,
  // the state it was asked in and the state it goes to once let go (a listen's call or sounding;
  // -1: none), and the key-down timer's generation when it was asked: a stop of that timer since,
  // as every end of an exchange stops it, withdraws the ask.
  bool key_held = false;
  uint64_t key_ticket = 0;
  uint64_t key_asks = 0;
  int key_held_extra_ms = 0;
  int key_held_state = 0;
  int key_held_then = -1;
  uint64_t key_held_generation = 0;
  // The responder's wait for the acknowledgement: whether the frame heard last was read (a
  // frame begun and ended unread is the acknowledgement garbled, most likely), whether such a
  // frame was heard, and, once the reply time has run out, until when the responder listens
  // on the channel for the caller's next frame (station's ms; 0 while it has not).
  // When the listen before the station's own call (on its channel) or sounding began: its wait
  // for the channel counts from there.
  int64_t listen_since_ms = 0;
  // The listen before the call is its next try, on the next channel: its key draws slots.
  bool next_try = false;
  bool ack_wait_frame_read = false;
  bool ack_wait_unread_frame = false;
  int64_t ack_wait_listen_until_ms = 0;
  // While a frame for this station that gave it an answer slot (a net, group or anycall frame)
  // is handled: when its end was taken in (station's ms; INT64_MIN otherwise). An answer keyed
  // for it waits for that slot.
  int64_t slotted_frame_ms = INT64_MIN;
  // The slot schedule of the call whose answer the slot timer (SWT) waits for, as it was started:
  // a later call heard meanwhile sets its own.
  SlotSchedule swt_slots;
};

// The longest a responder that missed its acknowledgement listens for the caller's next
// frame: the default link activity time-out, after which the caller's link has ended.
inline constexpr int kNextFrameListenLongestMs = 300000;

// The longest a frame heard while listening before a call is heard out.
inline constexpr int kListenBusyHearOutMs = 20000;
// After a serial-tone reception ends, the next transmission of its exchange (the answer to a
// data series, the next series) follows within this long.
inline constexpr int kSerialToneTurnaroundMs = 3000;
// A receiver lagging the clock by up to the sound device's capture period (what reaches the
// station a period at a time) is on time; and one that has not taken in what it lagged by
// this long after a wait ran out has stalled: the wait ends.
inline constexpr int kRxLagToleranceMs = 100;
inline constexpr int kRxCatchUpLongestMs = 10000;
// The longest a wait for a frame (a response, an acknowledgement) is drawn out, from the moment
// its state began, by what the channel carries: other stations' frames, a serial-tone
// transmission, tones that never become a word. After it the wait ends at its own time.
inline constexpr int kReplyWaitLongestMs = 30000;
// The longest a serial-tone transmission heard holds the link's activity time-out (and with it
// a clear waiting inside the link): longer than any transmission a station's data link makes,
// so that a peer's transmission is heard out, yet a channel whose serial tone never ends holds
// no link for ever. The longest such transmissions: a full series at any rate (8 frames of 1,023 bytes
// at 75 bps, 128 at 1200 bps, 255 at 2400 bps: 880 s with its control frame and preamble),
// an asynchronous text of 10,000 framed bytes at 75 bps (1,067 s). Twenty minutes is above both.
inline constexpr int kSerialToneHeardLongestMs = 1200000;

StateMachineState& state_machine();

// The state's own handling of one event (the link state module runs it on the worker).
void ale_state_machine_handle(int event);

// Steps shared with the linked states.
// Key an answer in its slot, or a frame inside the link in the station's own turn: the
// transmitter lets it go at once (after a serial-tone transmission being received on the
// channel; inside the station's own link never given up), then the tuner's step, key-down at
// the PTT delay plus `extra_ms` and keying at 370 ms. An answer to a frame that gave this
// station a slot (whatever the state takes the frame for) is let go as that slot begins, and
// keyed as a slotted answer is.
void ale_sm_key(int extra_ms = kKeyDownExtraMs);
// The answer in this station's slot of the net or group call heard last (ale_swt_net and the
// like): not sent where another station's transmission, none of the call's answers, has taken
// the slot (given up as a frame unanswered is).
void ale_sm_key_in_slot();
// The caller's frame in its turn after the answer slots of its net call, `turn` (when the members
// heard the call end, their slots after it, and the caller's own address; not known: none): as
// ale_sm_key, but where another station's transmission, none of the answers, has taken the turn,
// it waits for the channel to be quiet for the turnaround, and is then sent.
void ale_sm_key_after_answers(int extra_ms, const SlotSchedule& turn);
// The key of a frame that opens an exchange (a call, a sounding, a frame or a clear inside a
// link outside its own turn): the transmitter holds it until the channel may be keyed, then as
// ale_sm_key; given up, the frame goes as one unanswered (ale_sm_key_given_up). A clear is
// never given up.
void ale_sm_key_opening(int extra_ms = kKeyDownExtraMs);
// The same at the end of the listen before a call or a sounding: held in the listen's state
// (a frame heard meanwhile is heard as by the listen), counted from the listen's start, and let
// go into `then_state`.
void ale_sm_key_after_listen(int then_state);
// A key held for the channel is no longer wanted: withdrawn from the transmitter.
void ale_sm_key_withdraw();
// The wait from the end of a call answered in a slot until this station keys its answer: the
// slot's start (SWT, less the PTT delay) less the key-down's own lead, so that the answer is
// handed to the modem as its slot begins, where the caller's slot arithmetic counts it. Keyed
// at the slot's start, the answer began the lead later and used up its slot's guard time.
int ale_sm_slot_key_delay_ms();
// Starts the slot timer (SWT) for the answer to the slotted call heard last, with that call's
// slot schedule: ale_sm_key_in_slot keys it at the timer.
void ale_sm_start_slot_timer();
// How a station comes to be linked with this one: by a handshake that made a new link (a call
// this station placed or answered from outside the link, the peer's fresh call of a link it
// had left at its end), or by joining the link that stands (a station answering a call made
// inside it).
enum class LinkEntry { NewLink, Joined };
// A station is linked with this one: into the linked table, and the LINKED (or AQC LINKED)
// line once for the entry: for a new link always, for a station joining only when it was not
// linked yet (the one place that writes the line for a station).
void ale_sm_linked_with(const std::string& address, bool aqc, LinkEntry entry = LinkEntry::NewLink);
// The LINKED line alone, for a link whose address joins no table (the allcall this station sent).
void ale_sm_log_linked(const std::string& address, bool aqc);
// The end of this station's transmission: key-up in 10 ms.
void ale_sm_transmission_complete();
// After a frame was built: when linking protection sent none of it (no key for the channel),
// the audio path has nothing to play and never ends the transmission, so the transmitter is
// released here and the state goes on as after the frame.
void ale_sm_end_refused_frame();
// Start a call for an initiate event: call type, linked table cleared, TWT, state 5.
void ale_sm_start_call(int event);
// The responder has given up waiting for its acknowledgement and only listens for the caller's
// next frame: no exchange is under way, and a call or a text asked for goes out at once.
bool ale_sm_listening_for_next_frame();
// Whether a wait for a frame may go on past its own time (kReplyWaitLongestMs).
bool ale_sm_wait_may_go_on();
// A key held for the channel was given up by the transmitter (which said the channel is busy):
// the frame is not sent, and the station goes on as when its frame goes unanswered: a call to
// its next channel or its failure, a sounding back to scanning, a frame of the link to its retry
// or its failure line, an answer back to where the exchange began.
void ale_sm_key_given_up();
// A listen before a call or a sounding begins on the channel now tuned.
void ale_sm_listen_begins();
// The wait's timer `timer` starts again for `ms`, cut to what is left of its longest.
void ale_sm_wait_on(int timer, int ms);
// The frame's own address and its caller become the own address and the called address of
// the next frame, which ends with TIS.
void ale_sm_set_addresses_from_frame();
void ale_sm_set_addresses_from_probe();
// Inside a link: the station a frame for this station came from. A caller in the linked
// table, or an other address the operator entered (a station joining), stands as it is; an address that is
// neither (a garbled or cut-off caller word) is taken for the linked station it begins like,
// or else for the first linked station, so that one damaged frame never replaces the partner;
// but the caller of a scanning call (a fresh call) stands as it was heard.
std::string ale_sm_linked_frame_partner();
// The same as ale_sm_set_addresses_from_frame, with that partner as the called address.
void ale_sm_set_addresses_from_linked_frame();
void ale_sm_frame_begins();
// An individual, net, group or anycall frame for this station begins a handshake: the link
// timers stop and the station answers as from scanning (its response, or its net slot).
void ale_sm_accept_call(int kind);
// A reply wait's timer `id` ran out: true when the wait goes on because the receiver lags the
// clock (a busy machine kept its audio thread from running). What had been captured when the
// wait ran out may still wait unread and hold the reply: the timer is started again for the
// time the receiver needs to take it in, until it has; the wait then ends as it would have.
bool ale_sm_reply_wait_catches_up(int id);
// Releases a transmitter keyed for a frame that will not be sent, when the machine is back
// in a scanning state; the sends the link put off end with it (ale_sm_link_sends_end).
void ale_sm_release_unsent();
// A number from 0 to n - 1, from this station's own sequence. Unless seeded, the sequence
// starts from the own address, mixed on real time with the clock: two stations draw
// differently, and a station on simulated time repeats its run.
int ale_sm_random_below(int n);
// Seeds the station's sequence (the simulator gives each station its own seed from the run's).
void ale_sm_random_seed(uint64_t seed);
// The timer-1085 expiry: keys the transmitter.
void ale_sm_key_transmitter();
// A well-received word was taken from the word receiver (on the worker): while listening
// before a call it is activity on the channel.
void ale_sm_word_heard();
// Whether a frame for this station that asks an answer, ended now, goes unanswered while the
// station's own call is under way (its listen before the call, its wait for the response), it
// being no answer nor a call of the station called. Its texts are then not shown: their sender,
// hearing no answer, sends them again or reports them failed.
bool ale_sm_frame_for_me_unanswered();

}  // namespace vesk
