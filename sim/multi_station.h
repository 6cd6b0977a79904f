// The multi-station simulator: several whole stations in one process, stepped together on
// simulated time and joined by the simulated ether. Each runs its start-up in a copy of its
// station folder (so the folders stay as they were and runs repeat byte for byte), has fake
// serial ports that open, and runs command lines at given times. Every log line is printed,
// oldest first, after the simulated time and the station's name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/channel.h"
#include "ui/dialog_lines.h"

namespace vesk {

struct SimStationSpec {
  std::string name;
  std::string dir;
  int64_t clock_offset_ms = 0;  // the station's UTC clock runs this far ahead of the others
};

// The dialog lines a command may be (see ui/dialog_lines.h).
inline constexpr const char* kSimSendFile = kDialogSendFile;
inline constexpr const char* kSimSendFileModem = kDialogSendFileModem;
inline constexpr const char* kSimMil110Options = kDialogMil110Options;
inline constexpr const char* kSimMil110 = kDialogMil110;

// A stop signal for one station (SIGTERM as the station program takes it: the orderly
// shut-down, the station then gone), given as a command line.
inline constexpr const char* kSimSignal = "@SIGNAL";

struct SimCommand {
  int64_t at_ms;
  std::string station;
  std::string line;
  // The line waits, from `at_ms` on, until the station has been transmitting (its radio keyed)
  // for kSimMidTransmissionMs: an end in the middle of its own transmission.
  bool mid_transmission = false;
};
inline constexpr int64_t kSimMidTransmissionMs = 1000;

struct SimOptions {
  std::vector<SimStationSpec> stations;
  std::string channel = "clean";  // clean, awgn, good, moderate, poor, flutter
  double snr_db = 30;
  std::map<int, double> snr_at_hz;
  std::map<int64_t, double> snr_from_ms;  // the SNR from a simulated time on (--snr-from)
  uint64_t seed = 1;
  int64_t start_utc_ms = 1767225600000LL;  // 2026-01-01 00:00:00 UTC
  int64_t duration_ms = 60000;
  std::vector<SimCommand> commands;
  // Each station's TCP host port listens on a free local port (its log names it), and the run
  // keeps pace with real time, so that a client program can talk to the stations.
  bool host_ports = false;
  // The scratch copies of the station folders are left at the end, their paths printed, so
  // that what the stations wrote (received files, logs) can be looked at.
  bool keep_folders = false;
  // Each station's transmissions are reported as they end, with their length and the centre
  // of their spectrum and the transmit frequency
  // ("SIM: TRANSMISSION 3.2 S, SPECTRUM CENTRE 1800 HZ, ON 7000000 HZ").
  bool spectrum = false;
  // The monitors' checks (see sim/air_monitor.h) that are reported but do not fail this run.
  std::vector<std::string> monitor_allow;
  // The monitors' checks reported as findings: each named ("... (finding)"), counted at the
  // run's end ("SIM FINDINGS: 3 listen"), not failing the run. None by default: every check,
  // the listening one too, fails the run.
  std::vector<std::string> monitor_findings;
};

// Parses the command line of vesk-ale-sim into `out`; an error text, empty when it is good.
std::string sim_parse_args(const std::vector<std::string>& args, SimOptions* out);
// "YYYY-MM-DDTHH:MM:SS" (a trailing Z allowed) or whole seconds since 1970, as UTC ms.
bool sim_parse_utc(const std::string& text, int64_t* out_ms);

// Chooses, in the current station's options, the keying of a simulated station's radio: the RTS
// line of serial port 1, the stand-in whose key the air monitor watches (a new station keys by no
// line). The run gives it to a folder that has no "ALE.DAT" yet; a test or bench that writes a
// folder's "ALE.DAT" for a run gives it there.
void sim_station_keying();

// Runs the simulation, handing every output line (without its line end) to `print`.
// `at_end`, when given, is called at the end of the run for each station still running, with
// that station current, before its shut-down (a test reads the station's state there).
// Returns 0, 1 when a station folder cannot be used, or 2 when a monitor found a transmission or
// a message that broke its rules (each named in a line "SIM MONITOR: ...", printed at the end;
// then the findings counted, "SIM FINDINGS: ...", where there are any).
// `on_step`, when given, is called after each station's step with that station current (a
// test drives a window, or presses a dialog's button, there).
// `until`, when given, ends the run early at the first whole simulated second at which it
// returns true (a sweep stops each run once its outcome is known).
using SimStep = std::function<void(int64_t now_ms, const std::string& station)>;
int sim_run(const SimOptions& options, const std::function<void(const std::string&)>& print,
            const std::function<void(const std::string& station)>& at_end = {}, const SimStep& on_step = {},
            const std::function<bool()>& until = {});

}  // namespace vesk
