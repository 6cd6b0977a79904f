#include "ale/link/heard_net_call.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "ale/engine/events.h"
#include "ale/frames/frame_events.h"
#include "ale/frames/slot_width.h"
#include "ale/link/ale_timing.h"
#include "ale/link/link_state.h"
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
  HeardNetCallState::Frame last = std::move(h.last_frame);
  h = HeardNetCallState{};
  h.last_frame = std::move(last);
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

// The call from `caller` to `called` heard on the current channel is the one followed now.
void follow_call(HeardNetCallState& h, const std::string& caller, const AddressList& called) {
  forget(h);
  h.channel = db_current_channel_index();
  h.caller = caller;
  h.called = called;
  h.lqa = ale_frame_context().lqa_word != 0 ? 1 : 0;
}

// A new call heard on the current channel: what a call heard before still holds there stays
// held.
void open_call(HeardNetCallState& h, const std::string& caller, const AddressList& called) {
  const int64_t held = h.channel == db_current_channel_index() ? h.until_ms : 0;
  follow_call(h, caller, called);
  h.until_ms = held;
}

void answer_heard(HeardNetCallState& h, const std::string& station);

// Whether the frame from `from` to `to` ending now belongs to an exchange between the two
// heard just before: it follows their last frame within the turnaround in which an answer is
// due and the length of an answer.
bool exchange_goes_on(const HeardNetCallState& h, const std::string& from, const std::string& to, int lqa) {
  const HeardNetCallState::Frame& last = h.last_frame;
  if (last.channel != db_current_channel_index() || last.ended_ms == INT64_MIN) return false;
  const bool pair = (last.caller == from && last.called == to) || (last.caller == to && last.called == from);
  return pair && now_ms() - last.ended_ms <= kChannelQuietMs + ale_tw_ms(rw(to, from, lqa));
}

// Whether this station knows a net that has both `a` and `b` among its members (other stations
// of its own nets): a frame between them may be a member's answer to the other's net call.
bool members_of_one_net(const std::string& a, const std::string& b) {
  DbLock lock;
  const StationDatabase& db = lock.db();
  for (const NetRecord& n : db.nets) {
    if (n.in_use == 0) continue;
    bool has_a = false, has_b = false;
    const int count = std::min<int>(n.member_count, kNetMemberSlots);
    for (int i = 0; i < count; ++i) {
      const int m = n.members[i];
      if (i == n.own_slot || m < 0 || m >= kOtherAddressCount || db.other[m].in_use == 0) continue;
      const char* address = db.other[m].address;
      const std::string name(address, strnlen(address, sizeof db.other[m].address));
      has_a = has_a || name == a;
      has_b = has_b || name == b;
    }
    if (has_a && has_b) return true;
  }
  return false;
}

// A call that asks for answers: a group call's slots are the stations it names; a net's are
// unknown, and the first member's answer can come after the caller's own turn, its own place
// in the net and that member's slot. A frame to one station this one knows is a call to it, or
// the answer to a call of that station: one between two members of a net this station knows
// that answers nothing heard between the two may be the slotted answer to a net call this
// station missed.
void call_heard(HeardNetCallState& h, const std::string& caller, const AddressList& called) {
  const bool group = called.size() > 1;
  if (called.empty()) return;
  if (!group && !may_be_a_net(called.front())) {
    const int lqa = ale_frame_context().lqa_word != 0 ? 1 : 0;
    // A station in a net exchange of its own heard that call: what follows is its answers. Its
    // own net call still waiting for the channel has no exchange on the air yet: the frame is
    // another net's answer, whose slots that call keeps out of.
    const int state = ale_link_state();
    const bool own_net_exchange = state >= ALE_STATE_NET_WAIT_COMPLETION_OF_RESPONSE &&
                                  state <= ALE_STATE_NET_LINKED_WAIT_RESPONSE && !ale_sm_own_initial_frame_held();
    if (called.front() == caller || ale_frame_is_scanning_call() || own_net_exchange ||
        exchange_goes_on(h, caller, called.front(), lqa) || !members_of_one_net(caller, called.front()))
      return;
    open_call(h, called.front(), {});
    answer_heard(h, caller);
    return;
  }
  open_call(h, caller, called);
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

// `station` answered the caller: a net's member, or the station an individual call named (a
// call not heard names none).
void answer_heard(HeardNetCallState& h, const std::string& station) {
  const bool group = h.called.size() > 1;
  if (!group && !h.called.empty() && station == h.called.front()) {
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
  follow_call(h, caller, called);
  h.names_me = true;
  hold_until(h, now_ms() + static_cast<int64_t>(timing_state().twan_ms) + ack_ms(h));
}

// The frame from `caller` to `called` that ended now (`event` as ale_heard_call_ended's).
void frame_heard(HeardNetCallState& h, int event, const std::string& caller, const AddressList& called) {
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
    // The caller's acknowledgement of the answers: the handshake is over. A frame of the caller
    // that names another station is a call of its own.
    const auto named = [&h](const std::string& a) {
      return std::find(h.answering.begin(), h.answering.end(), a) != h.answering.end() ||
             std::find(h.called.begin(), h.called.end(), a) != h.called.end();
    };
    const bool acknowledgement = std::all_of(called.begin(), called.end(), named);
    forget(h);
    if (!acknowledgement) call_heard(h, caller, called);
    return;
  }
  if (open && caller != h.caller && called.size() == 1 && called.front() == h.caller) {
    // A member answers a net call once: the same station again, where the call was not heard,
    // is in an exchange with the caller.
    const bool again = std::find(h.answering.begin(), h.answering.end(), caller) != h.answering.end();
    if (again && h.called.empty()) forget(h);
    else answer_heard(h, caller);
    return;
  }
  // After a call that named this station, the caller's next frame (its acknowledgement naming
  // the others, another call) ends that call's handshake.
  if (open && caller == h.caller && h.names_me) {
    forget(h);
    // Its frame to one station it called is that acknowledgement, no answer.
    if (called.size() == 1 && !may_be_a_net(called.front())) return;
  }
  call_heard(h, caller, called);
}

}  // namespace

void ale_heard_call_ended(int event) {
  HeardNetCallState& h = heard_net_call();
  const int64_t now = now_ms();
  if (h.channel >= 0 && (h.channel != db_current_channel_index() || now >= h.until_ms)) forget(h);
  const std::string caller = ale_frame_caller();
  if (caller.empty()) return;
  const AddressList called = frame_called();
  frame_heard(h, event, caller, called);
  // Frames between other stations only: an answer is told from their exchange by them.
  if (event != EV_FRAME_FOR_ME && called.size() == 1)
    h.last_frame = {db_current_channel_index(), caller, called.front(), now};
}

int64_t ale_heard_call_holds_until_ms() {
  const HeardNetCallState& h = heard_net_call();
  if (h.channel < 0 || h.channel != db_current_channel_index()) return 0;
  return h.until_ms;
}

}  // namespace vesk
