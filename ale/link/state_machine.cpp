// Link state machine: the dispatch by state, the steps shared by the transitions, and the
// binding into the link state module and the engine.
#include "ale/link/state_machine.h"

#include <algorithm>
#include <utility>

#include "ale/engine/engine_queue.h"
#include "ale/engine/requests.h"

#include "ale/link/ale_timing.h"
#include "ale/link/call_setup.h"
#include "ale/engine/events.h"
#include "ale/frames/frame_events.h"
#include "ale/frames/frame_sections.h"
#include "ale/messages/send_queue.h"
#include "ale/link/link_state.h"
#include "ale/frames/rx_parser.h"
#include "ale/link/state_machine_states.h"
#include "ale/engine/timer.h"
#include "ale/link/vad.h"
#include "ale/words/linking_protection.h"
#include "ale/words/word_queue.h"
#include "db/log.h"
#include "db/log_lines.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/database.h"
#include "db/tables.h"
#include "db/scan.h"
#include "modem/channel_access.h"
#include "modem/sound_card.h"
#include "platform/station.h"
#include "ale/link/state_machine_linked.h"
#include "radio/drivers/driver_steps.h"
#include "radio/serial_queue.h"
#include "radio/serial_output.h"
#include "radio/transmitter.h"

namespace vesk {

StateMachineState& state_machine() { return station().state<StateMachineState>(); }

namespace {

int call_type_of(int event) {
  switch (event) {
    case EV_INITIATE_NET_CALL:
      return ALE_CALL_NET;
    case EV_INITIATE_GROUP_CALL:
      return ALE_CALL_GROUP;
    case EV_INITIATE_ANYCALL:
      return ALE_CALL_ANYCALL;
    case EV_INITIATE_ALLCALL:
      return ALE_CALL_ALLCALL;
    case EV_INITIATE_POLL:
      return ALE_CALL_POLL;
    default:
      return ALE_CALL_INDIVIDUAL;
  }
}

bool scanning_state(int state) { return state >= ALE_STATE_SCANNING_STOPPED && state <= ALE_STATE_PAUSE_SCAN_SYNC; }

// The sound follows the keying: a key-down that comes while the worker's command sequence (the
// radio's keying sequence) still runs its pauses is put off until the sequence has run.
bool key_down_put_off() {
  const int lead_ms = radio_sequence_lead_ms(SerialLane::here());
  if (lead_ms <= 0) return false;
  timer_start(TimerOwner::Link, EV_KEYDOWN_TIMER, lead_ms);
  return true;
}

void key_now(int extra_ms);

// The transmitter's answer to the key's ask `ask`: let go, the key is made (in the state it was
// let go into); given up, the frame is not sent. An answer to an ask since withdrawn, or one
// whose exchange ended meanwhile, keys nothing.
void channel_decided(uint64_t ask, bool go) {
  StateMachineState& m = state_machine();
  if (!m.key_held || m.key_asks != ask) return;
  m.key_held = false;
  m.key_ticket = 0;
  if (timer_generation(EV_KEYDOWN_TIMER) != m.key_held_generation || scanning_state(ale_link_state())) return;
  // A listen's call or sounding is no longer wanted once the listen has ended, or heard a frame.
  if (m.key_held_then >= 0 && (ale_link_state() != m.key_held_state || m.listen_busy)) return;
  if (!go) {
    ale_sm_key_given_up();
    return;
  }
  if (m.key_held_then >= 0) {
    timer_stop(EV_TWT_TIMER);  // the listen ends
    ale_set_link_state(m.key_held_then);
  }
  key_now(m.key_held_extra_ms);
}

// Asks the transmitter for the channel for the key: made at once when it may go now, else when
// the transmitter lets it go.
void ask_channel(ChannelTurn turn, int extra_ms, int then_state, int64_t since_ms, bool in_slot = false,
                 const SlotSchedule* own_turn = nullptr) {
  StateMachineState& m = state_machine();
  ale_sm_key_withdraw();
  ChannelAsk ask;
  ask.turn = turn;
  if (turn == ChannelTurn::Answer && m.slotted_frame_ms != INT64_MIN) {
    // The frame answered gave this station a slot: keyed at once, the answer would go into the
    // slots of the stations the frame named before this one. It goes in its slot, as a slotted
    // answer does.
    ask.not_before_ms = m.slotted_frame_ms + ale_sm_slot_key_delay_ms();
    extra_ms = kKeyDownExtraMs;
    in_slot = true;
  }
  if (in_slot) {
    // The slot timer's call, or the slotted frame's being handled now.
    const TimingState& t = timing_state();
    const bool at_timer = m.slotted_frame_ms == INT64_MIN;
    ask.slots = at_timer ? m.swt_slots : t.slots;
    ask.key_lead_ms = kKeyTransmitterMs;
  }
  if (own_turn != nullptr && own_turn->known()) {
    ask.slots = *own_turn;
    ask.key_lead_ms = kKeyTransmitterMs;
    ask.quiet_when_taken = true;
  }
  ask.channel = db_current_channel_index();
  // A clear waits for its turn or the free channel as long as the link stands.
  ask.never_given_up = ale_link_state() == ALE_STATE_LINKED_BRINGING_DOWN_LINK;
  // Only a listen's call or sounding stopped on the channel to open an exchange there.
  ask.after_tune = then_state >= 0;
  ask.since_ms = since_ms;
  ask.next_try = then_state >= 0 && std::exchange(m.next_try, false);
  const uint64_t number = ++m.key_asks;
  timer_stop(EV_KEYDOWN_TIMER);
  const uint64_t ticket = transmitter_ask_channel(ask, [number](bool go) {
    engine_queue_post(HandedWork{0, [number, go] {
      channel_decided(number, go);
      ale_link_step_done();
    }});
  });
  if (ticket == 0) {
    if (then_state >= 0) ale_set_link_state(then_state);
    key_now(extra_ms);
    return;
  }
  m.key_held = true;
  m.key_ticket = ticket;
  m.key_held_extra_ms = extra_ms;
  m.key_held_state = ale_link_state();
  m.key_held_then = then_state;
  m.key_held_generation = timer_generation(EV_KEYDOWN_TIMER);
}

// Whether the frame for this station just ended gave it an answer slot.
bool frame_gives_slot(int event) {
  if (event != EV_FRAME_FOR_ME) return false;
  const int kind = ale_frame_context().kind;
  return kind == FRAME_KIND_NET || kind == FRAME_KIND_GROUP || kind == FRAME_KIND_ANYCALL;
}

// Marks the handling of one event: a frame for this station that gave it a slot, for the keys
// asked while it is handled.
class SlottedFrameScope {
 public:
  explicit SlottedFrameScope(int event) : outer_(state_machine().slotted_frame_ms) {
    state_machine().slotted_frame_ms = frame_gives_slot(event) ? station().clock().mono_ms() : INT64_MIN;
  }
  ~SlottedFrameScope() { state_machine().slotted_frame_ms = outer_; }
  SlottedFrameScope(const SlottedFrameScope&) = delete;
  SlottedFrameScope& operator=(const SlottedFrameScope&) = delete;

 private:
  int64_t outer_;
};

}  // namespace

void ale_state_machine_handle(int event) {
  if (event == EV_KEYDOWN_TIMER && key_down_put_off()) return;
  const SlottedFrameScope slotted(event);
  if (event == EV_INITIATE_CLEAR && ale_sm_clear_put_off()) return;
  switch (ale_link_state()) {
    case ALE_STATE_NULL:
      ale_sm_null_state(event);
      break;
    case ALE_STATE_SCANNING_STOPPED:
      ale_sm_scanning_stopped(event);
      break;
    case ALE_STATE_SCANNING:
      ale_sm_scanning(event);
      break;
    case ALE_STATE_PAUSE_SCAN:
      ale_sm_pause_scan(event);
      break;
    case ALE_STATE_PAUSE_SCAN_SYNC:
      ale_sm_pause_scan_sync(event);
      break;
    case ALE_STATE_LISTEN_BEFORE_CALL:
      ale_sm_listen_before_call(event);
      break;
    case ALE_STATE_IND_WAIT_COMPLETION_OF_RESPONSE:
    case ALE_STATE_IND_WAIT_COMPLETION_OF_CALL:
    case ALE_STATE_IND_WAIT_COMPLETION_OF_ACK:
    case ALE_STATE_TWAS_SOUND_IN_PROGRESS:
    case ALE_STATE_TIS_SOUND_IN_PROGRESS:
      ale_sm_wait_completion(event);
      break;
    case ALE_STATE_IND_WAIT_ACK:
      ale_sm_wait_ack(event);
      break;
    case ALE_STATE_IND_WAIT_RESPONSE:
      ale_sm_wait_response(event);
      break;
    case ALE_STATE_LISTEN_BEFORE_TWAS_SOUND:
    case ALE_STATE_LISTEN_BEFORE_TIS_SOUND:
      ale_sm_listen_before_sound(event);
      break;
    default:
      ale_linked_states_handle(event);
      break;
  }
  ale_sm_release_unsent();
}

// ---- shared steps ----

void ale_sm_key(int extra_ms) { ask_channel(ChannelTurn::Answer, extra_ms, -1, INT64_MIN); }

void ale_sm_key_in_slot() { ask_channel(ChannelTurn::Answer, kKeyDownExtraMs, -1, INT64_MIN, true); }

void ale_sm_key_after_answers(int extra_ms, const SlotSchedule& turn) {
  ask_channel(ChannelTurn::Answer, extra_ms, -1, INT64_MIN, false, &turn);
}

namespace {

void key_now(int extra_ms) {
  StateMachineState& m = state_machine();
  // No keying without the sound devices and the radio port: the frame is given up as a KILL would
  // end it, before any of its sound is played.
  // Nor on a channel that may not transmit (receive-only, or none selected): the frame would play
  // with nothing keyed.
  if (!ptt_can_key_or_tell() || !ptt_channel_allows_key_or_tell()) {
    engine_queue_post(WaitedRequest{0, SoundOutputLost{true}});
    return;
  }
  // The tuner's step also puts the transmit frequency on the radio where the state needs it.
  atu_tune_before_tx();
  // The key and the sound wait for the radio's pauses of that step.
  const int radio_ms = radio_sequence_lead_ms(SerialLane::here());
  m.keyed_for_frame = 1;
  // A radio keyed through a keying sequence of its own is keyed only once that has run: the
  // frame's sound waits for it, also where the frame would begin before its key is made (an
  // answer's key-down comes 40 ms after this step, its key 370 ms after).
  int key_down_ms = db_get_ptt_delay() + extra_ms + radio_ms;
  if (const int keying_ms = driver_step_keying_lead_ms(); keying_ms > 0)
    key_down_ms = std::max(key_down_ms, kKeyTransmitterMs + radio_ms + keying_ms);
  timer_start(TimerOwner::Link, EV_KEYDOWN_TIMER, key_down_ms);
  // Without a linking-protection key for the channel the frame is refused word by word: the
  // states go through it, but the transmitter is not keyed for nothing.
  if (lp_tx_key_missing()) return;
  timer_start(TimerOwner::KeyTransmitter, kKeyTransmitterTimer, kKeyTransmitterMs + radio_ms);
}

}  // namespace

void ale_sm_key_opening(int extra_ms) { ask_channel(ChannelTurn::Opens, extra_ms, -1, INT64_MIN); }

void ale_sm_key_after_listen(int then_state) {
  // A listen that already waits for the channel keeps its place.
  const StateMachineState& m = state_machine();
  if (m.key_held && m.key_held_state == ale_link_state() && m.key_held_then == then_state) return;
  ask_channel(ChannelTurn::Opens, kKeyDownExtraMs, then_state, m.listen_since_ms);
}

void ale_sm_key_withdraw() {
  StateMachineState& m = state_machine();
  if (!m.key_held) return;
  m.key_held = false;
  transmitter_withdraw_channel(m.key_ticket);
  m.key_ticket = 0;
}

int ale_sm_slot_key_delay_ms() { return std::max(kTickMs, ale_swt_period_ms() - kKeyDownExtraMs); }

void ale_sm_start_slot_timer() {
  StateMachineState& m = state_machine();
  const TimingState& t = timing_state();
  m.swt_slots = t.slots;
  timer_start(TimerOwner::Link, EV_SWT_TIMER, ale_sm_slot_key_delay_ms());
}

void ale_sm_log_linked(const std::string& address, bool aqc) {
  if (aqc) log_aqc_linked(address.c_str());
  else log_linked(address.c_str());
}

void ale_sm_linked_with(const std::string& address, bool aqc, LinkEntry entry) {
  const bool joins = ale_linked_absent(address.c_str()) != 0;
  ale_linked_add(address.c_str());
  if (joins || entry == LinkEntry::NewLink) ale_sm_log_linked(address, aqc);
}

void ale_sm_transmission_complete() {
  // The audio path has released the transmitter at the end of the frame.
  state_machine().keyed_for_frame = 0;
  timer_start(TimerOwner::Link, EV_KEYUP_TIMER, kKeyUpMs);
}

void ale_sm_end_refused_frame() {
  if (!lp_tx_frame_refused() || ale_tx_symbols_waiting()) return;
  timer_stop(kKeyTransmitterTimer);
  if (radio_flags().ptt_active_flag.load() != 0) transmitter_end(SerialLane::here());
  ale_sm_transmission_complete();
}

void ale_sm_key_transmitter() {
  // A keying that outlived its frame (the machine went back to scanning) keys nothing.
  if (state_machine().keyed_for_frame.load() == 0) return;
  // What carries it went away since the frame began (the radio port lost, a sound device), or the
  // channel may no longer transmit: the frame is given up, its sound with it, and the log says
  // why as at the frame's start (the keying itself says so for the radio port). A transmitter
  // keyed by its own VOX (no radio port to key) sends the sound as it plays.
  if (transmitter_key_frame() != 0) return;
  std::string why;
  if (db_current_channel_tx_allowed() == 0)
    ptt_channel_allows_key_or_tell();
  else if (!ptt_can_key(&why) && why != kRadioPortNotReady)
    ptt_can_key_or_tell();
  engine_queue_post(WaitedRequest{0, SoundOutputLost{true}});
}

void ale_sm_release_unsent() {
  StateMachineState& m = state_machine();
  // A key held for the channel whose exchange ended (back to scanning, its key-down timer
  // stopped) is withdrawn: the transmitter would key it, or give it up, for nothing.
  if (m.key_held &&
      (scanning_state(ale_link_state()) || timer_generation(EV_KEYDOWN_TIMER) != m.key_held_generation))
    ale_sm_key_withdraw();
  if (scanning_state(ale_link_state())) ale_sm_link_sends_end();
  if (m.keyed_for_frame.load() == 0 || !scanning_state(ale_link_state())) return;
  m.keyed_for_frame = 0;
  timer_stop(kKeyTransmitterTimer);
  timer_stop(EV_KEYDOWN_TIMER);
  ale_tx_flush();
  dtm_dbm_transmission_cut();
  // The words the sound device already holds end with the key.
  if (radio_flags().ptt_active_flag.load() != 0) transmitter_end(SerialLane::here());
}

void ale_sm_start_call(int event) {
  ale_sm_link_call_addresses(event);
  state_machine().listen_busy = false;
  state_machine().next_try = false;
  state_machine().lp_refusal_logged = false;
  ale_set_call_type(call_type_of(event));
  ale_linked_time_out_left();
  ale_set_link_state(ALE_STATE_LISTEN_BEFORE_CALL);
  ale_sm_listen_begins();
  timer_start(TimerOwner::Link, EV_TWT_TIMER, ale_twt_period_ms());
}

void ale_sm_set_addresses_from_frame() {
  const FrameContext& c = ale_frame_context();
  if (c.addressed_own[0] != '\0') ale_set_own_address(c.addressed_own.data());
  else ale_load_own_address();
  ale_set_called(c.caller.data());
  ale_end_calls_with_tis();
}

namespace {

// An address the operator entered (not one learned from whatever was heard).
bool entered_other_address(const std::string& address) {
  DbLock lock;
  const OtherAddressRecord* r = db_find_other_address(lock, address.c_str());
  return r != nullptr && r->learned == 0;
}

}  // namespace

std::string ale_sm_linked_frame_partner() {
  const std::string caller = ale_frame_caller();
  if (caller.empty() || ale_linked_has(caller.c_str()) != 0 || entered_other_address(caller)) return caller;
  // A scanning call is a station's fresh call, most often from outside the link: it is
  // answered to its caller as heard, never to a linked station put in its place (that station
  // would take the answer for a call, and the caller would hear none).
  if (ale_frame_is_scanning_call()) return caller;
  const AddressList linked = ale_linked_name_list();
  if (linked.empty()) return caller;
  for (const std::string& l : linked)
    if (caller.size() >= 3 && l.compare(0, 3, caller, 0, 3) == 0) return l;
  return linked.front();
}

void ale_sm_set_addresses_from_linked_frame() {
  ale_sm_set_addresses_from_frame();
  ale_set_called(ale_sm_linked_frame_partner().c_str());
}

void ale_sm_set_addresses_from_probe() {
  ale_load_own_address();
  ale_set_called(ale_frame_context().aqc.caller.c_str());
  ale_end_calls_with_tis();
}

void ale_sm_frame_begins() {
  ale_set_signalling_mode(ale_frame_context().aqc.first_word ? ALE_SIGNALLING_ALTERNATE : ALE_SIGNALLING_NORMAL);
}

void ale_sm_key_given_up() {
  switch (ale_link_state()) {
    case ALE_STATE_LISTEN_BEFORE_CALL:
    case ALE_STATE_IND_WAIT_COMPLETION_OF_CALL:
    case ALE_STATE_NET_WAIT_COMPLETION_OF_CALL:
      ale_sm_next_channel_or_fail(false);
      return;
    case ALE_STATE_LISTEN_BEFORE_TWAS_SOUND:
    case ALE_STATE_LISTEN_BEFORE_TIS_SOUND:
      ale_return_to_scan();
      return;
    case ALE_STATE_IND_WAIT_COMPLETION_OF_ACK:
      // The station called hears no acknowledgement and links no one: nor does the caller. The
      // FAILED line names it, and it leaves the table its response put it in.
      ale_call_failed();
      for (const char* called : ale_called_pointers()) ale_linked_remove(called);
      ale_return_to_scan();
      return;
    case ALE_STATE_NET_WAIT_COMPLETION_OF_RESPONSE:
      ale_return_to_scan();
      ale_set_link_state(ALE_STATE_SCANNING);
      return;
    case ALE_STATE_IND_WAIT_COMPLETION_OF_RESPONSE:
    case ALE_STATE_TWAS_SOUND_IN_PROGRESS:
    case ALE_STATE_TIS_SOUND_IN_PROGRESS:
      ale_return_to_scan();
      return;
    case ALE_STATE_NET_WAIT_COMPLETION_OF_ACK:
    default:
      ale_sm_linked_frame_given_up();
      return;
  }
}

void ale_sm_listen_begins() {
  state_machine().listen_since_ms = station().clock().mono_ms();
  ale_sm_key_withdraw();
}

bool ale_sm_wait_may_go_on() {
  return station().clock().mono_ms() - link_state().state_since_ms < kReplyWaitLongestMs;
}

void ale_sm_wait_on(int timer, int ms) {
  const int64_t left = link_state().state_since_ms + kReplyWaitLongestMs - station().clock().mono_ms();
  timer_start(TimerOwner::Link, timer, static_cast<int>(std::max<int64_t>(kTickMs, std::min<int64_t>(left, ms))));
}

bool ale_sm_reply_wait_catches_up(int id) {
  StateMachineState& m = state_machine();
  const int64_t now_ms = station().clock().mono_ms();
  const int64_t taken = snd_rx_frames_taken();
  const bool carried_on = m.rx_catch_up_timer == id && m.rx_catch_up_generation == timer_generation(id);
  m.rx_catch_up_timer = 0;
  if (!carried_on) {
    const int64_t waiting = snd_rx_frames_waiting();
    if (waiting * 1000 <= int64_t{kRxLagToleranceMs} * kAudioRate) return false;
    m.rx_catch_up_to = taken + waiting;
    m.rx_catch_up_since_ms = now_ms;
  }
  const int64_t left = m.rx_catch_up_to - taken;
  if (left <= 0 || snd_input_lost() || now_ms - m.rx_catch_up_since_ms >= kRxCatchUpLongestMs) return false;
  // The receiver takes in at least the sample rate: by then it has, or it is asked again.
  timer_start(TimerOwner::Link, id, static_cast<int>(std::max<int64_t>(left * 1000 / kAudioRate, kTickMs)));
  m.rx_catch_up_timer = id;
  m.rx_catch_up_generation = timer_generation(id);
  return true;
}

bool ale_sm_is_initiate(int event) {
  switch (event) {
    case EV_INITIATE_FRAME:
    case EV_INITIATE_DATA_FRAME:
    case EV_INITIATE_INDIVIDUAL_CALL:
    case EV_INITIATE_NET_CALL:
    case EV_INITIATE_GROUP_CALL:
    case EV_INITIATE_ALLCALL:
    case EV_INITIATE_ANYCALL:
      return true;
    default:
      return false;
  }
}

bool ale_sm_is_frame_begin(int event) { return event == EV_RX_FRAME_BEGIN || event == EV_AQC_FRAME_BEGIN; }

void ale_sm_scan_active(bool on) {
  if (on) {
    db_set_scan_active();
    ale_set_scan_mode(ALE_SCAN_MODE_SCANNING);
  } else {
    db_clear_scan_active();
    ale_set_scan_mode(ALE_SCAN_MODE_STOPPED);
  }
}

int ale_sm_listen_time_ms() { return db_get_listen_time_ms(); }

void ale_sm_next_channel_or_fail(bool from_response_wait) {
  state_machine().listen_busy = false;
  bool next = ale_scan_mode() == ALE_SCAN_MODE_SCANNING && ale_next_call_channel() == 0;
  // A channel without a linking-protection key is passed over: nothing could be sent on it.
  while (next && lp_tx_key_missing()) next = ale_next_call_channel() == 0;
  if (next) {
    ale_set_link_state(ALE_STATE_LISTEN_BEFORE_CALL);
    ale_sm_listen_begins();
    state_machine().next_try = true;  // the transmitter draws its slots
    timer_start(TimerOwner::Link, EV_TWT_TIMER, ale_twt_period_ms());
    ale_vad_reset();
    return;
  }
  if (from_response_wait) {
    ale_call_failed();
    ale_return_to_scan();
    return;
  }
  // A call given up while the channel was busy has failed too: the transfer queue waits for it.
  api_post_call_failed();
  ale_log_call_failed();
  ale_return_to_scan();
}

}  // namespace vesk
