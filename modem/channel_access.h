// Channel access: when the station may open an exchange on its channel. What opens one (a call,
// a sounding, a text, a clear, a serial-tone transmission that starts the station's turn) waits
// until nothing has been heard on the channel (ALE tones or words, a serial-tone transmission,
// also one heard without its preamble) for longer than the turnaround in which the answer to
// it is due, after listening long enough to detect a transmission already under way. The
// station's own transmission counts as heard: the answer to it is due at its end. An answer in
// its slot does not wait.
//
// The audio thread notes each received block; the transmitter's paths (the link state
// machine's key, the serial-tone modem's next message) ask how long to wait.
#pragma once

#include <cstdint>
#include <mutex>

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
};

ChannelAccessState& channel_access();

// One received block on `channel` at `now_ms`: `transmitting` while the station's own
// transmission is on the air (it hears nothing), `heard` when the block carries a signal.
void channel_access_block(int channel, int64_t now_ms, bool transmitting, bool heard);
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
// then (heard without a pause long enough) is busy, and the transmission is not sent.
inline constexpr int64_t kChannelWaitLongestMs = 30000;
// Two stations that waited for the same transmission's end would key together at its end, each
// deaf to the other: one that had to wait draws a number of steps (0 to kChannelSpreadSteps - 1)
// of this length to wait longer still, each long enough for a station to key and be detected.
inline constexpr int64_t kChannelSpreadStepMs = 1200;
inline constexpr int kChannelSpreadSteps = 4;
// The spread drawn for this station (deterministic on simulated time, from its own address).
int64_t channel_access_draw_spread_ms();
// The same for the current channel now.
int64_t channel_access_wait_ms();

}  // namespace vesk
