#include "datalink/fs1052_binding.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <type_traits>
#include <utility>
#include <variant>

#include "ale/engine/data_link_items.h"
#include "ale/engine/engine_queue.h"
#include "ale/dispatch/api_dispatch.h"
#include "ale/engine/requests.h"
#include "ale/engine/events.h"
#include "ale/engine/timer.h"
#include "ale/frames/address_match.h"
#include "ale/frames/frame_sections.h"
#include "ale/frames/pid_dispatch.h"
#include "ale/frames/rx_parser.h"
#include "ale/link/ale_timing.h"
#include "ale/link/call_setup.h"
#include "ale/link/link_state.h"
#include "ale/messages/file_transfer.h"
#include "datalink/async_framing.h"
#include "datalink/fs1052_link.h"
#include "datalink/xfer_queue.h"
#include "db/log.h"
#include "db/options.h"
#include "modem/sound_card.h"
#include "platform/hook.h"
#include "platform/station.h"

namespace vesk {

namespace {

// The modem mode the link last chose for its transmissions: set and read in the link's steps,
// on the thread that runs its work.
struct TxMode {
  std::string mode = "600S";
};

void port_transmit(std::vector<uint8_t> bytes);
void port_receiver_reset();

struct Fs1052Binding {
  Fs1052Link link;
  TxMode tx_mode;
  Fs1052ModemHooks modem;
  std::atomic<bool> opened{false};  // read by the tick, which may run on past a close
  // The link's ticks are counted by the tick, on whatever thread runs it, and played on the
  // link by the thread that runs its work, before the work posted after them. The link needs
  // the worker only on the tick at which it acts (a timer runs out, its poll falls due): that
  // tick posts a DataLinkTicksDue, and the ticks before it are played late, in one go. The lock
  // keeps apart the thread that runs the ticks (the engine's worker; the tick thread during the
  // start), the threads that post the link's work (the audio thread, the command executor) and
  // the thread that runs that work.
  std::mutex tick_mutex;
  uint64_t ticks_posted = 0;
  uint64_t ticks_played = 0;  // written by the thread that runs the link's work
  uint64_t wake_at_tick = 1;  // the tick at which the link next acts (kNothingDue: none)
  bool due_posted = false;    // a DataLinkTicksDue waits on the engine's queue
  // Origin of each transmission on the modem, oldest first: true for the link's own, whose
  // ends advance the link; false for asynchronous sends. The lock keeps apart the threads that
  // send (the engine's worker, the command executor) and the audio thread, which ends each.
  std::mutex tx_mutex;
  std::deque<bool> tx_origin;
  AsyncDeframer deframer;  // the audio thread's, which hands it the received bytes
  // The peer whose ALE link is cleared once the failures of the transfers ended with it are
  // reported (fs1052_modem_withdrawn); empty when none.
  // Why the modem refused a transmission of the link's, set during the link's step (by the
  // thread running it) and acted on right after it.
  std::string refused_why;
  // Keeps apart the thread running the link's work, which ends the transfers, and the audio
  // thread, which clears the link at the end of the transmission on the air.
  std::mutex release_mutex;
  std::string release_peer;
  // The transfers ended while the modem's transmission was on the air: the clear waits for
  // that transmission's end, so that it is keyed whole after it.
  bool clear_after_tx_end = false;
  // The number of the station's next message handed to the link or queued for it: each message
  // is named by its own in the lines that report it.
  std::atomic<int> next_message_id{0};
  // The peer each message was handed to the link for, by number (kept for the reports on it).
  std::mutex addressee_mutex;
  std::map<int, std::string> addressees;

  // What the link asks of the modem side.
  Fs1052Binding() {
    link.hooks.transmit = port_transmit;
    link.hooks.receiver_reset = port_receiver_reset;
    link.hooks.set_mode = [this](const char* mode_name) { tx_mode.mode = mode_name; };
    link.hooks.trace = [](const std::string& text) { log_printf("%s", text.c_str()); };
    link.hooks.room_for = [this](int bytes) { return room_for(bytes); };
    // A linked station heard only on the serial-tone modem (a long transfer) is still there.
    link.hooks.station_heard = [](const std::string& name) { ale_linked_heard(name.c_str()); };
  }

  // The download folder's free space, for each message announced to this station.
  std::function<int64_t()> download_space = [] {
    std::error_code ec;
    const std::filesystem::space_info info = std::filesystem::space(station().dir() / kDownloadFolder, ec);
    return ec ? int64_t{-1} : static_cast<int64_t>(info.available);
  };

  bool room_for(int bytes) {
    const int64_t free = download_space ? download_space() : -1;
    if (free < 0 || free >= bytes) return true;
    log_printf("[%s][%s][FS-1052: MESSAGE OF %d BYTES FROM %s REFUSED: %lld BYTES FREE IN %s]\n",
               log_time_stamp().c_str(), log_current_channel_stamp().c_str(), bytes,
               log_field_text(link.remote_address()).c_str(), static_cast<long long>(free), kDownloadFolder);
    return false;
  }
};

Fs1052Binding& binding() { return station().state<Fs1052Binding>(); }

constexpr uint64_t kNothingDue = UINT64_MAX;

// The link's work waits on the engine's queue while the worker runs (or the start-up stands
// for it). With no worker (a stepped harness, after the worker's end) the engine's owner runs
// it at once, and another thread's waits on the queue for the owner.
bool runs_at_once() {
  bool worker_running = false;
  {
    EngineCalls& c = api_state().calls;
    std::lock_guard<std::mutex> lock(c.mutex);
    worker_running = c.worker_running;
  }
  return !worker_running && engine_on_owner();
}

void play_ticks(Fs1052Binding& b, uint64_t target) {
  uint64_t played;
  {
    std::lock_guard<std::mutex> lock(b.tick_mutex);
    played = b.ticks_played;
  }
  if (played >= target) return;
  // An idle link's ticks (hours of them, after a quiet night) go in one step.
  for (; played < target; ++played) {
    if (b.link.ticks_until_due() == kFs1052NothingDue) {
      b.link.skip_idle_ticks(target - played);
      played = target;
      break;
    }
    b.link.timer_tick();
  }
  std::lock_guard<std::mutex> lock(b.tick_mutex);
  b.ticks_played = played;
}

void end_transfers(Fs1052Link& l, const std::string& why, bool refused);

// After the link has run: the tick at which it next acts, a DataLinkTicksDue when that tick
// was already counted, and what it has to report, each indication as an item of its own.
void after_link_ran(Fs1052Binding& b) {
  // A transmission the modem refused during the step ends the transfers, as the next step.
  while (!b.refused_why.empty()) {
    std::string why;
    why.swap(b.refused_why);
    end_transfers(b.link, why, true);
  }
  const int ahead = b.link.ticks_until_due();
  const uint64_t wake = ahead == kFs1052NothingDue ? kNothingDue : b.ticks_played + static_cast<uint64_t>(ahead);
  bool sooner = false;
  bool due_now = false;
  uint64_t stamp = 0;
  {
    std::lock_guard<std::mutex> lock(b.tick_mutex);
    sooner = wake < b.wake_at_tick;
    b.wake_at_tick = wake;
    if (!b.due_posted && b.ticks_posted >= wake) {
      b.due_posted = due_now = true;
      stamp = b.ticks_posted;
    }
  }
  if (due_now) engine_queue_post(DataLinkWork{stamp, DataLinkTicksDue{}});
  // Whoever runs the ticks waits for the link's next act: it learns of a sooner one.
  if (sooner) timer_wake_tick();
  Fs1052Indication ind;
  while (b.link.pop_indication(&ind)) engine_queue_post(std::move(ind));
}

// Hands the request to the link: on the engine's queue, or at once on the owner with no worker.
void post(DataLinkRequest request) {
  Fs1052Binding& b = binding();
  if (runs_at_once()) {
    uint64_t ticks;
    {
      std::lock_guard<std::mutex> lock(b.tick_mutex);
      ticks = b.ticks_posted;
    }
    DataLinkWork work{ticks, std::move(request)};
    fs1052_run_work(work);
    return;
  }
  // The ticks whose time has come are counted before the work, so it follows them.
  timer_catch_up();
  DataLinkWork work;
  {
    std::lock_guard<std::mutex> lock(b.tick_mutex);
    work.ticks_before = b.ticks_posted;
  }
  work.request = std::move(request);
  engine_queue_post(std::move(work));
}

bool modem_transmit(std::vector<uint8_t> bytes, const std::string& mode, bool from_link, bool answer = false) {
  Fs1052Binding& b = binding();
  if (!b.modem.transmit) {
    log_printf("[%s][%s][MODEM ERROR: NO SERIAL-TONE MODEM, %zu BYTES NOT SENT]\n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str(), bytes.size());
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(b.tx_mutex);
    b.tx_origin.push_back(from_link);
  }
  if (b.modem.transmit(std::move(bytes), mode, answer)) return true;
  std::lock_guard<std::mutex> lock(b.tx_mutex);
  b.tx_origin.pop_back();
  return false;
}

// The messages under way end with the reason (see fs1052_modem_withdrawn); `refused`: the
// link's last transmission never reached the modem, so no end of it will come.
void end_transfers(Fs1052Link& l, const std::string& why, bool refused) {
  if (l.tx_slots_in_use() == 0 && l.rx_slots_in_use() == 0) return;
  const std::string peer = l.remote_address();
  log_printf("[%s][%s][FS-1052 ERROR: %s: TRANSFER WITH %s ENDED, LINK CLEARED]\n", log_time_stamp().c_str(),
             log_current_channel_stamp().c_str(), why.c_str(), log_field_text(peer).c_str());
  Fs1052Binding& b = binding();
  // What the modem still holds of the link's transmissions goes too.
  const bool on_air = b.modem.on_air && b.modem.on_air();
  if (b.modem.tx_abort) b.modem.tx_abort();
  l.reset();
  if (refused) l.tx_complete();
  std::lock_guard<std::mutex> lock(b.release_mutex);
  b.release_peer = peer;
  b.clear_after_tx_end = on_air;
}

// After the failures that end_transfers reported: the ALE link with the peer is cleared, on
// the engine's worker.
void release_link() {
  Fs1052Binding& b = binding();
  std::string peer;
  {
    std::lock_guard<std::mutex> lock(b.release_mutex);
    if (b.clear_after_tx_end) return;  // fs1052_modem_tx_end clears it
    peer.swap(b.release_peer);
  }
  if (!peer.empty()) engine_request_wait(ClearLink{{peer}, ""});
}

void port_transmit(std::vector<uint8_t> bytes) {
  // A transmission that cannot reach the air ends the transfers at once. The link is in the
  // middle of a step: the end runs as the next one.
  const Fs1052ModemHooks& modem = binding().modem;
  if (const std::string why = modem.refusal ? modem.refusal() : std::string(); !why.empty()) {
    binding().refused_why = why;
    return;
  }
  // A transmission the modem refused never ends: the link's retries take over.
  modem_transmit(std::move(bytes), binding().tx_mode.mode, true, binding().link.transmission_answers());
}

void port_receiver_reset() {
  if (const Fs1052ModemHooks& m = binding().modem; m.rx_reset) m.rx_reset();
}

void put_text(int c) { ale_rx_text_put(c); }
void flush_text() { ale_rx_text_flush(); }

void indication_line(const char* what, const Fs1052Indication& ind) {
  log_printf("[%s][FS-1052 %s %s]\r\n", log_time_stamp().c_str(), what, log_field_text(ind.first).c_str());
}

// A line per series that moved a message on, and the window's status: the bytes the peer
// acknowledged (sending) or the bytes received in order (receiving), of the message's.
void progress_line(const Fs1052Indication& ind) {
  const bool sending = ind.type == FS_IND_TX_PROGRESS;
  const std::string peer = log_field_text(ind.first);
  if (sending)
    log_printf("[%s][FS-1052 Sending ID %d %s: %d of %d bytes acknowledged]\r\n", log_time_stamp().c_str(), ind.id,
               peer.c_str(), ind.done, ind.total);
  else
    log_printf("[%s][FS-1052 Receiving %s: %d of %d bytes received]\r\n", log_time_stamp().c_str(), peer.c_str(),
               ind.done, ind.total);
  display_post_transfer_progress(std::string(sending ? "FS-1052 TX " : "FS-1052 RX ") + std::to_string(ind.done) + "/" +
                                 std::to_string(ind.total));
}

// The confirmation says what the peer received: the message, of its size; a file's fate (saved
// or refused there) is told by the peer's report, which follows.
void confirm_line(const Fs1052Indication& ind) {
  const std::string peer = log_field_text(ind.first);
  std::string what;
  if (ind.first_byte == PID_FILE_FRAME) what = " (a file: " + peer + "'s report says whether it was saved)";
  if (ind.first_byte == PID_FILE_REPORT) what = " (this station's report on a file received)";
  log_printf("[%s][FS-1052 Message Confirm ID %d %s] message of %d bytes received by %s%s\r\n",
             log_time_stamp().c_str(), ind.id, peer.c_str(), ind.total, peer.c_str(), what.c_str());
}

}  // namespace

Fs1052ModemHooks& fs1052_modem_hooks() { return binding().modem; }

void fs1052_open() {
  int32_t values[10];
  db_get_m110_params(values);
  fs1052_configure(values);
  binding().opened = true;
}

void fs1052_close() { binding().opened = false; }

void fs1052_configure(const int32_t v[10]) {
  DataLinkConfigure c;
  std::copy(v, v + 10, c.values.begin());
  post(c);
}

void fs1052_send_message(const uint8_t* data, int length, int priority, int id, int broadcast) {
  post(DataLinkSend{std::vector<uint8_t>(data, data + (length > 0 ? length : 0)), priority, id, broadcast});
}

void fs1052_set_own_address(const char* text) { post(DataLinkAddress{DataLinkAddress::Own, text ? text : ""}); }

void fs1052_set_remote_address(const char* text) { post(DataLinkAddress{DataLinkAddress::Remote, text ? text : ""}); }

void fs1052_set_link_addresses() {
  fs1052_set_own_address(ale_channel_own_address().c_str());
  const char* remote = ale_first_called_address();
  if (remote && remote[0]) fs1052_set_remote_address(remote);
}

void fs1052_enable() { post(DataLinkControl::Enable); }
void fs1052_new_link() { post(DataLinkControl::NewLink); }
void fs1052_disable() { post(DataLinkControl::Disable); }
void fs1052_disable_on_kill() { post(DataLinkControl::Kill); }
void fs1052_reset_link() { post(DataLinkControl::Reset); }
void fs1052_call_failed() { post(DataLinkControl::CallFailed); }

void fs1052_modem_withdrawn(const std::string& why) { post(DataLinkModemWithdrawn{why}); }

void fs1052_tick() {
  Fs1052Binding& b = binding();
  if (!b.opened) return;
  if (runs_at_once()) {
    uint64_t ticks;
    {
      std::lock_guard<std::mutex> lock(b.tick_mutex);
      ticks = ++b.ticks_posted;
      // Before the link's next act the tick is only counted: the link's next work plays it.
      if (ticks < b.wake_at_tick) return;
    }
    play_ticks(b, ticks);
    after_link_ran(b);
    return;
  }
  uint64_t stamp = 0;
  {
    std::lock_guard<std::mutex> lock(b.tick_mutex);
    stamp = ++b.ticks_posted;
    if (b.due_posted || stamp < b.wake_at_tick) return;
    b.due_posted = true;
  }
  engine_queue_post(DataLinkWork{stamp, DataLinkTicksDue{}});
}

int m110_send_async(const uint8_t* data, std::size_t length) {
  std::vector<uint8_t> framed;
  if (!m110_async_frame(data, length, &framed)) {
    log_printf("[%s][%s][MODEM ERROR: ASYNC MESSAGE OF %zu BYTES REFUSED, AT MOST %zu FIT]\n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str(), length, kAsyncMaxMessage);
    return -1;
  }
  std::string mode = db_get_data_rate();
  if (mode.empty()) mode = "600S";
  return modem_transmit(std::move(framed), mode, false) ? 0 : -1;
}

int fs1052_next_message_id() { return binding().next_message_id++; }
int fs1052_message_ids_given() { return binding().next_message_id.load(); }

int64_t fs1052_frames_for_me() { return binding().link.frames_for_me(); }

std::map<int, std::string> fs1052_message_addressees() {
  Fs1052Binding& b = binding();
  std::lock_guard<std::mutex> lock(b.addressee_mutex);
  return b.addressees;
}

int xfer_send_modem_payload(const uint8_t* data, std::size_t length, int broadcast) {
  switch (db_get_data_link_mode()) {
    case kDataLinkAsync: return m110_send_async(data, length) == 0 ? 1 : 0;
    case kDataLinkFs1052:
      fs1052_send_message(data, static_cast<int>(length), 0, fs1052_next_message_id(), broadcast);
      return 1;
    default: return 0;
  }
}

// A message for a station other than the one the ALE link stands with, or than the one the
// data link has messages under way with, waits in the transfer queue until that link has
// ended (the queue then calls its station): handed to the link now, it would turn the
// exchange under way to the other station. True when it was queued (or refused there).
namespace {

bool waits_for_other_link(const std::string& destination, const uint8_t* data, std::size_t length) {
  if (db_get_data_link_mode() != kDataLinkFs1052 || destination.empty()) return false;
  std::string other;
  if (ale_linked_count() > 0 && ale_linked_has(destination.c_str()) == 0) {
    const AddressList linked = ale_linked_name_list();
    other = linked.empty() ? std::string() : linked.front();
  } else if (const Fs1052Link& l = binding().link;
             l.tx_slots_in_use() + l.rx_slots_in_use() > 0 && l.remote_address() != destination) {
    other = l.remote_address();
  }
  if (other.empty()) return false;
  log_printf("[%s][%s][FS-1052: MESSAGE FOR %s WAITS FOR THE END OF THE LINK WITH %s]\n", log_time_stamp().c_str(),
             log_current_channel_stamp().c_str(), log_field_text(destination).c_str(), log_field_text(other).c_str());
  xfer_queue_add_message(destination.c_str(), data, static_cast<int>(length), 0);
  return true;
}

}  // namespace

int xfer_send_modem_payload_to(const char* destination, const uint8_t* data, std::size_t length, int /*id*/) {
  if (db_get_data_link_mode() == kDataLinkFs1052 && destination != nullptr && destination[0] != '\0') {
    if (waits_for_other_link(destination, data, length)) return 1;
    fs1052_set_remote_address(destination);
  }
  return xfer_send_modem_payload(data, length, 0);
}

namespace {

// The text (at most 10,000 characters) as a modem payload. The data-type byte tells a
// FED-STD-1052 receiver what a message holds; an asynchronous receiver prints every character
// it gets, so there the text goes alone.
std::vector<uint8_t> modem_text_payload(const std::string& text) {
  std::vector<uint8_t> payload;
  payload.reserve(text.size() + 1);
  if (db_get_data_link_mode() != kDataLinkAsync) payload.push_back(PID_TEXT);
  payload.insert(payload.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(text.size(), 10000)));
  return payload;
}

}  // namespace

int xfer_send_modem_text(const std::string& text, int broadcast) {
  if (!xfer_text_check(text.substr(0, 10000), db_get_data_link_mode() == kDataLinkAsync ? "MODEM" : "FS-1052")) return 0;
  const std::vector<uint8_t> payload = modem_text_payload(text);
  return xfer_send_modem_payload(payload.data(), payload.size(), broadcast);
}

int xfer_send_modem_text_to(const std::string& destination, const std::string& text) {
  if (!xfer_text_check(text.substr(0, 10000), db_get_data_link_mode() == kDataLinkAsync ? "MODEM" : "FS-1052")) return 0;
  const std::vector<uint8_t> payload = modem_text_payload(text);
  return xfer_send_modem_payload_to(destination.c_str(), payload.data(), payload.size(), 0);
}

namespace {

// Whether a text for `to` on the FED-STD-1052 link goes in an immediate-call request.
bool fs1052_text_needs_a_call(const std::string& to) {
  if (ale_is_idle() == 1) return true;
  const int state = ale_link_state();
  if (ale_linked_count() > 0 || state < ALE_STATE_LISTEN_BEFORE_CALL) return false;
  const bool calling = state == ALE_STATE_LISTEN_BEFORE_CALL || state == ALE_STATE_IND_WAIT_COMPLETION_OF_CALL ||
                       state == ALE_STATE_IND_WAIT_COMPLETION_OF_ACK || state == ALE_STATE_IND_WAIT_RESPONSE;
  return !(calling && to == ale_first_called_address());
}

}  // namespace

void xfer_modem_text_request(const SendModemText& request) {
  const std::string& to = request.destination;
  if (db_get_data_link_mode() != kDataLinkAsync && fs1052_text_needs_a_call(to)) {
    log_stamped_line("FS-1052 IMMEDIATE MODE INDIVIDUAL CALL LINK");
    xfer_queue_request_text(to, request.text);
    return;
  }
  xfer_set_dest_address(to.c_str());
  xfer_select_modem_path();
  if (db_get_data_link_mode() == kDataLinkAsync) {
    xfer_send_modem_text(request.text, 0);
    return;
  }
  if (request.broadcast) {
    // A broadcast is sent as asked, at once: the transfer queue holds acknowledged messages only.
    fs1052_set_remote_address(to.c_str());
    xfer_send_modem_text(request.text, 1);
    return;
  }
  // The link's remote address becomes the destination, unless the text waits for another link.
  xfer_send_modem_text_to(to, request.text);
}

void fs1052_modem_rx_start() {
  if (db_get_data_link_mode() == kDataLinkAsync) return;
  post(DataLinkRxBegin{});
}

void fs1052_modem_rx_byte(uint8_t byte) {
  // In ASYNC mode every decoded byte is data for the deframer: none of them is a frame.
  if (db_get_data_link_mode() == kDataLinkAsync) {
    m110_deframe_byte(binding().deframer, byte, put_text, flush_text);
    return;
  }
  post(DataLinkRxByte{byte});
}

void fs1052_modem_rx_end() {
  if (db_get_data_link_mode() != kDataLinkAsync) return;
  ale_rx_text_flush();
}

namespace {

// The end of the modem's transmission: played to its end (`whole`) or cut short.
void modem_tx_ended(bool whole) {
  Fs1052Binding& b = binding();
  {
    std::string peer;
    {
      std::lock_guard<std::mutex> lock(b.release_mutex);
      if (b.clear_after_tx_end) peer.swap(b.release_peer);
      b.clear_after_tx_end = false;
    }
    // Posted: this is the audio thread, which must not wait for the worker.
    if (!peer.empty()) engine_request(ClearLink{{peer}, ""});
  }
  bool from_link = false;
  {
    std::lock_guard<std::mutex> lock(b.tx_mutex);
    if (b.tx_origin.empty()) return;
    from_link = b.tx_origin.front();
    b.tx_origin.pop_front();
  }
  if (from_link) post(DataLinkTxComplete{whole});
}

}  // namespace

void fs1052_modem_tx_end() { modem_tx_ended(true); }

void fs1052_modem_tx_cut() {
  // The transmissions the modem dropped end together with the one on the air: one end, the
  // link's own when any of them was. None of them played whole.
  Fs1052Binding& b = binding();
  {
    std::lock_guard<std::mutex> lock(b.tx_mutex);
    bool from_link = false;
    for (bool own : b.tx_origin) from_link = from_link || own;
    b.tx_origin.clear();
    b.tx_origin.push_back(from_link);
  }
  modem_tx_ended(false);
}

void fs1052_run_work(DataLinkWork& work) {
  Fs1052Binding& b = binding();
  Fs1052Link& l = b.link;
  if (std::holds_alternative<DataLinkTicksDue>(work.request)) {
    std::lock_guard<std::mutex> lock(b.tick_mutex);
    b.due_posted = false;
  }
  play_ticks(b, work.ticks_before);
  std::visit(
      [&l, &b](auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, DataLinkConfigure>) {
          const auto& v = r.values;
          l.configure(Fs1052Config{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
        } else if constexpr (std::is_same_v<R, DataLinkSend>) {
          if (r.broadcast == 0) {
            std::lock_guard<std::mutex> lock(b.addressee_mutex);
            b.addressees[r.id] = l.remote_address();
          }
          l.send_message(r.data.data(), static_cast<int>(r.data.size()), r.priority, r.id, r.broadcast);
        } else if constexpr (std::is_same_v<R, DataLinkAddress>) {
          if (r.which == DataLinkAddress::Own) l.set_own_address(r.text.c_str(), static_cast<int>(r.text.size()));
          else l.set_remote_address(r.text.c_str(), static_cast<int>(r.text.size()));
        } else if constexpr (std::is_same_v<R, DataLinkControl>) {
          switch (r) {
            case DataLinkControl::Enable: l.enable(); break;
            case DataLinkControl::NewLink: l.new_connection(); break;
            case DataLinkControl::Disable: l.disable(); break;
            case DataLinkControl::Kill: l.disable(true); break;
            case DataLinkControl::Reset: l.reset(); break;
            case DataLinkControl::CallFailed:
              if (!l.active()) l.disable();
              break;
          }
        } else if constexpr (std::is_same_v<R, DataLinkRxBegin>) {
          l.rx_begin();
        } else if constexpr (std::is_same_v<R, DataLinkRxByte>) {
          l.rx_byte(r.byte);
        } else if constexpr (std::is_same_v<R, DataLinkTxComplete>) {
          l.tx_complete(r.whole);
        } else if constexpr (std::is_same_v<R, DataLinkModemWithdrawn>) {
          end_transfers(l, r.why, false);
        }
        // DataLinkTicksDue: its ticks were played above.
      },
      work.request);
  after_link_ran(b);
}

void fs1052_report_indication(DataLinkIndication& ind) {
  switch (ind.type) {
    case FS_IND_CONNECT_CONFIRM: indication_line("Connect Confirm", ind); break;
    case FS_IND_CONNECT: indication_line("Connect Indication", ind); break;
    case FS_IND_DISCONNECT: indication_line("Disconnect Indication", ind); break;
    case FS_IND_DISCONNECT_CONFIRM: indication_line("Disconnect Confirm", ind); break;
    case FS_IND_RX_DATA:
      // What arrived goes where the ALE side's receptions go (the file reports queued for
      // the sender, the data path).
      display_post_transfer_progress({});
      xfer_select_modem_path();
      xfer_dispatch_pid(ind.data.data(), ind.data.size(), ind.first.c_str());
      timer_start(TimerOwner::Link, EV_TWT_TIMER, ale_twt_period_ms());
      break;
    case FS_IND_MESSAGE_CONFIRM:
    case FS_IND_MESSAGE_FAILED: {
      // The transfer queue and the operator's report go on with the link (the next call, a
      // clear).
      const bool confirmed = ind.type == FS_IND_MESSAGE_CONFIRM;
      xfer_queue_message_ended(confirmed ? XFER_EV_CONFIRMED : ind.last_part_aired ? XFER_EV_UNCONFIRMED : XFER_EV_FAILED,
                               ind.id);
      display_post_transfer_progress({});
      if (confirmed)
        confirm_line(ind);
      else if (ind.last_part_aired)
        // Its last part had gone on the air: the peer may hold it whole, or may not.
        log_printf("[%s][FS-1052 Message ID %d not confirmed %s] the link ended after its last part went on the air: "
                   "%d of %d bytes acknowledged\r\n",
                   log_time_stamp().c_str(), ind.id, log_field_text(ind.first).c_str(), ind.done, ind.total);
      else
        log_printf("[%s][FS-1052 Message ID %d failed %s]\r\n", log_time_stamp().c_str(), ind.id, log_field_text(ind.first).c_str());
      call_hook(link_state().hooks.data_link_message_done, confirmed, ind.first);
      release_link();
      break;
    }
    case FS_IND_TX_PROGRESS:
    case FS_IND_RX_PROGRESS: progress_line(ind); break;
    case FS_IND_RX_FAILED:
      display_post_transfer_progress({});
      log_printf("[%s][FS-1052 Message ID %d failed %s] %d of %d bytes received, dropped\r\n", log_time_stamp().c_str(),
                 ind.id, log_field_text(ind.first).c_str(), ind.done, ind.total);
      release_link();
      break;
    default: break;
  }
}

void fs1052_drop_all(const char* why) {
  Fs1052Link& l = binding().link;
  l.disable();
  Fs1052Indication ind;
  while (l.pop_indication(&ind)) {
    const std::string peer = log_field_text(ind.first);
    if (ind.type == FS_IND_MESSAGE_FAILED)
      log_printf("[%s][FS-1052 Message ID %d for %s dropped%s: %d of %d bytes acknowledged]\r\n",
                 log_time_stamp().c_str(), ind.id, peer.c_str(), why, ind.done, ind.total);
    else if (ind.type == FS_IND_RX_FAILED)
      log_printf("[%s][FS-1052 Message ID %d from %s dropped%s: %d of %d bytes received]\r\n", log_time_stamp().c_str(),
                 ind.id, peer.c_str(), why, ind.done, ind.total);
  }
}

std::function<int64_t()>& fs1052_download_space() { return binding().download_space; }

Fs1052Link& fs1052_station_link() { return binding().link; }

bool fs1052_transfer_timed() {
  Fs1052Binding& b = binding();
  return b.opened && b.link.active() && b.link.transfer_timed();
}

int64_t fs1052_ticks_until_due() {
  Fs1052Binding& b = binding();
  if (!b.opened) return -1;
  std::lock_guard<std::mutex> lock(b.tick_mutex);
  // A DataLinkTicksDue already queued brings the worker; until it has run, no tick needs it.
  if (b.due_posted || b.wake_at_tick == kNothingDue) return -1;
  return b.wake_at_tick > b.ticks_posted ? static_cast<int64_t>(b.wake_at_tick - b.ticks_posted) : 0;
}

}  // namespace vesk
