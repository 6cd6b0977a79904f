// mmi-run: runs the lines of standard input through the command interpreter on a station in
// a folder (default: a fresh temporary one, removed at the end, which it says) and prints the
// log, oldest line first. It sets a station up offline: what a dialog's OK would open (the
// radio's port, the emulation port, the sound card, the host and mail ports) is only stored.
// The exit status is 1 when a line was refused (its line in the log says why).
//
//   mmi-run [--dir DIR] [--audio DEVICE] [--api] [--dump FILE] < lines
//
// --audio opens the sound card on DEVICE ("null", "wav:PATH") for both directions first, so
// that commands which close and reopen it (ENABLE RESOURCES) can be seen at work. Requests
// that lines post to the engine are run through the engine's dispatch after each line, or
// with --api printed instead (one line each, in posting order). --dump writes the frequency
// file of the tables at the end, once every request has been run.
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "ale/dispatch/api_dispatch.h"
#include "ale/engine/requests.h"
#include "command/interpreter.h"
#include "command/keyword_codes.h"
#include "command/keywords.h"
#include "command/scripts.h"
#include "db/database.h"
#include "db/log.h"
#include "modem/sound_card.h"
#include "platform/station.h"
#include "ui/station_folder.h"
#include "ui/station_wiring.h"
#include "platform/version.h"

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void usage(std::FILE* out) {
  std::fprintf(out,
               "Usage: mmi-run [--dir DIR] [--audio DEVICE] [--api] [--dump FILE] < lines\n"
               "\n"
               "Runs each line of standard input as a command line (dialog lines such as @OPTIONS\n"
               "too) on a station folder and saves its ALE.DAT at the end (not after QUIT). Options\n"
               "are set offline: no radio, serial or sound device and no network port is opened for\n"
               "them. A folder that a running station holds is refused: give such a station its\n"
               "lines over its host port (CMD LINE).\n"
               "\n"
               "Exit status: 0 when every line was taken; 1 when a line was refused or failed (the\n"
               "log says which and why) or ALE.DAT could not be read or saved; 2 for a wrong\n"
               "command line.\n"
               "\n"
               "Options:\n"
               "  --dir DIR       the station folder; without it the lines run on a scratch folder\n"
               "                  that is removed at the end, so nothing they change is kept\n"
               "  --audio DEVICE  null or wav:PATH, opened for both directions first\n"
               "  --api           print the requests the lines post to the engine instead of\n"
               "                  running them\n"
               "  --dump FILE     write the frequency file of the tables at the end\n"
               "  --help          print this usage\n"
               "  --version       print the version\n");
}

int refuse(const std::string& why) {
  std::fprintf(stderr, "mmi-run: %s\n", why.c_str());
  usage(stderr);
  return 2;
}

struct RunOptions {
  std::string dir, audio, dump;
  bool print_api = false;
};

// The command line into `o`: the exit status when the program ends here, else nothing.
std::optional<int> parse_options(int argc, char** argv, RunOptions& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      usage(stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("mmi-run %s\n", vesk::vesk_version());
      return 0;
    } else if (arg == "--dir" || arg == "--audio" || arg == "--dump") {
      if (!has_value) return refuse(arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "--audio" && !vesk::snd_device_spec_valid(value))
        return refuse("--audio " + value + " is no sound device (null or wav:PATH)");
      (arg == "--dir" ? o.dir : arg == "--audio" ? o.audio : o.dump) = value;
    } else if (arg == "--api") {
      o.print_api = true;
    } else if (arg.rfind("-", 0) == 0) {
      return refuse("unknown option " + arg);
    } else {
      return refuse("unexpected argument " + arg + " (the command lines are read from standard input)");
    }
  }
  return std::nullopt;
}

// What a line handed on: requests to the engine, and work for the command executor (a
// dialog's OK saves and sets the radio up there).
void run_handed_on(bool print_api) {
  for (bool more = true; more;) {
    more = false;
    vesk::EngineRequest r;
    while (vesk::api_take_request(&r)) {
      more = true;
      if (print_api)
        std::printf("request %s\n", vesk::engine_request_text(r).c_str());
      else
        vesk::api_dispatch(r);
    }
    while (vesk::mmi_executor_step()) more = true;
  }
}

// Whether a log line says that what a line asked was refused or failed: an error line of the
// interpreter or a command ("[MMI ERROR: ...", "[MMI CHANGE SYNTAX ERROR: ...", "[FILE ERROR:
// ..."), or a dialog line's refusal or usage.
bool refusal_line(const std::string& line) {
  if (line.find("[DIALOG: OPTIONS REFUSED: ") != std::string::npos || line.find("[DIALOG: USAGE ") != std::string::npos)
    return true;
  // A field whose name (up to its colon) ends in ERROR.
  for (std::size_t open = line.find('['); open != std::string::npos; open = line.find('[', open + 1)) {
    const std::size_t end = line.find_first_of(":]", open);
    if (end != std::string::npos && end >= open + 6 && line.compare(end - 5, 5, "ERROR") == 0) return true;
  }
  return false;
}

// Each line of standard input on the station of `folder`, then its save: the exit status.
int run_lines(const RunOptions& o, const vesk::StationFolderClaim& folder, bool temporary) {
  int status = 0;
  std::atomic<int> refusals{0};  // refusal lines written so far
  vesk::Station st(folder.dir);
  vesk::StationScope scope(st);
  vesk::log_set_sink([&refusals](vesk::LogText, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    if (line.empty() || line.back() != '\n') std::fputc('\n', stdout);
    if (refusal_line(line)) ++refusals;
  });
  vesk::station_wire(vesk::StationDevices::Offline);
  // QUIT and EXIT end the run after their line.
  bool ended = false, quit = false;
  vesk::log_hooks().request_exit = [&] { ended = true; };
  if (vesk::db_open() == 0) {
    std::fprintf(stderr, "mmi-run: ALE.DAT in %s cannot be read; nothing is run and the file is left as it is\n",
                 folder.dir.c_str());
    return 1;
  }
  if (!o.audio.empty()) {
    vesk::snd_set_device_specs(o.audio, o.audio);
    vesk::snd_open();
  }
  vesk::api_queue_create();
  std::string line;
  int refused_lines = 0;
  while (!ended && std::getline(std::cin, line)) {
    const int refusals_before = refusals.load();
    vesk::mmi_run_line(line + "\n");
    if (ended) {
      std::istringstream words(line);
      std::string verb;
      words >> verb;
      quit = vesk::mmi_lookup_keyword(upper(verb).c_str()) == vesk::KW_QUIT;
    }
    run_handed_on(o.print_api);
    if (refusals.load() != refusals_before) ++refused_lines;
  }
  if (refused_lines > 0) {
    std::fflush(stdout);  // after the log that says why
    std::fprintf(stderr, "mmi-run: %d line%s refused or failed (the log above says why)\n", refused_lines,
                 refused_lines == 1 ? "" : "s");
    status = 1;
  }
  if (!o.dump.empty() && vesk::script_dump_database(o.dump) != 1) status = 1;
  // Every change the lines made is kept, as a station keeps it; QUIT leaves without saving.
  if (!quit && !temporary && vesk::db_save() != 1) {
    std::fprintf(stderr, "mmi-run: ALE.DAT in %s could not be saved\n", folder.dir.c_str());
    status = 1;
  }
  vesk::snd_close();
  std::fflush(stdout);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  RunOptions o;
  if (const std::optional<int> status = parse_options(argc, argv, o)) return *status;
  bool temporary = false;
  if (o.dir.empty()) {
    char tmpl[] = "/tmp/mmi-run-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
      std::perror("mmi-run");
      return 1;
    }
    o.dir = tmpl;
    temporary = true;
    std::fprintf(stderr, "mmi-run: no --dir: the lines run on a scratch station folder, removed at the end "
                         "(nothing they change is kept)\n");
  }
  const vesk::StationFolderClaim folder = vesk::station_folder_claim(o.dir, "mmi-run");
  if (!folder.refusal.empty()) {
    std::fprintf(stderr, "mmi-run: %s\n", folder.refusal.c_str());
    if (folder.holder_pid > 0)
      std::fprintf(stderr, "mmi-run: give the running station its lines over its host port instead, "
                           "e.g. printf 'CMD ADD OTHER K1ABC\\n' | nc -N 127.0.0.1 PORT (PORT: its -P port)\n");
    return 1;
  }
  if (folder.made) std::printf("mmi-run: made the station folder %s\n", folder.dir.c_str());
  const int status = run_lines(o, folder, temporary);
  if (temporary) {
    std::error_code ec;
    std::filesystem::remove_all(o.dir, ec);
  }
  return status;
}
