// The link monitor on whole stations: the example stations link, then ALFA ends the link, by
// its clear or its operator's KILL, or leaves it without a word (its table emptied behind the
// station's back, as a path that forgets to clear would): only the last fails the run, or is
// named and counted where the run takes the check as a finding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ale/link/link_state.h"
#include "sim/link_monitor.h"
#include "sim/multi_station.h"

namespace vesk {
namespace {

TEST(LinkMonitorSimTest, ALinkEndedWithoutAWordFailsTheRun) {
  struct Case {
    const char* what;
    const char* line;  // ALFA's command at 40 s; none: its table loses BRAVO then
    bool finding;      // the run takes the check as a finding
    int rc;
    const char* shown;  // a line of the run's end ("" for none about the link)
  };
  const Case cases[] = {
      {"a clear", "CLEAR BRAVO", false, 0, ""},
      {"a KILL", "KILL", false, 0, ""},
      {"without a word", nullptr, false, 2,
       "SIM MONITOR: link-dropped-silently ALFA 40.000 s: left its link with BRAVO without a word; BRAVO stayed linked "
       "with it to the end"},
      {"without a word, as a finding", nullptr, true, 0, "SIM FINDINGS: 1 link-dropped-silently"},
  };
  for (const Case& c : cases) {
    SimOptions o;
    o.stations = {{"ALFA", std::string(VESK_SOURCE_DIR) + "/stations/alfa"},
                  {"BRAVO", std::string(VESK_SOURCE_DIR) + "/stations/bravo"}};
    o.channel = "good";
    o.snr_db = 10;
    o.duration_ms = 50000;
    o.commands = {{10000, "ALFA", "CALL BRAVO"}};
    if (c.line != nullptr) o.commands.push_back({40000, "ALFA", c.line});
    if (c.finding) o.monitor_findings.push_back(kSimLinkDroppedSilently);
    std::string text;
    bool dropped = false;
    const int rc = sim_run(
        o, [&text](const std::string& l) { text += l + "\n"; }, {},
        [&](int64_t now, const std::string& who) {
          if (c.line != nullptr || dropped || who != "ALFA" || now < 40000) return;
          dropped = true;
          ale_linked_remove("BRAVO");
        });
    ASSERT_NE(text.find("BRAVO [00:00:28][FRQ 14109000][LINKED  ][ALFA"), std::string::npos) << c.what << "\n" << text;
    EXPECT_EQ(rc, c.rc) << c.what << "\n" << text;
    if (c.shown[0] != '\0') EXPECT_NE(text.find(c.shown), std::string::npos) << c.what << "\n" << text;
    else EXPECT_EQ(text.find("link-dropped-silently"), std::string::npos) << c.what << "\n" << text;
  }
}

}  // namespace
}  // namespace vesk
