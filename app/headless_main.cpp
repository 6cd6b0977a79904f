// vesk-ale-headless: the whole station without a window. Log lines and the status texts go to
// standard output; SIGINT, SIGTERM and SIGHUP run the orderly shut-down (exit status 1 when
// "ALE.DAT" could not be saved), also while the start-up script runs; EXIT and QUIT end at once
// (EXIT, too, with 1 when its save failed).
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "command/mail_port.h"
#include "db/log.h"
#include "modem/sound_card.h"
#include "platform/station.h"
#include "platform/stop_signals.h"
#include "platform/version.h"
#include "ui/command_line.h"
#include "ui/station_app.h"
#include "ui/station_folder.h"

namespace {

void usage(std::FILE* out) {
  std::fprintf(out, "usage: vesk-ale-headless [--dir DIR] [--audio-in DEVICE] [--audio-out DEVICE] [-P<port>]\n"
                    "                         [--smtp-port N] [--pop3-port N] [--idle-timeout S]\n"
                    "Runs the whole HF ALE station without a window: log lines and status changes on\n"
                    "standard output; SIGINT, SIGTERM or SIGHUP shut it down in order (ALE.DAT saved).\n%s",
               vesk::CALECommandLineInfo::options_usage());
}

void print_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  if (line.empty() || line.back() != '\n') std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Help, the version or a refusal of the command line: the exit status, or nothing when the
// station is to run.
std::optional<int> answer_before_start(const vesk::CALECommandLineInfo& info, bool parsed) {
  if (!parsed) {
    std::fprintf(stderr, "vesk-ale-headless: %s\n", info.error.c_str());
    usage(stderr);
    return 2;
  }
  if (info.help) {
    usage(stdout);
    return 0;
  }
  if (info.m_bPlainParam != 0) {
    std::fprintf(stderr, "vesk-ale-headless: unexpected argument %s (the headless station shows no document)\n",
                 info.m_strPlainParam.c_str());
    usage(stderr);
    return 2;
  }
  if (info.version) {
    std::printf("%s %s\n", "vesk-ale-headless", vesk::vesk_version());
    return 0;
  }
  return std::nullopt;
}

// The station's start: its lines on standard output, EXIT and QUIT ending the process.
vesk::StationAppConfig start_config(const vesk::CALECommandLineInfo& info) {
  vesk::StationAppConfig config;
  config.audio_in = info.audio_in;
  config.audio_out = info.audio_out;
  config.args = info.station_args();  // the station's own parameters ("-P23", a document)
  config.print = print_line;
  config.print_scan_steps = false;
  // EXIT and QUIT end the process from the thread that ran the command; the station's
  // threads are not waited for (the shut-down sequence does not run).
  config.end_now = [](int status) {
    std::fflush(stdout);
    if (status != 0) std::fprintf(stderr, "vesk-ale-headless: ALE.DAT could not be saved\n");
    _exit(status);
  };
  return config;
}

// Starts the station; a start that fails ends the process. A host port that cannot listen yet
// is tried again while the station runs (its log line says where and why).
void start_or_exit(vesk::Station& st, const vesk::StationAppConfig& config) {
  if (vesk::station_app_start(config) == 0) {
    // "ALE.DAT" became unreadable since the check: the same refusal.
    std::fflush(stdout);
    std::fprintf(stderr, "vesk-ale-headless: ALE.DAT in %s cannot be read; the station does not start\n", st.dir().c_str());
    _exit(1);
  }
}

// The orderly shut-down after the stop signal `sig`: the exit status.
int shut_down(int sig) {
  const int ended = vesk::station_app_shutdown();
  if (ended == 0)
    for (;;) pause();  // EXIT or QUIT is ending the process
  std::printf("VESK-ALE headless station stopped (%s)\n",
              sig == SIGINT ? "SIGINT" : sig == SIGHUP ? "SIGHUP" : "SIGTERM");
  std::fflush(stdout);
  // A station whose database was not saved ends with a failure, so a service manager notices.
  if (ended < 0) {
    std::fprintf(stderr, "vesk-ale-headless: ALE.DAT could not be saved\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  vesk::CALECommandLineInfo info;
  const bool parsed = info.parse(argc, argv);
  if (const std::optional<int> status = answer_before_start(info, parsed)) return *status;
  const vesk::StationFolderClaim folder = vesk::station_folder_claim(info.dir, "vesk-ale-headless");
  if (!folder.refusal.empty()) {
    std::fprintf(stderr, "vesk-ale-headless: %s\n", folder.refusal.c_str());
    return 1;
  }
  if (folder.made) std::printf("vesk-ale-headless: made the station folder %s\n", folder.dir.c_str());
  const vesk::StationAppConfig config = start_config(info);
  // Block the stop signals on every thread the station starts; the main thread waits for them.
  const sigset_t stop_signals = vesk::stop_signals_block();
  // A file that reaches the file-size limit fails its write (and the station reports it)
  // instead of ending the process.
  signal(SIGXFSZ, SIG_IGN);

  vesk::Station st(folder.dir);
  vesk::StationScope scope(st);
  if (const std::string problem = vesk::station_app_file_problem(); !problem.empty()) {
    std::fprintf(stderr, "vesk-ale-headless: %s\n", problem.c_str());
    return 1;
  }
  // Every log line goes to standard output as it is written (oldest first), one line each.
  vesk::log_set_sink([](vesk::LogText, const std::string& line) { print_line(line); });
  info.apply_port_choices();

  // The stop signals are taken by a thread of their own, so one that comes while the start-up
  // script runs stops it at its next line instead of waiting for its end. The lock keeps apart
  // the signal thread, which says which signal came, and this thread, which waits for it.
  std::mutex signal_mutex;
  std::condition_variable signal_cv;
  int sig = 0;
  std::thread signal_waiter([&] {
    int got = 0;
    sigwait(&stop_signals, &got);
    vesk::StationScope waiter_scope(st);
    vesk::station_app_request_stop();
    std::lock_guard<std::mutex> lock(signal_mutex);
    sig = got;
    signal_cv.notify_all();
  });

  start_or_exit(st, config);
  vesk::log_stamped_printf("[VESK-ALE headless station started in %s]\n", st.dir().c_str());
  {
    std::unique_lock<std::mutex> lock(signal_mutex);
    signal_cv.wait(lock, [&] { return sig != 0; });
  }
  signal_waiter.join();
  return shut_down(sig);
}
