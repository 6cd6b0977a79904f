// Call set-up and link termination: the engine's entry points for everything this station
// initiates. Each classifies the target, prepares the frame addresses, the message section and
// the computed waits, chooses the channel (by link quality while scanning) and starts the
// matching initiate event, so that the link state machine takes over.
//
// The entry points run on the engine's worker, as the state machine does: a caller on another
// thread (the window, the host port, the data link) hands its call over with engine_call, so
// no two callers mix their calls and none changes the call state while a transition reads it.
#pragma once

#include <array>
#include <deque>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "ale/link/channel_choice.h"

namespace vesk {

struct FrameSection;

enum CallClass : int {
  CALL_CLASS_INDIVIDUAL = 1,
  CALL_CLASS_NET = 2,
  CALL_CLASS_GROUP = 3,
  CALL_CLASS_ANYCALL = 4,
  CALL_CLASS_ALLCALL = 5,
  CALL_CLASS_NULL_ADDRESS = 8,  // "@@@"
  CALL_CLASS_INLINK = 9,        // "?@?"
  CALL_CLASS_NOT_CALLABLE = 10,
};

inline constexpr int kCallInitiateDelayMs = 100;
inline constexpr int kNullAddressTwrMs = 2000;
inline constexpr int kNullAddressTtMs = 3000;

// The station the call is addressed to: an other-address record, or a built-in record of a
// pseudo address ("@?@", "@@?", "?@?", "@@@") with its own reply and tune times.
struct CallPeer {
  int other_index = -1;
  bool pseudo = false;
  std::array<char, 16> address{};
  int twr_ms = 0;
  int tt_ms = 0;
};

// What the operator asked for while the station was in an exchange with another station, kept
// until the exchange is over: an AMD, a call, or a clear.
// A text held with the call before it (a DTM or DBM text) goes with it.
enum class HeldKind { Amd, Call, Clear, DtmText, DbmText };
inline bool is_text(HeldKind k) { return k == HeldKind::DtmText || k == HeldKind::DbmText; }
struct HeldAmd {
  AddressList addresses;
  std::string text;
  HeldKind kind = HeldKind::Amd;
  // A text from the message dialog is given again as the dialog gave it: with acknowledgement
  // or broadcast, the link cleared once it is sent or not, in AQC-ALE or not.
  bool dialog = false;
  bool broadcast = false;
  bool clear_when_sent = false;
  bool aqc = false;
};
inline constexpr std::size_t kHeldAmdMax = 16;

struct CallSetupState {
  // The channels this call tries, in order, the next entry and the rounds left.
  std::array<int, kCallChannelsMax> channels{};
  int channel_count = 0;
  int channel_next = 0;
  int attempts_left = 0;
  CallPeer peer;
  int peer_net = -1;
  // The last text sent inside the link (an AMD) and the stations it went to: its automatic
  // retry goes to them, and its failure names them. Traffic blocks sent in the link leave it.
  std::string inlink_text;
  AddressList inlink_addresses;
  // The AMD text the call under way carries and the stations it goes to: a link made answers
  // it, and a call that fails or is dropped says it failed.
  std::string call_text;
  AddressList call_addresses;
  std::array<char, 16> poll_address{};
  std::array<char, 16> first_address{};
  std::atomic<int> binary_message{0};
  std::deque<HeldAmd> held_amd;
  bool exchange_seen = false;  // the link state was in an exchange at the last look
  // When the last call was asked for (monotonic ms): inside a link, traffic is not handed
  // over until its initiate has been taken, whose expiry may already be queued.
  int64_t call_asked_ms = -1000000;
};

CallSetupState& call_setup();

// Classifies a call's address list, rewriting it in place: a net becomes its members (the own
// slot left out), a group keeps only the known stations (each unknown one is logged).
int ale_classify_call(AddressList& addresses);

void ale_place_call(const AddressList& addresses, const char* message);
// An AQC-ALE operation's call to the called list already set (a coded AMD, an order) from
// outside a link starts as every call does: AQC-ALE signalling, the own address of the channel,
// the call's class and peer, the answers awaited. Inside a link it changes nothing.
void ale_begin_operation_call();
void ale_call_address(const char* address, const char* message);
// Both are true when the message was queued; an unknown address is logged and nothing is sent.
// `reply_words`: the words each reply carries beyond its addresses (an acknowledgement of ARQ
// traffic), which a net's reply slots make room for.
bool ale_send_in_link(const AddressList& addresses, const char* message, int reply_words = 0);
bool ale_send_amd_linked(const char* address, const char* message);
// The AMD retry: the text the last in-link send kept, again to the stations it went to, ending
// with TIS. False (nothing sent) when no station is linked any more or no text is kept.
bool ale_resend_amd_linked();
// An AMD: in the link when one is up, otherwise in a call. While the station is in a call,
// handshake or sounding with another station, the AMD is held (and said so in the log) and
// given again once that exchange is over; more than kHeldAmdMax waiting are refused.
void ale_send_amd(const AddressList& addresses, const char* text);
// Whether a call asked for is still to be taken by the link (its initiate is under way).
bool ale_call_initiate_pending();
// After each link event: when an exchange has just ended, the oldest held AMD is posted.
void ale_release_held_amd();
// Everything held is dropped (a KILL, the station's shut-down), each AMD, call and text with a
// line naming it and `why`; so is an AMD sent inside the link and not answered yet.
void ale_held_drop_all(const char* why);
void ale_send_amd_address(const char* address, const char* text);
// A text with acknowledgement asked for right after a call that was held: it is held too, and
// given with that call. True when held.
bool ale_hold_text_with_call(bool dbm, const std::string& destination, const std::string& text);
// The same for the message dialog's text (with acknowledgement or broadcast, clearing the link
// once sent or not): held with the call held just before it and given again as the dialog gave
// it. True when held.
bool ale_hold_dialog_text_with_call(const HeldAmd& text);
// A call or a clear asked for during a handshake or an exchange of the link is held, as an AMD
// is, and given again once it is over: the exchange's frames are composed from the call state
// that a new call or clear would change, and the state that sends them would drop its initiate.
void ale_terminate_link(const AddressList& addresses, const char* message);
void ale_terminate_address(const char* address, const char* message);

// Message sections. `push` is one of the section queue pushers; 1 when a section was queued.
// `to`: a link message's station or net (FrameSection::to).
int ale_queue_message(const char* text, int (*push)(FrameSection*), const char* to = nullptr);
int ale_queue_binary_message(const std::vector<uint8_t>& data, int (*push)(FrameSection*), const char* to = nullptr);
void ale_set_binary_message(int on);
void ale_queue_motd();

void ale_global_allcall(int channel, const char* message);
void ale_selective_allcall(int channel, const char* selector, const char* message);
void ale_global_anycall(int channel, const char* message);
void ale_selective_anycall(int channel, const char* selector, const char* message);

void ale_start_poll(const char* address, int channel);
void ale_poll_answer();
void ale_start_twas_sounding(int channel);
void ale_start_tis_sounding(int channel);

void ale_abort();
// The station's transmission was cut from outside its course (the sound output lost, the
// operator's unkey, the options reset): a call, sounding or frame under way (or about to be
// keyed) ends as a KILL ends it, the transmitter released first, and a call the station was
// placing is reported failed. Nothing happens while the station only scans or holds a quiet
// link, unless `keying_refused` (a frame was to be keyed while what carries it was lost).
void ale_transmission_cut(bool keying_refused = false);
void ale_toggle_scanning();
void ale_reset_modem();

// Steps to the call's next channel, tuning the radio to it. 1 when the channels are used up
// (or the entry names no channel), 0 otherwise; 0 without a step when not scanning or linked.
int ale_next_call_channel();
// The call-failed event for the transfer queue and the FAILED line with the called addresses.
void ale_call_failed();
// The FAILED line with the called addresses, and the AMD text the call carried said failed.
void ale_log_call_failed();
// The station called answered: the AMD text of the call under way has reached it.
void ale_call_text_answered();
// This station links as the answering one (its call given up for another's, say): the AMD text
// its own call carried reached no one, and is said failed.
void ale_call_text_not_answered();

// The other-address index of the station being called, or -1 (a pseudo address, no call).
int ale_call_peer_index();


}  // namespace vesk
