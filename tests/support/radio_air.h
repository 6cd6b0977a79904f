// Test support: the air monitor of the tests that play a radio on a pseudo-terminal.
//
// A harness that gives a station a radio on a terminal registers it (`radio_air_radio`): the
// station's folder, the path the station opens, and the command set the radio speaks
// (`RadioAirCat`). From then on every byte the radio's end of the terminal received (a `PtyPeer`, or
// the far end of a socat cable) and the output of every station run over that folder are kept,
// and at the end of the test the monitor reads them and fails the test for each of:
//   key-wire    the station stopped in order (SIGTERM) and left the radio keyed on this wire: its
//               unkey went to another wire, or nowhere;
//   key-untold  a key after a set-up of the radio (its identity query) while the radio had been
//               told no mode, or no frequency for the VFO it transmits on, since that set-up:
//               the station shows a channel the radio was never put on;
//   key-shown   a key line that shows a frequency ("FRQ n") other than the one last told to the
//               VFO the radio transmits on (a CI-V radio: to either VFO).
// A station started within a `ModemLines` scope runs with the modem-line stand-in preloaded
// (tests/support/modem_lines.cpp): RTS and DTR succeed on the terminal and their changes are
// recorded in order with the station's key lines, and the monitor checks them too:
//   line-unkeyed  a keying line (one that was up at some key said) raised and dropped (or left
//                 up at an orderly stop) with no key said between: a set-up or a reopening that
//                 keys the radio unseen;
//   line-left     a key said while a line was up, ended (released, refused, not sent), and that
//                 line still up at the next key or at an orderly stop: the unkey went elsewhere.
// An allowance (`radio_air_allow`) names a check that a test's own case breaks on purpose, with
// its reason.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/cat_wire.h"

namespace vesk::test {

struct RadioAirViolation {
  std::string check;  // key-wire, key-untold, key-shown, line-unkeyed, line-left, status-mode
  std::string text;
};

// The command set a radio on a terminal speaks, as far as the monitor reads it (sim/cat_wire.h):
// the keys and unkeys of each; the frequencies and modes of the Kenwood, Yaesu and Icom CI-V sets.
using RadioAirCat = CatFamily;
// A radio's set as the monitor reads it: its family, and for the families that differ by model
// (the five-byte Yaesus, the types keyed by bytes of their own) the model's own table. A family
// alone reads nothing of a five-byte set.
struct RadioAirSet {
  RadioAirSet(CatFamily family = CatFamily::Other, const CatFiveByteSet* five = nullptr,
              const CatKeyBytes* keys = nullptr, const CatTenTecSet* tentec = nullptr)
      : family(family), five(five), keys(keys), tentec(tentec) {}
  CatFamily family;
  const CatFiveByteSet* five;
  const CatKeyBytes* keys;
  const CatTenTecSet* tentec;
};

// The checks over one radio's wire (the bytes the station wrote to it, in order) and the output
// of the station's runs over it (in order); `stopped_in_order`: the last run ended on its stop
// signal with the radio's end still there.
std::vector<RadioAirViolation> radio_air_check(const RadioAirSet& set, const std::string& wire,
                                               const std::string& station_output, bool stopped_in_order);
// The mode the station's last STATUS shows ("STATUS 0: <channel> <mode>") against the mode last
// told on the wire since the radio's set-up (status-mode), for the plain modes (LSB, USB, CW, FM,
// AM); a test calls it where it reads STATUS.
std::vector<RadioAirViolation> radio_air_check_status_mode(const RadioAirSet& set, const std::string& wire,
                                                           const std::string& station_output);
std::vector<RadioAirViolation> radio_air_check_kenwood(const std::string& wire, const std::string& station_output,
                                                       bool stopped_in_order);
// The checks over the modem-line stand-in's records of the station's runs, for the lines of the
// port opened as `path`.
std::vector<RadioAirViolation> radio_air_check_lines(const std::string& records, const std::string& path,
                                                     bool stopped_in_order);

// The harness's registration: the station in `dir` has its radio on `path`.
void radio_air_radio(const std::string& dir, const std::string& path, const RadioAirSet& set);

// Where the stand-in records the runs of the station in `dir`.
std::string modem_lines_file(const std::string& dir);
// While it lives, the programs started run with the modem-line stand-in, recording for the
// station in `dir` (the environment is set, and put back at the end).
class ModemLines {
 public:
  explicit ModemLines(const std::string& dir);
  ~ModemLines();
  ModemLines(const ModemLines&) = delete;
  ModemLines& operator=(const ModemLines&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
// The far end `far` of a cable whose station end is `path`: what arrives there is the radio's.
void radio_air_cable(const std::string& far, const std::string& path);

// What the radio's end of the terminal at `path` received while it was open (a harness's own far
// end calls it when it closes; a `PtyPeer` is reported by itself).
void radio_air_wire(const std::string& path, const std::string& bytes);

// For the rest of the running test, the check `check` does not fail it; `reason` says why the
// test's case breaks it (written with the check's report).
void radio_air_allow(const std::string& check, const std::string& reason);

}  // namespace vesk::test
