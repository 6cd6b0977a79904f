// Call set-up and link termination.
#include "ale/link/state_machine_linked.h"
#include "ale/link/call_setup.h"
#include "ale/link/amd_retry.h"

#include <algorithm>
#include <cstring>

#include "db/ale_chars.h"
#include "ale/link/ale_timing.h"
#include "ale/engine/requests.h"
#include "ale/engine/events.h"
#include "ale/frames/frame_sections.h"
#include "ale/messages/send_queue.h"
#include "ale/link/aqc.h"
#include "ale/link/link_state.h"
#include "ale/link/scan_monitor.h"
#include "ale/frames/pid_dispatch.h"
#include "ale/link/state_machine.h"
#include "ale/engine/timer.h"
#include "ale/words/word_queue.h"
#include "ale/words/word_rx.h"
#include "db/database.h"
#include "db/log.h"
#include "db/log_lines.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "radio/channel.h"
#include "radio/dispatch.h"
#include "radio/serial_queue.h"
#include "radio/muting.h"
#include "platform/hook.h"
#include "platform/station.h"
#include "radio/transmitter.h"

namespace vesk {

CallSetupState& call_setup() { return station().state<CallSetupState>(); }

namespace {

// The call's AMD text did not reach its stations: said failed with `why`, and its sections still
// queued for the call's frames are dropped, so that the next frame this station sends (an
// acknowledgement to another station) does not carry a text its sender was told had failed.
void call_text_failed(const char* why) {
  CallSetupState& c = call_setup();
  if (!c.call_text.empty()) ale_call_text_sections_drop(c.call_text);
  ale_amd_not_answered(c.call_addresses, c.call_text, why);
}

void copy16(std::array<char, 16>& dst, const char* src) {
  dst.fill('\0');
  if (src != nullptr) std::memcpy(dst.data(), src, strnlen(src, dst.size() - 1));
}

// The addresses as the tables keep them: at most 15 characters each.
AddressList to_list(const AddressList& addresses) {
  AddressList list;
  for (const std::string& a : addresses) list.push_back(a.substr(0, 15));
  return list;
}

void set_peer_station(int other_index) {
  CallPeer& p = call_setup().peer;
  p = CallPeer{};
  p.other_index = other_index;
}

void set_pseudo_peer(const char* address, int twr_ms = kNullAddressTwrMs, int tt_ms = kNullAddressTtMs) {
  CallPeer& p = call_setup().peer;
  p = CallPeer{};
  p.pseudo = true;
  copy16(p.address, address);
  p.twr_ms = twr_ms;
  p.tt_ms = tt_ms;
}

// The own address of a net, or "" when the net or its own address is missing.
std::string net_own_address(int net) {
  DbLock lock;
  const NetRecord* n = db_get_net(lock, net);
  if (n == nullptr) return "";
  const OwnAddressRecord* own = db_get_own_address(lock, n->own_index);
  return own != nullptr && own->in_use == 1 ? std::string(own->address) : std::string();
}

std::string net_name(int net) {
  DbLock lock;
  const NetRecord* n = db_get_net(lock, net);
  return n != nullptr ? std::string(n->address) : std::string();
}

// The message goes with the acknowledgement of a handshake when a response is asked for,
// else in the calling frame itself.
int (*message_queue())(FrameSection*) {
  return ale_call_ending() == ALE_ENDING_TIS ? ale_section_push_poll : ale_section_push_call;
}

// The scan's dwell count stops at once: the call was set up on the channel tuned now, and a
// scan step in the moment before the initiate would move it to another.
void start_initiate(int event) {
  ale_dwell_stop();
  timer_start(TimerOwner::Link, event, kCallInitiateDelayMs);
}

int rank(const AddressList& list) {
  CallSetupState& c = call_setup();
  int size = 0;
  if (lqa_rank_channels(list, c.channels.data(), &size) != 0) {
    c.channel_count = 0;
    return 1;
  }
  c.channel_count = size;
  c.channel_next = 0;
  return 0;
}

// The call cannot be made: the addresses given become the called list for the FAILED line.
void fail_call(const AddressList& given) {
  ale_set_called_list(AddressList(given.begin(), given.begin() + std::min<std::ptrdiff_t>(given.size(), kCalledListMax)));
  ale_call_failed();
}

void tune_to(int channel) {
  if (db_channel_in_use(channel) != 0) ale_tune_channel(channel);
}

// The stations a call, an in-link send or a link termination is for.
struct CallTarget {
  const char* text = "";  // the message, "" for none
  AddressList given;      // as given, each cut to the tables' 15 characters
  AddressList list;       // as classified: a net's members, a group's known stations
  std::string first;      // the first address given, or ""
  int cls = CALL_CLASS_NOT_CALLABLE;
};

// What every call entry point starts with: the signalling mode the call goes out in, the first
// address remembered, the own address loaded, the addresses classified.
CallTarget begin_call(const AddressList& addresses, const char* message) {
  // The call goes out in AQC-ALE signalling when that option is on: its waits are reckoned so.
  ale_set_signalling_mode(db_get_aqc_mode() != 0 ? ALE_SIGNALLING_ALTERNATE : ALE_SIGNALLING_NORMAL);
  // A text the last call still carried, neither answered nor said failed (its call ended in an
  // exchange the station answered instead), is said failed, not dropped unsaid.
  ale_call_text_not_answered();
  CallTarget target;
  target.text = message == nullptr ? "" : message;
  target.given = to_list(addresses);
  target.first = target.given.empty() ? std::string() : target.given[0];
  copy16(call_setup().first_address, target.first.c_str());
  ale_load_own_address();
  target.list = target.given;
  target.cls = ale_classify_call(target.list);
  ale_set_call_class(target.cls);
  return target;
}

// The start of a call over the channels ranked for `list`: the dwell ends, the call type is set
// and the first channel tuned. False when no channel is left to call on.
bool start_on_ranked_channels(const AddressList& list, int call_type) {
  if (rank(list) != 0) return false;
  timer_stop(EV_DWELL_TIMER);
  ale_set_call_type(call_type);
  return ale_next_call_channel() == 0;
}

// The end of a call over ranked channels: the stations called are the answers awaited, the
// message is queued and the call starts.
void initiate_listed_call(const CallTarget& target, int event) {
  call_setup().call_asked_ms = station().clock().mono_ms();
  ale_called_clear();
  ale_called_add_all(target.list);
  // An AQC-ALE call and its acknowledgement carry no AMD text: given one, it would be dropped
  // unseen with the frames' unsent sections, so it is not queued and its failure is said.
  if (ale_signalling_mode() == ALE_SIGNALLING_ALTERNATE && target.text[0] != '\0' && !call_setup().binary_message.load())
    log_printf("[%s][%s][AMD FAILED][%-15s][%s] NOT SENT: AN AQC-ALE CALL CARRIES NO AMD TEXT\n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str(), target.first.substr(0, 15).c_str(), target.text);
  else if (ale_queue_message(target.text, message_queue()) != 0 && !call_setup().binary_message.load()) {
    call_setup().call_text = target.text;
    call_setup().call_addresses = target.given;
  }
  start_initiate(event);
}

// A call (listening on a channel of its own too), a handshake or an exchange of the link is
// under way: its frames are composed from the call state (the stations called, the own
// address) and its states take no initiate of another call. A clear asked for then would
// readdress the call's next frames.
bool handshake_under_way(int state) {
  if (ale_sm_listening_for_next_frame()) return false;
  return (state >= ALE_STATE_LISTEN_BEFORE_CALL && state <= ALE_STATE_IND_WAIT_RESPONSE) ||
         (state > ALE_STATE_LINKED_IDLE && state <= ALE_STATE_NET_LINKED_WAIT_RESPONSE);
}

// A frame is being heard, or a call, handshake or sounding is under way: the frames of that
// exchange are composed from the call state and section queues that a new call would change,
// and a scan paused on a frame takes no initiate.
bool exchange_under_way(int state) {
  if (ale_sm_listening_for_next_frame()) return false;
  return (state >= ALE_STATE_PAUSE_SCAN && state <= ALE_STATE_IND_WAIT_RESPONSE) || state > ALE_STATE_LINKED_IDLE;
}

// The monitor following a link it heard made (recording the traffic after it, which may take
// minutes) holds no call: the call ends the following and goes out, listening first. That is
// the scan paused on others only: the station's own handshakes (it may have answered a call
// while the monitor followed, and be on the air now) hold the call whatever the monitor does.
bool call_waits(int state) {
  if (state == ALE_STATE_PAUSE_SCAN || state == ALE_STATE_PAUSE_SCAN_SYNC)
    return ale_scan_monitor_state() != SCAN_MONITOR_ACK_HEARD;
  return exchange_under_way(state);
}

// An AMD text sent inside the link waits for its answer or its retry.
bool text_in_hand() { return !call_setup().inlink_text.empty(); }

// An AMD waits for the exchange under way, and for the AMD text in hand to end (answered, or
// reported failed): sent now, it took the place of that text, whose retry and failure were lost.
bool amd_waits(int state) { return exchange_under_way(state) || text_in_hand(); }

// A clear of the link's waits for its turn (put off for a frame heard or an exchange of the
// link): another clear asked now would readdress it, and the stations it was for were never
// told. It waits for the AMD text in hand to end too: a clear asks no answer, and the text it
// carried (its retry queued) was shown there and reported failed here at the link's end.
bool clear_waits() {
  return (linked_states().clear_put_off && timer_is_running(EV_INITIATE_CLEAR) != 0) || text_in_hand();
}

void log_held(const char* what, const AddressList& addresses) {
  const std::string first = addresses.empty() ? std::string() : addresses[0].substr(0, 15);
  log_printf("[%s][%s][%s HELD][%-15s] UNTIL THE EXCHANGE UNDER WAY ENDS\n", log_time_stamp().c_str(),
             log_current_channel_stamp().c_str(), what, first.c_str());
}

// Holds a call asked for during an exchange, or a clear during a handshake, until it is over;
// true when held.
bool hold_during_handshake(HeldKind kind, const AddressList& addresses, const char* message) {
  CallSetupState& c = call_setup();
  const int state = ale_link_state();
  const bool busy = kind == HeldKind::Call ? call_waits(state) : handshake_under_way(state) || clear_waits();
  if (!busy || c.held_amd.size() >= kHeldAmdMax) return false;
  c.held_amd.push_back({addresses, message == nullptr ? "" : message, kind});
  c.exchange_seen = true;
  if (kind == HeldKind::Call) log_held("CALL", addresses);
  return true;
}

}  // namespace

bool ale_call_initiate_pending() {
  for (int event : {EV_INITIATE_INDIVIDUAL_CALL, EV_INITIATE_NET_CALL, EV_INITIATE_GROUP_CALL, EV_INITIATE_ALLCALL,
                    EV_INITIATE_ANYCALL, EV_INITIATE_INLINKCALL})
    if (timer_is_running(event) != 0) return true;
  // An initiate that ran out on the tick just gone is queued, no longer running.
  return station().clock().mono_ms() - call_setup().call_asked_ms <= 2 * kCallInitiateDelayMs;
}

int ale_call_peer_index() {
  const CallPeer& p = call_setup().peer;
  return p.pseudo ? -1 : p.other_index;
}

int ale_classify_call(AddressList& addresses) {
  if (addresses.empty()) return CALL_CLASS_NOT_CALLABLE;
  if (addresses.size() == 1) {
    const std::string& a = addresses[0];
    if (a == "@@@") return CALL_CLASS_NULL_ADDRESS;
    if (a == "?@?") return CALL_CLASS_INLINK;
    if (a.size() >= 2 && a[0] == '@') return a[1] == '@' ? CALL_CLASS_ANYCALL : CALL_CLASS_ALLCALL;
    if (db_find_other_address_index(a.c_str()) >= 0) return CALL_CLASS_INDIVIDUAL;
    const int net = db_find_net_index(a.c_str());
    if (net < 0) return CALL_CLASS_NOT_CALLABLE;
    addresses = db_net_other_members(net);
    return CALL_CLASS_NET;
  }
  AddressList known;
  for (const std::string& a : addresses) {
    if (db_find_other_address_index(a.c_str()) >= 0) known.push_back(a);
    else log_unknown_other_address(a.c_str());
  }
  addresses = known;
  return known.empty() ? CALL_CLASS_NOT_CALLABLE : CALL_CLASS_GROUP;
}

namespace {

// Whether a call to `given` has anyone to call: a known station, a net, a global or pseudo
// address, or a list with a known station in it. Nothing is logged.
bool names_someone(const AddressList& given) {
  if (given.size() != 1)
    return std::any_of(given.begin(), given.end(), [](const std::string& a) { return db_find_other_address_index(a.c_str()) >= 0; });
  AddressList one = given;
  return ale_classify_call(one) != CALL_CLASS_NOT_CALLABLE;
}

}  // namespace

// A new call awaits the answers of its own stations only: the called list is replaced, so that
// calls that went unanswered never fill it up.
void ale_place_call(const AddressList& addresses, const char* message) {
  // An address that names no one is refused at once, before a call under way could hold it,
  // and without touching that call's state.
  if (const AddressList given = to_list(addresses); !names_someone(given)) {
    AddressList named = given;
    ale_classify_call(named);  // a list's unknown stations, each in its line
    log_unknown_address(given.empty() ? "" : given[0].c_str());
    return;
  }
  if (hold_during_handshake(HeldKind::Call, addresses, message)) return;
  CallSetupState& c = call_setup();
  const CallTarget target = begin_call(addresses, message);
  c.channel_next = 0;
  c.channel_count = 0;
  c.attempts_left = db_get_sounding_attempts();
  ale_slot_width_reset();
  int longest = 0;
  for (const std::string& a : target.given) longest = std::max(longest, ale_address_word_count(a));

  switch (target.cls) {
    case CALL_CLASS_NET: {
      const int net = db_find_net_index(target.first.c_str());
      c.peer_net = net;
      if (net < 0 || !start_on_ranked_channels(target.list, ALE_CALL_NET)) return fail_call(target.given);
      const std::string name = net_name(net);
      ale_set_called(name.c_str());
      // The net's own address is the frame's own address on every channel of the call.
      const std::string own = net_own_address(net);
      if (!own.empty()) ale_set_own_address(own.c_str());
      // A call placed inside the link goes out as an in-link frame, which carries no LQA word:
      // the members answer without one and count their slots so, and so does the wait here.
      ale_twrn_net(net, ale_is_linked() != 0 ? 0 : db_get_lqa());
      return initiate_listed_call(target, EV_INITIATE_NET_CALL);
    }
    case CALL_CLASS_INDIVIDUAL: {
      const int peer = db_find_other_address_index(target.first.c_str());
      set_peer_station(peer);
      if (peer < 0 || !start_on_ranked_channels(target.list, ALE_CALL_INDIVIDUAL)) return fail_call(target.given);
      ale_set_called(target.first.c_str());
      return initiate_listed_call(target, EV_INITIATE_INDIVIDUAL_CALL);
    }
    case CALL_CLASS_GROUP: {
      std::string own = ale_own_address_text();
      ale_slot_width_set(ale_address_word_count(own), longest);
      if (!start_on_ranked_channels(target.list, ALE_CALL_GROUP)) return fail_call(target.given);
      if (ale_set_called_list(target.list) == 0) return fail_call(target.given);
      own = ale_own_address_text();
      ale_twrn_group(target.list, own.c_str(), db_get_lqa());
      return initiate_listed_call(target, EV_INITIATE_GROUP_CALL);
    }
    case CALL_CLASS_ANYCALL:
    case CALL_CLASS_ALLCALL: {
      const bool any = target.cls == CALL_CLASS_ANYCALL;
      if (any) ale_twrn_anycall();
      const char* pseudo = any ? "@@?" : "@?@";
      set_pseudo_peer(pseudo);
      ale_set_called(pseudo);
      ale_queue_message(target.text, ale_section_push_call);
      tune_to(ale_allcall_channel());
      ale_load_own_address();
      start_initiate(any ? EV_INITIATE_ANYCALL : EV_INITIATE_ALLCALL);
      return;
    }
    case CALL_CLASS_NULL_ADDRESS:
      set_pseudo_peer("@@@", kNullAddressTwrMs, kNullAddressTtMs);
      ale_set_called("@@@");
      ale_queue_message(target.text, ale_section_push_call);
      start_initiate(EV_INITIATE_INDIVIDUAL_CALL);
      return;
    default:
      log_unknown_address(target.first.c_str());
      return;
  }
}

void ale_begin_operation_call() {
  if (ale_is_linked() != 0) return;
  AddressList called;
  for (const char* a : ale_called_pointers()) called.emplace_back(a);
  const CallTarget target = begin_call(called, "");
  if (target.cls == CALL_CLASS_INDIVIDUAL) set_peer_station(db_find_other_address_index(target.first.c_str()));
  call_setup().call_asked_ms = station().clock().mono_ms();
  ale_called_clear();
  ale_called_add_all(target.list);
}

void ale_call_address(const char* address, const char* message) { ale_place_call({address}, message); }

bool ale_send_in_link(const AddressList& addresses, const char* message, int reply_words) {
  CallSetupState& c = call_setup();
  const CallTarget target = begin_call(addresses, message);
  if (target.text[0] != '\0') {
    c.inlink_text = target.text;
    c.inlink_addresses = target.given;
  }
  ale_end_calls_with_tis();
  int event = 0;
  switch (target.cls) {
    case CALL_CLASS_INDIVIDUAL: {
      const int peer = db_find_other_address_index(target.first.c_str());
      if (peer < 0) {
        log_unknown_address(target.first.c_str());
        return false;
      }
      set_peer_station(peer);
      ale_set_called(target.first.c_str());
      event = EV_INITIATE_INDIVIDUAL_CALL;
      break;
    }
    case CALL_CLASS_NET: {
      const int net = db_find_net_index(target.first.c_str());
      if (net < 0) {
        log_unknown_address(target.first.c_str());
        return false;
      }
      c.peer_net = net;
      // An in-link frame carries no LQA word: the replies' slots count only the words they
      // answer with, as the members count them (their acknowledgement of ARQ traffic).
      ale_twrn_net(net, reply_words > 0 ? 1 : 0);
      const std::string own = net_own_address(net);
      if (!own.empty()) ale_set_own_address(own.c_str());
      ale_set_called(net_name(net).c_str());
      event = EV_INITIATE_NET_CALL;
      break;
    }
    case CALL_CLASS_GROUP: {
      ale_twrn_group(target.list, ale_own_address_text(), db_get_lqa());
      ale_set_called_list(target.list);
      ale_called_add_all(target.list);
      event = EV_INITIATE_GROUP_CALL;
      break;
    }
    case CALL_CLASS_ANYCALL:
      ale_twrn_anycall();
      set_pseudo_peer("@@?");
      ale_set_called("@@?");
      event = EV_INITIATE_ANYCALL;
      break;
    case CALL_CLASS_ALLCALL:
      set_pseudo_peer("@?@");
      ale_set_called("@?@");
      event = EV_INITIATE_ALLCALL;
      break;
    case CALL_CLASS_NULL_ADDRESS:
      set_pseudo_peer("@@@", kNullAddressTwrMs, kNullAddressTtMs);
      ale_set_called("@@@");
      event = EV_INITIATE_INDIVIDUAL_CALL;
      break;
    case CALL_CLASS_INLINK:
      set_pseudo_peer("?@?");
      ale_set_called("?@?");
      event = EV_INITIATE_INLINKCALL;
      break;
    default:
      log_unknown_address(target.first.c_str());
      return false;
  }
  ale_queue_message(target.text, ale_section_push_link_message, ale_first_called_address());
  start_initiate(event);
  ale_sm_send_asked(event);
  return true;
}

bool ale_send_amd_linked(const char* address, const char* message) { return ale_send_in_link({address}, message); }

bool ale_resend_amd_linked() {
  const CallSetupState& c = call_setup();
  if (ale_linked_count() == 0 || c.inlink_text.empty() || c.inlink_addresses.empty()) return false;
  const std::string text = c.inlink_text;
  const AddressList to = c.inlink_addresses;
  ale_end_calls_with_tis();
  return ale_send_in_link(to, text.c_str());
}

namespace {

void hold_amd(const AddressList& addresses, const char* text) {
  CallSetupState& c = call_setup();
  const std::string first = addresses.empty() ? std::string() : addresses[0].substr(0, 15);
  const std::string t = text == nullptr ? "" : text;
  if (c.held_amd.size() >= kHeldAmdMax) {
    log_printf("[%s][%s][AMD REFUSED][%-15s][%s] %zu AMD MESSAGES ALREADY WAITING\n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str(), first.c_str(), t.c_str(), c.held_amd.size());
    return;
  }
  c.held_amd.push_back({addresses, t, HeldKind::Amd});
  c.exchange_seen = true;
  log_printf("[%s][%s][AMD HELD][%-15s][%s] UNTIL THE EXCHANGE UNDER WAY ENDS\n", log_time_stamp().c_str(),
             log_current_channel_stamp().c_str(), first.c_str(), t.c_str());
}

}  // namespace

void ale_release_held_amd() {
  CallSetupState& c = call_setup();
  const bool was = c.exchange_seen;
  const int state = ale_link_state();
  const HeldKind first_kind = c.held_amd.empty() ? HeldKind::Clear : c.held_amd.front().kind;
  c.exchange_seen = first_kind == HeldKind::Call  ? call_waits(state)
                    : first_kind == HeldKind::Amd ? amd_waits(state)
                                                  : exchange_under_way(state) || clear_waits();
  if (!was || c.exchange_seen || c.held_amd.empty()) return;
  // One at a time: the call it starts is an exchange, whose end releases the next.
  const HeldAmd& h = c.held_amd.front();
  // When it cannot be posted now, the next link event tries again.
  c.exchange_seen = true;
  if (h.kind == HeldKind::Clear && ale_is_idle() != 0) {
    // The exchange ended the link, or there was none: nothing is left to end.
    const std::string first = h.addresses.empty() ? std::string() : h.addresses[0].substr(0, 15);
    log_printf("[%s][%s][CLEAR REFUSED][%-15s] NO LINK LEFT TO END\n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str(), first.c_str());
  } else {
    const int posted = h.kind == HeldKind::Amd    ? engine_request(SendAmd{h.addresses, h.text})
                       : h.kind == HeldKind::Call ? engine_request(PlaceCall{h.addresses, h.text})
                                                  : engine_request(ClearLink{h.addresses, h.text});
    if (posted == 0) return;
    // The operator was told it is held: told too when it goes, which may be long after.
    if (h.kind != HeldKind::Clear) {
      const std::string first = h.addresses.empty() ? std::string() : h.addresses[0].substr(0, 15);
      log_printf("[%s][%s][%s HELD][%-15s] GOES NOW: THE EXCHANGE HAS ENDED\n", log_time_stamp().c_str(),
                 log_current_channel_stamp().c_str(), h.kind == HeldKind::Amd ? "AMD" : "CALL", first.c_str());
    }
  }
  c.held_amd.pop_front();
  c.exchange_seen = false;
  // A text held with its call goes with it: its blocks wait for the link the call makes, as
  // when both are asked for while scanning.
  while (!c.held_amd.empty() && is_text(c.held_amd.front().kind)) {
    const HeldAmd& t = c.held_amd.front();
    const DataBlocks blocks = t.kind == HeldKind::DbmText ? DataBlocks::Dbm : DataBlocks::Dtm;
    const std::string to = t.addresses.empty() ? "" : t.addresses[0];
    const int posted = t.dialog ? engine_request(SendDataMessage{blocks, to, t.text, t.broadcast, t.clear_when_sent, t.aqc})
                                : engine_request(SendArqText{blocks, to, t.text});
    if (posted == 0) return;
    c.held_amd.pop_front();
  }
}

void ale_held_drop_all(const char* why) {
  CallSetupState& c = call_setup();
  // An AMD sent inside the link whose answer has not come (it may still be on its way out, or
  // wait for its retry), or carried by the call under way, ends here too, named, as the held
  // ones after it are.
  ale_amd_in_hand_failed(why);
  call_text_failed(why);
  for (const HeldAmd& h : c.held_amd) {
    // A clear held has nothing left to end.
    if (h.kind == HeldKind::Clear) continue;
    const std::string first = h.addresses.empty() ? std::string() : h.addresses[0].substr(0, 15);
    if (h.kind == HeldKind::Call) {
      log_printf("[%s][%s][HELD CALL DROPPED%s][%-15s]\n", log_time_stamp().c_str(), log_current_channel_stamp().c_str(),
                 why, first.c_str());
    } else if (h.kind == HeldKind::Amd) {
      log_printf("[%s][%s][HELD AMD DROPPED%s][%-15s][%s]\n", log_time_stamp().c_str(),
                 log_current_channel_stamp().c_str(), why, first.c_str(), h.text.c_str());
    } else {
      // A DTM or DBM text: the line every message dropped from the send queues has.
      log_dropped_messages({{h.kind == HeldKind::DtmText ? "DTM" : "DBM", first, false, ""}}, why);
    }
  }
  c.held_amd.clear();
  c.exchange_seen = false;
}

bool ale_hold_dialog_text_with_call(const HeldAmd& text) {
  CallSetupState& c = call_setup();
  if (c.held_amd.empty() || c.held_amd.size() >= kHeldAmdMax || text.addresses.empty()) return false;
  const HeldAmd& call = c.held_amd.back();
  if (call.kind != HeldKind::Call || call.addresses.empty() || call.addresses[0] != text.addresses[0]) return false;
  c.held_amd.push_back(text);
  return true;
}

bool ale_hold_text_with_call(bool dbm, const std::string& destination, const std::string& text) {
  return ale_hold_dialog_text_with_call({{destination}, text, dbm ? HeldKind::DbmText : HeldKind::DtmText});
}

void ale_send_amd(const AddressList& addresses, const char* text) {
  if (amd_waits(ale_link_state())) return hold_amd(addresses, text);
  ale_ack_in_frame_clear();
  if (ale_link_state() > ALE_STATE_IND_WAIT_RESPONSE) {
    // The text goes in hand now, with its retries ahead of it (one held since it was typed may
    // have seen another text's retry called off meanwhile).
    ale_set_amd_retry_counter(0);
    ale_send_in_link(addresses, text);
  } else {
    ale_place_call(addresses, text);
  }
}

void ale_send_amd_address(const char* address, const char* text) { ale_send_amd({address}, text); }

void ale_terminate_link(const AddressList& addresses, const char* message) {
  if (hold_during_handshake(HeldKind::Clear, addresses, message)) return;
  CallSetupState& c = call_setup();
  const CallTarget target = begin_call(addresses, message);
  timer_stop(EV_SM_POLL_TIMER);
  // The stations the clear ends stay linked until it has gone out (then they heard it): a clear
  // that never goes (replaced by another, the link ended first) leaves them linked here as at
  // their end, where removed now they were dropped without a word.
  switch (target.cls) {
    case CALL_CLASS_INDIVIDUAL:
      if (db_find_other_address_index(target.first.c_str()) >= 0) ale_set_called(target.first.c_str());
      break;
    case CALL_CLASS_NET: {
      const int net = db_find_net_index(target.first.c_str());
      if (net >= 0) {
        c.peer_net = net;
        ale_twrn_net(net, db_get_lqa());
        ale_set_called(net_name(net).c_str());
        const std::string own = net_own_address(net);
        if (!own.empty()) ale_set_own_address(own.c_str());
        ale_queue_message(target.text, ale_section_push_link_message);
      }
      break;
    }
    case CALL_CLASS_GROUP: {
      ale_set_called_list(target.list);
      break;
    }
    case CALL_CLASS_ANYCALL:
    case CALL_CLASS_ALLCALL:
    case CALL_CLASS_NULL_ADDRESS:
    case CALL_CLASS_INLINK:
      if (target.cls == CALL_CLASS_ANYCALL) ale_twrn_anycall();
      set_pseudo_peer(target.first.c_str());
      ale_queue_message(target.text, ale_section_push_link_message);
      ale_set_called(target.first.c_str());
      break;
    default:
      break;
  }
  ale_sm_clear_asked();
  start_initiate(EV_INITIATE_CLEAR);
}

void ale_terminate_address(const char* address, const char* message) { ale_terminate_link({address}, message); }

int ale_queue_message(const char* text, int (*push)(FrameSection*), const char* to) {
  if (call_setup().binary_message.load()) {
    const std::string t = text == nullptr ? "" : text;
    return ale_queue_binary_message(std::vector<uint8_t>(t.begin(), t.end()), push, to);
  }
  if (text == nullptr || text[0] == '\0') return 0;
  auto* section = new FrameSection;
  section->kind = SECTION_AMD;
  section->text = text;
  if (to != nullptr) section->to = to;
  aqc_set_second_word_code(AQC_CODE_TEXT);  // text follows
  if (push(section)) return 1;
  delete section;
  return 0;
}

int ale_queue_binary_message(const std::vector<uint8_t>& data, int (*push)(FrameSection*), const char* to) {
  if (data.empty()) return 0;
  auto* section = new FrameSection;
  if (to != nullptr) section->to = to;
  section->kind = SECTION_CODED;
  section->bytes = data;
  section->data_element = kAqcBinaryDataElement;
  aqc_set_second_word_code(AQC_CODE_DATA);  // data follows
  if (push(section)) return 1;
  delete section;
  return 0;
}

void ale_set_binary_message(int on) { call_setup().binary_message = on ? 1 : 0; }

void ale_queue_motd() {
  if (db_get_motd_switch() == 0) return;
  const std::string motd = db_get_motd();
  if (!motd.empty()) ale_queue_message(motd.c_str(), ale_section_push_ack);
}

namespace {

// The allcall and anycall forms on one channel of the scan group, raised at once.
void special_call(int channel, const char* address, const char* message, bool anycall) {
  if (db_channel_in_group(channel) == 0) {
    log_channel_not_in_group();
    return;
  }
  if (anycall) {
    ale_end_calls_with_tis();
    ale_twrn_anycall();
  }
  set_pseudo_peer(address);
  ale_queue_message(message == nullptr ? "" : message, ale_section_push_call);
  tune_to(channel);
  ale_set_called(address);
  ale_load_own_address();
  ale_link_event(anycall ? EV_INITIATE_ANYCALL : EV_INITIATE_ALLCALL);
}

}  // namespace

void ale_global_allcall(int channel, const char* message) { special_call(channel, "@?@", message, false); }

void ale_selective_allcall(int channel, const char* selector, const char* message) {
  char address[4] = {'@', selector != nullptr && selector[0] ? selector[0] : '?', '@', '\0'};
  special_call(channel, address, message, false);
}

void ale_global_anycall(int channel, const char* message) { special_call(channel, "@@?", message, true); }

void ale_selective_anycall(int channel, const char* selector, const char* message) {
  const std::size_t n = selector == nullptr ? 0 : std::strlen(selector);
  char address[4] = {'@', '@', '?', '\0'};
  if (n == 1) address[2] = selector[0];
  if (n == 2) {
    address[1] = selector[0];
    address[2] = selector[1];
  }
  special_call(channel, address, message, true);
}

void ale_start_poll(const char* address, int channel) {
  CallSetupState& c = call_setup();
  copy16(c.poll_address, address);
  set_peer_station(db_find_other_address_index(c.poll_address.data()));
  ale_set_called(c.poll_address.data());
  timer_stop(EV_DWELL_TIMER);
  db_select_channel(channel);
  // The own address of the polled channel, which the frame is sent from.
  ale_load_own_address();
  timer_start(TimerOwner::Link, EV_INITIATE_POLL, kCallInitiateDelayMs);
}

void ale_poll_answer() {
  CallSetupState& c = call_setup();
  auto* section = new FrameSection;
  section->kind = SECTION_LQA;
  std::memcpy(section->address, c.poll_address.data(), sizeof section->address);
  section->value = 0;
  ale_set_called(c.poll_address.data());
  if (!ale_section_push_poll(section)) delete section;
}

namespace {

void start_sounding(int channel, int event) {
  if (ale_link_state() != ALE_STATE_SCANNING) return;
  timer_stop(EV_DWELL_TIMER);
  db_select_channel(channel);
  start_initiate(event);
}

}  // namespace

void ale_start_twas_sounding(int channel) { start_sounding(channel, EV_INITIATE_THIS_WAS_SOUND); }
void ale_start_tis_sounding(int channel) { start_sounding(channel, EV_INITIATE_THIS_IS_SOUND); }

void ale_abort() {
  call_hook(link_state().hooks.data_link_abort);
  // A transmission under way ends now, its sound and its key together (the blocks the sound
  // device holds are dropped): the release goes out before the radio is tuned back to the scan.
  transmitter_end(SerialLane::here());
  ale_tx_flush();
  dtm_dbm_transmission_cut();
  ale_sections_flush();
  ale_held_drop_all(" AT KILL");
  radio_on_unlinked();
  ale_linked_clear();
  ale_link_event(EV_INITIATE_KILL);
  ale_scan_monitor_event(EV_INITIATE_KILL);
  ale_leave_link();
  ale_sm_release_unsent();
}

namespace {

// The station's own call before the link: a loss of its sound output fails it.
bool placing_call(int state) {
  switch (state) {
    case ALE_STATE_LISTEN_BEFORE_CALL:
    case ALE_STATE_IND_WAIT_COMPLETION_OF_CALL:
    case ALE_STATE_IND_WAIT_COMPLETION_OF_ACK:
    case ALE_STATE_IND_WAIT_RESPONSE:
    case ALE_STATE_NET_WAIT_COMPLETION_OF_CALL:
    case ALE_STATE_NET_WAIT_COMPLETION_OF_ACK:
    case ALE_STATE_NET_WAIT_RESPONSE:
      return true;
    default:
      return false;
  }
}

bool sounding(int state) { return state >= ALE_STATE_LISTEN_BEFORE_TWAS_SOUND && state <= ALE_STATE_TIS_SOUND_IN_PROGRESS; }

}  // namespace

void ale_transmission_cut(bool keying_refused) {
  const int state = ale_link_state();
  const bool calling = placing_call(state);
  const bool under_way = keying_refused || calling || sounding(state) || state_machine().keyed_for_frame.load() != 0 ||
                         radio_flags().ptt_active_flag.load() != 0 || ale_tx_symbols_waiting();
  if (!under_way) return;
  // Ended first, its sound and then its key (the sound card has released it already where it
  // was keyed), then reported.
  if (radio_flags().ptt_active_flag.load() != 0) transmitter_end(SerialLane::here());
  if (calling) ale_call_failed();
  ale_abort();
}

void ale_toggle_scanning() { ale_link_event(EV_TOGGLE_SCANNING); }

void ale_reset_modem() {
  ale_reset_receiver();
  ale_link_event(EV_RESET_MODEM);
}

int ale_next_call_channel() {
  CallSetupState& c = call_setup();
  if (ale_scan_mode() != ALE_SCAN_MODE_SCANNING || ale_link_state() == ALE_STATE_LINKED_IDLE) return 0;
  if (c.channel_count <= 0) return 1;
  if (c.channel_next >= c.channel_count) {
    if (--c.attempts_left <= 0) return 1;
    c.channel_next = 0;
  }
  const int channel = c.channels[static_cast<std::size_t>(c.channel_next++)];
  if (db_channel_in_use(channel) == 0) return 1;
  tune_to(channel);
  radio_refresh_hook();
  if (ale_call_type() != ALE_CALL_NET) ale_load_own_address();
  return 0;
}

void ale_call_failed() {
  api_post_call_failed();
  ale_log_call_failed();
}

void ale_log_call_failed() {
  log_call_failed(ale_called_list_text().c_str());
  call_text_failed("");
}

void ale_call_text_not_answered() { call_text_failed(""); }

void ale_call_text_answered() {
  call_setup().call_text.clear();
  call_setup().call_addresses.clear();
}

}  // namespace vesk
