// The link monitor: every end of a link reaches both ends or is said to the operator.
//
// The simulator tells it each station's linked-station table as it changes (the stations it
// counts itself linked with), every line the station logs, the nets it knows, and each end of
// its links its operator asked for (a KILL, or a reset of the options that cuts the frame under
// way; whoever typed it). At the end of the run it names each link a station left in silence
// while its peer still counted it:
//   link-dropped-silently  a peer (a station of the run) left the station's table while the
//                          peer's own table held the station, and the station said nothing of
//                          it: no CLEARED line naming the peer or a net it knows the peer in (its
//                          own clear sent, the peer's heard), no TIME OUT line naming the peer,
//                          and no end its operator asked for, from kSaidMs before the drop until
//                          the peer next leaves the table (a clear asked takes the peer out at
//                          once and waits for its turn, after a call or an exchange under way,
//                          or until a KILL ends the link), and no TIME OUT line naming none (the
//                          link's own time-out) within kSaidMs of the drop.
// A clear given up unsent (the channel never freed, or another peer's clear ended the link
// first) is such a drop: the peer stays linked, and the operator is not told that the link is
// still up there.
// It holds no station: the simulator reads the stations and hands it plain values.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "sim/air_monitor.h"

namespace vesk {

// The check's name, for a run that takes it as a finding.
inline constexpr const char* kSimLinkDroppedSilently = "link-dropped-silently";

class SimLinkMonitor {
 public:
  // How far apart a drop and the line or request that ends it may be: the line is logged on the
  // step that takes the peer out, or on the engine's pass before or after it.
  static constexpr int64_t kSaidMs = 1000;

  void add_station(const std::string& name);
  // `station`'s linked-station table at `ms`: the addresses it counts itself linked with.
  void linked(const std::string& station, int64_t ms, const std::vector<std::string>& peers);
  // A line `station` logged at `ms` (without the simulator's time and name).
  void logged(const std::string& station, int64_t ms, const std::string& line);
  // `station`'s operator ended its links at `ms` (a KILL, a reset).
  void operator_end(const std::string& station, int64_t ms);
  // The nets `station` knows: each net's address and its other members.
  void nets(const std::string& station, const std::map<std::string, std::vector<std::string>>& nets);
  // At the run's end `station`'s own clear of `addresses` (`whole_link`: of every station of its
  // link) is still under way, put off or waiting for the channel: the peers it took out of its
  // table for it, and has said nothing of yet, are not judged.
  void clearing(const std::string& station, const std::vector<std::string>& addresses, bool whole_link);
  std::vector<SimViolation> finish();
  // How many silent drops the last finish() found.
  int counted() {
    std::lock_guard<std::mutex> hold(mutex_);
    return counted_;
  }

 private:
  struct Change {
    int64_t ms;
    std::set<std::string> peers;
  };
  // A line that ends links: the addresses it names (none: every link, for a time-out).
  struct EndLine {
    int64_t ms;
    bool time_out;
    std::vector<std::string> named;
  };
  struct Station {
    std::vector<Change> tables;  // each change of its table, oldest first
    std::vector<EndLine> ends;
    std::vector<int64_t> operator_ends;
    std::map<std::string, std::vector<std::string>> nets;
    bool clearing = false, clearing_all = false;
    std::vector<std::string> clearing_addresses;
  };
  // Whether `address` names `peer` at `s`: the peer itself, or a net it knows the peer in.
  static bool names(const Station& s, const std::string& address, const std::string& peer);
  // Whether `s`'s table held `peer` at `ms`.
  static bool held_at(const Station& s, const std::string& peer, int64_t ms);
  // Whether `s` said its drop of `peer` at `ms`, by `until_ms`.
  static bool said(const Station& s, const std::string& peer, int64_t ms, int64_t until_ms);
  // The host port's thread asks and logs beside the simulator's.
  std::mutex mutex_;
  std::map<std::string, Station> stations_;
  int counted_ = 0;
};

}  // namespace vesk
