// Operator scripts that the link-agreement sweep (bench/) and its tests both run on simulated
// stations.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "sim/multi_station.h"

namespace vesk::test {

// A protected link between ALFA and BRAVO: the linking-protection key at `level` (AL1, AL2) on
// both, ALFA's call at 10 s, a text at 30 s and the link's end at 50 s; in AQC-ALE a Quick AMD
// and terminate-own, otherwise an AMD and CLEAR.
inline std::vector<SimCommand> protected_link_script(const std::string& level, bool aqc) {
  const std::string key = "@LPKEY 0 0123456789ABCD " + level;
  std::vector<SimCommand> commands = {{1000, "ALFA", key}, {1000, "BRAVO", key}, {10000, "ALFA", "CALL BRAVO"}};
  if (aqc) {
    commands.push_back({1000, "ALFA", "@AQC 1"});
    commands.push_back({1000, "BRAVO", "@AQC 1"});
    commands.push_back({30000, "ALFA", "@QUICKAMD NOACK BRAVO HELLO"});
    commands.push_back({50000, "ALFA", "@TERMINATEOWN"});
  } else {
    commands.push_back({30000, "ALFA", "AMD BRAVO HELLO"});
    commands.push_back({50000, "ALFA", "CLEAR BRAVO"});
  }
  return commands;
}

// A text with ARQ to the net TEAM of ALFA, BRAVO and CHARLIE: ALFA's call at 10 s and the text
// at 40 s, with AQC-ALE on all three when `aqc`.
inline std::vector<SimCommand> net_text_script(bool aqc) {
  std::vector<SimCommand> commands = {{10000, "ALFA", "CALL TEAM"}, {40000, "ALFA", "DTMARQ TEAM HELLO NET"}};
  if (aqc)
    for (const char* n : {"ALFA", "BRAVO", "CHARLIE"}) commands.push_back({1000, n, "@AQC 1"});
  return commands;
}

// A transmission on the air: who, start and end of the sound (s), and its frequency (Hz).
struct OnAir {
  std::string who;
  double from, to;
  int hz = 0;
};

// The transmissions that the run's lines report ending after `after` s.
inline std::vector<OnAir> on_air(const std::vector<std::string>& lines, double after) {
  std::vector<OnAir> out;
  for (const std::string& l : lines) {
    double end = 0, length = 0, centre = 0;
    int hz = 0;
    char who[32] = {};
    if (std::sscanf(l.c_str(), "%lf %31s SIM: TRANSMISSION %lf S, SPECTRUM CENTRE %lf HZ, ON %d HZ", &end, who,
                    &length, &centre, &hz) >= 3 &&
        end > after)
      out.push_back({who, end - length, end, hz});
  }
  return out;
}

}  // namespace vesk::test
