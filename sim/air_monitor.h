// The air monitor: what each simulated station puts on the air, checked against its key.
//
// The simulator tells it each station's key spans (when the station's radio was keyed and
// released, with the wire it was keyed on: radio type, radio port, the port whose lines key,
// and which lines) and its sound spans (the samples it played that are not silence, with the
// frequency the ether heard them on). At the end of the run it names every span that breaks
// the rules of a transmission:
//   sound-unkeyed  sound on the air while the station's radio was not keyed;
//   key-wire       a key released on another wire than it was keyed on;
//   key-silent     a key that carried no sound (keys by hand and the tuner's key aside);
//   frequency      sound heard on another frequency than the one last put on the radio.
// It holds no station: the simulator reads the stations and hands it plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

// The wire a station keys on.
struct SimKeyWire {
  int radio_type = 0;
  int radio_port = 0;
  int line_port = 0;  // the port whose RTS/DTR key (the radio port, or the alternate PTT port)
  bool rts = false, dtr = false;
  bool operator==(const SimKeyWire&) const = default;
  std::string text() const;
};

struct SimViolation {
  std::string check;    // sound-unkeyed, key-wire, key-silent, frequency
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

  int add_station(std::string name);
  // Samples [from, to] (sample times, inclusive, 48 kHz) of station `index` that are not
  // silence, heard on `hz`.
  void sound(int index, int64_t from, int64_t to, int hz);
  // The samples of station `index` from sample time `from` on were taken back: never on the air.
  void sound_taken_back(int index, int64_t from);
  // The station's radio keyed at `ms` on `wire`; `told_hz`: the transmit frequency last put on
  // the radio; `by_hand`: keyed by the operator (a command line, the panel); `tune`: the
  // tuner's key.
  void keyed(int index, int64_t ms, const SimKeyWire& wire, int told_hz, bool by_hand, bool tune);
  // Released at `ms`; `wire`: the wire the unkey went to.
  void released(int index, int64_t ms, const SimKeyWire& wire);
  // The checks, for a run that ended at `end_ms` (what was played past it is not looked at).
  std::vector<SimViolation> finish(int64_t end_ms);

 private:
  struct KeySpan {
    int64_t from_ms, to_ms;  // to_ms: INT64_MAX while keyed
    SimKeyWire wire;
    int told_hz;
    bool by_hand, tune;
  };
  struct SoundSpan {
    int64_t from, to;  // sample times, inclusive
    int hz;
  };
  struct Station {
    std::string name;
    std::vector<KeySpan> keys;
    std::vector<SoundSpan> sounds;
    std::vector<SimViolation> wire_faults;  // seen at the release
  };
  std::vector<Station> stations_;
};

// A violation as a line: "SIM MONITOR: <check> <station> <seconds> s: <text>".
std::string sim_violation_line(const SimViolation& v);

}  // namespace vesk
