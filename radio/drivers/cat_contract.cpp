#include "radio/drivers/cat_contract.h"

#include <vector>

#include "db/log.h"
#include "db/options.h"
#include "platform/station.h"
#include "radio/drivers/radio_types.h"
#include "radio/radio_events.h"
#include "radio/serial_output.h"
#include "radio/serial_queue.h"

namespace vesk {

CatRecord& cat_record() { return station().state<CatRecord>(); }

void cat_record_sent(SerialLane lane, const uint8_t* bytes, int length) {
  CatRecord& r = cat_record();
  if (!r.on.load()) return;
  // The sequence's time: a command handed over after a pause leaves when the pause has run.
  const int64_t now = radio_sequence_ms(lane);
  std::lock_guard<std::mutex> g(r.lock);
  r.sent.push_back({now, std::vector<uint8_t>(bytes, bytes + length)});
}

namespace {

void record_answer(bool ok) {
  CatRecord& r = cat_record();
  if (!r.on.load()) return;
  std::lock_guard<std::mutex> g(r.lock);
  ++(ok ? r.acks : r.naks);
}

}  // namespace

int cat_send(SerialLane lane, const uint8_t* bytes, int length) {
  if (length < 0) length = 0;
  // A command longer than a slot goes whole: the queue keeps it beside its slot.
  cat_record_sent(lane, bytes, length);
  return radio_send(lane, bytes, length);
}

int cat_send_now(SerialLane lane, const CatCommand& c) {
  if (c.overflow) return cat_send(lane, c);  // refused with its line
  // Written outside the queue when the pauses its sequence kept before it have run.
  cat_record_sent(lane, c.bytes, c.length);
  serial_sequence_then(lane, [bytes = std::vector<uint8_t>(c.bytes, c.bytes + c.length)](SerialLane) {
    radio_send_now(bytes.data(), static_cast<int>(bytes.size()));
  });
  return 0;
}

namespace {
// The length of `bytes` without its trailing CR and LF.
int without_line_end(const uint8_t* bytes, int length) {
  while (length > 0 && (bytes[length - 1] == '\r' || bytes[length - 1] == '\n')) --length;
  return length;
}
bool same_command(const uint8_t* bytes, int length, const CatCommand& c) {
  const int n = without_line_end(c.bytes, c.length);
  return n > 0 && !c.overflow && n == length && std::memcmp(bytes, c.bytes, static_cast<std::size_t>(n)) == 0;
}
}  // namespace

int cat_raw_key(const uint8_t* bytes, int length, const CatCommand& key, const CatCommand& unkey) {
  length = without_line_end(bytes, length);
  if (same_command(bytes, length, key)) return 1;
  if (same_command(bytes, length, unkey)) return -1;
  return 0;
}

uint8_t* cat_slot_next() { return radio_slot_next(); }

int cat_send(SerialLane lane, const CatCommand& c) {
  if (c.overflow) {
    log_printf("[%s][%s][RADIO ERROR: Command not sent. Longer than %d bytes.]\n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str(), kCatCommandMax);
    return -1;
  }
  return cat_send(lane, c.bytes, c.length);
}

void cat_ack() {
  record_answer(true);
  radio_send_ack();
}

void cat_nak() {
  record_answer(false);
  radio_send_nak();
}

bool driver_start_timer(int ms) {
  const auto& start = serial_queues().timers.start;
  if (!start) return false;
  start(EV_RADIO_CONFIG_TIMER, ms);
  return true;
}

namespace {
struct DriverTypeOverride {
  std::atomic<int> type{-1};  // -1: the configured type
};
DriverTypeOverride& type_override() { return station().state<DriverTypeOverride>(); }
}  // namespace

int driver_radio_type() {
  const int forced = type_override().type.load();
  const int t = forced >= 0 ? forced : db_get_radio_type();
  return radio_type_valid(t) ? t : 0;
}

DriverTypeScope::DriverTypeScope(int type) : saved_(type_override().type.exchange(type)) {}
DriverTypeScope::~DriverTypeScope() { type_override().type = saved_; }

int driver_preconfig_disabled() { return db_option_int(opt::RADIO_PRECONFIG_DISABLED); }

}  // namespace vesk
