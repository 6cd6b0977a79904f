// The link monitor on whole stations: the example stations link, then ALFA ends the link, by
// its clear, its operator's KILL or a reset of its options in the middle of a frame, or leaves
// it without a word (its table emptied behind the station's back, as a path that forgets to
// clear would): only the last fails the run, or is named and counted where the run takes the
// check as a finding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ale/link/link_state.h"
#include "sim/link_monitor.h"
#include "sim/multi_station.h"
#include "tests/sim/sim_run.h"

namespace vesk {
namespace {

TEST(LinkMonitorSimTest, ALinkEndedWithoutAWordFailsTheRun) {
  struct Case {
    const char* what;
    std::vector<SimCommand> commands;  // ALFA's after its call; none: its table loses BRAVO at 40 s
    bool finding;                      // the run takes the check as a finding
    int rc;
    const char* shown;  // a line of the run's end ("" for none about the link)
  };
  const Case cases[] = {
      {"a clear", {{40000, "ALFA", "CLEAR BRAVO"}}, false, 0, ""},
      {"a KILL", {{40000, "ALFA", "KILL"}}, false, 0, ""},
      {"a reset of the options in the middle of a frame",
       {{35000, "ALFA", "AMD BRAVO HELLO"}, {35000, "ALFA", "RESET OPTIONS", true}},
       false,
       0,
       ""},
      {"without a word",
       {},
       false,
       2,
       "SIM MONITOR: link-dropped-silently ALFA 40.000 s: left its link with BRAVO without a word; BRAVO stayed linked "
       "with it to the end"},
      {"without a word, as a finding", {}, true, 0, "SIM FINDINGS: 1 link-dropped-silently"},
  };
  for (const Case& c : cases) {
    SimOptions o;
    o.stations = {{"ALFA", std::string(VESK_SOURCE_DIR) + "/stations/alfa"},
                  {"BRAVO", std::string(VESK_SOURCE_DIR) + "/stations/bravo"}};
    o.channel = "good";
    o.snr_db = 10;
    o.duration_ms = 50000;
    o.commands = {{10000, "ALFA", "CALL BRAVO"}};
    o.commands.insert(o.commands.end(), c.commands.begin(), c.commands.end());
    if (c.finding) o.monitor_findings.push_back(kSimLinkDroppedSilently);
    test::SimRun r;
    bool dropped = false;
    const int rc = sim_run(
        o,
        [&r](const std::string& l) {
          r.lines.push_back(l);
          r.text += l + "\n";
        },
        {},
        [&](int64_t now, const std::string& who) {
          if (!c.commands.empty() || dropped || who != "ALFA" || now < 40000) return;
          dropped = true;
          ale_linked_remove("BRAVO");
        });
    ASSERT_GT(r.at("BRAVO", "[LINKED  ][ALFA"), 0) << c.what << "\n" << r.text;
    EXPECT_EQ(rc, c.rc) << c.what << "\n" << r.text;
    if (!c.commands.empty()) {
      // Each end the operator asked for leaves ALFA scanning.
      EXPECT_GT(r.at("ALFA", "STATUS 1: SCANNING", 35), 0) << c.what << "\n" << r.text;
    }
    const std::string shown = c.shown[0] != '\0' ? c.shown : "link-dropped-silently";
    EXPECT_EQ(r.text.find(shown) != std::string::npos, c.shown[0] != '\0') << c.what << "\n" << r.text;
  }
}

}  // namespace
}  // namespace vesk
