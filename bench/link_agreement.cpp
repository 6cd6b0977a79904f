// link_agreement [aqc|fading|mutual|first|net|aqcnet|net4|aqcnet4|orders|lp|lpday|poor|busy] [RUNS [FIRST [LOGDIR]]]: whole
// stations on simulated time, counting what both ends of a link must agree on. FIRST (default 1) is the
// first seed, or for fading the first call, so that a long sweep runs in slices side by side.
//
// aqc: two AQC-ALE stations, linked, send each other a DTM text with ARQ half a second apart,
// for every pair of 12 text lengths (144 pairs) and RUNS seeds each (default 10), on a CCIR
// good channel at 20 dB. A run is good when each text arrived once and both sides logged it
// sent.
// fading: RUNS calls (default 60) on CCIR good and poor channels at -3 to 20 dB, each followed
// by a DTM and a DBM text with ARQ; each run lasts until both texts have ended (sent, or a FAIL
// or DROPPED line), at most 30 minutes. Counted: texts shown more than once, messages that
// neither arrived and were reported sent nor have a FAIL or DROPPED line, messages still open
// when the run ended (named at the station's shut-down), and links to an address that nobody
// called.
// mutual: RUNS seeds (default 8) of two stations calling each other 0.1 s apart (CCIR good,
// 20 dB): linked both ways, no FAILED line, and when.
// first: RUNS seeds (default 20) of an AQC-ALE call between the scanning example stations
// (AWGN 20 dB): linked at both ends on the first try; and how often the called station paused
// its scan on plain noise before the call.
// net: RUNS seeds (default 24) of a text with ARQ to a net of three (AWGN 10 dB): each member
// shows it once, the caller logs it sent once, no failed handshake, and no two transmissions
// on the air at once; a member that never showed it is marked "(named)" when the caller names it
// as not acknowledging it, and counted when the text was reported sent without that. aqcnet:
// the same with AQC-ALE. net4, aqcnet4: the same with a net of four (DELTA too). Each seed's
// listen violations (keys over heard transmissions) are counted and named; LOGDIR keeps each
// run's lines.
// orders: RUNS seeds (default 40) each of the AQC-ALE orders at 20 dB: an ACK request the
// operator confirms (no NAK follows), and terminate-other (both ends unlinked).
// lp: RUNS seeds (default 40) each of linking protection at 20 dB: AL1 with AQC-ALE (a Quick
// AMD, then terminate-own), AL1 and AL2 with plain words (an AMD, then CLEAR), each seed at its
// own time of day (minute, hour and day boundaries among them). Good: the text
// arrives as sent, no other AMD is shown, and both ends go down. LOGDIR keeps each run's lines
// (lp-LEVEL[-aqc]-SEED.log).
// lpday: AL-2 with a call a minute over a day (see lpday() below).
// poor: 141A and AQC-ALE calls on CCIR poor +3 dB: how often both ends agree (see poor() below); FIRST
// is the seed, LOGDIR keeps its lines.
// busy: a busy network of five stations with nets (see busy() below); LOGDIR keeps its lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_args.h"
#include "sim/multi_station.h"
#include "tests/support/link_scripts.h"

namespace {

namespace fs = std::filesystem;

// Whether a run broke the simulator's monitors' rules (sim/air_monitor.h): each such run is
// named with what the monitors found, and the bench fails.
bool monitors_failed = false;

void check_monitors(int rc, const std::vector<std::string>& lines, const vesk::SimOptions& o) {
  if (rc != 2) return;
  monitors_failed = true;
  std::printf("  seed %llu broke the monitors' rules:\n", static_cast<unsigned long long>(o.seed));
  for (const std::string& l : lines)
    if (l.rfind("SIM MONITOR:", 0) == 0) std::printf("    %s\n", l.c_str());
}

void make_station(const fs::path& dir, const std::string& own, const std::string& other) {
  fs::create_directories(dir);
  std::ofstream(dir / "CONFIG.DAT") << "ADD OWN " << own
                                    << "\nADD CHANNEL 7000000\nADD CHANNEL 10145000\nADD CHANNEL 14109000\n"
                                    << "ADD OTHER " << other << "\nENABLE SCANNING\n";
}

struct Lines {
  std::vector<std::string> all;
  // How often `text` shows in what station `who` received: a text of several blocks is shown a
  // line per block, so the lines' texts are joined as long as they make the start of `text`
  // (a text shows no empty line after it, and one line may hold it all).
  int shown(const std::string& who, const std::string& text) const {
    int n = 0;
    std::string pending;
    for (const std::string& l : all) {
      const std::size_t at = l.find("]<< ");
      if (at == std::string::npos || l.find(" " + who + " ") == std::string::npos) continue;
      std::string piece = l.substr(at + 4);
      while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\n')) piece.pop_back();
      for (const std::string& joined : {pending + piece, piece}) {
        pending.clear();
        if (joined.empty() || text.compare(0, joined.size(), joined) != 0) continue;
        if (joined.size() == text.size()) ++n;
        else pending = joined;
        break;
      }
    }
    return n;
  }
  // Lines of station `who` (any station when empty) that hold `piece`.
  int count(const std::string& who, const std::string& piece) const {
    int n = 0;
    for (const std::string& l : all)
      if ((who.empty() || l.find(" " + who + " ") != std::string::npos) && l.find(piece) != std::string::npos) ++n;
    return n;
  }
};

// `done`, when given, ends the run at the first whole second at which it holds.
Lines run(const std::vector<vesk::SimStationSpec>& stations, const std::string& channel, double snr, uint64_t seed,
          int64_t ms, const std::vector<vesk::SimCommand>& commands, bool spectrum = false,
          const std::function<bool(const Lines&)>& done = nullptr) {
  vesk::SimOptions o;
  o.stations = stations;
  o.channel = channel;
  o.snr_db = snr;
  o.seed = seed;
  o.duration_ms = ms;
  o.commands = commands;
  o.spectrum = spectrum;
  Lines out;
  std::function<bool()> until;
  if (done) until = [&] { return done(out); };
  check_monitors(vesk::sim_run(o, [&](const std::string& l) { out.all.push_back(l); }, nullptr, nullptr, until),
                 out.all, o);
  return out;
}

Lines run(const fs::path& root, const std::string& channel, double snr, uint64_t seed, int64_t ms,
          const std::vector<vesk::SimCommand>& commands, const std::function<bool(const Lines&)>& done = nullptr) {
  return run({{"ALFA", (root / "alfa").string()}, {"BRAVO", (root / "bravo").string()}}, channel, snr, seed, ms,
             commands, false, done);
}

// A text of `n` characters that no other text holds: a letter per run, then digits.
std::string text_of(char mark, int n) {
  std::string t(1, mark);
  while (static_cast<int>(t.size()) < n) t += static_cast<char>('0' + t.size() % 10);
  return t;
}

int aqc(const fs::path& root, int seeds, int from) {
  const std::vector<int> lengths = {1, 2, 3, 5, 8, 13, 21, 34, 55, 80, 93, 120};
  int good = 0, runs = 0;
  std::printf("AQC-ALE DTM ARQ both ways, 0.5 s apart, CCIR good 20 dB\n");
  for (int a : lengths)
    for (int b : lengths) {
      int pair_good = 0;
      for (int seed = from; seed < from + seeds; ++seed) {
        const std::string ta = text_of('A', a), tb = text_of('B', b);
        const Lines l = run(root, "good", 20, static_cast<uint64_t>(seed), 150000,
                            {{1000, "ALFA", "@AQC 1"},
                             {1000, "BRAVO", "@AQC 1"},
                             {10000, "ALFA", "CALL BRAVO"},
                             {40000, "ALFA", "DTMARQ BRAVO " + ta},
                             {40500, "BRAVO", "DTMARQ ALFA " + tb}});
        const bool ok = l.shown("BRAVO", ta) == 1 && l.shown("ALFA", tb) == 1 &&
                        l.count("ALFA", "[MSG SENT][BRAVO") == 1 && l.count("BRAVO", "[MSG SENT][ALFA") == 1;
        pair_good += ok ? 1 : 0;
        ++runs;
      }
      good += pair_good;
      std::printf("lengths %3d %3d: %d of %d good\n", a, b, pair_good, seeds);
      std::fflush(stdout);
    }
  std::printf("all: %d of %d runs good\n", good, runs);
  return 0;
}

int fading(const fs::path& root, int calls, int from) {
  const std::vector<double> snrs = {-3, 0, 5, 10, 15, 20};
  // Long enough for a message that is retried to the end of its count on a link made late.
  constexpr int64_t kCapMs = 1800000;
  int twice = 0, vanished = 0, open = 0, stray = 0, linked = 0;
  double longest = 0;
  std::printf("calls on fading channels with a DTM and a DBM text (ARQ), each run until both texts end\n");
  // A line that ends one of ALFA's messages: sent, failed, or dropped (with the reason).
  auto is_end = [](const std::string& line) {
    return line.find(" ALFA ") != std::string::npos &&
           (line.find("[MSG SENT][BRAVO") != std::string::npos || line.find("FAIL]") != std::string::npos ||
            line.find("DROPPED") != std::string::npos || line.find("NOT CONFIRMED") != std::string::npos);
  };
  for (int i = from - 1; i < from - 1 + calls; ++i) {
    const std::string channel = i % 2 == 0 ? "poor" : "good";
    const double snr = snrs[static_cast<std::size_t>(i / 2) % snrs.size()];
    const uint64_t seed = static_cast<uint64_t>(i + 1);
    const std::string dtm = text_of('D', 30), dbm = text_of('M', 200);
    std::size_t looked_at = 0;  // lines already counted
    int ended = 0;
    const Lines l = run(root, channel, snr, seed, kCapMs,
                        {{10000, "ALFA", "CALL BRAVO"}, {40000, "ALFA", "DTMARQ BRAVO " + dtm},
                         {42000, "ALFA", "DBMARQ BRAVO " + dbm}},
                        [&](const Lines& so_far) {
                          for (; looked_at < so_far.all.size(); ++looked_at)
                            ended += is_end(so_far.all[looked_at]) ? 1 : 0;
                          return ended >= 2;
                        });
    const int shown_dtm = l.count("BRAVO", " " + dtm + " ");
    const int shown_dbm = l.count("BRAVO", dbm.substr(0, 60));
    const int sent = l.count("ALFA", "[MSG SENT][BRAVO");
    const int at_end = l.count("ALFA", "DROPPED AT SHUT-DOWN");
    int ends = 0;
    double last = 0;
    for (const std::string& line : l.all)
      if (is_end(line)) {
        ++ends;
        last = std::max(last, std::atof(line.c_str()));
      }
    const int failed = ends - sent - at_end;
    int links_stray = 0;
    for (const std::string& line : l.all)
      if (line.find("LINKED  ][") != std::string::npos && line.find("[LINKED  ][BRAVO ") == std::string::npos &&
          line.find("[LINKED  ][ALFA ") == std::string::npos)
        ++links_stray;
    linked += l.count("ALFA", "[LINKED  ][BRAVO") > 0 ? 1 : 0;
    twice += (shown_dtm > 1 ? 1 : 0) + (shown_dbm > 1 ? 1 : 0);
    vanished += std::max(0, 2 - ends);
    open += at_end;
    stray += links_stray;
    longest = std::max(longest, last);
    std::printf("%-4s %5.1f dB seed %2llu: DTM shown %d, DBM shown %d, sent %d, FAIL/DROPPED lines %d, open at the "
                "run's end %d, last end at %.0f s, stray links %d\n",
                channel.c_str(), snr, static_cast<unsigned long long>(seed), shown_dtm, shown_dbm, sent, failed, at_end,
                last, links_stray);
    std::fflush(stdout);
  }
  std::printf("all: %d calls, %d linked; texts shown twice %d, messages without a line %d, still open after %lld s "
              "%d, stray links %d; the last message ended at %.0f s\n",
              calls, linked, twice, vanished, static_cast<long long>(kCapMs / 1000), open, stray, longest);
  return 0;
}

int mutual(const fs::path& root, int seeds, int from) {
  int good = 0;
  std::printf("calls both ways 0.1 s apart, CCIR good 20 dB\n");
  for (int seed = from; seed < from + seeds; ++seed) {
    const Lines l = run(root, "good", 20, static_cast<uint64_t>(seed), 240000,
                        {{10000, "ALFA", "CALL BRAVO"}, {10100, "BRAVO", "CALL ALFA"}});
    const bool ok = l.count("ALFA", "[LINKED  ][BRAVO") > 0 && l.count("BRAVO", "[LINKED  ][ALFA") > 0 &&
                    l.count("ALFA", "[FAILED  ]") + l.count("BRAVO", "[FAILED  ]") == 0;
    double at = -1;
    for (const std::string& line : l.all)
      if (line.find("[LINKED  ][") != std::string::npos) {
        at = std::atof(line.c_str());
        break;
      }
    good += ok ? 1 : 0;
    std::printf("seed %2d: %s, first LINKED at %.1f s\n", seed, ok ? "linked" : "NOT linked", at);
    std::fflush(stdout);
  }
  std::printf("all: %d of %d linked\n", good, seeds);
  return 0;
}

int first(const fs::path& root, int seeds, int from) {
  int good = 0, pauses = 0, steps = 0;
  std::printf("AQC-ALE first calls between scanning stations, AWGN 20 dB\n");
  for (int seed = from; seed < from + seeds; ++seed) {
    const Lines l = run(root, "awgn", 20, static_cast<uint64_t>(seed), 40000,
                        {{1000, "ALFA", "@AQC 1"}, {1000, "BRAVO", "@AQC 1"}, {10000, "ALFA", "CALL BRAVO"}});
    const bool ok = l.count("ALFA", "[AQC LINKED  ][BRAVO") > 0 && l.count("BRAVO", "[AQC LINKED  ][ALFA") > 0 &&
                    l.count("ALFA", "STATUS 1: CALLING") == 1;
    int p = 0, n = 0;
    for (const std::string& line : l.all) {
      if (std::atof(line.c_str()) >= 10 || line.find(" BRAVO ") == std::string::npos) continue;
      if (line.find("STATUS 1: PAUSING") != std::string::npos) ++p;
      if (line.find("STATUS 0: FRQ") != std::string::npos) ++n;
    }
    pauses += p;
    steps += n;
    good += ok ? 1 : 0;
    std::printf("seed %2d: %s; before the call %d pauses in %d channel steps\n", seed,
                ok ? "linked on the first try" : "NOT linked on the first try", p, n);
    std::fflush(stdout);
  }
  std::printf("all: %d of %d linked on the first try; scan paused %d times in %d channel steps\n", good, seeds, pauses,
              steps);
  return 0;
}

// The listen violations of a run (keys over transmissions the station heard, sim/air_monitor.h),
// each a "SIM MONITOR: listen" line; with `named`, each is printed.
int listen_violations(const Lines& l, bool named) {
  int n = 0;
  for (const std::string& line : l.all) {
    if (line.rfind("SIM MONITOR: listen ", 0) != 0) continue;
    ++n;
    if (named) std::printf("  %s\n", line.c_str());
  }
  return n;
}

int net(const fs::path& root, int seeds, int from, bool aqc, int members, const std::string& logdir) {
  std::vector<std::string> names = {"ALFA", "BRAVO", "CHARLIE", "DELTA"};
  names.resize(static_cast<std::size_t>(members));
  std::string team;
  for (const std::string& n : names) team += " " + n;
  std::vector<vesk::SimStationSpec> stations;
  for (const std::string& n : names) {
    const fs::path dir = root / ("net" + std::to_string(members) + "_" + n);
    fs::create_directories(dir);
    std::ofstream config(dir / "CONFIG.DAT");
    config << "ADD OWN " << n << "\nADD CHANNEL 7000000\nADD CHANNEL 10145000\nADD CHANNEL 14109000\n";
    for (const std::string& o : names)
      if (o != n) config << "ADD OTHER " << o << "\n";
    config << "ADD NET TEAM" << team << "\nENABLE SCANNING\n";
    stations.push_back({n, dir.string()});
  }
  int good = 0, overlaps_all = 0, listen_all = 0, confirmed_unshown = 0;
  std::printf("a text with ARQ to a net of %s%s, AWGN 10 dB\n", members == 4 ? "four" : "three",
              aqc ? " in AQC-ALE" : "");
  std::vector<vesk::SimCommand> commands = vesk::test::net_text_script(aqc);
  if (aqc && members == 4) commands.push_back({1000, "DELTA", "@AQC 1"});
  for (int seed = from; seed < from + seeds; ++seed) {
    const Lines l = run(stations, "awgn", 10, static_cast<uint64_t>(seed), 100000, commands, true);
    if (!logdir.empty()) {
      fs::create_directories(logdir);
      std::ofstream log(fs::path(logdir) / ((aqc ? "aqcnet" : "net") + std::to_string(members) + "-" +
                                            std::to_string(seed) + ".log"));
      for (const std::string& line : l.all) log << line << "\n";
    }
    const std::vector<vesk::test::OnAir> air = vesk::test::on_air(l.all, 40);
    int overlaps = 0;
    for (std::size_t i = 0; i < air.size(); ++i)
      for (std::size_t j = i + 1; j < air.size(); ++j)
        if (air[i].from < air[j].to && air[j].from < air[i].to) ++overlaps;
    std::string shown;
    bool each_once = true;
    for (std::size_t k = 1; k < names.size(); ++k) {
      const int n = l.count(names[k], "]<< HELLO NET");
      shown += " " + names[k] + " " + std::to_string(n);
      each_once = each_once && n == 1;
      // A member that never showed the text is named at its sender as not acknowledging it.
      bool named = false;
      for (const std::string& line : l.all) {
        const std::size_t at = line.find("TO TEAM NOT ACKNOWLEDGED BY");
        if (at == std::string::npos || line.find(" ALFA ") == std::string::npos) continue;
        const std::string list = line.substr(at + 27, line.find(']', at) - at - 27) + " ";
        named = named || list.find(" " + names[k] + " ") != std::string::npos;
      }
      if (n == 0 && named) shown += " (named)";
      confirmed_unshown += n == 0 && !named && l.count("ALFA", "[MSG SENT][TEAM") > 0 ? 1 : 0;
    }
    const int sent = l.count("ALFA", "[MSG SENT][TEAM"), failed = l.count("", "HANDSHAKE FAILED");
    const bool ok = each_once && sent == 1 && failed == 0 && overlaps == 0;
    const int listen = listen_violations(l, false);
    good += ok ? 1 : 0;
    overlaps_all += overlaps;
    listen_all += listen;
    std::printf("seed %2d: shown%s, sent %d, handshakes failed %d, overlapping transmissions %d, listen violations %d\n",
                seed, shown.c_str(), sent, failed, overlaps, listen);
    listen_violations(l, true);
    std::fflush(stdout);
  }
  std::printf("all: %d of %d good; overlapping transmissions %d; listen violations %d; members that never showed the "
              "text reported sent and not named %d\n",
              good, seeds, overlaps_all, listen_all, confirmed_unshown);
  return 0;
}

int orders(const fs::path& root, int seeds, int from) {
  int ack_good = 0, term_good = 0;
  std::printf("AQC-ALE orders, AWGN 20 dB\n");
  const std::vector<vesk::SimCommand> setup = {
      {1000, "ALFA", "@AQC 1"}, {1000, "BRAVO", "@AQC 1"}, {10000, "ALFA", "CALL BRAVO"}};
  for (int seed = from; seed < from + seeds; ++seed) {
    std::vector<vesk::SimCommand> ack = setup, term = setup;
    ack.push_back({30000, "ALFA", "@ACKREQUEST BRAVO"});
    ack.push_back({42000, "BRAVO", "@ACKCONFIRM"});
    term.push_back({30000, "ALFA", "@TERMINATEOTHER BRAVO"});
    const Lines a = run(root, "awgn", 20, static_cast<uint64_t>(seed), 90000, ack);
    const Lines t = run(root, "awgn", 20, static_cast<uint64_t>(seed), 60000, term);
    const bool a_ok = a.count("ALFA", "[AQC LINKED  ][BRAVO") > 0 && a.count("", "NAK]") == 0 &&
                      a.count("ALFA", "[OPERATOR ACK") > 0;
    const bool t_ok = t.count("ALFA", "UNLINKED.DAT") > 0 && t.count("BRAVO", "UNLINKED.DAT") > 0;
    ack_good += a_ok ? 1 : 0;
    term_good += t_ok ? 1 : 0;
    std::printf("seed %2d: ACK request %s, terminate-other %s\n", seed, a_ok ? "good" : "FAILED",
                t_ok ? "good" : "FAILED");
    std::fflush(stdout);
  }
  std::printf("all: ACK request %d of %d, terminate-other %d of %d\n", ack_good, seeds, term_good, seeds);
  return 0;
}

// The start of an lp run: a time of day and a day of the year drawn by the seed; every fourth
// seed calls across a minute's end, every eighth across an hour's, every sixteenth across a
// day's (the call goes out 10 s in, its handshake lasts some 20 s).
int64_t lp_start_ms(int seed) {
  constexpr int64_t kMinute = 60000, kHour = 60 * kMinute, kDay = 24 * kHour;
  const int64_t day = kDay * ((seed * 53) % 365);
  int64_t minute = kMinute * ((seed * 617) % 1440);
  if (seed % 16 == 0) minute = kDay - kMinute;
  else if (seed % 8 == 0) minute = (minute / kHour) * kHour + 59 * kMinute;
  const int64_t second = seed % 4 == 0 ? 40000 : 1000 * ((seed * 23) % 60);
  return 1767225600000LL + day + minute + second;  // from 2026-01-01 00:00:00 UTC
}

int lp(const fs::path& root, int seeds, int from, const std::string& logdir) {
  struct Case {
    const char* name;
    const char* level;
    bool aqc;
  };
  const Case cases[] = {{"AL1 AQC-ALE", "AL1", true}, {"AL1 141A", "AL1", false}, {"AL2 141A", "AL2", false}};
  if (!logdir.empty()) fs::create_directories(logdir);
  std::printf("linking protection, AWGN 20 dB\n");
  for (const Case& c : cases) {
    int good = 0;
    for (int seed = from; seed < from + seeds; ++seed) {
      const std::vector<vesk::SimCommand> cmds = vesk::test::protected_link_script(c.level, c.aqc);
      vesk::SimOptions o;
      o.stations = {{"ALFA", (root / "alfa").string()}, {"BRAVO", (root / "bravo").string()}};
      o.channel = "awgn";
      o.snr_db = 20;
      o.seed = static_cast<uint64_t>(seed);
      o.start_utc_ms = lp_start_ms(seed);
      o.duration_ms = 80000;
      o.commands = cmds;
      Lines l;
      check_monitors(vesk::sim_run(o, [&l](const std::string& line) { l.all.push_back(line); }), l.all, o);
      if (!logdir.empty()) {
        std::ofstream log(fs::path(logdir) / ("lp-" + std::string(c.level) + (c.aqc ? "-aqc-" : "-") +
                                              std::to_string(seed) + ".log"));
        for (const std::string& line : l.all) log << line << "\n";
      }
      const int amds = l.count("BRAVO", "[AMD]"), right = l.count("BRAVO", "[HELLO ]");
      const bool down = l.count("ALFA", "UNLINKED.DAT") > 0 && l.count("BRAVO", "UNLINKED.DAT") > 0;
      const bool ok = amds == 1 && right == 1 && down;
      good += ok ? 1 : 0;
      const std::time_t start = static_cast<std::time_t>(o.start_utc_ms / 1000);
      char when[32];
      std::strftime(when, sizeof when, "%m-%d %H:%M:%S", std::gmtime(&start));
      std::printf("%s seed %2d, start %s: AMD lines %d (as sent %d), both ends down %s\n", c.name, seed, when, amds,
                  right, down ? "yes" : "NO");
      std::fflush(stdout);
    }
    std::printf("%s: %d of %d good\n", c.name, good, seeds);
  }
  return 0;
}


// lpday: AL-2 on a clean channel with the clocks in step, three scanned channels, a call a minute
// for RUNS minutes (default 1440, a day) from minute FIRST - 1 of 2026-01-01: ALFA calls BRAVO
// 5 s into each minute and clears 40 s in. Counted: LP lines of words that the key does not
// read (each named with its time and channel), calls linked at both ends, and calls linked at
// one end only (each named), by the link state each station shows.
int lpday(const fs::path& root, int minutes, int from, const std::string& logdir) {
  constexpr int64_t kMinute = 60000;
  vesk::SimOptions o;
  o.stations = {{"ALFA", (root / "alfa").string()}, {"BRAVO", (root / "bravo").string()}};
  o.channel = "clean";
  o.seed = 1;
  o.start_utc_ms = 1767225600000LL + (from - 1) * kMinute;
  o.duration_ms = minutes * kMinute;
  o.commands = {{1000, "ALFA", "@LPKEY 0 0123456789ABCD AL2"}, {1000, "BRAVO", "@LPKEY 0 0123456789ABCD AL2"}};
  for (int m = 0; m < minutes; ++m) {
    o.commands.push_back({m * kMinute + 5000, "ALFA", "CALL BRAVO"});
    o.commands.push_back({m * kMinute + 40000, "ALFA", "CLEAR BRAVO"});
  }
  std::vector<int> alfa(static_cast<std::size_t>(minutes)), bravo(static_cast<std::size_t>(minutes));
  int unread = 0;
  std::ofstream log;
  if (!logdir.empty()) {
    fs::create_directories(logdir);
    log.open(fs::path(logdir) / ("lpday-" + std::to_string(from) + ".log"));
  }
  std::vector<std::string> monitor;
  const int rc = vesk::sim_run(o, [&](const std::string& line) {
    if (log.is_open()) log << line << "\n";
    if (line.rfind("SIM MONITOR:", 0) == 0) monitor.push_back(line);
    const double at = std::atof(line.c_str());
    const auto minute = static_cast<std::size_t>(std::max(0.0, at) / 60);
    if (line.find("KEY DOES NOT READ") != std::string::npos) {
      ++unread;
      std::printf("  unread: %s\n", line.c_str());
    }
    if (minute >= alfa.size() || line.find("/20") != std::string::npos) return;  // the frame log's dated copy
    // The link state (a responder may link with no LINKED line).
    if (line.find("STATUS 1: LINKED") == std::string::npos) return;
    if (line.find(" ALFA STATUS") != std::string::npos) ++alfa[minute];
    if (line.find(" BRAVO STATUS") != std::string::npos) ++bravo[minute];
  });
  check_monitors(rc, monitor, o);
  int both = 0, one = 0;
  for (std::size_t m = 0; m < alfa.size(); ++m) {
    if (alfa[m] > 0 && bravo[m] > 0) {
      ++both;
    } else if (alfa[m] + bravo[m] > 0) {
      ++one;
      std::printf("  minute %zu (of the day %d): linked at %s only\n", m, static_cast<int>(m) + from - 1,
                  alfa[m] > 0 ? "ALFA" : "BRAVO");
    }
  }
  std::printf("AL-2 clean, a call a minute for %d minutes from minute %d: frames unread %d, linked at both ends %d, "
              "at one end only %d\n",
              minutes, from - 1, unread, both, one);
  return 0;
}

// poor: RUNS calls (default 100) of ALFA to BRAVO on a CCIR poor channel at +3 dB, in 141A and in
// AQC-ALE: each call in its own 40 s slot, both stations reset with KILL at its end. A call's ends
// agree when both logged the link in the slot, or neither did; those linked at the caller only and
// at the called station only are counted apart. Then the same with a text (AMD) that the caller
// sends in the link 20 s after each call: a called station that missed the acknowledgement links
// at the caller's next frame. SEED (FIRST, default 1) draws the channel and noise; LOGDIR keeps
// each pass's lines (poor-141a-SEED.log, poor-aqc-SEED.log, then -text for the passes with a text).
int poor(int calls, int seed, const std::string& log_dir) {
  constexpr int64_t kSlotMs = 40000, kFirstMs = 5000;
  const fs::path root = fs::temp_directory_path() / ("link_agreement_poor." + std::to_string(getpid()));
  make_station(root / "alfa", "ALFA", "BRAVO");
  make_station(root / "bravo", "BRAVO", "ALFA");
  if (!log_dir.empty()) fs::create_directories(log_dir);
  std::printf("calls on CCIR poor +3 dB, seed %d, %d calls, a call's ends agree when both or neither logged the link\n",
              seed, calls);
  for (int pass = 0; pass < 4; ++pass) {
    const bool aqc_on = pass % 2 == 1, text = pass >= 2;
    vesk::SimOptions o;
    o.stations = {{"ALFA", (root / "alfa").string()}, {"BRAVO", (root / "bravo").string()}};
    o.channel = "poor";
    o.snr_db = 3;
    o.seed = static_cast<uint64_t>(seed);
    o.duration_ms = kFirstMs + calls * kSlotMs;
    for (int k = 0; k < calls; ++k) {
      const int64_t at = kFirstMs + k * kSlotMs;
      if (aqc_on) {
        // KILL restarts the station: the AQC-ALE switch goes on again for each call.
        o.commands.push_back({at - 3000, "ALFA", "@AQC 1"});
        o.commands.push_back({at - 3000, "BRAVO", "@AQC 1"});
      }
      o.commands.push_back({at, "ALFA", "CALL BRAVO"});
      // Each call's text its own (none the start of another), so that each is followed to its
      // own end.
      if (text) o.commands.push_back({at + 20000, "ALFA", "AMD BRAVO HELLO" + std::to_string(100 + k)});
      o.commands.push_back({at + kSlotMs - 1500, "ALFA", "KILL"});
      o.commands.push_back({at + kSlotMs - 1500, "BRAVO", "KILL"});
    }
    std::vector<int> alfa(static_cast<std::size_t>(calls)), bravo(static_cast<std::size_t>(calls));
    std::vector<std::string> monitor;
    std::ofstream log;
    if (!log_dir.empty())
      log.open(fs::path(log_dir) / ("poor-" + std::string(aqc_on ? "aqc" : "141a") + (text ? "-text-" : "-") +
                                    std::to_string(seed) + ".log"));
    const int rc = vesk::sim_run(o, [&](const std::string& line) {
      if (log.is_open()) log << line << "\n";
      if (line.rfind("SIM MONITOR:", 0) == 0) monitor.push_back(line);
      if (line.find("/20") != std::string::npos || line.find("LINKED  ][") == std::string::npos) return;
      const double at = std::atof(line.c_str()) * 1000 - kFirstMs;
      if (at < 0 || at >= calls * kSlotMs) return;
      const auto slot = static_cast<std::size_t>(at / kSlotMs);
      if (line.find(" ALFA [") != std::string::npos && line.find("][BRAVO") != std::string::npos) ++alfa[slot];
      if (line.find(" BRAVO [") != std::string::npos && line.find("][ALFA") != std::string::npos) ++bravo[slot];
    });
    check_monitors(rc, monitor, o);
    int both = 0, neither = 0, caller = 0, called = 0;
    for (std::size_t k = 0; k < alfa.size(); ++k) {
      if (alfa[k] > 0 && bravo[k] > 0) ++both;
      else if (alfa[k] > 0) ++caller;
      else if (bravo[k] > 0) ++called;
      else ++neither;
    }
    std::printf("%-8s%s: ends agree %d of %d (linked at both %d, at neither %d); linked at the caller only %d, at the "
                "called station only %d\n",
                aqc_on ? "AQC-ALE" : "141A", text ? ", a text 20 s after the call" : "", both + neither, calls, both,
                neither, caller, called);
    std::fflush(stdout);
  }
  fs::remove_all(root);
  return 0;
}

// busy: RUNS seeds (default 4) of a busy network of five stations, ALFA to ECHO, with the nets
// TEAM (ALFA, BRAVO, CHARLIE) and CREW (CHARLIE, DELTA, ECHO), for 30 simulated minutes on a
// CCIR good channel at 15 dB: every 40 s a station drawn by the seed calls a station or a net,
// sends it a text with ARQ 30 s later and clears 60 s later (the operators do not wait for one
// another). Counted: texts, texts reported sent (each MSG SENT line reports the text its
// addressee showed before it, or else the oldest not yet reported), of those the ones some
// addressee never showed (lost; a net text's addressees are the members linked with its sender
// when it went out, and the others are counted apart), texts shown more than once
// at an addressee, one-sided links (a LINKED line whose peer logged no LINKED line for it
// within 30 s and was not linked with it already), links kept at one end (one end ended the
// link, by a clear, a time-out or its return to scanning, and the other stayed linked with it
// more than 30 s longer, while the first did not link with it again), texts shown at a station they were not sent
// to, texts shown at an addressee that their sender reported dropped unsent, texts their sender
// reported sent but not confirmed (and of those the ones shown), stuck waits (link time-outs; a station's
// own time-out inside a link that goes on is named apart), overlapping transmissions (two
// stations keyed at once on the same channel), listen violations (keys over heard
// transmissions) and links dropped without a word (a station left a link its peer still
// counted, and said nothing of it: the link monitor's, which fail the run). With LOGDIR, each
// run's lines go to LOGDIR/busy-SEED.log and every case is named.

constexpr int64_t kBusyRunMs = 1800000;

struct BusyNetwork {
  std::vector<std::string> names = {"ALFA", "BRAVO", "CHARLIE", "DELTA", "ECHO"};
  // Each net: its name, then its members.
  std::vector<std::vector<std::string>> nets = {{"TEAM", "ALFA", "BRAVO", "CHARLIE"},
                                                {"CREW", "CHARLIE", "DELTA", "ECHO"}};
};

using vesk::test::BusyText;

// What a run (or all of them) counted.
struct BusyCounts {
  int texts = 0, sent = 0, lost = 0, twice = 0, one_sided = 0, kept = 0, stuck = 0, overlaps = 0, unlinked = 0;
  int elsewhere = 0, shown_dropped = 0, unconfirmed = 0, shown_unconfirmed = 0, listen = 0, silent = 0;
  void add(const BusyCounts& c) {
    listen += c.listen, silent += c.silent;
    texts += c.texts, sent += c.sent, lost += c.lost, twice += c.twice, one_sided += c.one_sided, kept += c.kept;
    stuck += c.stuck, overlaps += c.overlaps, unlinked += c.unlinked;
    elsewhere += c.elsewhere, shown_dropped += c.shown_dropped;
    unconfirmed += c.unconfirmed, shown_unconfirmed += c.shown_unconfirmed;
  }
  void print(const char* name) const {
    std::printf("%s: texts %d, reported sent %d, lost %d, shown twice %d, shown at a station not addressed %d, "
                "shown and reported dropped %d, reported sent not confirmed %d (shown %d), one-sided links %d, "
                "links kept at one end %d, stuck waits %d, overlapping transmissions %d, net members not linked %d, "
                "listen violations %d, links dropped without a word %d\n",
                name, texts, sent, lost, twice, elsewhere, shown_dropped, unconfirmed, shown_unconfirmed, one_sided,
                kept, stuck, overlaps, unlinked, listen, silent);
  }
};

// Each station's folder under `root`: every other station known, the nets it is a member of.
std::vector<vesk::SimStationSpec> busy_stations(const fs::path& root, const BusyNetwork& network) {
  std::vector<vesk::SimStationSpec> stations;
  for (const std::string& n : network.names) {
    const fs::path dir = root / n;
    fs::create_directories(dir);
    std::ofstream config(dir / "CONFIG.DAT");
    config << "ADD OWN " << n << "\nADD CHANNEL 7000000\nADD CHANNEL 10145000\nADD CHANNEL 14109000\n";
    for (const std::string& o : network.names)
      if (o != n) config << "ADD OTHER " << o << "\n";
    for (const auto& net : network.nets)
      if (std::find(net.begin() + 1, net.end(), n) != net.end())
        config << "ADD NET " << net[0] << " " << net[1] << " " << net[2] << " " << net[3] << "\n";
    config << "ENABLE SCANNING\n";
    stations.push_back({n, dir.string()});
  }
  return stations;
}

// The operators' commands of one seed's run, and the texts they send.
void busy_script(const BusyNetwork& network, int seed, std::vector<BusyText>* sends,
                 std::vector<vesk::SimCommand>* commands) {
  vesk::test::busy_net_script(network.names, network.nets, seed, kBusyRunMs, sends, commands);
}

// Whether `t` was shown at one of its addressees after it was typed and before `at_ms`.
bool busy_shown_before(const Lines& l, const BusyText& t, double at_ms) {
  for (const std::string& line : l.all) {
    const double at = std::atof(line.c_str()) * 1000;
    if (at >= at_ms) break;
    if (at <= static_cast<double>(t.at_ms) || line.find("]<< " + t.text) == std::string::npos) continue;
    for (const std::string& a : t.addressees)
      if (line.find(" " + a + " ") != std::string::npos) return true;
  }
  return false;
}

// A sender's queue to a destination emptied on its return to scan: a text never sent whole
// ("UNSENT DTM MESSAGE TO <to> DROPPED") or one sent whole whose acknowledgement did not come
// ("DTM MESSAGE TO <to> SENT, NOT CONFIRMED", `aired`): who, to whom, when (ms).
struct BusyDrop {
  std::string from, to;
  double at_ms;
  bool aired;
};

std::vector<BusyDrop> busy_drops(const Lines& l) {
  std::vector<BusyDrop> drops;
  struct Form {
    std::string mark, ending;
    bool aired;
  };
  const Form forms[] = {{"[DATA: UNSENT DTM MESSAGE TO ", " DROPPED", false},
                        {"[DATA: DTM MESSAGE TO ", " SENT, NOT CONFIRMED", true}};
  for (const std::string& line : l.all) {
    char who[32] = {};
    double when = 0;
    if (std::sscanf(line.c_str(), "%lf %31s", &when, who) != 2) continue;
    for (const Form& f : forms) {
      const std::size_t at = line.find(f.mark);
      const std::size_t end = at == std::string::npos ? at : line.find(f.ending, at);
      if (end == std::string::npos) continue;
      drops.push_back({who, line.substr(at + f.mark.size(), end - at - f.mark.size()), when * 1000, f.aired});
    }
  }
  return drops;
}

// When each text was reported sent (ms), or -1. A text still in its sender's queue when the
// next one is typed is reported later, so a MSG SENT line goes to the text its addressee
// showed before it (the acknowledgement follows the text shown), among those of that sender
// and destination typed before it, not reported yet and not dropped from the queue since;
// when none of them was shown, to the oldest of them, which is then lost.
std::vector<double> busy_reported(const Lines& l, const std::vector<BusyText>& sends) {
  std::vector<double> reported_at(sends.size(), -1);
  const std::vector<BusyDrop> drops = busy_drops(l);
  auto dropped = [&drops](const BusyText& t, double before_ms) {
    for (const BusyDrop& d : drops)
      if (d.from == t.from && d.to == t.to && d.at_ms > static_cast<double>(t.at_ms) && d.at_ms < before_ms)
        return true;
    return false;
  };
  for (const std::string& line : l.all) {
    const std::size_t mark = line.find("[MSG SENT][");
    char who[32] = {};
    double when = 0;
    if (mark == std::string::npos || std::sscanf(line.c_str(), "%lf %31s", &when, who) != 2) continue;
    std::string to = line.substr(mark + 11, 15);
    while (!to.empty() && to.back() == ' ') to.pop_back();
    const double at_ms = when * 1000;
    std::size_t pick = sends.size();
    for (std::size_t i = 0; i < sends.size(); ++i) {
      const BusyText& t = sends[i];
      if (t.from != who || t.to != to || reported_at[i] >= 0 || static_cast<double>(t.at_ms) >= at_ms ||
          dropped(t, at_ms))
        continue;
      if (pick == sends.size()) pick = i;
      if (busy_shown_before(l, t, at_ms)) {
        pick = i;
        break;
      }
    }
    if (pick < sends.size()) reported_at[pick] = at_ms;
  }
  return reported_at;
}

// Whether `line` ends a link with the station whose address field is `field`.
bool busy_ends_link(const std::string& line, const std::string& field) {
  return line.find("[CLEARED ][" + field) != std::string::npos || line.find("[TIME OUT][" + field) != std::string::npos ||
         line.find("[TIME OUT][               ]") != std::string::npos ||
         line.find("STATUS 1: SCANNING") != std::string::npos;
}

// When `t` went out: when a station first showed it, or, shown nowhere, when its sender
// reported it sent (`reported_at`).
double busy_went_out(const Lines& l, const BusyText& t, double reported_at) {
  for (const std::string& line : l.all) {
    const double at = std::atof(line.c_str()) * 1000;
    if (at > reported_at) break;
    if (at > static_cast<double>(t.at_ms) && line.find("]<< " + t.text) != std::string::npos) return at;
  }
  return reported_at;
}

// Whether net member `member` was linked with the sender of `t` when the text went out
// (`went_out`): the sender logged it linked after its call (from 30 s before the text was typed)
// and had not ended that link since. A member cleared before the text went out is not one of
// its addressees; a CLEARED or TIME OUT line naming the net (`t.to`) ends each member's link,
// as it does in busy_link_spans.
bool busy_linked_with_sender(const Lines& l, const BusyText& t, const std::string& member, double went_out) {
  std::string member_field = member, net_field = t.to;
  member_field.resize(15, ' ');
  net_field.resize(15, ' ');
  bool linked = false;
  for (const std::string& line : l.all) {
    char who[32] = {};
    double when = 0;
    if (std::sscanf(line.c_str(), "%lf %31s", &when, who) != 2 || t.from != who) continue;
    const double at = when * 1000;
    if (at > went_out) break;
    if (at > static_cast<double>(t.at_ms - 30000) && line.find("][LINKED  ][" + member_field) != std::string::npos)
      linked = true;
    else if (busy_ends_link(line, member_field) || line.find("[CLEARED ][" + net_field) != std::string::npos ||
             line.find("[TIME OUT][" + net_field) != std::string::npos)
      linked = false;
  }
  return linked;
}

// The texts of a run: reported sent, lost, shown twice, net members not linked.
void busy_count_texts(const Lines& l, const std::vector<BusyText>& sends, bool verbose, BusyCounts* c) {
  const std::vector<double> reported_ats = busy_reported(l, sends);
  const std::vector<BusyDrop> drops = busy_drops(l);
  std::vector<bool> drop_taken(drops.size(), false);
  for (std::size_t i = 0; i < sends.size(); ++i) {
    const BusyText& t = sends[i];
    const bool reported = reported_ats[i] >= 0;
    const double reported_at = reported ? reported_ats[i] : static_cast<double>(kBusyRunMs + 1);
    // A net text goes to the members linked with its sender when it went out; a member that was
    // not is counted apart.
    const double went_out = busy_went_out(l, t, reported_at);
    bool missing = false;
    std::string shown_at;
    for (const std::string& a : t.addressees) {
      const int shown = l.count(a, "]<< " + t.text);
      if (t.addressees.size() > 1 && shown == 0 && !busy_linked_with_sender(l, t, a, went_out)) {
        ++c->unlinked;
        shown_at += " " + a + " not linked";
        continue;
      }
      missing = missing || shown == 0;
      c->twice += shown > 1 ? 1 : 0;
      shown_at += " " + a + " " + std::to_string(shown);
      if (verbose && shown > 1) std::printf("  shown twice at %s: %s\n", a.c_str(), t.text.c_str());
    }
    // Shown at a station it was not sent to (nor its sender).
    for (const std::string& other : BusyNetwork{}.names) {
      if (other == t.from || std::find(t.addressees.begin(), t.addressees.end(), other) != t.addressees.end()) continue;
      const int shown = l.count(other, "]<< " + t.text);
      c->elsewhere += shown;
      if (verbose && shown > 0) std::printf("  shown at %s, not addressed: %s to %s\n", other.c_str(), t.text.c_str(), t.to.c_str());
    }
    // Shown at an addressee, yet its sender dropped it from its queue unsent: an operator who
    // believes that sends it again. Reported sent but not confirmed, it is told honestly.
    // Each drop line reports one message: it goes to the oldest text not reported that was
    // typed before it (texts are in the order typed), not to every one.
    if (!reported) {
      const bool shown = busy_shown_before(l, t, static_cast<double>(kBusyRunMs + 1));
      for (std::size_t k = 0; k < drops.size(); ++k) {
        const BusyDrop& d = drops[k];
        if (drop_taken[k] || d.from != t.from || d.to != t.to || d.at_ms <= static_cast<double>(t.at_ms)) continue;
        drop_taken[k] = true;
        if (d.aired) {
          ++c->unconfirmed;
          c->shown_unconfirmed += shown ? 1 : 0;
        } else if (shown) {
          ++c->shown_dropped;
          if (verbose)
            std::printf("  shown and reported dropped at %.2f s: %s to %s\n", d.at_ms / 1000, t.text.c_str(), t.to.c_str());
        }
        break;
      }
    }
    c->sent += reported ? 1 : 0;
    c->lost += reported && missing ? 1 : 0;
    if (verbose && reported && (missing || shown_at.find("not linked") != std::string::npos))
      std::printf("  %s: %s to %s at %.0f s, shown:%s\n", missing ? "lost" : "sent", t.text.c_str(), t.to.c_str(),
                  static_cast<double>(t.at_ms) / 1000, shown_at.c_str());
  }
}

// One-sided links: a LINKED line whose peer logged none for this station within 30 s and was
// not linked with it already (its last LINKED line for the station before was followed by a
// CLEARED line for it, a TIME OUT or a return to scanning). Each is named with how long this
// end stayed linked.
int busy_one_sided_links(const Lines& l, bool verbose) {
  int one_sided = 0;
  for (const std::string& line : l.all) {
    const std::size_t at = line.find("][LINKED  ][");
    if (at == std::string::npos || line.find("[01/") != std::string::npos) continue;
    const std::string peer_field = line.substr(at + 12, 15);
    std::string peer = peer_field;
    while (!peer.empty() && peer.back() == ' ') peer.pop_back();
    char who[32] = {};
    double when = 0;
    if (std::sscanf(line.c_str(), "%lf %31s", &when, who) != 2) continue;
    std::string field = who;
    field.resize(15, ' ');
    bool matched = false, standing = false;
    double lasted = -1;
    for (const std::string& other : l.all) {
      double t2 = 0;
      char w2[32] = {};
      if (std::sscanf(other.c_str(), "%lf %31s", &t2, w2) != 2) continue;
      if (peer == w2) {
        const bool links = other.find("][LINKED  ][" + field) != std::string::npos;
        matched = matched || (links && std::abs(t2 - when) <= 30);
        if (t2 < when && links) standing = true;
        if (t2 < when && busy_ends_link(other, field)) standing = false;
      }
      if (lasted < 0 && t2 > when && std::string(w2) == who && busy_ends_link(other, peer_field)) lasted = t2 - when;
    }
    matched = matched || standing;
    one_sided += matched ? 0 : 1;
    if (verbose && !matched)
      std::printf("  one-sided for %.0f s: %s\n", lasted < 0 ? static_cast<double>(kBusyRunMs) / 1000 - when : lasted,
                  line.c_str());
  }
  return one_sided;
}

// A station's link with one peer, from its own lines: from its LINKED line for the peer to the
// line that ended it (to_s is the run's end when none did).
struct BusyLinkSpan {
  std::string who, peer;
  double from_s = 0, to_s = 0;
  std::string end_line;
};

// Each station's links with its peers. A CLEARED line for a net ends the link with each of its
// members; a TIME OUT naming no station, and a return to scanning, end every link of the station.
std::vector<BusyLinkSpan> busy_link_spans(const Lines& l, const BusyNetwork& network) {
  std::vector<BusyLinkSpan> spans;
  std::vector<std::size_t> open;  // indexes into spans of the links standing
  auto end = [&](const std::string& who, const std::string& peer, double at, const std::string& line) {
    for (std::size_t k = 0; k < open.size();) {
      BusyLinkSpan& s = spans[open[k]];
      if (s.who != who || (!peer.empty() && s.peer != peer)) {
        ++k;
        continue;
      }
      s.to_s = at;
      s.end_line = line;
      open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
    }
  };
  auto field = [](const std::string& line, std::size_t at) {
    std::string name = line.substr(at, 15);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
  };
  for (const std::string& line : l.all) {
    char who[32] = {};
    double when = 0;
    if (std::sscanf(line.c_str(), "%lf %31s", &when, who) != 2) continue;
    std::size_t at = line.find("][LINKED  ][");
    if (at != std::string::npos && line.find("[01/") == std::string::npos) {
      const std::string peer = field(line, at + 12);
      const bool standing = std::any_of(open.begin(), open.end(), [&](std::size_t k) {
        return spans[k].who == who && spans[k].peer == peer;
      });
      if (!standing) {
        open.push_back(spans.size());
        spans.push_back({who, peer, when, static_cast<double>(kBusyRunMs) / 1000, ""});
      }
      continue;
    }
    if (line.find("STATUS 1: SCANNING") != std::string::npos) {
      end(who, "", when, line);
      continue;
    }
    for (const char* mark : {"[CLEARED ][", "[TIME OUT]["}) {
      at = line.find(mark);
      if (at == std::string::npos) continue;
      const std::string name = field(line, at + 11);
      const auto net = std::find_if(network.nets.begin(), network.nets.end(),
                                    [&name](const std::vector<std::string>& n) { return n[0] == name; });
      if (net != network.nets.end()) {
        for (std::size_t k = 1; k < net->size(); ++k) end(who, (*net)[k], when, line);
      } else {
        end(who, name, when, line);  // a TIME OUT naming no station ends every link
      }
    }
  }
  return spans;
}

// Links kept at one end: a station ended its link with a peer (the peer's clear lost under its
// own frame, say), and the peer stayed linked with it more than 30 s longer, until it ended the
// link too or the first station linked with it again. Each is named with how long it was kept.
int busy_kept_links(const Lines& l, const BusyNetwork& network, bool verbose) {
  constexpr double kGraceS = 30;
  const std::vector<BusyLinkSpan> spans = busy_link_spans(l, network);
  const double run_end = static_cast<double>(kBusyRunMs) / 1000;
  int kept = 0;
  for (const BusyLinkSpan& ended : spans) {
    if (ended.end_line.empty()) continue;  // standing at the run's end
    for (const BusyLinkSpan& other : spans) {
      if (other.who != ended.peer || other.peer != ended.who || other.from_s > ended.to_s || other.to_s <= ended.to_s)
        continue;
      double until = other.to_s;
      for (const BusyLinkSpan& again : spans)
        if (again.who == ended.who && again.peer == ended.peer && again.from_s > ended.to_s)
          until = std::min(until, again.from_s);
      if (until - ended.to_s <= kGraceS) continue;
      ++kept;
      if (verbose)
        std::printf("  kept at one end for %.0f s%s: %s linked with %s, which ended it: %s\n", until - ended.to_s,
                    other.end_line.empty() && until >= run_end ? " (to the run's end)" : "", other.who.c_str(),
                    other.peer.c_str(), ended.end_line.c_str());
    }
  }
  return kept;
}

// Transmissions on the same channel at once.
int busy_overlaps(const Lines& l, bool verbose) {
  const std::vector<vesk::test::OnAir> air = vesk::test::on_air(l.all, 0);
  int overlaps = 0;
  for (std::size_t i = 0; i < air.size(); ++i)
    for (std::size_t j = i + 1; j < air.size(); ++j)
      if (air[i].hz == air[j].hz && air[i].from < air[j].to && air[j].from < air[i].to) {
        ++overlaps;
        if (verbose)
          std::printf("  overlap on %d Hz: %s %.1f-%.1f and %s %.1f-%.1f\n", air[i].hz, air[i].who.c_str(),
                      air[i].from, air[i].to, air[j].who.c_str(), air[j].from, air[j].to);
      }
  return overlaps;
}

int busy(int seeds, int from, const std::string& log_dir) {
  const BusyNetwork network;
  const fs::path root = fs::temp_directory_path() / ("link_agreement_busy." + std::to_string(getpid()));
  const std::vector<vesk::SimStationSpec> stations = busy_stations(root, network);
  const bool verbose = !log_dir.empty();
  if (verbose) fs::create_directories(log_dir);
  BusyCounts all;
  std::printf("busy network of five stations with two nets, CCIR good 15 dB, 30 minutes a run\n");
  for (int seed = from; seed < from + seeds; ++seed) {
    std::vector<BusyText> sends;
    std::vector<vesk::SimCommand> commands;
    busy_script(network, seed, &sends, &commands);
    const Lines l = run(stations, "good", 15, static_cast<uint64_t>(seed), kBusyRunMs, commands, true);
    if (verbose) {
      std::ofstream log(fs::path(log_dir) / ("busy-" + std::to_string(seed) + ".log"));
      for (const std::string& line : l.all) log << line << "\n";
    }
    BusyCounts c;
    c.texts = static_cast<int>(sends.size());
    busy_count_texts(l, sends, verbose, &c);
    c.one_sided = busy_one_sided_links(l, verbose);
    c.kept = busy_kept_links(l, network, verbose);
    c.overlaps = busy_overlaps(l, verbose);
    c.listen = listen_violations(l, verbose);
    c.silent = l.count("", "SIM MONITOR: link-dropped-silently ");
    // A link's own time-out names no station; one naming a station is that station dropped
    // from a link that went on with the others.
    const std::string link_time_out = "[TIME OUT][               ]";
    c.stuck = l.count("", link_time_out);
    if (verbose)
      for (const std::string& line : l.all)
        if (line.find("[TIME OUT][") != std::string::npos && line.find(link_time_out) == std::string::npos)
          std::printf("  station timed out of a link: %s\n", line.c_str());
    all.add(c);
    c.print(("seed " + std::to_string(seed)).c_str());
    std::fflush(stdout);
  }
  all.print("all");
  fs::remove_all(root);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  vesk::bench_args(argc, argv,
                   "whole stations on simulated time: what both ends of a link agree on; FIRST is the first seed "
                   "(fading: the first call)",
                   "[aqc|fading|mutual|first|net|aqcnet|net4|aqcnet4|orders|lp|lpday|poor|busy] [RUNS [FIRST [LOGDIR]]]", 4);
  const std::string what = argc > 1 ? argv[1] : "aqc";
  const int runs = argc > 2 ? std::atoi(argv[2]) : 0;
  const int from = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
  const fs::path root = fs::temp_directory_path() / ("link_agreement." + std::to_string(getpid()));
  make_station(root / "alfa", "ALFA", "BRAVO");
  make_station(root / "bravo", "BRAVO", "ALFA");
  int rc = 2;
  if (what == "aqc")
    rc = aqc(root, runs > 0 ? runs : 10, from);
  else if (what == "fading")
    rc = fading(root, runs > 0 ? runs : 60, from);
  else if (what == "mutual")
    rc = mutual(root, runs > 0 ? runs : 8, from);
  else if (what == "first")
    rc = first(root, runs > 0 ? runs : 20, from);
  else if (what == "net" || what == "aqcnet" || what == "net4" || what == "aqcnet4")
    rc = net(root, runs > 0 ? runs : 24, from, what.rfind("aqc", 0) == 0, what.back() == '4' ? 4 : 3,
             argc > 4 ? argv[4] : "");
  else if (what == "orders")
    rc = orders(root, runs > 0 ? runs : 40, from);
  else if (what == "lp")
    rc = lp(root, runs > 0 ? runs : 40, from, argc > 4 ? argv[4] : "");
  else if (what == "poor")
    rc = poor(runs > 0 ? runs : 100, from, argc > 4 ? argv[4] : "");
  else if (what == "lpday")
    rc = lpday(root, runs > 0 ? runs : 1440, from, argc > 4 ? argv[4] : "");
  else if (what == "busy")
    rc = busy(runs > 0 ? runs : 4, from, argc > 4 ? argv[4] : "");
  else
    std::fprintf(stderr, "usage: link_agreement [aqc|fading|mutual|first|net|aqcnet|net4|aqcnet4|orders|lp|lpday|poor|busy] [RUNS [FIRST [LOGDIR]]]\n");
  fs::remove_all(root);
  return rc != 0 ? rc : monitors_failed ? 1 : 0;
}
