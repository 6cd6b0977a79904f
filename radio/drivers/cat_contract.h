// The contract between the radio command drivers and radio control.
//
// A builder formats exactly one command and hands it to the radio port's paced output queue
// (`cat_send`, which is `radio_send`); a reply entry reads one terminated frame and
// acknowledges the command in flight (`cat_ack`, `cat_nak`). The queue lets one command out
// per reply, or one per reply timeout when the radio does not answer. The pauses a sequence
// keeps between its commands are `radio_pause_ms` (radio/serial_output.h).
//
// While recording is switched on, every command that a builder hands over and every answer
// is kept (catgen and the golden tests read the bytes and the pauses between them on
// simulated time); the station does not record.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "db/database.h"
#include "radio/serial_lane.h"

namespace vesk {

// The longest command a slot of the radio port's ring holds.
inline constexpr int kCatCommandMax = 49;
// Pacing: the reply time after which the command in flight is dropped, and the pauses that
// sequences take between their commands.
inline constexpr int kRadioReplyTimeoutMs = 50;
inline constexpr int kStepPauseMs = 100;
inline constexpr int kSequencePauseMs = 200;

// One command as a builder forms it.
struct CatCommand {
  uint8_t bytes[kCatCommandMax] = {};
  int length = 0;
  bool overflow = false;  // a byte did not fit: the command is refused, never sent cut

  CatCommand& put(uint8_t b) {
    if (length < kCatCommandMax) bytes[length++] = b;
    else overflow = true;
    return *this;
  }
  CatCommand& put(const char* text) {
    while (*text != '\0') put(static_cast<uint8_t>(*text++));
    return *this;
  }
  std::string text() const { return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)); }
  bool operator==(const CatCommand& o) const {
    return length == o.length && std::memcmp(bytes, o.bytes, static_cast<std::size_t>(length)) == 0;
  }
};

// What a reply entry does with one frame.
enum class CatReply { Ignore, Ack, Nak };

struct CatRecord {
  struct Sent {
    int64_t ms;  // station clock, when the command was handed over, after the pauses its sequence kept
    std::vector<uint8_t> bytes;
  };
  std::atomic<bool> on{false};
  // The engine worker sends and counts replies (a plug-in radio library may answer on its own
  // thread; the shut-down sends on the thread that stops the station); a test or catgen reads.
  std::mutex lock;
  std::vector<Sent> sent;
  int acks = 0, naks = 0;  // acknowledgements and refusals the reply entries gave
};
CatRecord& cat_record();
// Keeps a command written past the builders (the shut-down steps) while recording, at the
// sequence time of `lane`.
void cat_record_sent(SerialLane lane, const uint8_t* bytes, int length);

// Queues one command on the radio port in `lane` (`radio_send`), whole whatever its length.
int cat_send(SerialLane lane, const uint8_t* bytes, int length);
// A built command; one that overflowed its builder is refused with a log line (result -1).
int cat_send(SerialLane lane, const CatCommand& c);
// Writes one command outside the queue and without the reply timer (`radio_send_now`): at once,
// or when the pauses the sequence of `lane` kept before it have run.
int cat_send_now(SerialLane lane, const CatCommand& c);
// Whether a raw command the operator sends the radio is the key command `key` (1) or the unkey
// `unkey` (-1), 0 for any other: compared byte for byte, trailing CR and LF left out of each (the
// operator's line end, or the family's own terminator). A command of no bytes matches nothing.
int cat_raw_key(const uint8_t* bytes, int length, const CatCommand& key, const CatCommand& unkey);
// The next slot of the radio port's command ring (`radio_slot_next`), as a scratch buffer
// for text builders.
uint8_t* cat_slot_next();
// The command in flight was answered (or refused): `radio_send_ack` / `radio_send_nak`.
void cat_ack();
void cat_nak();
// Starts the radio model's own timer (EV_RADIO_CONFIG_TIMER) for `ms`; its expiry reaches the
// family's timer step on the engine worker. False when no timer is wired (a tool, a bare
// test): the caller then pauses instead.
bool driver_start_timer(int ms);

// The configured radio type (`db_get_radio_type`), bounded to 0 .. 154: "ALE.DAT" may hold
// anything, and anything else reads as 0 (no radio type known). While a `DriverTypeScope`
// lives, the type it names.
int driver_radio_type();
// While one lives, the radio operations (keying, release, replies) speak `type` whatever the
// options now say: a radio being replaced is released with its own commands.
class DriverTypeScope {
 public:
  explicit DriverTypeScope(int type);
  ~DriverTypeScope();
  DriverTypeScope(const DriverTypeScope&) = delete;
  DriverTypeScope& operator=(const DriverTypeScope&) = delete;

 private:
  int saved_;
};
// Nonzero when the radio's preset commands are switched off (the options' radio
// preconfiguration switch).
int driver_preconfig_disabled();

// The remembered-channel rule of the tune builders: the receive frequency always goes out;
// the receive mode only when no channel is remembered or the remembered one's receive mode
// differs. The reference points into the channel table, so the comparison reads the
// remembered channel's current mode. Several threads tune; the reference is atomic.
struct RememberedChannel {
  std::atomic<const ChannelRecord*> channel{nullptr};

  // The driver's forget-channel step (set-up and most fixed commands).
  void forget() { channel.store(nullptr); }
  // True when the tune to `next` must send the mode; remembers `next` either way.
  bool tune_needs_mode(const ChannelRecord* next) {
    const ChannelRecord* before = channel.exchange(next);
    return before == nullptr || next == nullptr || before->rx_mode != next->rx_mode;
  }
};

// The common tune builder: the channel's receive frequency, then (by the rule above) its
// receive mode, through the family's two builders.
template <class SendFreq, class SendMode>
int driver_tune_channel(RememberedChannel& memory, const ChannelRecord* ch, SendFreq send_freq, SendMode send_mode) {
  if (ch == nullptr) return 0;
  int r = send_freq(static_cast<uint32_t>(ch->rx_freq_hz));
  if (memory.tune_needs_mode(ch)) r = send_mode(ch->rx_mode);
  return r;
}

}  // namespace vesk
