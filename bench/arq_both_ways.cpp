// arq_both_ways [RUNS [CHANNEL [SNR]]]: two linked stations send each other an ARQ text at
// nearly the same moment.
//
// ALFA calls BRAVO; once linked, each queues one text for the other (DTMARQ in odd runs,
// DBMARQ in even ones) at its own random instant within 2 s of the other's. Each run has its
// own seed (1 to RUNS, default 20; CCIR good at 15 dB by default). The table gives, per run,
// the instants, when each side logged its text as sent, how often each text arrived, and the
// failures; the last line says whether every text arrived exactly once and was reported sent.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/bench_args.h"
#include "bench/sim_verdict.h"
#include "sim/multi_station.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kQueueAtMs = 40000;
constexpr int64_t kRunMs = kQueueAtMs + 240000;

struct Outcome {
  double sent[2] = {-1, -1};  // ALFA's, BRAVO's [MSG SENT], simulated seconds
  int arrived[2] = {0, 0};    // ALFA's text at BRAVO, BRAVO's at ALFA
  int failures = 0;           // [DTM FAIL] and [DBM FAIL]
  bool linked = false;
};

// The text of a line "<seconds> <station> <text>" when it is the station's.
bool text_of(const std::string& line, const std::string& who, double* t, std::string* text) {
  char name[32] = {};
  int used = 0;
  if (std::sscanf(line.c_str(), "%lf %31s %n", t, name, &used) < 2 || who != name) return false;
  *text = line.substr(static_cast<std::size_t>(used));
  while (!text->empty() && text->back() == '\n') text->pop_back();  // a data-pane line keeps its line end
  return true;
}

// Whether a station's line shows the text of `peer` ("[time][FRQ f]<< TEXT OF BRAVO ", with
// nothing after the name but the text's trailing spaces).
bool shows_text_of(const std::string& text, const std::string& peer) {
  const std::string mark = "]<< TEXT OF " + peer;
  const std::size_t at = text.find(mark);
  return at != std::string::npos && text.find_first_not_of(' ', at + mark.size()) == std::string::npos;
}

Outcome run(const fs::path& root, uint64_t seed, const std::string& channel, double snr) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> within(0, 1999);
  const int64_t alfa_at = kQueueAtMs + within(rng), bravo_at = kQueueAtMs + within(rng);
  const std::string verb = seed % 2 == 1 ? "DTMARQ" : "DBMARQ";
  vesk::SimOptions o;
  o.stations = {{"ALFA", (root / "alfa").string()}, {"BRAVO", (root / "bravo").string()}};
  o.channel = channel;
  o.snr_db = snr;
  o.seed = seed;
  o.duration_ms = kRunMs;
  o.commands = {{10000, "ALFA", "CALL BRAVO"},
                {alfa_at, "ALFA", verb + " BRAVO TEXT OF ALFA"},
                {bravo_at, "BRAVO", verb + " ALFA TEXT OF BRAVO"}};
  Outcome out;
  vesk::bench_sim_run("seed " + std::to_string(seed) + " " + channel, o, [&](const std::string& line) {
    double t = 0;
    std::string text;
    for (int side = 0; side < 2; ++side) {
      const std::string who = side == 0 ? "ALFA" : "BRAVO", peer = side == 0 ? "BRAVO" : "ALFA";
      if (!text_of(line, who, &t, &text)) continue;
      if (text.find("[MSG SENT][" + peer) != std::string::npos && out.sent[side] < 0) out.sent[side] = t;
      if (text.find("[LINKED  ][" + peer) != std::string::npos) out.linked = true;
      if (text.find("[DTM FAIL]") != std::string::npos || text.find("[DBM FAIL]") != std::string::npos) ++out.failures;
      if (shows_text_of(text, peer)) ++out.arrived[side == 0 ? 1 : 0];
    }
  });
  std::printf("%4llu %-7s %8.3f %8.3f %9.1f %9.1f %5d %5d %5d %s\n", static_cast<unsigned long long>(seed),
              verb.c_str(), alfa_at / 1000.0, bravo_at / 1000.0, out.sent[0], out.sent[1], out.arrived[0],
              out.arrived[1], out.failures, out.linked ? "" : "(no link)");
  std::fflush(stdout);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  vesk::bench_args(argc, argv,
                   "Two linked stations send each other an ARQ text at nearly the same moment.",
                   "[RUNS [CHANNEL [SNR]]]", 3);
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  const std::string channel = argc > 2 ? argv[2] : "good";
  const double snr = argc > 3 ? std::atof(argv[3]) : 15;
  char tmpl[] = "/tmp/arq-both-ways-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  const fs::path root = tmpl;
  for (const auto& [own, other] : {std::pair{"ALFA", "BRAVO"}, std::pair{"BRAVO", "ALFA"}}) {
    const fs::path dir = root / (own == std::string("ALFA") ? "alfa" : "bravo");
    fs::create_directories(dir);
    std::ofstream(dir / "CONFIG.DAT") << "ADD OWN " << own
                                      << "\nADD CHANNEL 7000000\nADD CHANNEL 10145000\nADD CHANNEL 14109000\nADD OTHER "
                                      << other << "\nENABLE SCANNING\n";
  }
  std::printf("ARQ texts both ways, %s at %.1f dB; texts queued at the given simulated seconds\n", channel.c_str(), snr);
  std::printf("%4s %-7s %8s %8s %9s %9s %5s %5s %5s\n", "seed", "verb", "alfa at", "bravo at", "alfa sent",
              "bravo sent", "a->b", "b->a", "fails");
  int good = 0;
  double slowest = 0;
  for (int seed = 1; seed <= runs; ++seed) {
    const Outcome o = run(root, static_cast<uint64_t>(seed), channel, snr);
    const bool ok = o.arrived[0] == 1 && o.arrived[1] == 1 && o.sent[0] > 0 && o.sent[1] > 0 && o.failures == 0;
    good += ok ? 1 : 0;
    if (ok) slowest = std::max({slowest, o.sent[0] - kQueueAtMs / 1000.0, o.sent[1] - kQueueAtMs / 1000.0});
  }
  std::printf("every text exactly once and reported sent: %d of %d runs; slowest %.1f s after queuing\n", good, runs,
              slowest);
  fs::remove_all(root);
  return vesk::bench_sim_verdict();
}
