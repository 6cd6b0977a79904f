// link_agreement [aqc|fading] [RUNS]: whole stations on simulated time, counting what both
// ends of a link must agree on.
//
// aqc: two AQC-ALE stations, linked, send each other a DTM text with ARQ half a second apart,
// for every pair of 12 text lengths (144 pairs) and RUNS seeds each (default 10), on a CCIR
// good channel at 20 dB. A run is good when each text arrived once and both sides logged it
// sent.
// fading: RUNS calls (default 60) on CCIR good and poor channels at -3 to 20 dB, each followed
// by a DTM and a DBM text with ARQ. Counted: texts shown more than once, messages that neither
// arrived and were reported sent nor have a FAIL or DROPPED line, and links to an address that
// nobody called.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "sim/multi_station.h"

namespace {

namespace fs = std::filesystem;

void make_station(const fs::path& dir, const std::string& own, const std::string& other) {
  fs::create_directories(dir);
  std::ofstream(dir / "CONFIG.DAT") << "ADD OWN " << own
                                    << "\nADD CHANNEL 7000000\nADD CHANNEL 10145000\nADD CHANNEL 14109000\n"
                                    << "ADD OTHER " << other << "\nENABLE SCANNING\n";
}

struct Lines {
  std::vector<std::string> all;
  int count(const std::string& who, const std::string& piece) const {
    int n = 0;
    for (const std::string& l : all)
      if (l.find(" " + who + " ") != std::string::npos && l.find(piece) != std::string::npos) ++n;
    return n;
  }
};

Lines run(const fs::path& root, const std::string& channel, double snr, uint64_t seed, int64_t ms,
          const std::vector<vesk::SimCommand>& commands) {
  vesk::SimOptions o;
  o.stations = {{"ALFA", (root / "alfa").string()}, {"BRAVO", (root / "bravo").string()}};
  o.channel = channel;
  o.snr_db = snr;
  o.seed = seed;
  o.duration_ms = ms;
  o.commands = commands;
  Lines out;
  vesk::sim_run(o, [&](const std::string& l) { out.all.push_back(l); });
  return out;
}

// A text of `n` characters that no other text holds: a letter per run, then digits.
std::string text_of(char mark, int n) {
  std::string t(1, mark);
  while (static_cast<int>(t.size()) < n) t += static_cast<char>('0' + t.size() % 10);
  return t;
}

int aqc(const fs::path& root, int seeds) {
  const std::vector<int> lengths = {1, 2, 3, 5, 8, 13, 21, 34, 55, 80, 93, 120};
  int good = 0, runs = 0;
  std::printf("AQC-ALE DTM ARQ both ways, 0.5 s apart, CCIR good 20 dB\n");
  for (int a : lengths)
    for (int b : lengths) {
      int pair_good = 0;
      for (int seed = 1; seed <= seeds; ++seed) {
        const std::string ta = text_of('A', a), tb = text_of('B', b);
        const Lines l = run(root, "good", 20, static_cast<uint64_t>(seed), 150000,
                            {{1000, "ALFA", "@AQC 1"},
                             {1000, "BRAVO", "@AQC 1"},
                             {10000, "ALFA", "CALL BRAVO"},
                             {40000, "ALFA", "DTMARQ BRAVO " + ta},
                             {40500, "BRAVO", "DTMARQ ALFA " + tb}});
        const bool ok = l.count("BRAVO", " " + ta + " ") == 1 && l.count("ALFA", " " + tb + " ") == 1 &&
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

int fading(const fs::path& root, int calls) {
  const std::vector<double> snrs = {-3, 0, 5, 10, 15, 20};
  int twice = 0, vanished = 0, stray = 0, linked = 0;
  std::printf("calls on fading channels with a DTM and a DBM text (ARQ)\n");
  for (int i = 0; i < calls; ++i) {
    const std::string channel = i % 2 == 0 ? "poor" : "good";
    const double snr = snrs[static_cast<std::size_t>(i / 2) % snrs.size()];
    const uint64_t seed = static_cast<uint64_t>(i + 1);
    const std::string dtm = text_of('D', 30), dbm = text_of('M', 200);
    const Lines l = run(root, channel, snr, seed, 300000,
                        {{10000, "ALFA", "CALL BRAVO"}, {40000, "ALFA", "DTMARQ BRAVO " + dtm},
                         {42000, "ALFA", "DBMARQ BRAVO " + dbm}});
    const int shown_dtm = l.count("BRAVO", " " + dtm + " ");
    const int shown_dbm = l.count("BRAVO", dbm.substr(0, 60));
    const int sent = l.count("ALFA", "[MSG SENT][BRAVO");
    const int failed = l.count("ALFA", "FAIL]") + l.count("ALFA", "DROPPED");
    int links_stray = 0;
    for (const std::string& line : l.all)
      if (line.find("LINKED  ][") != std::string::npos && line.find("[LINKED  ][BRAVO ") == std::string::npos &&
          line.find("[LINKED  ][ALFA ") == std::string::npos)
        ++links_stray;
    linked += l.count("ALFA", "[LINKED  ][BRAVO") > 0 ? 1 : 0;
    twice += (shown_dtm > 1 ? 1 : 0) + (shown_dbm > 1 ? 1 : 0);
    vanished += sent + failed < 2 ? 2 - (sent + failed) : 0;
    stray += links_stray;
    std::printf("%-4s %5.1f dB seed %2llu: DTM shown %d, DBM shown %d, sent %d, FAIL/DROPPED lines %d, stray links %d\n",
                channel.c_str(), snr, static_cast<unsigned long long>(seed), shown_dtm, shown_dbm, sent, failed,
                links_stray);
    std::fflush(stdout);
  }
  std::printf("all: %d calls, %d linked; texts shown twice %d, messages without a line %d, stray links %d\n", calls,
              linked, twice, vanished, stray);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "aqc";
  const int runs = argc > 2 ? std::atoi(argv[2]) : 0;
  const fs::path root = fs::temp_directory_path() / ("link_agreement." + std::to_string(getpid()));
  make_station(root / "alfa", "ALFA", "BRAVO");
  make_station(root / "bravo", "BRAVO", "ALFA");
  int rc = 2;
  if (what == "aqc")
    rc = aqc(root, runs > 0 ? runs : 10);
  else if (what == "fading")
    rc = fading(root, runs > 0 ? runs : 60);
  else
    std::fprintf(stderr, "usage: link_agreement [aqc|fading] [RUNS]\n");
  fs::remove_all(root);
  return rc;
}
