// fs1052_cut_short [SEED]: a text over the data link cut short by a KILL at many moments, and the
// next text sent at once, between two whole stations in the simulator.
//
// ALFA sends BRAVO an 80-line text (the MIL-STD 188-110 dialog: ALFA calls first) at 10 s, is
// stopped by a KILL at the moment of the row, and sends a 5-line text 10 s later; each run lasts
// 300 simulated seconds. Printed per KILL moment: the lines of the first text and of the second
// that BRAVO showed (exact: 0 and 5), the NULs it showed, the messages ALFA reported failed, not
// confirmed (sent whole when the KILL came) and confirmed, and the wall time of the run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_args.h"
#include "bench/sim_verdict.h"
#include "bench/fs1052_pair.h"
#include "db/options.h"
#include "platform/station.h"
#include "sim/multi_station.h"

int main(int argc, char** argv) {
  vesk::bench_args(argc, argv,
                   "A text over the data link cut short by a KILL at many moments, and the next text sent at "
                   "once, between two whole stations in the simulator.",
                   "[SEED]", 1);
  const uint64_t seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
  char tmpl[] = "/tmp/fs1052-cut-short-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  const std::filesystem::path root = tmpl;
  vesk::SimOptions base;
  if (!vesk::fs1052_bench_pair(root, "ADD CHANNEL 7000000\n", false, base)) return 1;
  {
    std::ofstream a(root / "ALFA" / "msgA.txt"), b(root / "ALFA" / "msgB.txt");
    for (int i = 0; i < 80; ++i) a << "A-LINE " << i << " OF THE FIRST MESSAGE, CUT SHORT\n";
    for (int i = 0; i < 5; ++i) b << "B-LINE " << i << " OF THE SECOND\n";
  }
  base.duration_ms = 300000;
  base.seed = seed;
  base.channel = "awgn";
  base.snr_db = 20;
  std::printf("%7s %8s %8s %5s %7s %14s %10s %7s\n", "KILL s", "A lines", "B lines", "NULs", "failed", "not confirmed",
              "confirmed", "wall s");
  for (int kill_at = 20; kill_at <= 100; kill_at += 5) {
    vesk::SimOptions o = base;
    o.commands = {{10000, "ALFA", "@MIL110 BRAVO msgA.txt"},
                  {kill_at * 1000LL, "ALFA", "KILL"},
                  {(kill_at + 10) * 1000LL, "ALFA", "@MIL110 BRAVO msgB.txt"}};
    int a_lines = 0, b_lines = 0, nuls = 0, failed = 0, unconfirmed = 0, confirmed = 0;
    const auto t0 = std::chrono::steady_clock::now();
    vesk::bench_sim_run("KILL at " + std::to_string(kill_at) + " s", o, [&](const std::string& l) {
      const bool bravo = l.find(" BRAVO ") != std::string::npos;
      const bool alfa = l.find(" ALFA ") != std::string::npos;
      if (bravo && l.find("]<< A-LINE") != std::string::npos) ++a_lines;
      if (bravo && l.find("]<< B-LINE") != std::string::npos) ++b_lines;
      if (bravo && l.find("\\x00") != std::string::npos) ++nuls;
      if (alfa && l.find("[FS-1052 Message ID") != std::string::npos && l.find("failed") != std::string::npos) ++failed;
      if (alfa && l.find("[FS-1052 Message ID") != std::string::npos && l.find("not confirmed") != std::string::npos)
        ++unconfirmed;
      if (alfa && l.find("[FS-1052 Message Confirm ID") != std::string::npos) ++confirmed;
    });
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%7d %8d %8d %5d %7d %14d %10d %7.1f\n", kill_at, a_lines, b_lines, nuls, failed, unconfirmed, confirmed,
                wall);
    std::fflush(stdout);
  }
  std::filesystem::remove_all(root);
  return vesk::bench_sim_verdict();
}
