// The link monitor's rule on linked-station tables, lines and operators' ends given by hand.
#include "sim/link_monitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

// One thing a station did: its table changed (`peers`), it logged `line`, its operator ended
// its links (`kill`), or its clear of `peers` was still under way at the run's end (`clearing`;
// `whole`: of its whole link).
struct Step {
  // Name of the station the step is fed as; found() registers ALFA, BRAVO and CHARLIE only.
  const char* station;
  // Time of the step in milliseconds; clearing_at_end() leaves it 0, as a clear still under way at
  // the run's end carries no time.
  int64_t ms;
  // For a table step, the station's linked peers after the change (empty: it left every link); for
  // a clearing step, the addresses being cleared.
  std::vector<std::string> peers = {};
  // Null unless the step is a logged line; found() tests clearing, then kill, then line, so a flag
  // set earlier in that order wins over a line.
  const char* line = nullptr;
  bool kill = false;
  bool clearing = false, whole = false;
};

// Aggregate initialisation leaves line null and every flag false, so found() passes this step to
// linked().
Step table(const char* station, int64_t ms, std::vector<std::string> peers) { return {station, ms, std::move(peers)}; }
// An empty peer list with the text set; found() passes it to logged().
Step line(const char* station, int64_t ms, const char* text) { return {station, ms, {}, text}; }
// Only kill is set, so found() passes it to operator_end() with its time.
Step kill(const char* station, int64_t ms) { return {station, ms, {}, nullptr, true}; }
// The addresses ride in the peers field; whole is forwarded to clearing() unchanged.
Step clearing_at_end(const char* station, std::vector<std::string> addresses, bool whole = false) {
  return {station, 0, std::move(addresses), nullptr, false, true, whole};
}

// ALFA and BRAVO linked at 20 s (CHARLIE with ALFA too where a case adds it).
std::vector<Step> linked_pair() { return {table("ALFA", 20000, {"BRAVO"}), table("BRAVO", 20500, {"ALFA"})}; }

// The violations the monitor finds in the pair's link and `then`, as "check station seconds"
// joined; ALFA knows the net TEAM of BRAVO and CHARLIE.
std::string found(std::vector<Step> steps) {
  // Each call builds a fresh monitor, so no case sees another's links or violations.
  SimLinkMonitor monitor;
  for (const char* n : {"ALFA", "BRAVO", "CHARLIE"}) monitor.add_station(n);
  // Gives ALFA the net TEAM holding BRAVO and CHARLIE; this is what lets a clear of TEAM, logged
  // or still under way, count as a clear of BRAVO.
  monitor.nets("ALFA", {{"TEAM", {"BRAVO", "CHARLIE"}}});
  // Steps are fed strictly in list order rather than sorted by ms, so a case's order of steps is
  // the order the monitor sees them.
  for (const Step& s : steps) {
    if (s.clearing)
      monitor.clearing(s.station, s.peers, s.whole);
    else if (s.kill)
      monitor.operator_end(s.station, s.ms);
    else if (s.line != nullptr)
      monitor.logged(s.station, s.ms, s.line);
    else
      monitor.linked(s.station, s.ms, s.peers);
  }
  // Each violation becomes "check station seconds", with seconds from integer division; an at_ms
  // of 40000 reads "link-dropped-silently ALFA 40", and 40999 would read the same.
  std::string out;
  for (const SimViolation& v : monitor.finish())
    out += (out.empty() ? "" : " ") + v.check + " " + v.station + " " + std::to_string(v.at_ms / 1000);
  return out;
}

// Takes the base steps by value and appends the rest, so the list linked_pair() returned is
// copied, not shared between cases.
std::vector<Step> with(std::vector<Step> steps, const std::vector<Step>& more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

TEST(SimLinkMonitor, NamesALinkLeftWithoutAWordWhileThePeerKeepsIt) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* expected;
  };
  // An empty expected string means the monitor reported nothing; every failing case expects ALFA
  // named at 40 s, the time its table dropped BRAVO, not the time of any later line.
  const Case cases[] = {
      {"its own clear, sent at once",
       with(linked_pair(),
            {table("ALFA", 40000, {}), line("ALFA", 43000, "[00:00:43][FRQ 07000000][CLEARED ][BRAVO          ]")}),
       ""},
      {"its own clear, sent once the channel freed a minute later",
       with(linked_pair(),
            {table("ALFA", 40000, {}), line("ALFA", 101000, "[00:01:41][FRQ 07000000][CLEARED ][BRAVO          ]")}),
       ""},
      {"its clear put off by a call to the peer, sent after the new link",
       with(linked_pair(), {table("ALFA", 40000, {}), table("ALFA", 62000, {"BRAVO"}), table("ALFA", 72000, {}),
                            line("ALFA", 72000, "[00:01:12][FRQ 07000000][CLEARED ][BRAVO          ]")}),
       ""},
      {"the peer's clear heard",
       with(linked_pair(),
            {table("BRAVO", 40000, {}), line("BRAVO", 43000, "[00:00:43][FRQ 07000000][CLEARED ][ALFA           ]"),
             line("ALFA", 43400, "[00:00:43][FRQ 07000000][CLEARED ][BRAVO          ]"), table("ALFA", 43400, {})}),
       ""},
      {"a clear of several stations",
       with(linked_pair(),
            {table("ALFA", 40000, {}), line("ALFA", 43000, "[00:00:43][FRQ 07000000][CLEARED ][CHARLIE BRAVO ]")}),
       ""},
      {"a clear of a net the peer is in",
       with(linked_pair(),
            {table("ALFA", 40000, {}), line("ALFA", 43000, "[00:00:43][FRQ 07000000][CLEARED ][TEAM           ]")}),
       ""},
      {"the link's time-out",
       with(linked_pair(),
            {line("ALFA", 80000, "[00:01:20][FRQ 07000000][TIME OUT][               ]"), table("ALFA", 80000, {})}),
       ""},
      {"the peer timed out alone",
       with(linked_pair(),
            {table("ALFA", 80000, {}), line("ALFA", 80000, "[00:01:20][FRQ 07000000][TIME OUT][BRAVO          ]")}),
       ""},
      {"the operator's KILL", with(linked_pair(), {kill("ALFA", 40000), table("ALFA", 40001, {})}), ""},
      {"the operator's KILL while its clear waits",
       with(linked_pair(), {table("ALFA", 40000, {}), kill("ALFA", 44000)}), ""},
      {"the peer had left already",
       with(linked_pair(),
            {table("BRAVO", 39000, {}), line("BRAVO", 39000, "[00:00:39][FRQ 07000000][CLEARED ][ALFA           ]"),
             table("ALFA", 40000, {})}),
       ""},
      {"its clear still waiting for the channel at the run's end",
       with(linked_pair(), {table("ALFA", 40000, {}), clearing_at_end("ALFA", {"BRAVO"})}), ""},
      {"its clear of the peer's net still under way at the run's end",
       with(linked_pair(), {table("ALFA", 40000, {}), clearing_at_end("ALFA", {"TEAM"})}), ""},
      {"its clear of its whole link still under way at the run's end",
       with(linked_pair(), {table("ALFA", 40000, {}), clearing_at_end("ALFA", {"@?@"}, true)}), ""},
      {"a station not on the air", {table("ALFA", 20000, {"DELTA"}), table("ALFA", 40000, {})}, ""},
      {"a clear given up unsent",
       with(linked_pair(), {table("ALFA", 40000, {}),
                            line("ALFA", 70000, "[00:01:10][FRQ 07000000][CHANNEL BUSY: NOT FREE WITHIN 30 S]")}),
       "link-dropped-silently ALFA 40"},
      {"another station's clear said, not the peer's",
       with(linked_pair(),
            {table("ALFA", 20000, {"BRAVO", "CHARLIE"}), table("CHARLIE", 21000, {"ALFA"}),
             line("ALFA", 40000, "[00:00:40][FRQ 07000000][CLEARED ][CHARLIE        ]"), table("ALFA", 40000, {})}),
       "link-dropped-silently ALFA 40"},
      {"a clear of another station under way at the run's end",
       with(linked_pair(), {table("ALFA", 40000, {}), clearing_at_end("ALFA", {"CHARLIE"})}),
       "link-dropped-silently ALFA 40"},
      {"a time-out long after the drop",
       with(linked_pair(),
            {table("ALFA", 40000, {}), line("ALFA", 80000, "[00:01:20][FRQ 07000000][TIME OUT][               ]")}),
       "link-dropped-silently ALFA 40"},
      {"a KILL long before the drop", with(linked_pair(), {kill("ALFA", 30000), table("ALFA", 40000, {})}),
       "link-dropped-silently ALFA 40"},
      {"a clear of the peer heard before the drop was said for the link before",
       with(linked_pair(),
            {line("ALFA", 30000, "[00:00:30][FRQ 07000000][CLEARED ][BRAVO          ]"), table("ALFA", 40000, {})}),
       "link-dropped-silently ALFA 40"},
  };
  // Each case is run through found() on its own; the message names the case that failed.
  for (const Case& c : cases) EXPECT_EQ(found(c.steps), c.expected) << c.what;
}

// ALFA empties its table at 40000 ms while BRAVO keeps ALFA until 52500 ms, so the line gives the
// drop as 40.000 s and BRAVO's hold as 52500 − 40000 = 12500 ms, shown as "12.5 s more".
TEST(SimLinkMonitor, SaysHowLongThePeerKeptTheLink) {
  SimLinkMonitor monitor;
  for (const char* n : {"ALFA", "BRAVO"}) monitor.add_station(n);
  monitor.linked("ALFA", 20000, {"BRAVO"});
  // The expected line counts BRAVO as linked with ALFA, so the padded field must be matched to
  // ALFA.
  monitor.linked("BRAVO", 20500, {"ALFA          "});  // an address field as the table may hold it
  monitor.linked("ALFA", 40000, {});
  monitor.linked("BRAVO", 52500, {});
  const std::vector<SimViolation> v = monitor.finish();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(sim_violation_line(v[0]),
            "SIM MONITOR: link-dropped-silently ALFA 40.000 s: left its link with BRAVO without a word; BRAVO stayed "
            "linked with it 12.5 s more");
  // counted() agrees with the single violation that finish() returned.
  EXPECT_EQ(monitor.counted(), 1);
}

}  // namespace
}  // namespace vesk
