// The air monitor's view of a simulated station's radio: the events of its fake serial ports.
//
// The radio is keyed while a keying line that the station's installation wires to it is up (RTS
// and/or DTR of the radio port, or of the alternate PTT port), or while its CAT key is on: the
// last key or unkey command of its radio type's command set read on the radio port
// (sim/cat_wire.h). The frequencies and modes told are the ones last read there, since the
// radio's set-up, with the VFO it receives on and the one it transmits on (the other one while
// split is on); a radio type changed, or moved to another port, starts with nothing told. A
// keying line that keyed the radio keys it until it drops, though the options name another wire
// meanwhile (the radio stays wired as it was).
//
// The simulator tunes the station by the same reading (`tuned`): where the radio type's
// frequencies are read, the station hears and is heard on what its radio was told, and nowhere
// before it was told any; where its type takes no command at all (RADIO NONE and the like), on
// the frequencies its channel shows.
//
// The command sets read (`sim_cat_family`): the Kenwood, Kenwood TK, Yaesu text and five-byte,
// Icom CI-V (the WJCSMA's too) and marine, Ten-Tec (each model's own, `cat_tentec_set`), Harris
// RF-5022 and RF-590, JRC JST-245, SGC-2000, Kachina, MICOM and HF90M sets, the text radios' sets
// (read by the sets their drivers write by, `sim_text_set`), and the key commands of the types
// listed in sim/cat_wire.cpp (`cat_key_bytes`). A radio tuned to a channel of its own (a memory
// the wire never wrote, a channel number) is on the station's channel of that number. A radio
// type whose commands the monitor does not read (its key, or its frequency and mode) is unwatched
// (`sim_unwatched`): the run names it, with the reason where one is known, its key is taken from
// the station's keying flag and its frequency from its channel. A channel that shows a mode other
// than the plain ones (LSB, USB, CW, FM, AM), or a radio whose set has no mode command, gets no
// mode check. A port that closes drops its lines, as a serial port does. A radio that no command
// and no line keys is keyed by its transmitter's VOX: each transmission of the station's sound is
// its key (SimAirMonitor::sound_keyed).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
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
  const CatFiveByteSet* five = nullptr;  // a five-byte type's set
  const CatKeyBytes* keys = nullptr;     // the key commands of a type read by their bytes
  const CatTextSet* text = nullptr;      // a text radio's set
  const CatTenTecSet* tentec = nullptr;  // a Ten-Tec radio's set
  bool keys_by_command = false;         // the type keys by a command
  bool reads_key = false;               // ... and the monitor reads it from the wire
  bool tunes_by_command = false;        // the type takes frequencies by command
  bool reads_tuning = false;            // ... and the monitor reads them from the wire
  int line_port = 0;                    // the port whose keying lines key the radio
  bool rts = false, dtr = false;        // its keying lines
  bool by_sound = false;                // no wire keys it: its transmitter keys on its sound (VOX)
  int tune_ms = 0;                      // how long its radio may take to be told a channel
};

// The current station's installation, read from its options.
SimInstallation sim_installation();
// The command set the monitor reads for a radio type (Other: none).
CatFamily sim_cat_family(int radio_type);
// A text radio's set, where the monitor reads its frequencies by it; null for other types.
const CatTextSet* sim_text_set(int radio_type);
// The key and unkey commands of the plug-in radio library `file` (found as the station finds
// it), as a private copy of the library sends them when asked to key and unkey after its set-up;
// none where it cannot be loaded or sends nothing for either.
std::optional<CatKeyBytes> sim_plugin_key_bytes(const std::string& file);
// The installation with the plug-in library's key commands `keys` read (a plug-in radio's).
void sim_plugin_keys(SimInstallation& inst, const CatKeyBytes* keys);
// What of the installation's radio the monitor cannot read from its wire ("its key", "its
// frequency and mode", or both), with its type's name; empty when it reads all it takes.
std::string sim_unwatched(const SimInstallation& inst);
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
  // The receive and transmit frequency the radio on `inst`'s port was told (`nowhere` where it
  // was told none since its set-up); false where its type's frequencies are not read.
  bool tuned(const SimInstallation& inst, int nowhere, int* rx_hz, int* tx_hz) const;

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
    int rx_vfo = 0, tx_vfo = 0;
    bool split = false;
    std::string mode[2];  // each VFO's mode's name; "?" for one not named, empty for none told
    void set_up(const SimInstallation& inst);
    void take(const CatTold& c);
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
