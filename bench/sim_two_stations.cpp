// sim_two_stations [SECONDS [two|five [LOGDIR]]]: the multi-station simulator's speed.
//
// Runs two stations (fresh folders, each with a small CONFIG.DAT) for a simulated minute (or
// SECONDS) over each channel kind, then five stations that scan three channels and call one
// another (every 40 s one of them calls the next, sends it a short text with ARQ 25 s later and clears
// 20 s after that) for ten simulated minutes (or ten times SECONDS), clean and on a CCIR good
// channel at 15 dB, and prints the simulated-to-wall time ratio, the simulated-to-processor
// time ratio (all threads' time: one core's figure on a loaded machine) and the lines written.
// "two" or "five" runs only that half (to profile it); "both" runs both. LOGDIR keeps each run's
// lines (two-CHANNEL.log, five-CHANNEL.log), so that runs of two builds can be compared.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "sim/multi_station.h"

namespace {

namespace fs = std::filesystem;

// The process's processor time (every thread's), in seconds.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void header(const char* title) {
  std::printf("%-16s %8s %8s %8s %8s %10s %8s\n", title, "sim s", "wall s", "ratio", "cpu s", "ratio/cpu", "lines");
}

// One run: its simulated time over the wall time, and over the processor time of all its
// threads (what one core would take, however loaded the machine is).
// `log`, when open, gets every line.
// A run that broke the simulator's monitors' rules (sim/air_monitor.h) is named with what they
// found, and the bench fails.
bool monitors_failed = false;

void run_row(const char* label, const vesk::SimOptions& o, std::ofstream* log) {
  long lines = 0;
  std::vector<std::string> found;
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = cpu_seconds();
  const int rc = vesk::sim_run(o, [&](const std::string& line) {
    ++lines;
    if (log->is_open()) *log << line << '\n';
    if (line.rfind("SIM MONITOR:", 0) == 0) found.push_back(line);
  });
  const double cpu = cpu_seconds() - c0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double sim = static_cast<double>(o.duration_ms) / 1000;
  std::printf("%-16s %8.1f %8.3f %8.1f %8.3f %10.1f %8ld\n", label, sim, wall, sim / wall, cpu, sim / cpu, lines);
  if (rc == 2) {
    monitors_failed = true;
    for (const std::string& l : found) std::printf("  %s\n", l.c_str());
  }
  std::fflush(stdout);
}

// Five stations, ALFA to ECHO, each scanning three channels and knowing the others; every 40 s
// one of them (in turn) calls the next, sends it a text and clears.
vesk::SimOptions five_scanning(const fs::path& root, int64_t duration_ms) {
  const char* names[] = {"ALFA", "BRAVO", "CHARLIE", "DELTA", "ECHO"};
  vesk::SimOptions o;
  for (const char* n : names) {
    const fs::path dir = root / n;
    fs::create_directories(dir);
    std::ofstream config(dir / "CONFIG.DAT");
    config << "ADD OWN " << n << "\nADD CHANNEL 7000000\nADD CHANNEL 10145000\nADD CHANNEL 14109000\n";
    for (const char* other : names)
      if (std::string(other) != n) config << "ADD OTHER " << other << "\n";
    config << "ENABLE SCANNING\n";
    o.stations.push_back({n, dir.string()});
  }
  for (int64_t t = 10000, i = 0; t + 60000 < duration_ms; t += 40000, ++i) {
    const std::string from = names[i % 5], to = names[(i + 1) % 5];
    o.commands.push_back({t, from, "CALL " + to});
    o.commands.push_back({t + 25000, from, "DTMARQ " + to + " TEXT " + std::to_string(i)});
    o.commands.push_back({t + 45000, from, "CLEAR " + to});
  }
  o.duration_ms = duration_ms;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  vesk::bench_args(argc, argv,
                   "The multi-station simulator's speed: two idle stations, then five scanning and calling.",
                   "[SECONDS [two|five|both [LOGDIR]]]", 3);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  const std::string only = argc > 2 && std::string(argv[2]) != "both" ? argv[2] : "";
  const fs::path log_dir = argc > 3 ? argv[3] : "";
  if (!log_dir.empty()) fs::create_directories(log_dir);
  auto log_for = [&](const std::string& name) {
    return log_dir.empty() ? std::ofstream() : std::ofstream(log_dir / (name + ".log"));
  };
  char tmpl[] = "/tmp/sim-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  const fs::path root = tmpl;
  vesk::SimOptions base;
  for (const char* name : {"ALFA", "BRAVO"}) {
    const fs::path dir = root / name;
    fs::create_directories(dir);
    std::ofstream(dir / "CONFIG.DAT") << "ENABLE SOUNDING\nENABLE LQA\n";
    base.stations.push_back({name, dir.string()});
  }
  base.duration_ms = static_cast<int64_t>(seconds * 1000);
  if (only != "five") header("two stations");
  for (const char* channel : {"clean", "awgn", "good", "poor", "flutter"}) {
    if (only == "five") break;
    vesk::SimOptions o = base;
    o.channel = channel;
    o.snr_db = 10;
    std::ofstream log = log_for(std::string("two-") + channel);
    run_row(channel, o, &log);
  }
  if (only != "two") header("five scanning");
  const vesk::SimOptions five = five_scanning(root / "five", static_cast<int64_t>(seconds * 10000));
  for (const char* channel : {"clean", "good"}) {
    if (only == "two") break;
    vesk::SimOptions o = five;
    o.channel = channel;
    o.snr_db = 15;
    std::ofstream log = log_for(std::string("five-") + channel);
    run_row(channel, o, &log);
  }
  fs::remove_all(root);
  return monitors_failed ? 1 : 0;
}
