// The air monitor's view of a simulated station's radio: the events of its fake serial ports.
//
// The radio is keyed while a keying line that the station's installation wires to it is up (RTS
// and/or DTR of the radio port, or of the alternate PTT port), or while its CAT key is on: the
// last key or unkey command of its radio type's command set read on the radio port
// (sim/cat_wire.h). The frequency and mode told are the ones last read there (the frequency of
// the VFO it transmits on; a CI-V radio's either VFO), since the radio's set-up; a radio type
// changed, or moved to another port, starts with nothing told. A keying line that keyed the
// radio keys it until it drops, though the options name another wire meanwhile (the radio stays
// wired as it was).
//
// The command sets read (`sim_cat_family`): the Kenwood, Kenwood TK, Yaesu text, Icom CI-V and
// marine, Ten-Tec transceiver, Harris RF-5022 and JRC JST-245 sets; the frequencies and modes of
// the Kenwood, Yaesu text and CI-V sets. A radio type whose commands the monitor does not read
// gets no frequency or mode check, and one that keys by command is keyed as the station says (its
// keying flag): only its lines are read from the wire. A channel that shows a mode other than
// the plain ones (LSB, USB, CW, FM, AM) gets no mode check. A port that closes drops its lines, as
// a serial port does.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/serial_fake.h"
#include "sim/air_monitor.h"
#include "sim/cat_wire.h"

namespace vesk {

// What the station's installation wires to its radio.
struct SimInstallation {
  int radio_type = 0;
  int radio_port = 0;
  CatFamily family = CatFamily::Other;  // the command set read on the radio port
  bool keys_by_command = false;         // the type keys by a command
  int line_port = 0;                    // the port whose keying lines key the radio
  bool rts = false, dtr = false;        // its keying lines
};

// The current station's installation, read from its options.
SimInstallation sim_installation();
// The command set the monitor reads for a radio type (Other: none).
CatFamily sim_cat_family(int radio_type);
// A plain mode's name ("LSB", "USB", "CW", "FM", "AM") as the station's mode number; -1 for any
// other name.
int sim_plain_mode(const std::string& name);

class SimWireWatch {
 public:
  // Reads `events` (the station's ports' events since the last look, in order) against `inst`,
  // and tells `monitor` each key and release of station `index` they make. `origin_ns`: the
  // clock's time the events' times count from. `facts`: what the station shows and why it keyed
  // (the frequency and mode told are filled in from the wire). `flag_keyed`: the station's own
  // keying flag, at `now_ms`, for a radio keyed by commands the monitor does not read.
  void read(const std::vector<FakeSerialBackend::Event>& events, int64_t origin_ns, const SimInstallation& inst,
            const SimKeyFacts& facts, bool flag_keyed, int64_t now_ms, SimAirMonitor& monitor, int index);
  bool keyed() const { return keyed_; }

 private:
  struct Lines {
    bool rts = false, dtr = false;
  };
  // What was told on one port.
  struct Told {
    int radio_type = -1;
    CatWireReader reader{CatFamily::Other};
    bool keyed = false;
    long long vfo_hz[2] = {-1, -1};
    int tx_vfo = 0;
    std::string mode;  // the mode's name; "?" for one not named
    bool mode_told = false;
  };
  void update(int64_t ms, const SimInstallation& inst, const SimKeyFacts& facts, bool flag_keyed,
              SimAirMonitor& monitor, int index);
  Told& told_on(int port, const SimInstallation& inst);

  std::map<int, Lines> lines_;
  std::map<int, Told> told_;
  bool flag_cat_keyed_ = false;
  bool keyed_ = false;
  SimKeyWire wire_;
};

}  // namespace vesk
