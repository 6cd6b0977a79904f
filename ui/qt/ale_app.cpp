#include "ui/qt/ale_app.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "db/log.h"
#include "platform/station.h"
#include "platform/stop_signals.h"
#include "platform/version.h"
#include "ui/command_line.h"
#include "ui/document.h"
#include "ui/qt/main_frame.h"
#include "ui/qt/screen_fit.h"
#include "ui/station_app.h"
#include "ui/station_folder.h"

namespace vesk {

namespace {

// While the window runs: the station's shut-down for an end by exit() from inside the window
// system's library (it ends the process so when its display goes away), which returns to no
// caller. Empty outside that time.
std::function<void()> g_end_on_exit;
QtMessageHandler g_previous_messages = nullptr;

// Runs the shut-down once and ends the process with `status`: the station's threads still
// run, so it ends here, before static objects they may use are destroyed.
void end_station_now(int status) {
  const std::function<void()> end = std::exchange(g_end_on_exit, nullptr);
  if (!end) return;
  end();
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

// The library says its display connection broke just before it calls exit(): the station is
// shut down there, while every object of the process is whole (by exit() the thread's own
// objects and the statics made since the window opened are gone).
void on_toolkit_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (g_previous_messages != nullptr) g_previous_messages(type, context, text);
  if (text.contains(QLatin1String("connection broke"))) end_station_now(1);
}

// Any other exit() from inside the library.
void end_station_at_exit() { end_station_now(1); }

void usage(std::FILE* out) {
  std::fprintf(out,
               "usage: vesk-ale [--dir DIR] [--audio-in DEVICE] [--audio-out DEVICE] [-P<port>] [--smtp-port N]\n"
               "                [--pop3-port N] [--idle-timeout S] [DOCUMENT]\n%s",
               CALECommandLineInfo::options_usage());
}

// Help, the version or a refusal before anything starts: the program's exit status, or
// nothing when the station is to run.
std::optional<int> answer_before_start(const CALECommandLineInfo& info, bool parsed) {
  if (!parsed) {
    std::fprintf(stderr, "vesk-ale: %s\n", info.error.c_str());
    usage(stderr);
    return 2;
  }
  if (info.help) {
    usage(stdout);
    return 0;
  }
  if (info.version) {
    std::printf("%s %s\n", "vesk-ale", vesk::vesk_version());
    return 0;
  }
  // Without a display the window cannot open: say so rather than let the toolkit abort.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "vesk-ale: no display (DISPLAY is not set); run it in a desktop session, or run "
                         "vesk-ale-headless\n");
    return 1;
  }
  return std::nullopt;
}

// The document named on the command line, relative to the station folder; false when it
// cannot be read.
bool load_document(const CALECommandLineInfo& info, const std::filesystem::path& dir, std::string& document,
                   std::filesystem::path& document_path) {
  namespace fs = std::filesystem;
  if (info.m_bPlainParam == 0) return true;
  document_path = fs::path(info.m_strPlainParam).is_absolute() ? fs::path(info.m_strPlainParam)
                                                                : dir / info.m_strPlainParam;
  return doc_load(document_path, document);
}

// A start refused (the folder held or not writable, a document or ALE.DAT that cannot be read):
// said on standard error, and in a box too when a screen shows it (started from a desktop's
// menu, standard error is unseen). The exit status.
int refuse_start(const std::string& why) {
  std::fprintf(stderr, "vesk-ale: %s\n", why.c_str());
  if (QGuiApplication::platformName() != "offscreen" && QGuiApplication::platformName() != "minimal")
    QMessageBox::critical(nullptr, "VESK-ALE", QString::fromStdString(why));
  return 1;
}

// The window and the station until the window closes (a stop signal on `signal_fd` closes
// it); the exit status.
int run_window(QApplication& app, const CALECommandLineInfo& info, const std::filesystem::path& document_path,
               int signal_fd) {
  CMainFrame frame(true);
  frame.document_path = document_path;
  frame.shutdown_hook = station_app_shutdown;
  QSocketNotifier stop_notifier(signal_fd, QSocketNotifier::Read);
  QObject::connect(&stop_notifier, &QSocketNotifier::activated, &frame, [&frame, signal_fd] {
    signalfd_siginfo si;
    while (read(signal_fd, &si, sizeof si) == static_cast<ssize_t>(sizeof si)) {
    }
    frame.close_unattended();
  });
  frame.show_on_screen();
  // The X display going away ends the process through exit(): the station is shut down
  // there, once, as the window's close does, without the window.
  [[maybe_unused]] static const bool registered = std::atexit(end_station_at_exit) == 0;
  g_end_on_exit = [&frame] { frame.end_without_window(); };
  g_previous_messages = qInstallMessageHandler(on_toolkit_message);

  StationAppConfig config;
  config.audio_in = info.audio_in;
  config.audio_out = info.audio_out;
  config.args = info.station_args();
  config.database_open = true;
  config.end_now = [](int status) {
    std::fflush(stdout);
    _exit(status);
  };
  // Start-up steps 6 to 15 once the window shows.
  QTimer::singleShot(0, &frame, [&frame, config] {
    station_app_start(config);
    frame.station_started();
  });
  app.exec();
  g_end_on_exit = nullptr;
  qInstallMessageHandler(g_previous_messages);
  return frame.shutdown_result() < 0 ? 1 : 0;
}

}  // namespace

int CALEApp::run(int argc, char** argv) {
  CALECommandLineInfo info;
  const bool parsed = info.parse(argc, argv);
  if (const std::optional<int> status = answer_before_start(info, parsed)) return *status;

  // The stop signals are taken by the window thread only: every thread started later blocks them.
  // SIGHUP (the session that started the window ended) ends the station like the others.
  const sigset_t stop_signals = stop_signals_block();
  const int signal_fd = signalfd(-1, &stop_signals, SFD_CLOEXEC | SFD_NONBLOCK);

  QApplication app(argc, argv);
  QApplication::setApplicationName("VESK-ALE");
  // Every dialog fits the screen it opens on.
  ScreenFitFilter screen_fit;
  app.installEventFilter(&screen_fit);
  const StationFolderClaim folder = station_folder_claim(info.dir, "vesk-ale");
  if (!folder.refusal.empty()) return refuse_start(folder.refusal);
  if (folder.made) std::printf("vesk-ale: made the station folder %s\n", folder.dir.c_str());
  std::string document;
  std::filesystem::path document_path;
  if (!load_document(info, folder.dir, document, document_path))
    return refuse_start("cannot open document " + document_path.string());
  Station st(folder.dir);
  StationScope scope(st);
  if (const std::string problem = station_app_file_problem(); !problem.empty()) return refuse_start(problem);
  if (!document.empty()) log_open_document(document);
  info.apply_port_choices();

  const int status = run_window(app, info, document_path, signal_fd);
  if (signal_fd >= 0) close(signal_fd);
  if (status != 0) std::fprintf(stderr, "vesk-ale: ALE.DAT could not be saved\n");
  return status;
}

}  // namespace vesk
