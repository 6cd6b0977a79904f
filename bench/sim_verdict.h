// A benchmark's runs of whole stations in the simulator, judged by its monitors (the air
// monitor and the message ledger): a run that broke their rules is named with what they found,
// and the benchmark then ends with status 1 once its figures are printed. A run's findings are
// named too, and fail nothing.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "sim/multi_station.h"

namespace vesk {

// Whether a run of this benchmark broke the monitors' rules or could not run.
inline bool& bench_sim_failed() {
  static bool failed = false;
  return failed;
}

// sim_run, every line handed to `print`; a run that breaks the monitors' rules is named by
// `label` with their lines.
inline int bench_sim_run(const std::string& label, const SimOptions& o,
                         const std::function<void(const std::string&)>& print,
                         const std::function<void(const std::string& station)>& at_end = {},
                         const SimStep& on_step = {}, const std::function<bool()>& until = {}) {
  std::vector<std::string> found;
  std::string findings;
  const int rc = sim_run(
      o,
      [&](const std::string& l) {
        if (l.rfind("SIM MONITOR:", 0) == 0) found.push_back(l);
        if (l.rfind("SIM FINDINGS: ", 0) == 0) findings = l.substr(14);
        print(l);
      },
      at_end, on_step, until);
  // Findings (keys over heard transmissions) are named and do not fail the run.
  if (!findings.empty()) {
    std::printf("  %s: findings %s:\n", label.c_str(), findings.c_str());
    for (const std::string& l : found)
      if (l.size() > 10 && l.compare(l.size() - 10, 10, " (finding)") == 0) std::printf("    %s\n", l.c_str());
  }
  if (rc == 0) return rc;
  bench_sim_failed() = true;
  if (rc == 2) {
    std::printf("  %s broke the monitors' rules:\n", label.c_str());
    for (const std::string& l : found) std::printf("    %s\n", l.c_str());
  } else {
    std::printf("  %s: the simulator could not run (status %d)\n", label.c_str(), rc);
  }
  std::fflush(stdout);
  return rc;
}

// The benchmark's exit status: 1 when any of its runs failed.
inline int bench_sim_verdict() {
  if (bench_sim_failed()) std::printf("FAILED: a simulated run broke the monitors' rules (named above)\n");
  return bench_sim_failed() ? 1 : 0;
}

}  // namespace vesk
