#include "ale/link/link_state.h"

#include <cstring>

#include "ale/link/amd_retry.h"
#include "ale/link/ale_timing.h"
#include "ale/engine/requests.h"
#include "ale/link/aqc_rx.h"
#include "ale/link/aqc_slots.h"
#include "ale/link/call_setup.h"
#include "ale/link/channel_quality.h"
#include "ale/link/scan_monitor.h"
#include "ale/engine/host_reports.h"
#include "ale/link/state_machine.h"
#include "ale/engine/event_names.h"
#include "ale/engine/events.h"
#include "ale/frames/frame_events.h"
#include "ale/frames/frame_sections.h"
#include "ale/frames/rx_parser.h"
#include "ale/messages/dbm.h"
#include "ale/messages/dtm.h"
#include "ale/messages/send_queue.h"
#include "ale/engine/timer.h"
#include "ale/words/word_rx.h"
#include "db/log.h"
#include "db/log_lines.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "modem/channel_access.h"
#include "modem/fsk8.h"
#include "modem/sound_card.h"
#include "radio/channel.h"
#include "radio/muting.h"
#include "radio/serial_queue.h"
#include "platform/hook.h"
#include "platform/shell.h"
#include "platform/station.h"

namespace vesk {

LinkState& link_state() { return station().state<LinkState>(); }

namespace {

// Address texts are compared as the tables keep them: at most 15 characters.
bool same_name(const char* a, const char* b) { return std::strncmp(a, b, kAddressFieldSize - 1) == 0; }

void copy_name(char* dst, const char* src) {
  std::strncpy(dst, src, kAddressFieldSize - 1);
  dst[kAddressFieldSize - 1] = '\0';
}

int64_t now_ms() { return station().clock().mono_ms(); }

bool is_linked_state(int state) {
  return (state >= ALE_STATE_LINKED_IDLE && state <= ALE_STATE_LINKED_BRINGING_DOWN_LINK) ||
         (state >= ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME &&
          state <= ALE_STATE_NET_LINKED_WAIT_RESPONSE);
}

// A heard frame that named its caller tells that a linked station is still there, whoever the
// frame was for. A scanning call does not: a station sends one only from scanning, out of any
// link (this one's clear lost, say). Nor does a frame heard from its caller's words on, its
// calling cycle lost: it may be a scanning call's end.
void note_linked_station_heard(int event) {
  const FrameContext& c = ale_frame_context();
  switch (event) {
    case EV_FRAME_FOR_ME:
    case EV_FRAME_FOR_ME_CLEAR:
    case EV_FRAME_NOT_FOR_ME:
    case EV_FRAME_NOT_FOR_ME_CLEAR:
    case EV_FRAME_GLOBAL_CLEAR:
    case EV_RX_FRAME_END:
      if (c.caller_named != 0 && c.called_count > 0 && !ale_frame_is_scanning_call())
        ale_linked_heard(c.caller.data());
      return;
    default:
      // An AQC-ALE frame's event is raised only when the frame was recognised, its caller read.
      if (event >= EV_AQC_CALL_PROBE && event <= EV_AQC_TWS_SOUND_PROBE) ale_linked_heard(c.aqc.caller.c_str());
      return;
  }
}

// A linked station's clear for this one ends the link with it in every state: one heard while
// this station's own call, text or frame of the link waits for the channel, or is under way,
// was passed over by that exchange, and the peer stayed linked here until its time-out, long
// after it had gone, and was sent texts it never answered. (The states that take a clear
// themselves have removed it by now.) With no station left, a link whose own frame waits for
// the channel ends, and the frame with it; a call to another station goes on.
void note_linked_station_cleared() {
  const char* caller = ale_frame_caller();
  if (caller[0] == '\0' || ale_linked_has(caller) == 0) return;
  ale_linked_remove(caller);
  ale_link_cleared(caller);
  if (ale_linked_count() == 0 && is_linked_state(ale_link_state()) && state_machine().keyed_for_frame.load() == 0)
    ale_leave_link();
}

// A frame still being received when this station's own transmission ended was cut by it: its
// end (told a word after its last word) was never heard. A frame that had named its caller
// still tells that the station is there: a linked station's answer ending just before this
// station's own slot, heard to its last word, would otherwise never count, and the station
// timed out here while it kept this one linked.
void note_cut_frame_heard() {
  const FrameContext& c = ale_frame_context();
  if (c.end_handled == 0 && c.caller_named != 0 && c.called_count > 0 && !ale_frame_is_scanning_call())
    ale_linked_heard(c.caller.data());
}

constexpr int kActivityRecheckMs = 1000;

// A frame for this station heard while it receives a serial-tone transmission of its own link:
// answering would key over that transmission, whose sender would not hear the answer, and this
// station would lose the rest of it. The frame is logged as heard and not answered; its sender
// tries again later.
bool heard_over_link_reception(int event) {
  const bool for_me = event == EV_FRAME_FOR_ME || event == EV_AQC_CALL_PROBE || event == EV_AQC_CALL_HANDSHAKE ||
                      event == EV_AQC_INLINK;
  if (!for_me || ale_linked_count() == 0 || !m110_receiving_for_link(db_current_channel_index())) return false;
  const FrameContext& c = ale_frame_context();
  const std::string caller = event == EV_FRAME_FOR_ME ? std::string(c.caller.data()) : c.aqc.caller;
  log_printf("[%s][%s][CALL HEARD][%-15s] NOT ANSWERED: SERIAL-TONE RECEPTION UNDER WAY\n", log_time_stamp().c_str(),
             log_current_channel_stamp().c_str(), caller.c_str());
  return true;
}

// Whether a serial-tone transmission heard holds the link's activity time-out now: for
// kSerialToneHeardLongestMs at most from the first recheck that found it (since the link's last
// activity), the longest a data link transmits. `*spent` tells that the tone outlasted it: a
// channel whose serial tone never ends holds no link for ever.
bool serial_tone_holds_link(bool* spent) {
  LinkState& s = link_state();
  if (!m110_heard_within(db_current_channel_index(), 0)) {
    s.serial_tone_held_since_ms = INT64_MIN;
    return false;
  }
  const int64_t now = station().clock().mono_ms();
  if (!s.activity_held || s.serial_tone_held_since_ms == INT64_MIN) s.serial_tone_held_since_ms = now;
  *spent = now - s.serial_tone_held_since_ms >= kSerialToneHeardLongestMs;
  return !*spent;
}

// Whether a link is in use now: this station's frame is on the air, a serial-tone transmission
// is heard (serial_tone_holds_link), or the data link has a transfer under way that its own
// timers bound. Neither end's link is inactive while it sends or receives a frame, and the
// receiver of a transfer waits for the sender as long as the data link does.
bool link_busy(bool* serial_tone_spent) {
  if (radio_flags().ptt_active_flag.load() != 0) return true;
  if (serial_tone_holds_link(serial_tone_spent)) return true;
  const auto& transfer = link_state().hooks.data_link_transfer_timed;
  return transfer && transfer();
}

}  // namespace

// ---- entry point ----

void ale_link_event(int event) { ale_link_handle_event(event); }

void ale_link_handle_event(int event) {
  LinkState& s = link_state();
  if (event == EV_INITIALISE) ale_set_link_state(ALE_STATE_SCANNING_STOPPED);
  // The blocks in the frame just ended went on the air whole, before anything this end causes.
  if (event == EV_TRANSMISSION_COMPLETE) dtm_dbm_transmission_complete();
  const bool frame_cut = event == EV_TRANSMISSION_COMPLETE && s.in_frame.load() != 0;
  ale_track_in_frame(event);
  note_linked_station_heard(event);
  if (frame_cut) note_cut_frame_heard();
  ale_trace_event(event);
  if (event == EV_TWA_TIMER) {
    // A manual transmission restarts the activity time-out while scanning; when it runs out
    // with no link and no call under way there is nothing to leave.
    const int state = ale_link_state();
    if (state > ALE_STATE_PAUSE_SCAN_SYNC || is_linked_state(state) || ale_linked_count() > 0) {
      const bool linked = is_linked_state(state) || ale_linked_count() > 0;
      bool serial_tone_spent = false;
      if (linked && link_busy(&serial_tone_spent)) {
        s.activity_held = true;
        timer_start(TimerOwner::Link, EV_TWA_TIMER, kActivityRecheckMs);
      } else if (linked && ale_in_frame() != 0) {
        // An ALE frame being heard waits for its end: one for this station (or ending the link)
        // restarts the time-out as it is taken; one between other stations on the channel is no
        // activity of this link, and the time-out ends the link after it. (Counted as activity, a
        // busy channel would hold a link whose peers have left it for good.)
        timer_start(TimerOwner::Link, EV_TWA_TIMER, kActivityRecheckMs);
      } else if (s.activity_held && !serial_tone_spent) {
        // The inactivity counts from the end of what held the link (serial tone held it its
        // longest after the time-out had run its period: the link times out now).
        s.activity_held = false;
        timer_start_twa();
      } else {
        ale_link_timed_out();
        ale_leave_link();
      }
    }
  }
  if (event == EV_FRAME_FOR_ME || event == EV_AQC_INLINK || event == EV_AQC_CALL_HANDSHAKE) {
    s.frame_for_me_ms = station().clock().mono_ms();
    const FrameContext& c = ale_frame_context();
    s.frame_for_me_from = event == EV_FRAME_FOR_ME ? std::string(c.caller.data()) : c.aqc.caller;
    s.frame_for_me_alone = event == EV_FRAME_FOR_ME
                               ? (c.kind == FRAME_KIND_INDIVIDUAL || c.kind == FRAME_KIND_INLINK) && c.called_count <= 1
                               : c.aqc.net_call == 0;
  }
  if (!heard_over_link_reception(event)) ale_state_machine_handle(event);
  if (event == EV_FRAME_FOR_ME_CLEAR) note_linked_station_cleared();
  ale_link_step_done();
}

void ale_link_step_done() {
  ale_release_held_amd();
  if (ale_link_state() != link_state().last_state_shown) ale_refresh_status_bar();
}

void ale_link_init() {
  LinkState& s = link_state();
  ale_set_link_state(ALE_STATE_SCANNING_STOPPED);
  s.return_state = ALE_STATE_SCANNING_STOPPED;
  s.scan_mode = ALE_SCAN_MODE_STOPPED;
  ale_linked_clear();
  ale_called_clear();
  aqc_slots_reset();
  ale_slot_width_flag_set(0);
  ale_link_event(EV_INITIALISE);
}

// ---- queries ----

namespace {

// The word tests below the link are told what they must know of the exchange.
void tell_words() {
  const int s = ale_link_state();
  const bool alternate = ale_signalling_mode() == ALE_SIGNALLING_ALTERNATE;
  const bool aqc_exchange = alternate && ((s >= 0 && s <= ALE_STATE_IND_WAIT_RESPONSE) ||
                                          (s >= ALE_STATE_NET_WAIT_COMPLETION_OF_RESPONSE && s <= ALE_STATE_NET_WAIT_RESPONSE));
  const bool sounding = !alternate && (s == ALE_STATE_TWAS_SOUND_IN_PROGRESS || s == ALE_STATE_TIS_SOUND_IN_PROGRESS);
  ale_word_set_exchange(ale_is_idle() == 0 && !alternate, aqc_exchange, sounding, alternate);
  aqc_rx_await_acknowledgement();
}

}  // namespace

int ale_link_state() { return link_state().state.load(); }
void ale_set_link_state(int state) {
  LinkState& ls = link_state();
  if (ls.state.exchange(state) != state) ls.state_since_ms = station().clock().mono_ms();
  tell_words();
}
int ale_return_state() { return link_state().return_state.load(); }
void ale_set_return_state(int state) { link_state().return_state = state; }
int ale_scan_mode() { return link_state().scan_mode.load(); }
void ale_set_scan_mode(int mode) { link_state().scan_mode = mode; }
int ale_is_linked() { return ale_link_state() == ALE_STATE_LINKED_IDLE ? 1 : 0; }
int ale_link_ready() { return ale_is_linked() && !ale_in_frame() ? 1 : 0; }

int ale_is_idle() {
  const int s = ale_link_state();
  return s >= ALE_STATE_SCANNING_STOPPED && s <= ALE_STATE_PAUSE_SCAN_SYNC ? 1 : 0;
}

int ale_signalling_mode() { return link_state().signalling_mode.load(); }

void ale_set_signalling_mode(int mode) {
  const int m = mode ? ALE_SIGNALLING_ALTERNATE : ALE_SIGNALLING_NORMAL;
  link_state().signalling_mode = m;
  tell_words();
  display_post_ale_mode(m == ALE_SIGNALLING_ALTERNATE ? "ALTERNATE" : "NORMAL");
}

int ale_call_type() { return link_state().call_type.load(); }
void ale_set_call_type(int type) { link_state().call_type = type; }
int ale_call_class() { return link_state().call_class.load(); }
void ale_set_call_class(int cls) { link_state().call_class = cls; }
int ale_frame_kind() { return link_state().frame_kind.load(); }
void ale_set_frame_kind(int kind) { link_state().frame_kind = kind; }

void ale_refresh_status_bar() {
  LinkState& s = link_state();
  s.last_state_shown = ale_link_state();
  if (s.hooks.refresh_status_bar)
    s.hooks.refresh_status_bar();
  else
    ale_trace_state();
}

void ale_forget_state_shown() { link_state().last_state_shown = -1; }

// ---- flags ----

int ale_in_frame() { return link_state().in_frame.load(); }

// How long after the frame for this station the channel may still have been heard busy: its
// last tones end as the frame does, a received block or two before the frame's end is told.
constexpr int64_t kTurnHeardMarginMs = 300;

bool ale_turn_after_frame_for_me(int64_t within_ms) {
  const LinkState& s = link_state();
  const int64_t at = s.frame_for_me_ms;
  if (at == INT64_MIN || station().clock().mono_ms() - at >= within_ms || s.frame_for_me_from.empty() ||
      !s.frame_for_me_alone)
    return false;
  bool peer = ale_linked_absent(s.frame_for_me_from.c_str()) == 0;
  for (const std::string& called : ale_called_list()) {
    peer = peer || called == s.frame_for_me_from;
    if (called != s.frame_for_me_from && ale_linked_absent(called.c_str()) != 0) return false;
  }
  if (!peer) return false;
  const int64_t heard = channel_access_heard_ms(db_current_channel_index());
  return heard == INT64_MIN || heard <= at + kTurnHeardMarginMs;
}
int ale_ack_wait() { return link_state().ack_wait.load(); }
void ale_ack_wait_set(int value) { link_state().ack_wait = value; }

void ale_track_in_frame(int event) {
  switch (event) {
    case EV_RX_FRAME_BEGIN:
    case EV_AQC_FRAME_BEGIN:
      link_state().in_frame = 1;
      break;
    case EV_RX_FRAME_END:
    case EV_AQC_FRAME_END:
    case EV_FRAME_FOR_ME:
    case EV_FRAME_FOR_ME_CLEAR:
    // A clear for others and a global clear are raised at their frame's end, in its place.
    case EV_FRAME_NOT_FOR_ME_CLEAR:
    case EV_FRAME_GLOBAL_CLEAR:
    case EV_RESET_MODEM:
    // The receiver was reset at this station's own transmission: what it heard is over.
    case EV_TRANSMISSION_COMPLETE:
      link_state().in_frame = 0;
      break;
    case EV_FRAME_NOT_FOR_ME:
      // Also raised as soon as a frame names others only (its calling cycle's repeated
      // address, a FROM word), while the frame goes on for seconds: a scanning call lasts its
      // whole cycle. The channel is busy until the frame's end is heard.
      if (ale_frame_context().end_handled != 0) link_state().in_frame = 0;
      break;
    case EV_RX_THIS_IS_SOUND:
    case EV_RX_THIS_WAS_SOUND:
      // A sounding is known from its repeated ending, also before its frame is over.
      if (ale_frame_context().end_handled != 0) link_state().in_frame = 0;
      break;
    default:
      break;
  }
}

// ---- linked-station table ----

void ale_linked_add(const char* address) {
  if (address == nullptr || address[0] == '\0') return;
  const int index = db_find_other_address_index(address);
  LinkState& s = link_state();
  std::lock_guard<std::mutex> hold(s.tables_mutex);
  for (const LinkedEntry& e : s.linked)
    if (e.used && same_name(e.name, address)) return;
  for (LinkedEntry& e : s.linked) {
    if (e.used) continue;
    e.used = true;
    e.other_index = index;
    copy_name(e.name, address);
    e.heard_ms = now_ms();
    return;
  }
}

void ale_linked_heard(const char* caller) {
  if (caller == nullptr || caller[0] == '\0') return;
  const int64_t now = now_ms();
  LinkState& s = link_state();
  std::lock_guard<std::mutex> hold(s.tables_mutex);
  for (LinkedEntry& e : s.linked) {
    if (!e.used || !same_name(e.name, caller)) continue;
    e.heard_ms = now;
    return;
  }
  if (std::strlen(caller) < 3) return;
  for (LinkedEntry& e : s.linked)
    if (e.used && std::strncmp(e.name, caller, 3) == 0) e.heard_ms = now;
}

void ale_linked_unanswered() {
  LinkState& s = link_state();
  std::lock_guard<std::mutex> hold(s.tables_mutex);
  s.unanswered_ms = now_ms();
}

AddressList ale_linked_drop_unheard(int64_t period_ms) {
  const int64_t now = now_ms();
  LinkState& s = link_state();
  std::lock_guard<std::mutex> hold(s.tables_mutex);
  const LinkedEntry* last = nullptr;
  for (const LinkedEntry& e : s.linked)
    if (e.used && (last == nullptr || e.heard_ms > last->heard_ms)) last = &e;
  if (last != nullptr && s.unanswered_ms > last->heard_ms) last = nullptr;
  AddressList dropped;
  for (LinkedEntry& e : s.linked) {
    if (!e.used || &e == last || now - e.heard_ms < period_ms) continue;
    dropped.emplace_back(e.name);
    e = LinkedEntry{};
  }
  return dropped;
}

int ale_linked_has(const char* address) {
  if (address == nullptr) return 0;
  LinkState& s = link_state();
  std::lock_guard<std::mutex> hold(s.tables_mutex);
  for (const LinkedEntry& e : s.linked)
    if (e.used && same_name(e.name, address)) return 1;
  return 0;
}

int ale_linked_absent(const char* address) { return ale_linked_has(address) ? 0 : 1; }

void ale_linked_remove(const char* address) {
  if (address == nullptr) return;
  LinkState& s = link_state();
  std::lock_guard<std::mutex> hold(s.tables_mutex);
  for (LinkedEntry& e : s.linked)
    if (e.used && same_name(e.name, address)) e = LinkedEntry{};
}

void ale_linked_clear() {
  LinkState& s = link_state();
  std::lock_guard<std::mutex> hold(s.tables_mutex);
  s.linked.fill(LinkedEntry{});
  s.unanswered_ms = 0;
}

void ale_linked_time_out_left() {
  const AddressList left = ale_linked_name_list();
  ale_linked_clear();
  for (const std::string& name : left) log_time_out(name.c_str());
  if (!left.empty()) call_hook(link_state().hooks.link_cleared);
}

int ale_linked_count() {
  LinkState& s = link_state();
  std::lock_guard<std::mutex> hold(s.tables_mutex);
  int n = 0;
  for (const LinkedEntry& e : s.linked) n += e.used ? 1 : 0;
  return n;
}

int ale_linked_names(char (*out)[kAddressFieldSize], int max) {
  LinkState& s = link_state();
  std::lock_guard<std::mutex> hold(s.tables_mutex);
  int n = 0;
  for (const LinkedEntry& e : s.linked) {
    if (!e.used || n >= max) continue;
    copy_name(out[n++], e.name);
  }
  return n;
}

AddressList ale_linked_name_list() {
  LinkState& s = link_state();
  std::lock_guard<std::mutex> hold(s.tables_mutex);
  AddressList names;
  for (const LinkedEntry& e : s.linked)
    if (e.used) names.emplace_back(e.name);
  return names;
}

std::string ale_print_linked() {
  const AddressList names = ale_linked_name_list();
  std::string text;
  if (names.empty()) {
    text = "* SORRY NOT LINKED\n";
  } else {
    text = "* CURRENTLY LINKED WITH\n";
    char line[32];
    for (const std::string& n : names) {
      std::snprintf(line, sizeof line, "[%-15s]\n", n.c_str());
      text += line;
    }
  }
  log_printf("%s", text.c_str());
  return text;
}

// ---- called list ----

void ale_called_clear() {
  LinkState& s = link_state();
  std::lock_guard<std::mutex> hold(s.tables_mutex);
  for (auto& e : s.called) e.fill('\0');
}

void ale_called_add(const char* address) {
  if (address == nullptr || address[0] == '\0') return;
  LinkState& s = link_state();
  std::lock_guard<std::mutex> hold(s.tables_mutex);
  for (auto& e : s.called) {
    if (e[0] != '\0') continue;
    copy_name(e.data(), address);
    return;
  }
}

void ale_called_add_all(const AddressList& addresses) {
  for (const std::string& a : addresses) ale_called_add(a.c_str());
}

void ale_called_remove(const char* address) {
  if (address == nullptr) return;
  LinkState& s = link_state();
  std::lock_guard<std::mutex> hold(s.tables_mutex);
  for (auto& e : s.called)
    if (e[0] != '\0' && same_name(e.data(), address)) e.fill('\0');
}

AddressList ale_called_list() {
  LinkState& s = link_state();
  std::lock_guard<std::mutex> hold(s.tables_mutex);
  AddressList names;
  for (const auto& e : s.called)
    if (e[0] != '\0') names.emplace_back(e.data());
  return names;
}

void ale_called_from_linked() {
  const AddressList names = ale_linked_name_list();
  if (!names.empty()) ale_set_called_list(names);
}

// ---- channel-return request ----

void ale_channel_return_arm() {
  LinkState& s = link_state();
  s.channel_return_saved = db_current_channel_index();
  s.channel_return_request = 1;
}

void ale_channel_meet() {
  LinkState& s = link_state();
  if (s.channel_return_request != 1) return;
  s.channel_return_request = 2;
  ale_tune_channel(0);
}

void ale_channel_return() {
  LinkState& s = link_state();
  const bool moved = s.channel_return_request == 2;
  s.channel_return_request = 0;
  if (moved) ale_tune_channel(s.channel_return_saved.load());
}

void ale_channel_return_cancel() { link_state().channel_return_request = 0; }
int ale_channel_return_request() { return link_state().channel_return_request; }

// ---- composite steps ----

void ale_tune_channel(int n) {
  ChannelRecord rec{};
  if (db_copy_channel(n, &rec) == 0) radio_set_channel(n, rec);
}

void ale_stop_link_timers() {
  for (int id : {EV_TWT_TIMER, EV_KEYDOWN_TIMER, EV_KEYUP_TIMER, EV_SWT_TIMER, EV_TWAN_TIMER, EV_TWRN_TIMER,
                 EV_TWR_TIMER, EV_TWA_TIMER, EV_TWRT_TIMER, EV_DWELL_TIMER})
    timer_stop(id);
}

void ale_return_to_scan() {
  LinkState& s = link_state();
  fsk_reset(fsk_state());
  (void)ale_rx_channel_activity();
  fsk_scan_resume_hook();

  ale_parser_reset();
  (void)ale_rx_sync_seen();
  ale_reset_receiver();
  ale_stop_link_timers();
  if (db_get_trace_rx_words()) log_printf("[RESUME SCAN]\n");
  s.in_frame = 0;
  fsk_init_dft(fsk_state());

  // This step reads the state as it was before the return (a pause on activity, state 3,
  // sends no resumed-scanning report), so the state changes only after it.
  if (s.scan_mode.load() == ALE_SCAN_MODE_SCANNING) {
    radio_scan_start();
    radio_scan_next_channel();
    ale_dwell_start();
    if (s.state.load() != ALE_STATE_PAUSE_SCAN) ale_host_report_resumed_scanning();
  }
  ale_set_link_state(s.return_state.load());

  ale_sections_flush();
  aqc_channel_quality_update(-1);
  ale_slot_width_flag_set(0);
  dtm_rx_reset();
  dbm_rx_reset();
  log_dropped_messages(dtm_dbm_flush(), " ON RETURN TO SCAN");
  ale_amd_link_ended();
  ale_scan_monitor_end();
}

void ale_run_link_scripts(const char* script, int batch) {
  call_hook(link_state().hooks.run_script, script);
  if (!batch) return;
  if (!shell_run_batch(station().dir(), kLinkBatchFile)) log_file_not_found(kLinkBatchFile);
}

void ale_link_cleared(const char* address) {
  log_cleared(address);
  call_hook(link_state().hooks.link_cleared);
}

void ale_link_station_timed_out(const char* address) {
  log_time_out(address);
  call_hook(link_state().hooks.link_cleared);
}

void ale_link_timed_out() {
  // The line names the whole link: every station in it has left.
  ale_link_station_timed_out("");
  ale_linked_clear();
}

namespace {

void enter_linked(bool scripts) {
  LinkState& s = link_state();
  ale_set_link_state(ALE_STATE_LINKED_IDLE);
  call_hook(s.hooks.data_link_up, ale_first_called_address(), scripts);
  api_post_link_up();
  timer_start_twa();
  timer_start(TimerOwner::Link, EV_SM_POLL_TIMER, 100);
  ale_channel_return_cancel();
  ale_refresh_status_bar();
  if (scripts) ale_run_link_scripts(kLinkedScript, db_get_linked_batch());
  ale_reset_modem();
}

}  // namespace

void ale_enter_linked() { enter_linked(true); }

void ale_reenter_linked() { enter_linked(false); }

void ale_return_to_linked() {
  ale_set_link_state(ALE_STATE_LINKED_IDLE);
  timer_start_twa();
  timer_start(TimerOwner::Link, EV_SM_POLL_TIMER, 20);
  ale_refresh_status_bar();
  ale_reset_modem();
}

void ale_leave_link() {
  LinkState& s = link_state();
  // The state the return to scan will restore is set first, so that events raised by the
  // steps below (scripts, reports) no longer see a link.
  ale_set_link_state(s.return_state.load());
  call_hook(s.hooks.data_link_down);
  api_post_link_down();
  ale_linked_time_out_left();
  radio_on_unlinked();
  ale_run_link_scripts(kUnlinkedScript, db_get_unlinked_batch());
  ale_return_to_scan();
}

}  // namespace vesk
