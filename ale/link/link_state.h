// Link state module: what the ALE link state machine keeps between events and what its
// transitions do in common.
//
// The machine runs on the engine's worker alone: its events, timers and the commands that act
// on it all reach it there (another thread hands its work over with engine_call, or posts a
// request). A transition may raise a further event on the worker (a modem reset inside a
// transition raises EV_RESET_MODEM), and that event runs to completion inside the outer one.
// Transitions set the new state before any action that can raise a nested event, so the
// nested event sees the state it was raised in.
//
// The transition tables of the scanning, calling and linked states are a module of their
// own (state_machine.h), which every event reaches; they use the steps here: return to scan,
// enter and leave the link, the linked-station table, the called lists and the flags. Other
// threads read the state and the flags, which are atomic, and copies of the two tables, taken
// under their own small lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ale/words/ale_word.h"
#include "db/ale_chars.h"
#include "db/database.h"

namespace vesk {

enum AleLinkState : int {
  ALE_STATE_NULL = 0,
  ALE_STATE_SCANNING_STOPPED = 1,
  ALE_STATE_SCANNING = 2,
  ALE_STATE_PAUSE_SCAN = 3,
  ALE_STATE_PAUSE_SCAN_SYNC = 4,
  ALE_STATE_LISTEN_BEFORE_CALL = 5,
  ALE_STATE_IND_WAIT_COMPLETION_OF_RESPONSE = 6,
  ALE_STATE_IND_WAIT_COMPLETION_OF_CALL = 7,
  ALE_STATE_IND_WAIT_COMPLETION_OF_ACK = 8,
  ALE_STATE_IND_WAIT_ACK = 9,
  ALE_STATE_IND_WAIT_RESPONSE = 10,
  ALE_STATE_LINKED_IDLE = 11,
  ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME = 12,
  ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_ACK = 13,
  ALE_STATE_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE = 14,
  ALE_STATE_IND_LINKED_WAIT_ACK = 15,
  ALE_STATE_IND_LINKED_WAIT_RESPONSE = 16,
  ALE_STATE_LINKED_BRINGING_DOWN_LINK = 17,
  ALE_STATE_NET_WAIT_COMPLETION_OF_RESPONSE = 18,
  ALE_STATE_NET_WAIT_COMPLETION_OF_CALL = 19,
  ALE_STATE_NET_WAIT_COMPLETION_OF_ACK = 20,
  ALE_STATE_NET_WAIT_ACK = 21,
  ALE_STATE_NET_WAIT_RESPONSE = 22,
  ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME = 23,
  ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_ACK = 24,
  ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE = 25,
  ALE_STATE_NET_LINKED_WAIT_ACK = 26,
  ALE_STATE_NET_LINKED_WAIT_RESPONSE = 27,
  ALE_STATE_LISTEN_BEFORE_TWAS_SOUND = 28,
  ALE_STATE_LISTEN_BEFORE_TIS_SOUND = 29,
  ALE_STATE_TWAS_SOUND_IN_PROGRESS = 30,
  ALE_STATE_TIS_SOUND_IN_PROGRESS = 31,
};
inline constexpr int kAleLinkStateCount = 32;

inline constexpr int ALE_SCAN_MODE_STOPPED = 1;
inline constexpr int ALE_SCAN_MODE_SCANNING = 2;

inline constexpr int ALE_SIGNALLING_NORMAL = 0;
inline constexpr int ALE_SIGNALLING_ALTERNATE = 1;  // AQC-ALE words

// CallType: the kind of call this station is making.
enum AleCallType : int {
  ALE_CALL_INDIVIDUAL = 1,  // also a linked frame and a clear
  ALE_CALL_NET = 2,
  ALE_CALL_GROUP = 3,
  ALE_CALL_ANYCALL = 4,
  ALE_CALL_ALLCALL = 5,
  ALE_CALL_POLL = 7,
  ALE_CALL_INLINK = 9,
};

inline constexpr int kLinkedTableSize = 20;
inline constexpr int kCalledListSize = 20;

inline constexpr const char* kLinkedScript = "LINKED.DAT";
inline constexpr const char* kUnlinkedScript = "UNLINKED.DAT";
inline constexpr const char* kLinkBatchFile = "linkup.bat";

// One entry of the linked-station table: the station's name and its other-address record
// (-1 when the station has no record), and when a frame of the station was last heard
// (monotonic ms; its entry's time when none was).
struct LinkedEntry {
  bool used = false;
  int other_index = -1;
  char name[kAddressFieldSize]{};
  int64_t heard_ms = 0;
};

// What the link state tells the command layer above it; the station's wiring binds them.
struct LinkHooks {
  // The status bar's refresh by the reports (report_refresh_status_bar), which also writes
  // the state trace. Empty: the state trace only.
  std::function<void()> refresh_status_bar;
  // Runs a command script ("LINKED.DAT", "UNLINKED.DAT").
  std::function<void(const char* script)> run_script;
  // The data link: a link with `peer` is entered (the data link's addresses are set and it is
  // enabled; `new_link`: made by a call just answered or acknowledged, not entered again after
  // a frame sent in it), left (disabled and reset), or abandoned by the operator.
  std::function<void(const char* peer, bool new_link)> data_link_up;
  std::function<void()> data_link_down;
  std::function<void()> data_link_abort;
  // The data link confirmed (`delivered`) or failed a message to `peer`: the operator's pending
  // report for that station, if any (a failed message is never reported sent).
  std::function<void(bool delivered, const std::string& peer)> data_link_message_done;
  // A link cleared or timed out, its line written: the external TNC is reset.
  std::function<void()> link_cleared;
  // Whether the data link has a transfer under way that its own timers will end if the peer
  // stays silent: the link is not inactive meanwhile. Empty: none.
  std::function<bool()> data_link_transfer_timed;
};

struct LinkState {
  std::atomic<int> state{ALE_STATE_NULL};  // until ale_link_init
  // When the state last changed (station's monotonic ms): where a wait in it began.
  int64_t state_since_ms = 0;
  std::atomic<int> return_state{ALE_STATE_SCANNING_STOPPED};
  std::atomic<int> scan_mode{ALE_SCAN_MODE_STOPPED};
  int last_state_shown = -1;
  std::atomic<int> call_type{ALE_CALL_INDIVIDUAL};
  std::atomic<int> call_class{0};
  std::atomic<int> frame_kind{0};
  std::atomic<int> signalling_mode{ALE_SIGNALLING_NORMAL};

  // Flags that other layers set for the machine.
  std::atomic<int> in_frame{0};
  // When the last frame for this station was heard (monotonic ms; on the worker), whose, and
  // whether it named this station alone (a net's or a group's frame asks its answers in slots).
  int64_t frame_for_me_ms = INT64_MIN;
  std::string frame_for_me_from;
  bool frame_for_me_alone = false;
  std::atomic<int> ack_wait{0};

  // Tables. Keeps apart the engine's worker, which changes them, and the threads
  // that read them: the audio thread (whether a link stands), the window's thread (the data bar's
  // address, the call dialogs) and the command executor (the LINKED listing).
  std::mutex tables_mutex;
  std::array<LinkedEntry, kLinkedTableSize> linked{};
  // When a frame of this station inside the link last went unanswered (monotonic ms; 0: none).
  int64_t unanswered_ms = 0;
  std::array<std::array<char, kAddressFieldSize>, kCalledListSize> called{};

  // The activity time-out ran out while the link was busy (a frame on the air, a transfer of
  // the data link's under way): it is checked again each second, and starts anew once the
  // link is idle.
  std::atomic<bool> activity_held{false};  // also cleared by keying on other threads
  // When the current hold by a serial-tone transmission heard began (INT64_MIN: none).
  int64_t serial_tone_held_since_ms = INT64_MIN;

  // Channel-return request: 0 none, 1 armed, 2 moved.
  std::atomic<int> channel_return_request{0};
  std::atomic<int> channel_return_saved{0};

  LinkHooks hooks;
};

LinkState& link_state();

// Entry point and start.
void ale_link_event(int event);
// The handler of one event: the common steps around the state's own handling.
void ale_link_handle_event(int event);
// What follows every step of the link, also one made outside an event (the transmitter's answer
// to a key held for the channel): a call or text held for the exchange goes once it has ended,
// and the status bar shows the state.
void ale_link_step_done();
void ale_link_init();

// Queries.
int ale_link_state();
// The name of a link state 0-31 ("SCANNING STOPPED"), or "UNKNOWN STATE".
const char* ale_link_state_name(int state);
// "State = NAME" of the current link state when state tracing is on.
void ale_trace_state();
// Sets the state; the transitions call it before any action that can raise an event.
void ale_set_link_state(int state);
int ale_return_state();
void ale_set_return_state(int state);
int ale_scan_mode();
void ale_set_scan_mode(int mode);
int ale_is_linked();
int ale_link_ready();
int ale_is_idle();
int ale_signalling_mode();
void ale_set_signalling_mode(int mode);
int ale_call_type();
void ale_set_call_type(int type);
int ale_call_class();
void ale_set_call_class(int cls);
int ale_frame_kind();
void ale_set_frame_kind(int kind);
void ale_refresh_status_bar();
// Forgets the last state shown, so the next event refreshes the status bar.
void ale_forget_state_shown();

// Flags.
int ale_in_frame();
// Whether what this station sends now is its turn after a frame for it (the next data block
// after the acknowledgement of the last): that frame named this station alone (after a frame to
// a net or a group, every member would take the turn at once) and came from a station it is
// linked with or calls now, within `within_ms`, the frame goes to stations of this station's
// link only (a call to others, a net's name among them, opens an exchange of its own), and
// nothing was heard on the channel or sent by this station since (another station's
// transmission, or this station's own answer, took that turn).
bool ale_turn_after_frame_for_me(int64_t within_ms);
int ale_ack_wait();
void ale_ack_wait_set(int value);
void ale_track_in_frame(int event);

// Linked-station table.
void ale_linked_add(const char* address);
int ale_linked_absent(const char* address);
int ale_linked_has(const char* address);
void ale_linked_remove(const char* address);
void ale_linked_clear();
// Ends the link with every station still in the table, each with its TIME OUT line: the link is
// left, or a fresh call starts, with no clear heard from it or sent to it. No station leaves the
// table without a line.
void ale_linked_time_out_left();
int ale_linked_count();
// A frame whose caller is `caller` was heard: the linked station it names (by its whole name,
// or else by its first three characters, as a caller word cut short reads) was heard now.
void ale_linked_heard(const char* caller);
// A frame this station sent inside the link went unanswered (a handshake failed).
void ale_linked_unanswered();
// Removes the linked stations not heard for `period_ms` and returns their names. The one
// heard last stays while this station's frames have not gone unanswered since it was heard:
// a quiet link is ended by the link's own time-out. Once a frame went unanswered it times out
// too; the station's own frames, which restart that time-out, do not keep a link with no one
// heard on it.
AddressList ale_linked_drop_unheard(int64_t period_ms);
// Names of the stations in table order, at most `max` of them; returns how many.
int ale_linked_names(char (*out)[kAddressFieldSize], int max);
AddressList ale_linked_name_list();
// The LINKED command's text; also written to the log.
std::string ale_print_linked();

// Called list.
void ale_called_clear();
void ale_called_add(const char* address);
void ale_called_add_all(const AddressList& addresses);
void ale_called_remove(const char* address);
AddressList ale_called_list();
void ale_called_from_linked();

// Channel-return request.
void ale_channel_return_arm();
void ale_channel_meet();
void ale_channel_return();
void ale_channel_return_cancel();
int ale_channel_return_request();

// Composite steps.
void ale_return_to_scan();
void ale_stop_link_timers();
// Tunes the radio to channel n of the table.
void ale_tune_channel(int n);
void ale_enter_linked();
// The same after a frame of this station's inside a link that asked no answer: the link was up
// already, so the linked script does not run again.
void ale_reenter_linked();
void ale_return_to_linked();
void ale_leave_link();
// "LINKED.DAT" or "UNLINKED.DAT", then "linkup.bat" when `batch` is on.
void ale_run_link_scripts(const char* script, int batch);
// A link with `address` cleared, or the link timed out (with one station of it: `address`,
// the link as a whole: no name): writes CLEARED or TIME OUT, then runs the link_cleared hook.
void ale_link_cleared(const char* address);
void ale_link_station_timed_out(const char* address);
void ale_link_timed_out();

}  // namespace vesk
