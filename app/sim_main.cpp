// vesk-ale-sim: several whole stations in one process on simulated time, joined by a
// simulated ether; command lines at given times; every log line printed, oldest first.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/stop_signals.h"
#include "platform/version.h"
#include "sim/multi_station.h"

namespace {

// Explains each option and each special COMMAND LINE; it goes to standard output for --help and to
// standard error after a refused command line.
void usage(std::FILE* out) {
  std::fprintf(out,
               "usage: vesk-ale-sim --station NAME:DIR [--station NAME:DIR ...]\n"
               "                    [--channel clean|awgn|good|moderate|poor|flutter] [--snr DB]\n"
               "                    [--snr-at FREQ_HZ:DB ...] [--snr-from SECONDS:DB ...] [--seed N]\n"
               "                    [--start UTC] [--seconds S]\n"
               "                    [--clock NAME:SECONDS ...] [--at SECONDS:NAME:COMMAND LINE ...]\n"
               "                    [--at-keyed SECONDS:NAME:COMMAND LINE ...]\n"
               "                    [--host-ports] [--keep] [--spectrum]\n"
               "  UTC: YYYY-MM-DDTHH:MM:SS or seconds since 1970 (default 2026-01-01T00:00:00)\n"
               "  Each station runs in a scratch copy of its folder; the folders are not changed.\n"
               "  The COMMAND LINE @SENDFILE requests the file transfer that DBMFTP prepared;\n"
               "  @MIL110OPTIONS LINK TWX [CARRIER RATE] is the modem options dialog's OK (LINK 0 ASYNC,\n"
               "  1 FS1052; TWX 0 OFF, 1 LINKED, 2 ALWAYS; CARRIER 1200, 1500 or 1800 Hz and RATE 6400,\n"
               "  7200, 8000 or 9600 chosen first); @MIL110 ADDRESS FILE is the MIL-STD 188-110 message\n"
               "  dialog's OK with the text of FILE (idle: queued and the station calls ADDRESS).\n"
               "  @SENDFILE MODEM sends the prepared file over the serial-tone modem path instead.\n"
               "  @AQC 0|1 is the AQC-ALE mode switch; @LPKEY N DIGITS AL0|AL1|AL2... the linking\n"
               "  protection keys dialog's OK (key N 0-4 of 14 hexadecimal digits at the levels named,\n"
               "  protection on); @ACKREQUEST ADDRESS, @ACKCONFIRM, @TERMINATEOTHER ADDRESS and\n"
               "  @TERMINATEOWN the AQC-ALE order dialogs' OK; @QUICKAMD ACK|NOACK ADDRESS[,ADDRESS...]\n"
               "  TEXT the Quick AMD dialog's OK with TEXT typed; @DTM|@DBM ADDRESS ARQ|BRD [CLEAR] TEXT\n"
               "  the DTM or DBM message dialog's OK (CLEAR: the link cleared once the text is sent).\n"
               "  --snr-from SECONDS:DB: from that simulated time on the SNR is DB (a channel that\n"
               "  changes during the run; --snr-at still decides on its frequencies).\n"
               "  --clock sets a station's UTC clock that many seconds ahead (negative: behind).\n"
               "  --host-ports: each station's TCP host port listens on a free local port (named in\n"
               "  its log), and the run keeps pace with real time for the clients.\n"
               "  --keep: the scratch copies of the station folders are left, their paths printed.\n"
               "  --spectrum: each transmission is reported as it ends, with the centre of its spectrum.\n"
               "  --version: print the version\n"
               "  Every run is watched by the air monitor and the message ledger; what breaks their rules\n"
               "  is printed at the end (SIM MONITOR lines), and each radio type whose wire it cannot read\n"
               "  (SIM UNWATCHED lines), then the verdict (SIM VERDICT: PASS or FAIL, naming them);\n"
               "  the exit status is 3 on FAIL. A key over a transmission its station hears, that is no\n"
               "  answer in its slot, is named as a listen violation and fails the run too.\n"
               "  --at-keyed SECONDS:NAME:COMMAND LINE runs the line once NAME has transmitted for a\n"
               "  second (from SECONDS on); the COMMAND LINE @SIGNAL ends a station as SIGTERM does.\n"
               "  SIGTERM, SIGINT or SIGHUP ends the run at the next\n"
               "  simulated second: the stations shut down and the verdict is given as at the end.\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // --help, -h and --version are answered before any parsing, wherever they stand among the
  // arguments, so a line the parser would refuse can still ask for them; the first one found
  // decides.
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("vesk-ale-sim %s\n", vesk::vesk_version());
      return 0;
    }
  vesk::SimOptions options;
  // An empty returned text means the arguments were accepted and options is filled; otherwise it
  // names the problem.
  const std::string error = vesk::sim_parse_args(args, &options);
  if (!error.empty()) {
    std::fprintf(stderr, "vesk-ale-sim: %s\n", error.c_str());
    usage(stderr);
    // Status 2 for a refused command line keeps it apart from the 3 of a failed verdict.
    return 2;
  }
  // A stop signal is taken at the run's next whole second (before any station starts a thread,
  // so that none of them takes it): the stations shut down and the monitors judge the run.
  const sigset_t stop_signals = vesk::stop_signals_block();
  // Polls without waiting: the zero timeout makes sigtimedwait return at once, with -1 when none
  // of the blocked stop signals is pending or the number of the one it takes; sim_run calls it and
  // ends the run when it returns true.
  const auto stop_taken = [&] {
    const timespec now{0, 0};
    const int sig = sigtimedwait(&stop_signals, nullptr, &now);
    if (sig <= 0) return false;
    // sigabbrev_np gives the name without its "SIG", so SIGTERM prints as "SIGTERM" after the
    // prefix written here.
    std::printf("vesk-ale-sim: stopped by SIG%s\n", sigabbrev_np(sig));
    return true;
  };
  // Set once any printed line begins "SIM UNWATCHED: ", and kept for the verdict line.
  bool unwatched = false;
  // Only the last such line counts, since each one found replaces the text before it.
  std::string findings;  // the run's "SIM FINDINGS: ..." line, without its mark
  const int rc = vesk::sim_run(
      options,
      [&options, &unwatched, &findings](const std::string& line) {
        // rfind with start 0 can match only at the beginning, so this is a prefix test that reads
        // no further into the line.
        unwatched = unwatched || line.rfind("SIM UNWATCHED: ", 0) == 0;
        // substr(14) drops exactly the 14 characters of "SIM FINDINGS: ", leaving only the
        // findings for the verdict.
        if (line.rfind("SIM FINDINGS: ", 0) == 0) findings = line.substr(14);
        // Each line gets its own newline, so the station lines and the monitor lines stay one to a
        // line.
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        // Clients of the host ports read the lines as they come (the port numbers, the reports).
        if (options.host_ports) std::fflush(stdout);
      },
      {}, {}, stop_taken);
  // A verdict follows only for status 0 or 2; any other status is returned unchanged with no
  // verdict line. For example, rc 2 with one unwatched line prints "SIM VERDICT: FAIL (the SIM
  // MONITOR lines above), radio types unwatched (...)", and the process then exits with 3.
  if (rc == 0 || rc == 2)
    std::printf("SIM VERDICT: %s%s%s\n", rc == 2 ? "FAIL (the SIM MONITOR lines above)" : "PASS",
                unwatched ? ", radio types unwatched (the SIM UNWATCHED lines above)" : "",
                findings.empty() ? "" : ("; findings: " + findings + " (named above)").c_str());
  // The verdict must reach a pipe or file before the process returns, also when the host ports
  // were off and nothing was flushed before.
  std::fflush(stdout);
  // 3: a monitor found a transmission or a message that broke its rules (its SIM MONITOR lines).
  return rc == 2 ? 3 : rc;
}
