// Operator scripts that the link-agreement sweep (bench/) and its tests both run on simulated
// stations.
#pragma once

#include <algorithm>
#include <cstdint>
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

// A busy network's text: who sends it to whom (a station or a net), when, and the stations that
// should show it.
struct BusyText {
  std::string from, to, text;
  int64_t at_ms;
  std::vector<std::string> addressees;
};

// The operators of a busy network of the stations `names` with the nets `nets` (each its name,
// then its members), for `run_ms`: every 40 s a station drawn by `seed` calls a station or a net
// it is a member of, sends it a text with ARQ 30 s later and clears 60 s later (the operators do
// not wait for one another). The commands go to `commands`, the texts to `sends`.
inline void busy_net_script(const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& nets,
                            int seed, int64_t run_ms, std::vector<BusyText>* sends, std::vector<SimCommand>* commands) {
  uint64_t r = static_cast<uint64_t>(seed) * 0x9E3779B97F4A7C15ULL + 1;
  auto draw = [&r](int n) {
    r ^= r << 13;
    r ^= r >> 7;
    r ^= r << 17;
    return static_cast<int>(r % static_cast<uint64_t>(n));
  };
  const int count = static_cast<int>(names.size());
  for (int64_t t = 10000, i = 0; t + 100000 < run_ms; t += 40000, ++i) {
    const std::string who = names[static_cast<std::size_t>(draw(count))];
    std::string to;
    std::vector<std::string> addressees;
    const int pick = draw(6);
    if (pick < 4) {
      do to = names[static_cast<std::size_t>(draw(count))];
      while (to == who);
      addressees = {to};
    } else {
      const auto& net = nets[static_cast<std::size_t>(pick - 4)];
      if (std::find(net.begin() + 1, net.end(), who) == net.end()) {
        do to = names[static_cast<std::size_t>(draw(count))];
        while (to == who);
        addressees = {to};
      } else {
        to = net[0];
        for (std::size_t k = 1; k < net.size(); ++k)
          if (net[k] != who) addressees.push_back(net[k]);
      }
    }
    const std::string text = "T" + std::to_string(seed) + "N" + std::to_string(i) + " FROM " + who;
    commands->push_back({t, who, "CALL " + to});
    commands->push_back({t + 30000, who, "DTMARQ " + to + " " + text});
    commands->push_back({t + 90000, who, "CLEAR " + to});
    sends->push_back({who, to, text, t + 30000, addressees});
  }
}

}  // namespace vesk::test
