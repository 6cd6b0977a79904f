// Link state machine: LINKED IDLE and the individual exchanges inside a link (states 11, 12,
// 15, 16); the dispatch of states 11 to 27. The states that send a frame and wait for its
// completion (13, 14, the link's own clear 17, and 18 to 20, 23 to 25) are in
// state_machine_completion.cpp.
#include "ale/link/amd_retry.h"
#include "ale/engine/host_reports.h"
#include "ale/link/state_machine_linked.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ale/engine/engine_queue.h"
#include "ale/link/ale_timing.h"
#include "ale/link/aqc.h"
#include "ale/link/call_setup.h"
#include "ale/link/heard_net_call.h"
#include "ale/engine/events.h"
#include "ale/frames/frame_events.h"
#include "ale/frames/frame_sections.h"
#include "ale/frames/rx_parser.h"
#include "ale/link/transmitters.h"
#include "ale/link/link_state.h"
#include "ale/link/state_machine.h"
#include "ale/link/state_machine_states.h"
#include "ale/engine/timer.h"
#include "ale/frames/voice_id.h"
#include "ale/messages/send_queue.h"
#include "ale/words/word_queue.h"
#include "ale/words/word_rx.h"
#include "db/log.h"
#include "db/log_lines.h"
#include "db/database.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "modem/channel_access.h"
#include "modem/sound_card.h"
#include "platform/hook.h"
#include "platform/station.h"
#include "radio/channel.h"
#include "modem/sound_card.h"
#include "radio/dispatch.h"
#include "radio/muting.h"
#include "radio/transmitter.h"

namespace vesk {

LinkedStatesState& linked_states() { return station().state<LinkedStatesState>(); }

namespace {

void go(int state) { ale_set_link_state(state); }

// The initiate events of the scanning states, and those that only a link knows.
bool is_initiate(int event) {
  return ale_sm_is_initiate(event) || event == EV_INITIATE_INLINKCALL || event == EV_INITIATE_CLEAR;
}

int inlink_call_type(int event) {
  switch (event) {
    case EV_INITIATE_NET_CALL:
      return ALE_CALL_NET;
    case EV_INITIATE_GROUP_CALL:
      return ALE_CALL_GROUP;
    case EV_INITIATE_ALLCALL:
      return ALE_CALL_ALLCALL;
    case EV_INITIATE_ANYCALL:
      return ALE_CALL_ANYCALL;
    case EV_INITIATE_INLINKCALL:
      return ALE_CALL_INLINK;
    default:
      return ALE_CALL_INDIVIDUAL;
  }
}

}  // namespace

namespace {

// splitmix64: a whole 64-bit state per step, so that nearby seeds give unrelated sequences.
uint64_t random_next(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

void ale_sm_random_seed(uint64_t seed) {
  LinkedStatesState& st = linked_states();
  st.random_state = seed;
  st.random_seeded = true;
}

int ale_sm_random_below(int n) {
  LinkedStatesState& st = linked_states();
  if (!st.random_seeded) {
    st.random_seeded = true;
    uint64_t r = st.random_state;
    for (const char* c = ale_own_address_text(); *c != '\0'; ++c) r = r * 31u + static_cast<unsigned char>(*c);
    Clock& clock = station().clock();
    if (clock.real_time()) r ^= static_cast<uint64_t>(clock.mono_ns()) ^ static_cast<uint64_t>(clock.utc_ms()) << 20;
    st.random_state = r;
  }
  if (n <= 1) return 0;
  return static_cast<int>(random_next(st.random_state) % static_cast<uint64_t>(n));
}

namespace {

int random_below(int n) { return ale_sm_random_below(n); }

int retry_spread() { return random_below(kInitiateRetrySteps); }

// An acknowledgement of a received data block waits to be sent.
bool ack_pending() { return ale_section_count(SECTIONS_ACK) > 0; }

// The reply time ran out while tones are heard on the channel, over the wait or in its last
// moments (diluted over the whole wait they may not count): the answer has begun and its first
// word is not recognised yet. The wait goes on for another reply time (the frame's
// beginning stops it), as the called station's wait for the acknowledgement does.
bool answer_coming_in() {
  if (!ale_sm_wait_may_go_on() || !ale_rx_reply_coming_in()) return false;
  ale_sm_wait_on(EV_TWR_TIMER, ale_twr_period_ms());
  return true;
}


// The frame went unanswered: back to LINKED, and the next send step (which repeats a block
// still unacknowledged) follows. A station that heard a frame end after its own (the peer's
// frame crossed it) repeats at once; one that heard nothing lets the peer, whose frame may
// have ended later or at the same moment, have the first turn, and then waits a random number
// of slots more, so that two stations that both heard nothing repeat in turns too.
void return_unanswered(bool crossed) {
  ale_return_to_linked();
  const int wait = crossed ? 0 : kPeerTurnMs + kRepeatSpreadStepMs * random_below(kRepeatSpreadSteps);
  timer_start(TimerOwner::Link, EV_SM_POLL_TIMER, kSendPollMs + wait);
}

// A frame for this station begins an exchange that it answers in its slot.
void start_slotted_answer() {
  linked_states().slot_acks = ale_section_count(SECTIONS_ACK);
  go(ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE);
  ale_sm_start_slot_timer();
  timer_start(TimerOwner::Link, EV_TWAN_TIMER, ale_twan_restart());
}

void answer_in_link() {
  go(ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE);
  ale_sm_key();
}

// Whether this station's last frame called `station`.
bool called_by_own_frame(const std::string& station) {
  for (const char* called : ale_called_pointers())
    if (station == called) return true;
  return false;
}

// The answer of a station called is acknowledged, and the station links (also one this
// station's frame called from inside a link, which the call set-up's list of answers awaited
// does not name).
void acknowledge_answer() {
  const std::string peer = ale_sm_linked_frame_partner();
  if (called_by_own_frame(peer)) ale_sm_linked_with(peer, false, LinkEntry::Joined);
  ale_sm_link_with_answering_station(true);
  go(ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_ACK);
  ale_sm_key();
}

// Whether the frame for this station is a late answer to this station's last frame: from a
// station it called outside the link, which answered from scanning after the wait for it ran
// out, and waits for the acknowledgement (a fresh call of that station is not one).
bool late_answer_from_outside() {
  if (ale_frame_context().kind != FRAME_KIND_INDIVIDUAL || ale_frame_is_scanning_call() || ack_pending()) return false;
  const std::string caller = ale_frame_caller();
  LinkedStatesState& ls = linked_states();
  const bool awaited = caller == ls.late_answer_from && station().clock().mono_ms() < ls.late_answer_until_ms;
  if (caller.empty() || ale_linked_has(caller.c_str()) != 0 || !awaited) return false;
  ls.late_answer_from.clear();
  return true;
}

// The wait for the answer to this station's frame ran out: a station it called outside the
// link may answer still (a retry of the frame readdresses it meanwhile).
void await_late_answer() {
  const char* called = ale_first_called_address();
  if (called == nullptr || called[0] == '\0' || ale_linked_has(called) != 0) return;
  LinkedStatesState& ls = linked_states();
  ls.late_answer_from = called;
  ls.late_answer_until_ms = station().clock().mono_ms() + kLateAnswerMs;
}

std::vector<LinkedStatesState::KeptSend>::iterator kept_send(int event);
void erase_kept(std::vector<LinkedStatesState::KeptSend>::iterator k);

// Whether the frame for this station is a late answer to an AMD text whose automatic retry is
// armed: from the station the text went to, bringing no text of its own. The retry, not sent
// yet, is stopped: the text has arrived. A retry already asked for and held for the channel
// (the answer was on the air) is withdrawn with its text: sent after the answer, it showed the
// text there twice.
bool late_answer_to_retried_amd() {
  if (ale_frame_context().kind != FRAME_KIND_INDIVIDUAL || ale_frame_is_scanning_call() || ack_pending() ||
      ale_frame_last_amd() != nullptr || ale_data_message() != 0)
    return false;
  auto k = kept_send(EV_INITIATE_INDIVIDUAL_CALL);
  const bool kept = k != linked_states().kept_sends.end();
  const bool retry_waiting = timer_is_running(kAmdRetryTimerEvent) == 0 && ale_link_message_waiting() &&
                             (kept || timer_is_running(EV_INITIATE_INDIVIDUAL_CALL) != 0);
  if (!ale_amd_retry_answered_late(ale_frame_caller(), retry_waiting)) return false;
  if (retry_waiting) {
    timer_stop(EV_INITIATE_INDIVIDUAL_CALL);
    if (kept) erase_kept(k);
    ale_link_message_sections_flush();
  }
  return true;
}

// Whether the frame heard names its sender surely: its ending whole and its caller a station
// linked or entered here (the linked station the frame is answered to is no guess).
bool frame_sender_known() {
  if (ale_word_alternate_signalling()) return true;  // an AQC-ALE frame names its caller first
  const std::string caller = ale_frame_caller();
  return !ale_rx_ending_doubtful() && !caller.empty() && ale_sm_linked_frame_partner() == caller;
}

// A linked station's scanning call of this one: it left the link at its end (timed out, killed)
// and calls anew. The handshake it starts makes a new link at both ends: the caller, whose
// table was empty, logs it, and so does this station at the acknowledgement of its answer.
void note_fresh_call() {
  LinkedStatesState& ls = linked_states();
  ls.fresh_call_from.clear();
  const std::string caller = ale_frame_caller();
  if (ale_frame_context().kind == FRAME_KIND_INDIVIDUAL && ale_frame_is_scanning_call() && !caller.empty() &&
      ale_linked_has(caller.c_str()) != 0)
    ls.fresh_call_from = caller;
}

void key_clear(bool own_turn);
bool clear_waits_for(const std::string& peer);

// `may_be_answer`: false for a frame known to be no answer (it crossed this station's own), which
// is then no late answer to a frame before it either.
void frame_for_me_in_link(bool may_be_answer = true) {
  const bool outside = may_be_answer && late_answer_from_outside();
  const bool retried = may_be_answer && late_answer_to_retried_amd();
  if (outside || retried) {
    // As the answer heard in the wait: one that acknowledged a text needs no acknowledgement.
    // The frame's addresses have moved on since (a repeat readdressed to the link, say).
    timer_start_twa();
    if (retried) ale_host_report_amd_sent();
    if (ale_ack_in_frame() != 0 || ale_data_message() != 0) return;
    ale_sm_set_addresses_from_linked_frame();
    acknowledge_answer();
    return;
  }
  timer_start_twa();
  ale_sm_set_addresses_from_linked_frame();
  note_fresh_call();
  if (ale_frame_context().kind == FRAME_KIND_INDIVIDUAL && clear_waits_for(ale_sm_linked_frame_partner())) {
    // The clear put off for this station's turn goes in it, in place of the answer: the blocks
    // the frame carried are not acknowledged, so not shown (their sender is told the link ended).
    ale_ack_sections_flush();
    key_clear(true);
    return;
  }
  // An acknowledgement goes to the station whose block it acknowledges, never to one guessed:
  // a frame whose ending is doubtful (another station's words took it over) or names no station
  // known here has no sender to answer. Its blocks are not acknowledged, so not shown; their
  // sender, hearing no acknowledgement, sends them again.
  if (ack_pending() && !frame_sender_known()) ale_ack_sections_flush();
  // Nor does an answer to this frame acknowledge another station's block (one heard while this
  // station was busy in another exchange): that station hears it as a frame to another.
  ale_ack_sections_drop_not_owed_to(ale_sm_linked_frame_partner());
  switch (ale_frame_context().kind) {
    case FRAME_KIND_INDIVIDUAL:
      // A frame that carried a DTM or DBM message and left nothing to send is not answered;
      // a data block received whole is always acknowledged.
      if (ack_pending() || (db_get_linked_twx() != 0 && (ale_sections_pending() != 0 || ale_data_message() == 0)))
        answer_in_link();
      break;
    case FRAME_KIND_NET:
    case FRAME_KIND_GROUP:
      start_slotted_answer();
      break;
    default:
      break;
  }
}

// The clear goes to the addresses it was asked for, whoever the exchanges since it was asked
// (while it was put off) were with.
void restore_clear_addresses() {
  LinkedStatesState& ls = linked_states();
  ls.clear_put_off = false;
  ale_set_called_list(ls.clear_called);
  ale_set_own_address(ls.clear_own.c_str());
  ale_end_link_set(ls.clear_end_link);
}

std::vector<LinkedStatesState::KeptSend>::iterator kept_send(int event) {
  std::vector<LinkedStatesState::KeptSend>& kept = linked_states().kept_sends;
  return std::find_if(kept.begin(), kept.end(), [event](const LinkedStatesState::KeptSend& k) { return k.event == event; });
}

// The kept send leaves: its ask for the channel, if held, is withdrawn.
void erase_kept(std::vector<LinkedStatesState::KeptSend>::iterator k) {
  transmitter_withdraw_channel(k->ticket);
  linked_states().kept_sends.erase(k);
}

// The send's ask for the channel, if held, is withdrawn and its answer forgotten; with
// `anew`, its longest wait counts again from its next ask.
void withdraw_ask(LinkedStatesState::KeptSend& k, bool anew) {
  transmitter_withdraw_channel(k.ticket);
  k.ticket = 0;
  k.granted = false;
  k.given_up = false;
  if (anew) k.channel_since_ms = INT64_MIN;
}

void keep_addresses(LinkedStatesState::KeptSend& k) {
  k.called.clear();
  for (const char* a : ale_called_pointers()) k.called.emplace_back(a);
  k.own = ale_own_address_text();
}

// The kept send of `event` for its timer's current start: made, with the addresses asked with
// now, where there is none; `asked_anew` takes the addresses asked with now in any case.
void keep_send(int event, bool asked_anew) {
  auto k = kept_send(event);
  const bool made = k == linked_states().kept_sends.end();
  if (made) k = linked_states().kept_sends.insert(k, LinkedStatesState::KeptSend{event, 0, {}, {}});
  if (made || asked_anew) keep_addresses(*k);
  k->generation = timer_generation(event);
}

// The initiate `event` waits `ms` for its turn. A send keeps the addresses it was asked with
// (a frame answered meanwhile sets them to the station answered); one asked for without them
// kept (a data frame's, say) keeps those it has now. The clear keeps its own.
void put_off(int event, int ms) {
  timer_start(TimerOwner::Link, event, ms);
  if (event != EV_INITIATE_CLEAR) keep_send(event, false);
}

// Addresses kept for a send of the same kind started anew since (its timer restarted, or its
// event raised at once) are not those of the send taken up now: they are forgotten.
void forget_addresses_of_others(int event) {
  auto k = kept_send(event);
  if (k == linked_states().kept_sends.end()) return;
  if (k->generation != timer_generation(event) || timer_is_running(event) != 0) erase_kept(k);
}

// The send goes out to the addresses kept for it.
void restore_send_addresses(int event) {
  auto k = kept_send(event);
  if (k == linked_states().kept_sends.end()) return;
  ale_set_called_list(k->called);
  ale_set_own_address(k->own.c_str());
  erase_kept(k);
}

void send_decided(int event, uint64_t ask, bool go);

// The send `event` (not the clear) waits for the channel: for the frames and turns of others on
// it, and for the peer's turn until `not_before_ms`. The transmitter holds it (its longest
// counted from its first wait) and answers; the event then comes again, to send it or give it up.
void hold_send(int event, int64_t not_before_ms) {
  LinkedStatesState& ls = linked_states();
  timer_stop(event);
  keep_send(event, false);
  auto k = kept_send(event);
  if (k->channel_since_ms == INT64_MIN) k->channel_since_ms = station().clock().mono_ms();
  withdraw_ask(*k, false);
  ChannelAsk ask;
  ask.channel = db_current_channel_index();
  ask.after_tune = false;  // the link's own channel
  ask.since_ms = k->channel_since_ms;
  ask.not_before_ms = not_before_ms;
  const uint64_t number = k->ask = ++ls.send_asks;
  k->ticket = transmitter_ask_channel(ask, [event, number](bool go) {
    engine_queue_post(HandedWork{0, [event, number, go] {
      send_decided(event, number, go);
      ale_link_step_done();
    }});
  });
  if (k->ticket == 0) send_decided(event, number, true);
}

// The link's own exchanges are no busy channel: a send held for the channel while the station
// takes part in one is withdrawn and put off, and asks anew after it, its longest counted from
// then.
void put_off_held_sends() {
  for (LinkedStatesState::KeptSend& k : linked_states().kept_sends) {
    if (k.ticket == 0) continue;
    withdraw_ask(k, true);
    timer_start(TimerOwner::Link, k.event, kInitiateRetryMs + kInitiateRetryStepMs * retry_spread());
    k.generation = timer_generation(k.event);
  }
}

// The transmitter's answer for the send held: its event comes again, now.
void send_decided(int event, uint64_t ask, bool go) {
  auto k = kept_send(event);
  if (k == linked_states().kept_sends.end() || k->ask != ask) return;
  k->ticket = 0;
  (go ? k->granted : k->given_up) = true;
  timer_start(TimerOwner::Link, event, kTickMs);
  k->generation = timer_generation(event);
}

// A send given up by the transmitter (which said the channel is busy) goes unanswered: its AMD
// retry, or its failure line.
void give_up_send(int event) {
  restore_send_addresses(event);
  ale_link_message_sections_flush();
  ale_amd_handshake_failed();
  return_unanswered(false);
}

// The clear goes: in the station's own turn (right after its peer's frame for it) at once, else
// as what opens an exchange, once the channel is free.
void key_clear(bool own_turn) {
  timer_stop(EV_INITIATE_CLEAR);
  restore_clear_addresses();
  timer_start_twa();
  ale_set_call_type(ALE_CALL_INDIVIDUAL);
  go(ALE_STATE_LINKED_BRINGING_DOWN_LINK);
  if (own_turn) ale_sm_key();
  else ale_sm_key_opening();
}

// Whether a clear put off waits for a station the frame for this station just came from: the
// clear then goes in this station's turn, in place of its answer.
bool clear_waits_for(const std::string& peer) {
  const LinkedStatesState& ls = linked_states();
  if (!ls.clear_put_off || timer_is_running(EV_INITIATE_CLEAR) == 0 || peer.empty()) return false;
  if (std::find(ls.clear_called.begin(), ls.clear_called.end(), peer) != ls.clear_called.end()) return true;
  return ls.clear_end_link != 0 && ale_linked_has(peer.c_str()) != 0;
}

void initiate_in_link(int event) {
  forget_addresses_of_others(event);
  const int64_t now = station().clock().mono_ms();
  const bool clear = event == EV_INITIATE_CLEAR;
  // A send waits for the peer's turn and for the channel (the frames of others, the answer
  // slots of a net or group call heard): the transmitter holds it, and gives it up at its
  // longest. The clear waits for its turn (the peer's frame answered in its place) or the free
  // channel as long as the link stands: it is never given up, and its waits are no activity of
  // the link, whose time-out ends a link whose channel others keep busy.
  auto k = kept_send(event);
  const bool kept = !clear && k != linked_states().kept_sends.end();
  if (kept && k->given_up) {
    give_up_send(event);
    return;
  }
  // Let go by the transmitter: sent now.
  const bool granted = kept && k->granted;
  if (kept) k->granted = false;
  const int64_t peer_turn = linked_states().peer_turn_until_ms;
  if (!granted && ale_in_frame() == 0 && now < peer_turn) {
    if (!clear) {
      hold_send(event, peer_turn + kDataFrameDelayMs);
      return;
    }
    linked_states().clear_put_off = true;
    put_off(event, static_cast<int>(peer_turn - now) + kDataFrameDelayMs);
    return;
  }
  if (ale_in_frame() != 0) {
    // Never transmit over a frame being received: a send waits for the channel to be free (the
    // transmitter holds it); a clear waits for its turn, unless the frame is for this station.
    if (event == EV_INITIATE_DATA_FRAME) ale_data_message_set();
    if (event != EV_INITIATE_FRAME && event != EV_INITIATE_DATA_FRAME && !clear) timer_start_twa();
    if (!clear) {
      // The frame is heard on the channel until its end, whatever its sound showed so far.
      channel_access_block(db_current_channel_index(), now, false, true);
      hold_send(event, INT64_MIN);
      return;
    }
    linked_states().clear_put_off = true;
    put_off(event, kInitiateRetryMs + kInitiateRetryStepMs * retry_spread());
    return;
  }
  // A clear is not keyed over a serial-tone transmission heard either: the station sending it
  // would not hear the clear, and would go on with its transfer. The data link goes quiet at
  // once (its answer at the end of the transmission heard would only bring the next), and the
  // clear waits for the channel with any other station's held there.
  const bool burst_heard = clear && m110_heard_within(db_current_channel_index(), 0);
  if (burst_heard) call_hook(link_state().hooks.data_link_down);
  if (m110_tx_under_way()) {
    // Nothing goes over the station's own serial-tone transmission, which it would cut. A frame
    // of the link goes at its end; a call is refused (at the transmission's end it would meet
    // the peer's answer to it); the clear ends that transmission first, its sound and its key,
    // so that the clear is keyed whole.
    if (event == EV_INITIATE_FRAME || event == EV_INITIATE_DATA_FRAME) {
      put_off(event, kOwnTransmissionLookMs);
      return;
    }
    if (event != EV_INITIATE_CLEAR) {
      const AddressList called = ale_called_list();
      log_printf("[%s][%s][CALL REFUSED][%-15s] OWN SERIAL-TONE TRANSMISSION UNDER WAY\n", log_time_stamp().c_str(),
                 log_current_channel_stamp().c_str(), called.empty() ? "" : called.front().c_str());
      if (auto kept_now = kept_send(event); kept_now != linked_states().kept_sends.end()) erase_kept(kept_now);
      return;
    }
    transmitter_end(SerialLane::here());
  }
  if (clear) {
    key_clear(!burst_heard && ale_turn_after_frame_for_me(kChannelQuietMs));
    return;
  }
  restore_send_addresses(event);
  if (event == EV_INITIATE_DATA_FRAME) ale_data_message_set();
  if (event != EV_INITIATE_FRAME && event != EV_INITIATE_DATA_FRAME) timer_start_twa();
  const int type = inlink_call_type(event);
  ale_set_call_type(type);
  ale_ack_in_frame_clear();
  ale_end_calls_with_tis();
  const bool slotted = type == ALE_CALL_NET || type == ALE_CALL_GROUP || type == ALE_CALL_ANYCALL;
  go(slotted ? ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME
             : ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME);
  // A frame that follows the peer's frame for this station at once, in its slot (the next block
  // after the acknowledgement of the last), is this station's turn in that exchange; any other
  // opens one, as does one after another station's transmission or this station's own answer.
  if (granted || ale_turn_after_frame_for_me(kChannelQuietMs)) ale_sm_key();
  else ale_sm_key_opening();
}

// A message block still queued goes to its own destination: the stations called since it was
// handed over (an operator's call inside the link, a frame answered) are not its addressees.
// True when the frame for it was set up again.
bool readdress_traffic() {
  const MessageBlock* block = ale_traffic_first_block();
  if (block == nullptr || block->destination[0] == '\0') return false;
  for (const char* called : ale_called_pointers())
    if (std::strcmp(called, block->destination) == 0) return false;
  const std::string destination = block->destination;
  return ale_send_in_link({destination}, "", message_header_arq(block->header) ? 1 : 0);
}

// Whether a frame heard inside the link (a clear, say) comes from a station the link is with:
// one linked here, or one this station's last frame called.
bool from_the_link(const std::string& peer) {
  if (ale_linked_has(peer.c_str()) != 0 || called_by_own_frame(peer)) return true;
  const AddressList called = ale_called_list();
  return std::find(called.begin(), called.end(), peer) != called.end();
}

// Whether the frame that ended was another station's: it named others only, or its caller
// (heard in the part after this station's own frame) is not a station this station's frame
// called. Another linked station's frame crossing this one leaves the answer of the station
// called to come (taken for the called station's, the frame was repeated at once, over it).
bool frame_of_others() {
  const FrameContext& c = ale_frame_context();
  if (c.addressed != 0 && c.for_me == 0) return true;
  return c.caller_named != 0 && !called_by_own_frame(ale_sm_linked_frame_partner());
}

// Whether a frame for this station, heard while it waits for the acknowledgement of its
// answer, comes from the link: a linked station, or the station it answered.
bool acknowledges_in_link(const std::string& peer) {
  return ale_linked_has(peer.c_str()) != 0 || ale_sm_from_the_answered(peer);
}

// A linked station not heard for the link's time-out has left it (or never linked at its end)
// while the traffic with the others keeps the link up: it times out alone, and the link goes
// on with the stations heard. When this station's own frames went unanswered meanwhile (a
// clear it missed under its own frame, say), the last one heard times out as well, and with no
// station left the link ends: its own unanswered frames restart the link's time-out, which
// would otherwise hold a link with no one on it.
bool drop_unheard_stations() {
  const int secs = db_get_twa_secs();
  if (secs <= 0) return false;
  const AddressList dropped = ale_linked_drop_unheard(int64_t{secs} * 1000);
  for (const std::string& name : dropped) ale_link_station_timed_out(name.c_str());
  if (dropped.empty() || ale_linked_count() != 0) return false;
  ale_leave_link();
  return true;
}

// The linked station a clear heard came from. A caller read damaged ("DLOTA") that begins no
// linked station's name is, with several linked, the one it matches in most places, at least
// half of them; when none does, or two match alike, whose clear it was is not known and it ends
// no link (taken for the first linked station's, it ended a link its peer kept, and kept the
// one its sender ended).
std::string clear_sender() {
  const std::string peer = ale_sm_linked_frame_partner();
  const std::string caller = ale_frame_caller();
  const AddressList linked = ale_linked_name_list();
  const bool begins = caller.size() >= 3 && peer.compare(0, 3, caller, 0, 3) == 0;
  if (peer == caller || begins || linked.size() < 2) return peer;
  std::string best;
  std::size_t best_places = 0;
  bool alike = false;
  for (const std::string& name : linked) {
    std::size_t places = 0;
    for (std::size_t i = 0; i < std::min(name.size(), caller.size()); ++i) places += name[i] == caller[i] ? 1 : 0;
    if (places == best_places) alike = true;
    if (places > best_places) {
      best = name;
      best_places = places;
      alike = false;
    }
  }
  if (alike || best_places * 2 < std::max(caller.size(), best.size())) return {};
  return best;
}

void inlink_word_in_idle() {
  switch (ale_frame_context().aqc.inlink_answer) {
    case INLINK_ANSWER_RESPONSE:
      answer_in_link();
      break;
    case INLINK_ANSWER_SLOTTED:
      start_slotted_answer();
      break;
    default:
      if (ale_linked_count() == 0) ale_leave_link();
      break;
  }
}

}  // namespace

// ---- shared steps ----

bool ale_sm_from_the_answered(const std::string& caller) {
  const char* answered = ale_first_called_address();
  return answered == nullptr || answered[0] == '\0' || caller == answered;
}

void ale_sm_reply_wait_starts() {
  // What the channel carried before (this station's own frame among it) is forgotten: tones
  // heard when the reply time runs out are the answer's.
  ale_rx_channel_activity();
  linked_states().answer_wait_from_ms = station().clock().mono_ms();
  linked_states().answer_began_ms = -1;
  timer_start(TimerOwner::Link, EV_TWR_TIMER, ale_twr_period_ms());
}

namespace {

// Whether `station` is a member of the net this station called (its own slot aside).
bool member_of_called_net(const std::string& station) {
  const int net = call_setup().peer_net;
  if (net < 0) return false;
  const std::vector<std::string> members = db_net_other_members(net);
  return std::find(members.begin(), members.end(), station) != members.end();
}

}  // namespace

bool ale_sm_station_answers_the_call(const std::string& station, bool called_only) {
  if (station.empty()) return false;
  const AddressList called = ale_called_list();
  if (std::find(called.begin(), called.end(), station) != called.end()) return true;
  // A net's members answer for the net's name; any station answers an anycall. Another
  // station's frame heard in the wait (its own call to this station, say) answered nothing.
  const int type = ale_call_type();
  return !called_only && (type == ALE_CALL_ANYCALL || (type == ALE_CALL_NET && member_of_called_net(station)));
}

bool ale_sm_frame_answers_the_call(bool called_only) {
  return ale_sm_station_answers_the_call(ale_sm_linked_frame_partner(), called_only);
}

void ale_sm_link_with_answering_station(bool called_only) {
  const std::string peer = ale_sm_linked_frame_partner();
  if (peer.empty() || !ale_sm_frame_answers_the_call(called_only)) return;
  ale_sm_linked_with(peer, false, LinkEntry::Joined);
}

bool ale_sm_peer_cleared() {
  const std::string peer = clear_sender();
  // Another station's clear of this one ends nothing here (it logs no CLEARED line).
  if (peer.empty() || !from_the_link(peer)) return false;
  ale_linked_remove(peer.c_str());
  ale_link_cleared(peer.c_str());
  if (ale_linked_count() != 0) return false;
  ale_leave_link();
  return true;
}

void ale_sm_clear_asked() {
  LinkedStatesState& ls = linked_states();
  ls.clear_called.clear();
  for (const char* a : ale_called_pointers()) ls.clear_called.emplace_back(a);
  ls.clear_own = ale_own_address_text();
  ls.clear_end_link = ale_end_link();
  ls.clear_put_off = false;
}

void ale_sm_send_asked(int event) {
  keep_send(event, true);
  kept_send(event)->of_the_link = true;
}

void ale_sm_link_sends_end() {
  std::vector<LinkedStatesState::KeptSend>& kept = linked_states().kept_sends;
  for (auto k = kept.begin(); k != kept.end();) {
    // Only the initiate this send put off is its own: one started since is another call's.
    const bool pending = k->generation == timer_generation(k->event);
    if (pending && !k->of_the_link) {
      // The call asks for the channel as a call does, from its listen.
      if (k->ticket != 0) {
        withdraw_ask(*k, true);
        timer_start(TimerOwner::Link, k->event, kTickMs);
        k->generation = timer_generation(k->event);
      }
      ++k;
      continue;
    }
    if (pending) timer_stop(k->event);
    transmitter_withdraw_channel(k->ticket);
    k = kept.erase(k);
  }
}

void ale_sm_link_call_addresses(int event) {
  auto k = kept_send(event);
  if (k == linked_states().kept_sends.end()) return;
  if (k->generation == timer_generation(event)) restore_send_addresses(event);
  else erase_kept(k);
}

bool ale_sm_clear_put_off() {
  LinkedStatesState& ls = linked_states();
  const int state = ale_link_state();
  if (state == ALE_STATE_LINKED_IDLE) return false;
  if (state == ALE_STATE_LINKED_BRINGING_DOWN_LINK) return true;  // a clear is going out
  if (ale_is_idle() != 0 || state == ALE_STATE_NULL) {
    // Back to scanning before the clear could go: there is no link left to end.
    if (ls.clear_put_off) {
      ls.clear_put_off = false;
      const std::string called = ls.clear_called.empty() ? std::string() : ls.clear_called.front();
      log_printf("[%s][%s][CLEAR REFUSED][%-15s] NO LINK LEFT TO END\n", log_time_stamp().c_str(),
                 log_current_channel_stamp().c_str(), called.c_str());
    }
    return true;
  }
  // A call, a handshake or an exchange of the link is under way: the clear waits for its end.
  ls.clear_put_off = true;
  timer_start(TimerOwner::Link, EV_INITIATE_CLEAR, kClearPutOffMs);
  return true;
}

bool ale_sm_is_aqc_event(int event) { return event >= EV_AQC_CALL_PROBE && event <= EV_AQC_TWS_SOUND_PROBE; }

void ale_sm_linked_frame_given_up() {
  switch (ale_link_state()) {
    case ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME:
    case ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME:
      // Back in LINKED IDLE first: the AMD it carried has its retry armed there.
      go(ALE_STATE_LINKED_IDLE);
      ale_link_message_sections_flush();
      ale_amd_handshake_failed();
      return_unanswered(false);
      return;
    case ALE_STATE_LINKED_BRINGING_DOWN_LINK:
      // The clear did not go: the stations it was for stay linked here, as they are at their
      // end, until the link's time-out or another clear. With none linked the link ends.
      ale_end_link_set(0);
      if (ale_linked_count() != 0) {
        ale_return_to_linked();
        return;
      }
      ale_leave_link();
      return;
    case ALE_STATE_NET_WAIT_COMPLETION_OF_ACK:
      // The acknowledgement of the net call did not go, nor the text it was to carry.
      ale_call_text_not_answered();
      [[fallthrough]];
    case ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_ACK:
    case ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE:
    case ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_ACK:
    case ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE:
      timer_stop(EV_SWT_TIMER);
      timer_stop(EV_TWAN_TIMER);
      ale_return_to_linked();
      return;
    default:
      return;
  }
}

namespace {

// Whether the clear about to go reaches `peer`: a station it calls, a member of a net it calls,
// or, for a clear of the whole link, any station linked.
bool clear_goes_to(const std::string& peer) {
  if (called_by_own_frame(peer)) return true;
  if (ale_end_link() != 0 && ale_linked_has(peer.c_str()) != 0) return true;
  for (const char* called : ale_called_pointers()) {
    const int net = db_find_net_index(called);
    if (net < 0) continue;
    const std::vector<std::string> members = db_net_other_members(net);
    if (std::find(members.begin(), members.end(), peer) != members.end()) return true;
  }
  return false;
}

}  // namespace

void ale_sm_clearing_frame_for_me(int event) {
  if (event != EV_FRAME_FOR_ME || ale_frame_context().kind != FRAME_KIND_INDIVIDUAL) return;
  StateMachineState& m = state_machine();
  if (!m.key_held || m.keyed_for_frame != 0) return;
  const std::string peer = ale_sm_linked_frame_partner();
  if (peer.empty()) return;
  // The clear still waits for a free channel, and a station it goes to sends this one a frame
  // (a text, its AMD shown here already): the clear goes in this station's turn, as its answer.
  // Held on, it went out long after the sender's wait for an answer, over its repeat.
  if (clear_goes_to(peer)) {
    ale_ack_sections_flush();
    ale_sm_key();
    return;
  }
  // A station the clear is not for: its frame is answered as in LINKED IDLE, and the clear
  // waits for the end of that exchange. Unanswered, its text (shown here) was sent again, and
  // shown again, or reported failed.
  ale_sm_key_withdraw();
  timer_stop(EV_KEYDOWN_TIMER);
  linked_states().clear_put_off = true;
  timer_start(TimerOwner::Link, EV_INITIATE_CLEAR, kClearPutOffMs);
  go(ALE_STATE_LINKED_IDLE);
  frame_for_me_in_link();
}

bool ale_sm_own_initial_frame_held() {
  const int state = ale_link_state();
  return (state == ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME ||
          state == ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME) &&
         state_machine().key_held;
}

void ale_sm_linked_after_own_frame() {
  ale_return_to_linked();
  linked_states().peer_turn_until_ms = station().clock().mono_ms() + kPeerTurnMs;
  timer_start(TimerOwner::Link, EV_SM_POLL_TIMER, kPeerTurnMs);
}


// ---- dispatch ----

namespace {

// A frame of the link that still waits for the channel (not keyed yet) yields to a frame for
// this station heard meanwhile: that frame is answered as in LINKED IDLE, and the own frame,
// which never went out, is asked for again once that exchange ends (its text or call held, as
// one typed during it; blocks of a message left queued go by the link's next send step). Held on
// for the channel, the caller's frame went unanswered and its sender reported its text failed.
bool own_frame_yields() {
  if (!ale_sm_own_initial_frame_held()) return false;
  ale_sm_key_withdraw();
  timer_stop(EV_KEYDOWN_TIMER);
  CallSetupState& c = call_setup();
  const bool traffic = ale_traffic_first_block() != nullptr;
  const AddressList called = ale_called_list();
  // The text in hand is asked for again only when this frame carried it. One whose own frame
  // went unanswered before (its retry armed, a call of the link in this frame) stays in hand
  // for that retry: asked for here too, it went twice and was shown twice.
  const bool carried = ale_link_message_waiting();
  const AddressList to = carried ? c.inlink_addresses : AddressList{};
  const std::string text = carried ? c.inlink_text : std::string();
  if (carried) {
    c.inlink_text.clear();
    c.inlink_addresses.clear();
  }
  ale_link_message_sections_flush();
  go(ALE_STATE_LINKED_IDLE);
  if (traffic) return_unanswered(true);
  frame_for_me_in_link();
  if (!text.empty()) ale_send_amd(to, text.c_str());
  else if (!traffic && !called.empty()) ale_place_call(called, "");
  return true;
}

}  // namespace

void ale_linked_states_handle(int event) {
  // A call or text asked for inside the link, put off for a frame heard, comes due while this
  // station answers that frame (or waits in another exchange of the link): it waits for the
  // exchange's end, as a clear does. Dropped here, the text it was to carry stayed queued and
  // went out in whatever frame of the link came next, minutes later and to other stations.
  // (The traffic's own frames are asked for again by the link's next send step.)
  const bool traffic = event == EV_INITIATE_FRAME || event == EV_INITIATE_DATA_FRAME;
  if (ale_link_state() != ALE_STATE_LINKED_IDLE) put_off_held_sends();
  if (is_initiate(event) && !traffic && ale_link_state() != ALE_STATE_LINKED_IDLE) {
    put_off(event, kInitiateRetryMs + kInitiateRetryStepMs * retry_spread());
    // The link's own exchanges are no busy channel: the send's longest wait for the channel
    // counts from the end of them, and it asks for the channel anew.
    if (auto k = kept_send(event); k != linked_states().kept_sends.end()) withdraw_ask(*k, true);
    return;
  }
  if (event == EV_FRAME_FOR_ME && own_frame_yields()) return;
  switch (ale_link_state()) {
    case ALE_STATE_LINKED_IDLE:
      ale_sm_linked_idle(event);
      break;
    case ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME:
      ale_sm_linked_wait_completion_of_initial(event);
      break;
    case ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_ACK:
    case ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE:
    case ALE_STATE_LINKED_BRINGING_DOWN_LINK:
    case ALE_STATE_NET_WAIT_COMPLETION_OF_RESPONSE:
    case ALE_STATE_NET_WAIT_COMPLETION_OF_CALL:
    case ALE_STATE_NET_WAIT_COMPLETION_OF_ACK:
    case ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME:
    case ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_ACK:
    case ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE:
      ale_sm_wait_completion(event);
      break;
    case ALE_STATE_IND_LINKED_WAIT_ACK:
      ale_sm_linked_wait_ack(event);
      break;
    case ALE_STATE_IND_LINKED_WAIT_RESPONSE:
      ale_sm_linked_wait_response(event);
      break;
    case ALE_STATE_NET_WAIT_ACK:
      ale_sm_net_wait_ack(event);
      break;
    case ALE_STATE_NET_WAIT_RESPONSE:
      ale_sm_net_wait_response(event);
      break;
    case ALE_STATE_NET_LINKED_WAIT_ACK:
      ale_sm_net_linked_wait_ack(event);
      break;
    case ALE_STATE_NET_LINKED_WAIT_RESPONSE:
      ale_sm_net_linked_wait_response(event);
      break;
    default:
      break;
  }
}

// ---- states ----

void ale_sm_linked_idle(int event) {
  if (is_initiate(event)) {
    initiate_in_link(event);
    return;
  }
  switch (event) {
    case EV_RX_FRAME_BEGIN:
    case EV_AQC_FRAME_BEGIN:
      ale_ack_in_frame_clear();
      return;
    case EV_RX_FRAME_END:
      ale_ack_sections_flush();
      return;
    case EV_FRAME_FOR_ME:
      frame_for_me_in_link();
      return;
    case EV_FRAME_NOT_FOR_ME:
      // A frame between other stations that asks for an answer (it ends with TIS) has ended:
      // its answer (a response's acknowledgement, say) follows at once, and gets the channel
      // as this station's peer would.
      if (ale_frame_context().end_handled != 0) {
        LinkedStatesState& ls = linked_states();
        ls.peer_turn_until_ms = std::max(ls.peer_turn_until_ms, station().clock().mono_ms() + kPeerTurnMs);
      }
      return;
    case EV_FRAME_FOR_ME_CLEAR:
      ale_sm_peer_cleared();
      return;
    case EV_FRAME_GLOBAL_CLEAR: {
      // A global clear ends the link when it comes from a station linked with this one.
      const std::string peer = ale_sm_linked_frame_partner();
      if (ale_linked_has(peer.c_str()) == 0) return;
      ale_linked_remove(peer.c_str());
      ale_link_cleared(peer.c_str());
      ale_leave_link();
      return;
    }
    case EV_SM_POLL_TIMER:
      if (drop_unheard_stations()) return;
      // An operator's clear waiting for its turn goes before any more traffic: the repeats of
      // a block no longer answered would otherwise keep the link busy, and the clear put off,
      // for good.
      // So does a call asked for: a block handed over now would take the call's place.
      if (timer_is_running(EV_INITIATE_CLEAR) != 0 || ale_call_initiate_pending()) {
        timer_start(TimerOwner::Link, EV_SM_POLL_TIMER, kSendPollMs);
        return;
      }
      if (readdress_traffic()) return;
      if (ale_traffic_pending() != 0) {
        timer_start(TimerOwner::Link, EV_INITIATE_DATA_FRAME, kDataFrameDelayMs);
      } else {
        dtm_dbm_send_next();
        timer_start(TimerOwner::Link, EV_SM_POLL_TIMER, kSendPollMs);
      }
      return;
    case EV_TWACK_TIMER:  // the operator did not answer the request in time
      aqc_send_nak();
      return;
    case EV_TWACK_RESP_TIMER:
      ale_amd_handshake_failed();
      return;
    case EV_AQC_INLINK:
      inlink_word_in_idle();
      return;
    default:
      return;
  }
}

void ale_sm_linked_wait_completion_of_initial(int event) {
  if (event == EV_KEYDOWN_TIMER) {
    ale_voice_id_check();
    ale_tx_linked_call();
    ale_sm_end_refused_frame();
  } else if (event == EV_TRANSMISSION_COMPLETE) {
    ale_sm_transmission_complete();
  } else if (event == EV_KEYUP_TIMER) {
    ale_amd_in_hand_sent();
    if (ale_signalling_mode() == ALE_SIGNALLING_ALTERNATE) {
      ale_channel_meet();
      if (ale_no_reply() != 0) {
        // A text that asks no answer has ended as it went out.
        ale_amd_handshake_answered();
        ale_channel_return_cancel();
        // A termination sent to the last linked station ends the link.
        if (ale_linked_count() == 0) ale_leave_link();
        else ale_reenter_linked();
        return;
      }
      go(ALE_STATE_IND_LINKED_WAIT_RESPONSE);
      ale_sm_reply_wait_starts();
      if (ale_end_link() != 0) {
        ale_end_link_set(0);  // one frame's switch
        ale_return_to_scan();
      }
      return;
    }
    if (ale_call_type() == ALE_CALL_INDIVIDUAL && db_get_linked_twx() != 0) {
      go(ALE_STATE_IND_LINKED_WAIT_RESPONSE);
      ale_sm_reply_wait_starts();
      return;
    }
    // No answer asked (an allcall, an in-link call, or a frame without Linked TWX): the text it
    // carried has ended as it went out.
    ale_amd_handshake_answered();
    ale_reenter_linked();
    if (ale_call_type() == ALE_CALL_INDIVIDUAL) ale_host_report_amd_sent();
  }
}



void ale_sm_linked_wait_ack(int event) {
  switch (event) {
    case EV_RX_FRAME_BEGIN:
    case EV_AQC_FRAME_BEGIN:
      timer_stop(EV_TWR_TIMER);
      return;
    case EV_RX_FRAME_END:
    case EV_AQC_FRAME_END:  // an AQC-ALE frame that was not the answer (its event came first)
    case EV_FRAME_NOT_FOR_ME:
    case EV_FRAME_NOT_FOR_ME_CLEAR:
    case EV_RESET_MODEM:
      ale_sm_wait_on(EV_TWR_TIMER, ale_twr_period_ms());
      return;
    case EV_FRAME_FOR_ME: {
      const std::string peer = ale_sm_linked_frame_partner();
      if (!acknowledges_in_link(peer)) {
        // The frame of a station neither linked nor answered is not the acknowledgement and
        // links no one (a block it brought is not acknowledged): the wait goes on after it.
        ale_ack_sections_flush();
        ale_sm_wait_on(EV_TWR_TIMER, ale_twr_period_ms());
        return;
      }
      // The acknowledgement of the answer to a linked station's fresh call makes a new link.
      LinkedStatesState& ls = linked_states();
      const bool calls_anew = !ls.fresh_call_from.empty() && ls.fresh_call_from == peer;
      ls.fresh_call_from.clear();
      ale_sm_linked_with(peer, false, calls_anew ? LinkEntry::NewLink : LinkEntry::Joined);
      // The frame brought a data block of the peer's own: it gets its acknowledgement (one
      // owed to another station does not go to this one).
      ale_ack_sections_drop_not_owed_to(peer);
      if (ack_pending()) {
        timer_start_twa();
        ale_sm_set_addresses_from_linked_frame();
        answer_in_link();
        return;
      }
      ale_return_to_linked();
      return;
    }
    case EV_FRAME_FOR_ME_CLEAR:
      // A linked station left (its clear ends its frame in place of the frame end): the wait
      // for the acknowledgement goes on with those left.
      if (!ale_sm_peer_cleared()) ale_sm_wait_on(EV_TWR_TIMER, ale_twr_period_ms());
      return;
    case EV_TWR_TIMER:
      if (answer_coming_in()) return;
      ale_return_to_linked();
      return;
    default:
      if (ale_sm_is_aqc_event(event)) {
        ale_return_to_linked();
      }
      return;
  }
}

namespace {

// Whether the frame heard in the answer's wait is no answer but the sender's own frame, begun
// while this station's frame was still on the air (the sender deaf to it): a scanning call, or
// a frame whose first word came sooner after this station's frame ended than an answer's can
// (its sender keys only once it has heard the frame end, and a word takes its time).
bool frame_crossed_own() {
  if (ale_frame_is_scanning_call()) return true;
  const LinkedStatesState& ls = linked_states();
  return ls.answer_began_ms >= ls.answer_wait_from_ms &&
         ls.answer_began_ms - ls.answer_wait_from_ms < kKeyTransmitterMs + ALE_WORD_MS;
}

// A frame for this station while it waits for the answer to its own frame of the link: the
// answer, another linked station's frame in its place, or a frame of a station not called.
void wait_response_frame_for_me() {
  const std::string peer = ale_sm_linked_frame_partner();
  // The station called sent a frame of its own that crossed this one: no answer, it never
  // heard this frame. Taken for one, the text this frame carried was dropped as arrived, shown
  // nowhere and never reported failed. (A data block it carried is acknowledged below, as the
  // answer to its sender.)
  const bool crossed = called_by_own_frame(peer) && !ack_pending() && frame_crossed_own();
  // Nor is a net call of the station called that brings a text of its own (heard as the wait
  // went on over others' exchanges): its own exchange, not the answer to this station's text.
  // Taken for one, the text this frame carried ended as arrived, never shown there.
  const bool own_net_call = called_by_own_frame(peer) && !ack_pending() &&
                            ale_frame_context().kind == FRAME_KIND_NET && ale_frame_last_amd() != nullptr;
  if (crossed || own_net_call || (!called_by_own_frame(peer) && ale_linked_has(ale_frame_caller()) != 0)) {
    // Another linked station's frame (its net call, its own text), or the called station's own
    // frame, came in the answer's place: the frame went unanswered, and that station's frame is
    // answered as in LINKED IDLE. Taken for the answer, the acknowledgement went to the station called, which
    // would take it for a call.
    ale_amd_handshake_failed();
    return_unanswered(true);
    frame_for_me_in_link(!crossed && !own_net_call);
    return;
  }
  if (!called_by_own_frame(peer)) {
    // A frame of a station not called by this frame (outside the link, or a caller word
    // too damaged to tell) is not the answer either. The wait goes on after it (the
    // caller calls again).
    ale_ack_sections_flush();
    ale_sm_wait_on(EV_TWR_TIMER, ale_twr_period_ms());
    return;
  }
  // A block of another station, heard before this exchange, is not acknowledged to the
  // station called: its answer is no data block of its own.
  ale_ack_sections_drop_not_owed_to(peer);
  if (ack_pending()) {
    // The peer sent a data block of its own (its frame crossed this one): whatever this
    // station waited for, the block is acknowledged; a block of this station still
    // unacknowledged is repeated by a later send step. A frame of the station called that
    // is no text of its own is its answer all the same: the text this frame carried has
    // ended as sent (kept in hand, a later exchange's failure sent it again).
    if (ale_data_message() == 0 || ale_ack_in_frame() != 0) ale_amd_handshake_answered();
    timer_start_twa();
    ale_sm_set_addresses_from_linked_frame();
    answer_in_link();
  } else if (ale_ack_in_frame() != 0 || ale_data_message() != 0 || ale_frame_context().kind == FRAME_KIND_GROUP) {
    // An answer naming other stations too is the station called acknowledging its own net
    // frame's replies and this station's text heard meanwhile: it awaits no acknowledgement,
    // and one keyed at once would go in the slot of another station it named.
    ale_amd_handshake_answered();
    ale_return_to_linked();
  } else {
    // A handshake: the station answered is acknowledged, and links (a text that the answer
    // acknowledged needs no acknowledgement, and links no one).
    ale_amd_handshake_answered();
    acknowledge_answer();
  }
  ale_host_report_amd_sent();
}

}  // namespace

void ale_sm_linked_wait_response(int event) {
  switch (event) {
    case EV_RX_FRAME_BEGIN:
      linked_states().answer_began_ms = station().clock().mono_ms();
      timer_stop(EV_TWR_TIMER);
      return;
    case EV_AQC_FRAME_BEGIN:
      timer_stop(EV_TWR_TIMER);
      return;
    case EV_FRAME_FOR_ME:
      wait_response_frame_for_me();
      return;
    case EV_FRAME_FOR_ME_CLEAR:
      // The clear of a station neither linked here nor called by the frame ends nothing.
      if (!from_the_link(ale_sm_linked_frame_partner())) {
        ale_sm_wait_on(EV_TWR_TIMER, ale_twr_period_ms());
        return;
      }
      // The station called clears in its turn, in place of its answer: it heard the frame, and
      // the text the frame carried (shown there) has ended as sent.
      if (called_by_own_frame(ale_sm_linked_frame_partner())) {
        ale_amd_handshake_answered();
        ale_host_report_amd_sent();
        if (!ale_sm_peer_cleared()) ale_return_to_linked();
        return;
      }
      // A linked station left instead of answering: the frame went unanswered, as at a frame
      // end, for the stations left.
      if (ale_sm_peer_cleared()) return;
      ale_amd_handshake_failed();
      return_unanswered(true);
      return;
    case EV_FRAME_NOT_FOR_ME:
    case EV_FRAME_NOT_FOR_ME_CLEAR:
      // A frame between other stations (it named others only) is neither the answer nor the
      // peer's frame crossing this one: the answer may still follow it, and is not keyed over.
      ale_sm_wait_on(EV_TWR_TIMER, ale_twr_period_ms());
      return;
    case EV_RX_FRAME_END:
      if (frame_of_others()) {
        ale_sm_wait_on(EV_TWR_TIMER, ale_twr_period_ms());
        return;
      }
      [[fallthrough]];
    case EV_AQC_FRAME_END:  // an AQC-ALE frame that was not the answer (its event came first)
    case EV_RESET_MODEM:
      ale_amd_handshake_failed();
      return_unanswered(true);
      return;
    case EV_TWR_TIMER:
      if (answer_coming_in()) return;
      await_late_answer();
      ale_channel_return();
      ale_amd_handshake_failed();
      return_unanswered(false);
      return;
    default:
      if (ale_sm_is_aqc_event(event)) {
        ale_return_to_linked();
      }
      return;
  }
}


}  // namespace vesk
