// The message ledger: each text typed at a simulated station, followed to its one end.
//
// The simulator hands it every command line run at a station and every line a station logs.
// A text typed (DTMARQ, DBMARQ, the DTM and DBM dialogs' @DTM and @DBM, AMD) is a message
// from its station to its addressee (a station of the run, or a net or a station not on the
// air); what the stations log shows where it went:
//   shown-elsewhere   shown at a station that is neither its addressee nor its sender (a text
//                     for a station of the run);
//   shown-twice       shown at a station more often than it was typed for it;
//   confirmed-unshown a text with acknowledgement for a station of the run never shown there nor
//                     reported failed, while its sender logged confirmations for that station
//                     (a confirmation does not name its text: the texts are counted);
//   no-end            the same with no confirmation at all, or a sender with fewer lines that
//                     end its texts for a station (sent, sent not confirmed, dropped, failed)
//                     than texts.
// No-end is judged after the stations' shut-down, which names every message still queued
// ("... DROPPED AT SHUT-DOWN"): so a text still on its way when the run ends has had its line
// too, and a text with none was lost in silence.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/air_monitor.h"

namespace vesk {

class SimMessageLedger {
 public:
  void add_station(const std::string& name);
  // A command line run at `station` at `ms`.
  void typed(const std::string& station, int64_t ms, const std::string& line);
  // A line `station` logged at `ms` (without the simulator's time and name).
  void logged(const std::string& station, int64_t ms, const std::string& line);
  std::vector<SimViolation> finish();

 private:
  struct Message {
    std::string from, to, text, kind;  // kind: DTM, DBM, AMD
    int64_t at_ms;
    bool arq;
  };
  struct Station {
    std::string pending;  // the blocks of a DTM or DBM text shown so far, until its empty line
    std::map<std::string, int> shown;  // texts shown here, how often
    // Per addressee, the lines logged here: confirmations, and failures (sent not confirmed, dropped).
    std::map<std::string, int> confirmed, failed;
    int unaddressed_fails = 0;  // DTM FAIL, DBM FAIL: no addressee named
  };
  bool is_station(const std::string& name) const { return stations_.count(name) != 0; }
  void shown(const std::string& station, int64_t ms, const std::string& text, const char* kind);
  std::map<std::string, Station> stations_;
  std::vector<Message> messages_;
  std::vector<SimViolation> found_;
};

}  // namespace vesk
