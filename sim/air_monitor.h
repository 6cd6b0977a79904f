// The air monitor: what each simulated station puts on the air, checked against its key.
//
// The simulator tells it each station's key spans (when the station's radio was keyed and
// released, with the wire it was keyed on: radio type, radio port, the port whose lines key,
// and which lines; read from what the station wrote to its radio's ports, sim/air_wire.h, with
// the frequency and mode told there; for a station that no wire keys, its transmitter's VOX: each
// transmission of its sound) and its sound spans (the samples it played that are not
// silence, with the frequency the ether heard them on). At the end of the run it names every span that breaks
// the rules of a transmission:
//   sound-unkeyed  sound on the air while the station's radio was not keyed;
//   key-wire       a key released on another wire than it was keyed on;
//   key-silent     a key held past its lead that carried no sound (keys by hand and the
//                  tuner's key aside);
//   frequency      sound heard on another frequency than the one last put on the radio (or
//                  none put on it since its set-up), or a key while the frequency last put on
//                  the radio to transmit on is not the channel's transmit frequency;
//   mode           a key while the radio was last told another mode than the station shows
//                  (or none since its set-up, where its type takes a mode by command);
//   rx-frequency   a station listening (not keyed) while its radio was last told another
//                  frequency than the receive frequency of the channel it shows (or none since
//                  its set-up), for longer than its radio type takes to be told a channel;
//   key-lead       sound that starts later after its key than the lead allowed;
//   key-left-up    a key held longer than its sound with the lead and the tail allowed, or
//                  still down when the run and the station's shut-down are over;
//   listen         a key that is not an answer, begun more than kHearMs into another station's
//                  transmission that the station hears on that channel (arriving at
//                  kHeardSnrDb over its noise or more), or within kListenMs after one ended.
//                  An answer is the station's first key in its slot: within kAnswerMs after
//                  the end of a frame addressed to it (a data link's: of the serial-tone
//                  transmission it came in), or, where that frame gave it a slot (a
//                  net, group or any call), at the slot's time (its key up to its lead ahead,
//                  at most kSlotToleranceMs late) with nothing heard since the call but that
//                  call's other answers in their own slots (a transmission begun inside one of
//                  them is heard as that answer until it ends, and for kHearMs after); the
//                  caller's first key after its own net call is in its turn on the same terms,
//                  unless begun more than kHearMs into one of those answers. A key
//                  inside a serial-tone burst of its own link (one that carried frames
//                  addressed to it) is no answer.
// Sound that ends later than kMarginMs after its unkey is sound-unkeyed.
// It holds no station: the simulator reads the stations and hands it plain values.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vesk {

// The wire a station keys on.
struct SimKeyWire {
  int radio_type = 0;
  int radio_port = 0;
  int line_port = 0;  // the port whose RTS/DTR key (the radio port, or the alternate PTT port)
  bool rts = false, dtr = false;
  bool by_sound = false;  // no wire: the transmitter keys on the station's own sound (VOX)
  bool operator==(const SimKeyWire&) const = default;
  std::string text() const;
};

// What the simulator read at a key, besides its wire.
struct SimKeyFacts {
  // The transmit frequency last put on the radio: 0 where it is not known (no check),
  // kFreqNotTold where none was put on it since its set-up.
  int told_hz = 0;
  int told_other_hz = 0;  // a frequency the radio's other VFO was given, where either may transmit
  int rx_hz = 0;    // the channel's receive frequency, where the station listens
  // The channel's transmit frequency, where the station means to transmit: 0 where not known (no
  // check against what the radio was told).
  int shown_tx_hz = 0;
  // The mode last put on the radio: kModeNoCommand where the radio type takes none by command
  // (or it is not checked), kModeNotTold where it does and none was told since its set-up,
  // kModeOther for a mode other than the plain ones.
  int told_mode = kModeNoCommand;
  int shown_mode = 0;  // the mode of the channel the station shows
  int lead_ms = 0;     // how long the key may run ahead of its sound
  bool by_hand = false;  // keyed by the operator (a command line, the panel)
  bool tune = false;     // the tuner's key
  static constexpr int kModeNoCommand = -1;
  static constexpr int kModeNotTold = -2;
  static constexpr int kModeOther = -3;
  static constexpr int kFreqNotTold = -1;
};

struct SimViolation {
  std::string check;    // sound-unkeyed, key-wire, key-silent, frequency, rx-frequency, mode, key-lead, key-left-up, listen
  std::string station;
  int64_t at_ms = 0;    // when it began
  std::string text;     // the report line, without the check's name
};

class SimAirMonitor {
 public:
  // The margin around a key inside which sound is taken as keyed: the sound card hands the
  // ether whole blocks (26.25 ms), and the key is seen once per simulated millisecond, so a
  // key's first and last sample may sit a block's rounding away from the key's own edge.
  static constexpr int64_t kMarginMs = 5;
  // How long a key may stay down after its last sound: the blocks queued behind the last one
  // that carried sound (a serial-tone transmission's flush) play out past the card's delay,
  // then the transmission's end unkeys on the next tick.
  static constexpr int64_t kTailMs = 800;
  // A key begun more than this far into a transmission the station hears went over it: the
  // station needs this long to hear it (a transmission heard for less may have begun as the
  // station keyed).
  static constexpr int64_t kHearMs = 1000;
  // The channel is free once nothing was heard on it for this long.
  static constexpr int64_t kListenMs = 2000;
  // A transmission is heard while its level at the station, over the last kLevelBlocks blocks
  // the ether reports (26.25 ms each: about the 210 ms over which the station's tone test
  // judges the channel), is at least kHeardSnrDb over the station's noise in 3 kHz. The station
  // cannot hold the channel busy for less: its tone test needs an ALE tone about 3 dB over that
  // noise (in-band bins 8 times the out-of-band ones), and its word decoder, which holds the
  // channel while it is in sync, links every call in white noise at -3 dB but fewer than two
  // in three at -6 dB, and fewer still where fading takes tones out (a transmission arriving
  // about 10 dB under the noise in a fade went unnoticed, rightly). 0 dB lies between the two.
  static constexpr double kHeardSnrDb = 0;
  static constexpr int kLevelBlocks = 8;
  // An answer to a frame addressed to the station begins within this long after its end.
  static constexpr int64_t kAnswerMs = 2000;
  // How late after its slot's start an answer in a slot may key: two word times (the station
  // counts its slot from the same frame end, on a 10 ms tick).
  static constexpr int64_t kSlotToleranceMs = 261;
  // Sound that follows a VOX key's last sound within this long keeps it up: one transmission, as
  // the ether counts one (a transmission starts after 0.1 s of silence).
  static constexpr int64_t kVoxHangMs = 100;

  int add_station(std::string name);
  // Samples [from, to] (sample times, inclusive, 48 kHz) of station `index` that are not
  // silence, heard on `hz`.
  void sound(int index, int64_t from, int64_t to, int hz);
  // The same for a station whose transmitter keys on its own sound (VOX, no wire keys it): the
  // sound is its key, which begins with it and ends with it (a gap under kVoxHangMs is one key),
  // on `wire` (`by_sound` set). `facts`: what the station shows (its receive frequency, where it
  // listens).
  void sound_keyed(int index, int64_t from, int64_t to, int hz, const SimKeyWire& wire, const SimKeyFacts& facts);
  // The samples of station `index` from sample time `from` on were taken back: never on the air.
  void sound_taken_back(int index, int64_t from);
  // Station `index` heard `sender`'s samples [from, to] (sample times, inclusive) on `rx_hz`,
  // arriving `snr_db` over its noise in 3 kHz (below kHeardSnrDb it is not heard).
  void heard(int index, int sender, int64_t from, int64_t to, int rx_hz, double snr_db);
  // Station `index` was hearing, at `ms`, a frame addressed to it: ALE words, or (`data_link`)
  // a frame of its data link's serial-tone burst.
  void addressed(int index, int64_t ms, bool data_link);
  // The frame addressed to station `index` that ended last (at `ms` or up to kAnswerMs before)
  // gave it an answer slot beginning `slot_ms` after its end (a net, group or any call; a slot
  // at 0 is an answer at once).
  void slot(int index, int64_t ms, int64_t slot_ms);
  // The station's own net call ended at `ms`: its members answer it in their slots, and its next
  // key (its acknowledgement) is in its turn after them.
  void own_net_call(int index, int64_t ms);
  // The station's radio keyed at `ms` on `wire`.
  void keyed(int index, int64_t ms, const SimKeyWire& wire, const SimKeyFacts& facts);
  void keyed(int index, int64_t ms, const SimKeyWire& wire, int told_hz, bool by_hand, bool tune) {
    keyed(index, ms, wire, {.told_hz = told_hz, .by_hand = by_hand, .tune = tune});
  }
  // Released at `ms`; `wire`: the wire the unkey went to.
  void released(int index, int64_t ms, const SimKeyWire& wire);
  // Station `index` at `ms`, not keyed, listens on `shown_hz` (the receive frequency of the
  // channel it shows; 0: none, or not listening), its radio last told `told_hz` (SimKeyFacts::kFreqNotTold: none
  // since its set-up); its radio type takes up to `tune_ms` to be told a channel.
  void listening(int index, int64_t ms, int shown_hz, int told_hz, int64_t tune_ms);
  // The checks, for a run that ended at `end_ms` (what was played past it is not looked at). A
  // key not released by then is looked at as it was when the run ended; one still down after
  // the stations' shut-down (told after the run's end) was left up.
  std::vector<SimViolation> finish(int64_t end_ms);
  // How many violations of `check` the last finish() found (those not named among them too).
  int counted(const std::string& check) const;

 private:
  struct KeySpan {
    int64_t from_ms, to_ms;  // to_ms: INT64_MAX while keyed
    SimKeyWire wire;
    SimKeyFacts facts;
  };
  struct SoundSpan {
    int64_t from, to;  // sample times, inclusive
    int hz;
  };
  struct HeardSpan {
    int sender;
    int64_t from, to;  // sample times, inclusive
    int hz;
  };
  struct AddressedSpan {
    int64_t from_ms, to_ms;
    bool data_link;
    int64_t slot_ms = -1;  // its answer slot after its end, -1: an answer at once
  };
  // A sender's level at a station: the running mean of its power ratio over the noise, and the
  // last sample time it was reported for.
  struct Level {
    double mean = 0;
    int64_t to = INT64_MIN / 2;
  };
  struct Station {
    std::string name;
    std::vector<KeySpan> keys;
    std::vector<SoundSpan> sounds;
    std::vector<HeardSpan> heard;
    std::vector<AddressedSpan> addressed;
    std::vector<int64_t> own_net_calls;  // when each ended
    std::vector<SimViolation> wire_faults;  // seen at the release
    std::map<int, Level> levels;  // by sender
    // Since when its radio has been on another frequency than it listens on (INT64_MIN: it is
    // not), and whether that was named.
    int64_t off_since_ms = INT64_MIN;
    bool off_named = false;
  };
  std::vector<Station> stations_;
  std::map<std::string, int> counted_;  // by check, at the last finish()
  using Report = std::function<void(SimViolation)>;
  // Sound outside every key.
  static void check_sound(const Station& s, int64_t end_ms, const Report& report);
  // Each key against the sound it carried and what the radio was told.
  static void check_keys(const Station& s, int64_t end_ms, const Report& report);
  // Per station and key: the end of the slotted call whose slot the key began in (the first
  // key in it), or INT64_MIN.
  std::vector<std::vector<int64_t>> slot_answers() const;
  // Whether key `k` of station `s` is an answer.
  bool is_answer(std::size_t s, std::size_t k, const std::vector<std::vector<int64_t>>& in_slot) const;
  // The listening checks of one station's keys.
  void check_listening(std::size_t s, int64_t end_ms, const std::vector<std::vector<int64_t>>& in_slot,
                       const Report& report) const;
};

// A violation as a line: "SIM MONITOR: <check> <station> <seconds> s: <text>".
std::string sim_violation_line(const SimViolation& v);

}  // namespace vesk
