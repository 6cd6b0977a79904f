// The FED-STD-1052 data link: one object moving whole messages between two stations over the
// serial-tone modem, driven by three state machines that see the same events: the link state
// machine (LSM: calling, call acknowledged, link up), the message state machine (MSM: which
// message activity is under way) and the data state machine (DSM: series of data frames,
// acknowledgements, retries, rates, reassembly).
//
// The object is single-threaded: every call (received bytes, ticks, transmission complete,
// operations) must come from one thread at a time. The station runs it on the engine's worker
// (datalink/fs1052_binding.h).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ale/engine/data_link_items.h"
#include "datalink/fs1052_frames.h"
#include "datalink/fs1052_parser.h"

namespace vesk {

// Events, one numbering for the three machines.
enum Fs1052Event : int {
  FS_EV_DISCONNECT = 1,
  FS_EV_LINK_TIMER = 2,
  FS_EV_LINK_IDLE = 3,
  FS_EV_POLL = 4,
  FS_EV_TX_CONFIRMED = 6,
  FS_EV_RX_DELIVERED = 7,
  FS_EV_RECEIVING = 9,
  FS_EV_SENDING = 10,
  FS_EV_MSM_11 = 11,
  FS_EV_NO_TRAFFIC = 12,
  FS_EV_START_MESSAGE = 13,
  FS_EV_DROP = 14,
  FS_EV_ABORT = 15,
  FS_EV_CONTROL_FRAME = 16,
  FS_EV_DATA_FRAME = 17,
  FS_EV_SERIES_END = 18,
  FS_EV_UNEXPECTED = 20,
  FS_EV_BAD_CONTROL = 21,
  FS_EV_TX_COMPLETE = 22,
  FS_EV_CONTROL_TIMEOUT = 23,
  FS_EV_SERIES_TIMEOUT = 24,
  FS_EV_RX_REMAINING = 26,
  FS_EV_REQ_CONTROL = 27,
  FS_EV_REQ_SERIES = 28,
  FS_EV_REQ_BOTH = 29,
  FS_EV_SEND_CONTROL = 30,
  FS_EV_SEND_SERIES = 31,
  FS_EV_SEND_BOTH = 32,
};

enum Fs1052IndicationType : int {
  FS_IND_CONNECT_CONFIRM = 0,
  FS_IND_CONNECT = 1,
  FS_IND_DISCONNECT = 2,
  FS_IND_DISCONNECT_CONFIRM = 3,
  FS_IND_RX_DATA = 4,
  FS_IND_MESSAGE_CONFIRM = 5,
  FS_IND_MESSAGE_FAILED = 6,
  FS_IND_RX_FAILED = 7,  // a message from the peer, partly received, is lost (id: the peer's)
  FS_IND_TX_PROGRESS = 8,  // the peer acknowledged more of a message (done of total bytes)
  FS_IND_RX_PROGRESS = 9,  // a series of the peer's message ended short of its end (id: the peer's)
};

// What the link reports: the engine's data-link indication item, which the binding posts as it
// is (ale/engine/data_link_items.h; type: an Fs1052IndicationType).
using Fs1052Indication = DataLinkIndication;

// The ten configuration values, in their stored order.
struct Fs1052Config {
  int immediate = 0;          // 1: links go straight to LINK UP and are not dropped when idle
  int negotiation_mode = 0;   // sent in control frames
  int control_mode_pref = 0;  // stored only
  int arq_rate = 6;           // rate code of ARQ exchanges
  int bytes_per_frame = 100;  // 1-1023
  int retry_limit = 20;
  int trace = 0;              // 1: trace on
  int broadcast_rate = 6;
  int broadcast_repeats = 0;
  int lowest_bps = 75;        // lowest data rate for rate reduction
};

// What the link asks of the modem side: hooks bound by whoever builds the link.
struct Fs1052PortHooks {
  // Starts a modem transmission of these bytes (the modem side owns them from now on). It
  // calls Fs1052Link::tx_complete when the modem has sent them.
  std::function<void(std::vector<uint8_t> bytes)> transmit;
  // The modem restarts its synchronisation search.
  std::function<void()> receiver_reset;
  std::function<void(const char* mode_name)> set_mode;
  std::function<void(const std::string& text)> trace;
  // Whether a message of this many bytes, announced by the peer, can be kept; unbound, every
  // one can. One that cannot is refused at its announcement: the link is dropped, and the peer
  // fails the message at once instead of after sending it whole.
  std::function<bool(int bytes)> room_for;
  // A frame of a station's was heard: a control frame of the peer's (or a broadcast), a data
  // frame of the series the peer is sending. The station is there, whatever the ALE side heard.
  std::function<void(const std::string& station)> station_heard;
};

struct Fs1052Series {
  int relative = 0;
  int rate_code = 0;
  int interleaver_long = 0;
  int bytes_per_frame = 100;
  int frames = 0;
  bool operator==(const Fs1052Series&) const = default;
};

struct Fs1052MessageInfo {
  int size_bits = 0;
  int id = 0;
  int conn_id = 0;
  int priority = 0;
  int tx_next = 0;
  int rx_next = 0;
};

struct Fs1052MessageSlot {
  bool in_use = false;
  int broadcast = 0;
  int message_id = 0;
  int priority = 0;
  int user_id = 0;
  int size_bits = 0;
  int length = 0;
  int next_byte = 0;
  std::vector<uint8_t> data;
  int contiguous = 0;
  int repeats_left = 0;
  int64_t deadline_tick = -1;  // TX: the tick by which it is confirmed or failed (-1: not started)
  int reported = 0;            // RX: the contiguous bytes last reported as progress
  int aired = 0;               // TX: the end of the furthest frame the modem has played whole
};

// Reassembly of one direction: (offset, length) pairs, merged into a contiguous count.
struct Fs1052Reassembly {
  static constexpr int kPairs = 255;
  int offset[kPairs];
  int length[kPairs];
  Fs1052Reassembly() { clear(); }
  void clear();
  // Enters a run of bytes: a run that reaches `*contiguous` extends it (the frame that closes
  // a gap is always taken), one that touches a stored run merges with it. False, and nothing
  // changed, only when the run stands alone and all pairs hold runs of their own.
  bool add(int off, int len, int* contiguous);
};

struct Fs1052Timer {
  bool in_use = false;
  int event = 0;
  int period_ms = 0;
  int remaining_ms = 0;
  int64_t started_tick = -1;
};

inline constexpr int kFs1052Slots = 20;
inline constexpr int kFs1052NothingDue = std::numeric_limits<int>::max();
inline constexpr int kFs1052Timers = 10;
// Longest transmission: three syncs, a type 4 control frame, and a full series of the
// longest frames, each behind its two syncs (263,738 bytes).
inline constexpr int kFs1052MaxTransmission = 3 + kFs1052MaxControlFrame + kFs1052MaxSeriesFrames * (2 + kFs1052MaxDataFrame);

// The states of the three machines. Their numbers are the ones the trace prints.
enum class Fs1052LinkState : int {
  Idle = 0,
  Calling = 1,           // this station called
  CallAcknowledged = 2,  // the peer called
  LinkUp = 3,
};
enum class Fs1052MessageState : int {
  Idle = 0,
  Unused = 1,  // never entered
  Receiving = 2,
  Sending = 3,
  Msm11 = 4,  // entered on FS_EV_MSM_11 only, which nothing posts
};
enum class Fs1052DataState : int {
  Idle = 0,
  Receiving = 1,    // a series of the peer's is under way
  Announcing = 2,   // a control frame of this station waits for its answer
  AwaitingAck = 3,  // a series of this station waits for its acknowledgement
};

// Names of the rate records.
enum Fs1052RateIndex : int { FS_RATE_CONTROL = 0, FS_RATE_TX = 1, FS_RATE_PEER = 2, FS_RATE_RX = 3, FS_RATE_SPARE = 4 };

class Fs1052Link {
 public:
  Fs1052Link();
  Fs1052Link(const Fs1052Link&) = delete;
  Fs1052Link& operator=(const Fs1052Link&) = delete;

  // What the link asks of the modem side; unbound hooks are not called.
  Fs1052PortHooks hooks;

  void set_random_seed(uint64_t seed) { rng_ = seed ? seed : 1; }

  void init();
  void configure(const Fs1052Config& c);
  const Fs1052Config& config() const { return cfg_; }
  void set_own_address(const char* text, int length);
  void set_remote_address(const char* text, int length);
  std::string own_address() const { return std::string(own_, static_cast<std::size_t>(own_len_)); }
  std::string remote_address() const { return std::string(remote_, static_cast<std::size_t>(remote_len_)); }

  // Queues a message in a free TX slot; with all 20 busy it fails at once (type 6 indication).
  // Returns 0, or -1 when refused.
  int send_message(const uint8_t* data, int length, int priority, int user_id, int broadcast);
  void enable() { active_ = true; }
  // A new connection with the peer: each message partly received is dropped (reported) and
  // none counts as delivered already; a reception under way ends. Messages to send stay.
  void new_connection();
  // `killed`: the operator's KILL; a message whose last part had gone on the air by then is
  // reported so (last_part_aired): the peer may hold it whole.
  void disable(bool killed = false);
  void reset();
  bool active() const { return active_; }
  // How many received frames were addressed to this station (its control frames, and the data
  // frames of a message it receives): what the simulator's air monitor takes as heard for it.
  int64_t frames_for_me() const { return frames_for_me_; }

  // One byte from the modem's receiver.
  void rx_byte(uint8_t byte) { parser_.rx_byte(byte, frame_hooks_); }
  // The modem has found a new transmission: the parser starts hunting for its sync, so what
  // is left of a broken earlier one cannot swallow it.
  void rx_begin() { parser_.begin(); }
  // The modem has sent a transmission this link started; ignored when none is under way.
  // `whole`: its sound played to its end; otherwise it was cut short, and with it every
  // transmission of the link's still queued at the modem (one end stands for them all).
  void tx_complete(bool whole = true);
  // One 10 ms step of the protocol timers and the poll.
  void timer_tick();
  // Ticks from now until one at which timer_tick acts (a timer runs out, a message's deadline
  // comes, the poll falls due while it can start a message); at least 1, kFs1052NothingDue
  // when no tick would act. Ticks before it only count down.
  int ticks_until_due() const;
  // `n` ticks at which timer_tick would not act (ticks_until_due() is kFs1052NothingDue), in
  // one step: they move only the tick count and the poll's phase.
  void skip_idle_ticks(uint64_t n);

  // The oldest indication, or false when none waits (on the link's thread, as every call).
  bool pop_indication(Fs1052Indication* out);
  std::size_t indications_waiting();

  // Timers (also for the machines' own use).
  void timer_start(float seconds, int event);
  void timer_stop(int event);
  void timer_stop_all();
  bool timer_running(int event) const;

  // State for tests, traces and the binding.
  Fs1052LinkState lsm_state() const { return lsm_; }
  Fs1052MessageState msm_state() const { return msm_; }
  Fs1052DataState dsm_state() const { return dsm_; }
  int retry_counter() const { return retry_; }
  const Fs1052Rate& rate(int which) const { return rates_[which]; }
  int tx_slots_in_use() const;
  int rx_slots_in_use() const;
  // A transfer under way that the link's own timers end if the peer stays silent: a message
  // of this station's with its deadline running, or one of the peer's partly received while
  // the link timer runs.
  bool transfer_timed() const;
  int transmissions_outstanding() const { return tx_outstanding_; }
  // Whether the transmission being handed over (read in the transmit hook) is the answer to
  // the peer's frames just heard, which goes in its slot; one begun by this station's own
  // timers (a message started, a retry, the link's end) opens an exchange.
  bool transmission_answers() const { return tx_answers_; }
  // Rate steps (public for their tests).
  int step_up(int code) const;
  int step_down(int code) const;
  int timeout_code() const;
  int data_table_in_use() const;

  // What the receive parser hands over (through frame_hooks_).
  void on_control_frame(const Fs1052ControlFrame& f);
  void on_data_frame(const Fs1052DataFrame& f);
  void on_parser_event(int event);
  void on_receiver_reset();

 private:
  enum Kind { KIND_A, KIND_B, KIND_C, KIND_D, KIND_E, KIND_F, KIND_G, KIND_H, KIND_I, KIND_J, KIND_K };
  // What a kind of control frame carries: the series and message sections, its type (outside
  // modes 1 and 3, where every control frame is type 4) and the rate whose settings its
  // control frames take (-1: unchanged).
  struct ComposedSections {
    bool series = false, message = false;
    int type = 2;
    int rate_from = FS_RATE_TX;
  };

  void trace(const std::string& text);
  void tracef(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void post_indication(int type, const std::string& first, const std::string& second,
                       const std::vector<uint8_t>* data, int value, int id, int done = 0, int total = 0);
  void post_progress(int type, const Fs1052MessageSlot& s, int id);
  void push_indication(Fs1052Indication ind);
  void fail_all(int kind);
  void fail_tx_slots(bool killed = false);
  void fail_rx_slots();
  // A partly received message is dropped: reported (FS_IND_RX_FAILED, how far it had got) and
  // its slot freed.
  void drop_rx_slot(Fs1052MessageSlot& s);
  void free_slot(Fs1052MessageSlot& s);
  Fs1052MessageSlot* alloc_rx_slot(int message_id, int size_bits, int priority);
  Fs1052MessageSlot* tx_slot_by_id(int id);
  Fs1052MessageSlot* rx_slot_by_id(int id);
  Fs1052MessageSlot* best_tx_message();
  bool tx_complete_msg() const;
  bool rx_complete_msg() const;

  // Machines: each takes an event and hands it to the handler of its state.
  void dispatch_timer_event(int event);
  void lsm(int event, const Fs1052ControlFrame* f);
  void lsm_disconnect();
  void lsm_idle(int event, const Fs1052ControlFrame* f);
  void lsm_calling(int event, const Fs1052ControlFrame* f);  // Calling and CallAcknowledged
  void lsm_link_up(int event, const Fs1052ControlFrame* f);
  void lsm_past_idle(int event, const Fs1052ControlFrame* f);
  void msm(int event);
  void msm_idle(int event);
  void msm_unused(int event);  // Unused and Msm11
  void msm_receiving(int event);
  void msm_sending(int event);
  void dsm(int event, const Fs1052ControlFrame* cf, const Fs1052DataFrame* df);
  void dsm_idle(int event, const Fs1052ControlFrame* cf, const Fs1052DataFrame* df);
  void dsm_receiving(int event, const Fs1052ControlFrame* cf, const Fs1052DataFrame* df);
  void dsm_announcing(int event, const Fs1052ControlFrame* cf);
  void dsm_awaiting_ack(int event, const Fs1052ControlFrame* cf);
  bool retry_exhausted();
  bool keeps_announcement(const Fs1052ControlFrame& f) const;
  bool from_remote(const Fs1052ControlFrame& f) const;
  // An announcement of a new message too large to keep (room_for): answered by dropping the link.
  bool refuses(const Fs1052ControlFrame& f);
  // A message of this station's waits or goes, or the peer's is being received.
  bool exchange_under_way() const;
  void announce_if_preempted();
  void reset_machines();

  // Data state machine work.
  void choose_message();
  bool preempt();
  void build_series();
  void take_data_ack(const Fs1052ControlFrame& f);
  bool stalled(int acked);
  bool take_peer_message(const Fs1052ControlFrame& f);
  void take_message_reply(const Fs1052ControlFrame& f);
  void store_data_frame(const Fs1052DataFrame& f);
  void deliver_rx_message();
  void confirm_tx_message();
  // The control frame of `kind` into out_control_, in steps: the addresses and modes, what
  // the kind sets (the sections it carries, its type, the rate it goes at), the
  // acknowledgement, the series and the message.
  void compose(Kind kind);
  ComposedSections compose_kind(Kind kind, bool modes13);
  void address_control_frame(Fs1052ControlFrame& f) const;
  void fill_acknowledgement(Fs1052ControlFrame& o);
  void fill_series(Fs1052ControlFrame& o, bool series);
  void fill_message(Fs1052ControlFrame& o, bool message) const;
  void lower_tx_rate();
  void apply_advice(int which, int relative, int code, int interleaver_long);
  void set_rates_for_exchange();
  void clear_data_table();
  void forget_sent_series();

  // Air times.
  float air_time(int bits, const Fs1052Rate& r) const;
  static int frames_bits(int frames, int bytes_per_frame) { return frames == 0 ? 0 : frames * (bytes_per_frame * 8 + 88); }
  float control_timeout() const;
  float series_timeout() const;
  float rx_series_time() const;
  float retry_wait();
  void check_deadlines();
  float message_time_limit(const Fs1052MessageSlot& s) const;

  // Transmissions.
  void send_control();
  void send_series();
  void send_control_and_series();
  void append_control(std::vector<uint8_t>& out);
  void append_series(std::vector<uint8_t>& out);
  void transmit(std::vector<uint8_t> bytes);
  // The series just built goes to the modem with the next transmission: how far it takes its
  // message once played whole.
  void note_airing();

  Fs1052Config cfg_;
  Fs1052LinkState lsm_ = Fs1052LinkState::Idle;
  Fs1052DataState dsm_ = Fs1052DataState::Idle;
  Fs1052MessageState msm_ = Fs1052MessageState::Idle;
  int conn_id_ = 0;
  int negotiation_received_ = 0;
  float link_timeout_received_ = 60.0f;
  int control_mode_ = 0;
  float link_timeout_ = 60.0f;
  Fs1052MessageSlot* cur_tx_ = nullptr;
  Fs1052MessageSlot* cur_rx_ = nullptr;
  int flow_control_send_ = 0;
  int flow_control_received_ = 0;
  int message_index_ = 0;
  Fs1052Series rx_series_, announced_, tx_series_, prev_tx_series_;
  Fs1052Series announced_tx_series_;  // the series parameters last sent to the peer
  Fs1052MessageInfo info_report_, info_received_;
  uint8_t pending_bitmap_[32] = {};
  int ack_bit_send_ = 0;
  int ack_bit_expected_ = 0;
  int retry_ = 0;
  // While this station sends a message over a link up: the tick by which the peer must be
  // heard again (-1: none). It is the link time-out this station gives the peer in its control
  // frames, which the peer waits for it as a receiver: both ends give up alike.
  int64_t peer_heard_by_tick_ = -1;
  int stalled_acks_ = 0;  // acknowledgements in a row that released no frame
  int64_t frames_for_me_ = 0;
  char remote_[kFs1052MaxAddress + 2] = {};
  int remote_len_ = 0;
  char own_[kFs1052MaxAddress + 2] = {};
  int own_len_ = 0;
  Fs1052Reassembly tx_reassembly_, rx_reassembly_;
  std::vector<Fs1052DataFrame> data_table_;  // 255 records
  int series_frames_ = 0;  // frames numbered in the series last built
  // The series last sent: the message offset of the frame each sequence number carried (-1:
  // none) and their count. Acknowledgements are read against it, never against a series
  // rebuilt and renumbered since.
  int sent_offset_[256];
  int sent_frames_ = 0;
  Fs1052MessageSlot rx_slots_[kFs1052Slots];
  Fs1052MessageSlot tx_slots_[kFs1052Slots];
  Fs1052ControlFrame out_control_, saved_control_;
  Fs1052Rate rates_[5];
  Fs1052Timer timers_[kFs1052Timers];
  int64_t tick_count_ = 0;
  Fs1052Parser parser_;
  Fs1052FrameHooks frame_hooks_;  // the parser's hooks, bound to this link when it is built
  bool active_ = false;
  // Data frames name no station: they follow the control frame heard last, which this link
  // took (for this station, from its peer) or not (for another station, or from one other
  // than the peer: the series that follows is not this link's).
  bool series_for_me_ = true;
  int frames_acked_ = 0;
  int poll_ms_ = 0;
  bool req_control_ = false, req_series_ = false, req_both_ = false;
  // The transmission asked for last answers the peer's frames (see transmission_answers); the
  // one being handed over.
  bool answer_asked_ = false;
  bool tx_answers_ = false;
  bool expect_series_ = false;
  int tx_outstanding_ = 0;
  // For each transmission at the modem, oldest first: the message whose series it carries
  // (null: none, or the message has ended since) and the end of the furthest frame of it. A
  // message counts as on the air up to there once that transmission has played whole.
  struct Airing {
    Fs1052MessageSlot* slot = nullptr;
    int end = 0;
  };
  std::deque<Airing> tx_airing_;
  Airing next_airing_;  // the one the transmission being built carries
  uint64_t rng_ = 0x9E3779B97F4A7C15ull;
  // The last messages delivered (peer's id, size in bits, a digest of the bytes): one received
  // again whole (its acknowledgement was lost, and the peer sent it anew) is acknowledged but not
  // delivered twice. An announcement alone never counts as one of them: a peer that numbers
  // its messages from 0 again (after a KILL or a restart) announces a new message of the same
  // size under the same number.
  struct Delivered {
    int id = -1;
    int size_bits = -1;
    uint64_t digest = 0;
  };
  Delivered delivered_[16];
  int delivered_next_ = 0;
  void forget_delivered();
  // Queued and taken by the thread that runs the link's work (the engine's owner), as is the
  // rest of the link: the thread stopping the station drops those left once the worker has
  // ended and so is the owner then.
  std::deque<Fs1052Indication> indications_;
};

}  // namespace vesk
