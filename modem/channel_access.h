// Channel access: when the station may key, one rule for every request. What opens an exchange
// (a call, a sounding, a text, a clear, a serial-tone transmission that starts the station's
// turn) waits until nothing has been heard on the channel (ALE tones or words, a serial-tone
// transmission, also one heard without its preamble) for longer than the turnaround in which the
// answer to it is due, after listening long enough to detect a transmission already under way,
// and until the answer slots of a net or group call heard between others have passed. Several
// requests held for the same channel each wait a number of slots they draw once it frees, and
// listen again, so that they do not key together (channel_access_hold_ms). The station's own
// transmission counts as heard: the answer to it is due at its end. An answer in its slot, and a
// frame inside the station's own link in its own turn (right after its peer's frame for it), do
// not wait. What is heard is charged to the channel it was heard on.
//
// The audio thread notes each received block; the transmitter's consumer alone asks how long a
// request it holds waits (radio/transmitter.h), and gives it up at the longest.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vesk {

// Nothing heard for this long: the answer to the last transmission heard has had its turn.
inline constexpr int64_t kChannelQuietMs = 2000;
// A channel listened to for this long: a serial-tone transmission under way, its preamble
// missed, has been detected (the receiver's window fills, then two blocks agree).
inline constexpr int64_t kChannelListenMs = 1500;

struct ChannelAccessState {
  uint64_t random_state = 0;  // the spread's draws (the feed's thread)
  bool random_seeded = false;
  // The audio thread writes the three together; the keying paths read them together (a new
  // channel read with the old channel's times would let a key go before the listen on it).
  std::mutex lock;
  int channel = -1;  // the channel the times below are for
  // Since when the station has listened to it (tuned to it, or its own transmission ended).
  int64_t listening_since_ms = 0;
  // When something was last heard on it (or the station's own transmission last went out).
  int64_t heard_ms = 0;
  // When another station's signal was last heard on it (the station's own transmission aside),
  // and since when it had been heard without a break or the end of a frame decoded in it (the
  // transmission's start, as heard); whether a frame's end was decoded since it was last heard.
  int64_t others_heard_ms = 0;
  int64_t others_from_ms = 0;
  bool others_frame_ended = false;
  // The station the last frame decoded in that transmission was addressed to (empty: none yet),
  // and whether it was decoded after the frame end that ends the transmission (it begins the next).
  std::string others_to;
  bool others_to_after_end = false;
  // Until when the answer slots of a net or group call heard between others hold the channel
  // `reserved_channel` (its quiet spells included; INT64_MIN: none): kept while the station
  // listens elsewhere meanwhile.
  int reserved_channel = -1;
  int64_t reserved_until_ms = INT64_MIN;
  // The radio is still being told the channel (channel_access_tuning).
  bool tuning = false;
};

ChannelAccessState& channel_access();

// One received block on `channel` at `now_ms`: `transmitting` while the station's own
// transmission is on the air (it hears nothing), `heard` when the block carries a signal.
void channel_access_block(int channel, int64_t now_ms, bool transmitting, bool heard);
// The radio is being told its channel (`tuning`: commands paced by its family still wait), or
// the last of them has left: until then it is not on the channel the station shows, so nothing
// heard counts for it and its listen before a key has not begun; it begins when the tune ends.
void channel_access_tuning(bool tuning);
// A net or group call heard on `channel` between others holds it for its answer slots and its
// acknowledgement until `until_ms` (INT64_MIN: no longer): what opens an exchange there waits
// for that too.
void channel_access_reserve(int channel, int64_t until_ms);
// A frame heard on `channel` ended (its end decoded): what is heard after it is another
// transmission, whatever ran into it (an answer in its slot ends with its frame).
void channel_access_frame_end(int channel);
// A frame heard on `channel` is addressed to `address` (its TO address decoded).
void channel_access_frame_to(int channel, const char* address);
// An answer slot of a net or group call: where it begins after the call's end was heard, and how
// long the answer in it lasts.
struct AnswerSlot {
  int start_ms = 0;
  int length_ms = 0;
};
// The answers of a net or group call: when the call's end was heard (INT64_MIN: not known), the
// slots before a station's turn, and the station they answer, the caller (empty: not known).
struct SlotSchedule {
  int64_t call_end_ms = INT64_MIN;
  std::vector<AnswerSlot> earlier;
  std::string answers_to;
  bool known() const { return call_end_ms != INT64_MIN; }
};
// Whether an answer due now in its turn after the slots `schedule` on `channel` would go over
// another station's transmission that is none of that call's answers: one heard for longer than
// it takes to hear it (kChannelHearMs) by the time the key is made (`key_lead_ms` from now), or
// one that ended within the turnaround, that did not begin at an answer slot of the call, ran on
// past the end of the answer in the slot it began at, or carried a frame addressed to another
// station than the caller. The answer goes in its slot only: with its slot taken it is not sent.
bool channel_access_slot_taken(int channel, int64_t now_ms, int64_t key_lead_ms, const SlotSchedule& schedule);
// How long it takes to hear that another station transmits.
inline constexpr int64_t kChannelHearMs = 1000;

// How long what opens an exchange on `channel` waits from `now_ms`: 0 when it may go now.
// `after_tune`: also until the channel has been listened to long enough since it was tuned
// (what stops on a channel to open an exchange there: a call, a sounding); a station that sends
// from the channel it stands on, scanning or not (the serial-tone modem), waits only for quiet.
// `more_quiet_ms`: quiet for that much longer still.
int64_t channel_access_wait_ms(int channel, int64_t now_ms, bool after_tune = true, int64_t more_quiet_ms = 0);
// When something was last heard on `channel` (or the station's own transmission last went out
// there): INT64_MIN when nothing was, or the station listens to another channel.
int64_t channel_access_heard_ms(int channel);
// The longest what opens an exchange waits for the channel to be free: a channel never free by
// then is busy, and the transmission is not sent (channel_access_log_busy says so). A frame
// inside the station's own link in its own turn is not held at all, and a clear waits for its
// turn or the free channel as long as the link stands.
inline constexpr int64_t kChannelWaitLongestMs = 30000;
// Two stations that waited for the same transmission's end would key together at its end, each
// deaf to the other: one that had to wait draws a number of slots (1 to kChannelSpreadSteps) of
// this length to wait longer still. A slot is long enough for a station that keys at its start
// to be heard before the next begins (from the decision to key to its sound detected elsewhere,
// about 0.8 s with the radio's lead); none is drawn at the channel's freeing itself, which is
// the turn of the station whose exchange goes on. Six slots: two held stations meet in one
// draw of six (with four, one of four; a busy net met that often enough to lose its texts).
inline constexpr int64_t kChannelSpreadStepMs = 1500;
inline constexpr int kChannelSpreadSteps = 6;
// The spread drawn for this station (deterministic on simulated time, from its own address).
int64_t channel_access_draw_spread_ms();

// A request held for the channel (a frame's key, a serial-tone message): since when it waits,
// and the slots it drew once the channel freed.
struct ChannelHold {
  int64_t since_ms = INT64_MIN;  // INT64_MIN: not held
  int64_t spread_ms = -1;        // -1: none drawn since the channel was last heard busy
  bool contended = false;        // it waited for what others sent: it draws its slots
  bool looked = false;           // the rule has looked at it once
  bool held() const { return since_ms != INT64_MIN; }
  // How long it has been held at `now_ms` (0 when it is not).
  int64_t held_ms(int64_t now_ms) const { return held() ? now_ms - since_ms : 0; }
  // Whether it has waited its longest (kChannelWaitLongestMs).
  bool spent(int64_t now_ms) const { return held_ms(now_ms) >= kChannelWaitLongestMs; }
  void end() { *this = ChannelHold{}; }
};

// The rule for every request that opens an exchange on `channel` at `now_ms`: how long it waits
// still (0: it keys now). It waits for the channel free (channel_access_wait_ms); one that had
// to wait for what others sent then waits the slots it draws and listens again, so that two held
// requests do not key together at the end of what held them; heard busy again, it draws again
// once it frees. One that comes while others' slots after such an end still run (within
// kChannelSpreadSteps slots of its quiet) draws its own too: keyed at once, it would meet the
// held request keyed in its slot. A request keyed or given up ends its hold. (Held only by the station's own
// transmission, or by the listen after tuning, it draws nothing: no one else waited for that.)
int64_t channel_access_hold_ms(ChannelHold& hold, int channel, int64_t now_ms, bool after_tune = true);

// A request given up because the channel was not free within its longest: the line that says
// so (the one place it is written).
void channel_access_log_busy();

}  // namespace vesk
