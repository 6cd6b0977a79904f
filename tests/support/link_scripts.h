// Operator scripts that the link-agreement sweep (bench/) and its tests both run on simulated
// stations.
#pragma once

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

}  // namespace vesk::test
