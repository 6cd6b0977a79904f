#include "ale/link/heard_net_call.h"

#include <algorithm>

#include "ale/engine/events.h"
#include "ale/frames/frame_events.h"
#include "ale/frames/slot_width.h"
#include "ale/link/ale_timing.h"
#include "ale/link/state_machine.h"
#include "ale/link/state_machine_linked.h"
#include "db/database.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "modem/channel_access.h"
#include "platform/station.h"

namespace vesk {

HeardNetCallState& heard_net_call() { return station().state<HeardNetCallState>(); }

namespace {

int64_t now_ms() { return station().clock().mono_ms(); }

// The channel is no longer held for the call's answers (modem/channel_access.h).
void forget(HeardNetCallState& h) {
  if (h.channel >= 0) channel_access_reserve(h.channel, INT64_MIN);
  h = HeardNetCallState{};
}

AddressList frame_called() {
  const FrameContext& c = ale_frame_context();
  AddressList out;
  for (int i = 0; i < c.called_count; ++i) out.emplace_back(c.called[static_cast<std::size_t>(i)].data());
  return out;
}

// An address that may be a net's: neither a station this one knows nor a global or in-link form.
bool may_be_a_net(const std::string& a) {
  return !a.empty() && a[0] != '@' && a != "?@?" && db_find_other_address_index(a.c_str()) < 0;
}

int rw(const std::string& to, const std::string& from, int lqa) { return ale_response_word_count(to, from, lqa); }

// The widest slot of a net whose members are unknown: an answer from the caller's own address,
// or from the widest member heard.
int net_slot_tw(const HeardNetCallState& h) {
  int tw = rw(h.caller, h.caller, h.lqa);
  for (const std::string& a : h.answering) tw = std::max(tw, rw(h.caller, a, h.lqa));
  return tw;
}

// From the end of the last answer to the end of the acknowledgement: the caller hears that end
// (a word time and its detection), keys, and sends the acknowledgement to the stations that
// answered (to every station called while none has).
int ack_ms(const HeardNetCallState& h) {
  const AddressList& to = h.answering.empty() ? h.called : h.answering;
  int tw = rw(to.empty() ? std::string() : to.front(), h.caller, 0);
  for (std::size_t i = 1; i < to.size(); ++i) tw += 6 * ale_address_word_count(to[i]);
  return kAckGraceMs + db_get_ptt_delay() + kKeyDownExtraMs + ale_tw_ms(tw);
}

// What opens an exchange on the channel waits for the hold too (modem/channel_access.h).
void hold_until(HeardNetCallState& h, int64_t until) {
  h.until_ms = std::max(h.until_ms, until);
  channel_access_reserve(h.channel, h.until_ms);
}

// A call that asks for answers: a group call's slots are the stations it names; a net's are
// unknown, and the first member's answer can come after the caller's own turn, its own place
// in the net and that member's slot.
void call_heard(HeardNetCallState& h, const std::string& caller, const AddressList& called) {
  const bool group = called.size() > 1;
  if (!group && (called.empty() || !may_be_a_net(called.front()))) return;
  const int64_t held = h.channel == db_current_channel_index() ? h.until_ms : 0;
  forget(h);
  h.channel = db_current_channel_index();
  h.caller = caller;
  h.called = called;
  h.lqa = ale_frame_context().lqa_word != 0 ? 1 : 0;
  h.until_ms = held;
  const int64_t now = now_ms();
  if (group) {
    int slots_tw = ale_answer_slots_tw(caller, called, h.lqa);
    if (ale_frame_context().slot_width_heard != 0)
      slots_tw = std::max(slots_tw, ale_slot_width() * (static_cast<int>(called.size()) + 1));
    hold_until(h, now + ale_tw_ms(slots_tw) + ack_ms(h));
  } else {
    hold_until(h, now + ale_tw_ms(3 * net_slot_tw(h)) + kAckGraceMs);
  }
}

// `station` answered the caller: a net's member, or the station an individual call named.
void answer_heard(HeardNetCallState& h, const std::string& station) {
  const bool group = h.called.size() > 1;
  if (!group && station == h.called.front()) {
    // An individual call to a station this one did not know: its acknowledgement follows at
    // once, as after any response.
    forget(h);
    return;
  }
  if (std::find(h.answering.begin(), h.answering.end(), station) == h.answering.end()) h.answering.push_back(station);
  const int64_t now = now_ms();
  // The caller's own place may come next (it sends nothing there), then another member's slot.
  hold_until(h, now + (group ? 0 : ale_tw_ms(2 * net_slot_tw(h))) + ack_ms(h));
}

// A net or group call that names this station: the members answer in their slots (this
// station's own answer goes in its slot, whatever else it has to send), and the caller then
// acknowledges them. What this station opens meanwhile (a clear it was about to send, a call)
// waits for the slots and the acknowledgement, as after another station's call.
void own_call_heard(HeardNetCallState& h, const std::string& caller, const AddressList& called) {
  forget(h);
  h.channel = db_current_channel_index();
  h.caller = caller;
  h.called = called;
  h.lqa = ale_frame_context().lqa_word != 0 ? 1 : 0;
  h.names_me = true;
  hold_until(h, now_ms() + static_cast<int64_t>(timing_state().twan_ms) + ack_ms(h));
}

}  // namespace

void ale_heard_call_ended(int event) {
  HeardNetCallState& h = heard_net_call();
  const int64_t now = now_ms();
  if (h.channel >= 0 && (h.channel != db_current_channel_index() || now >= h.until_ms)) forget(h);
  const std::string caller = ale_frame_caller();
  if (caller.empty()) return;
  const AddressList called = frame_called();
  const bool open = h.channel >= 0;
  if (event == EV_FRAME_FOR_ME) {
    const int kind = ale_frame_context().kind;
    if (kind == FRAME_KIND_NET || kind == FRAME_KIND_GROUP) own_call_heard(h, caller, called);
    // The caller's next frame for this station (its acknowledgement) ends the handshake.
    else if (open && caller == h.caller) forget(h);
    return;
  }
  if (event != EV_FRAME_NOT_FOR_ME) {
    // A clear: from the caller, it ends its call.
    if (open && caller == h.caller) forget(h);
    return;
  }
  if (open && caller == h.caller && !h.answering.empty()) {
    // The caller's acknowledgement of the answers: the handshake is over.
    forget(h);
    return;
  }
  if (open && caller != h.caller && called.size() == 1 && called.front() == h.caller) {
    answer_heard(h, caller);
    return;
  }
  // After a call that named this station, the caller's next frame (its acknowledgement naming
  // the others, another call) ends that call's handshake.
  if (open && caller == h.caller && h.names_me) forget(h);
  call_heard(h, caller, called);
}

int64_t ale_heard_call_holds_until_ms() {
  const HeardNetCallState& h = heard_net_call();
  if (h.channel < 0 || h.channel != db_current_channel_index()) return 0;
  return h.until_ms;
}

}  // namespace vesk
