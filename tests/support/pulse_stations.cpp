/*
 * Runs a private sound server (PulseAudio, or PipeWire with its bus, session manager and
 * PulseAudio service), steers its sinks through pactl, records sink monitors, and starts headless
 * stations against it. The PulseServer constructor rewrites this process's environment, so every
 * pactl, parec and station started after it reaches that server. StampedRecorder's reader thread
 * stamps each FIFO read, and the stamps bound when samples were rendered. PulseStation writes a
 * station folder, starts the program, and answers its radio's identity queries each time its
 * output is read, which is why the wait helpers read every station in their loops.
 */
#include "tests/support/pulse_stations.h"

#include "tests/support/radio_air.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <limits>
#include <thread>

#include "db/database.h"
#include "db/options.h"
#include "platform/station.h"
#include "radio/drivers/radio_types.h"
#include "tests/support/net.h"
#include "tests/support/waits.h"

namespace vesk::test {

namespace {

// server.pa, PULSE_SERVER, the start checks and kill's unlink all use this one path.
std::string server_socket(const std::string& dir) { return dir + "/pulse/native"; }

}  // namespace

// Checks the programs in order and returns the first that find_program cannot locate, or an empty
// string when all are found.
std::string PulseServer::missing_program(ServerKind kind) {
  const std::vector<std::string> programs =
      kind == ServerKind::PulseAudio
          ? std::vector<std::string>{"pulseaudio", "pactl", "parec"}
          : std::vector<std::string>{"pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon", "pactl", "parec"};
  for (const std::string& p : programs)
    if (find_program(p).empty()) return p;
  return "";
}

PulseServer::PulseServer(const std::string& dir, bool start_now, ServerKind kind) : dir_(dir), kind_(kind) {
  namespace fs = std::filesystem;
  // Creates the pulse, state and home subfolders, which the environment set below points at.
  for (const char* sub : {"pulse", "state", "home"}) fs::create_directories(dir + "/" + sub);
  // The sinks first, the clients' socket last: once a client gets in, both sinks are there.
  std::ofstream(dir + "/server.pa") << "load-module module-null-sink sink_name=ab rate=48000 channels=1\n"
                                    << "load-module module-null-sink sink_name=ba rate=48000 channels=1\n"
                                    << "load-module module-native-protocol-unix auth-anonymous=1 socket="
                                    << server_socket(dir) << "\n";
  // The server and every client of this process (stations, recorders) use only this folder;
  // the ALSA pulse plugin reaches the server through PULSE_SERVER.
  setenv("HOME", (dir + "/home").c_str(), 1);
  // Each setenv overwrites the value for the whole process, and child processes started later
  // inherit it.
  setenv("XDG_RUNTIME_DIR", (dir + "/pulse").c_str(), 1);
  setenv("PULSE_RUNTIME_PATH", (dir + "/pulse").c_str(), 1);
  setenv("PULSE_STATE_PATH", (dir + "/state").c_str(), 1);
  setenv("PULSE_SERVER", ("unix:" + server_socket(dir)).c_str(), 1);
  std::ofstream(dir + "/asound.conf") << "pcm.pulse { type pulse }\nctl.pulse { type pulse }\n";
  setenv("ALSA_CONFIG_PATH", (dir + "/asound.conf").c_str(), 1);
  // For PipeWire, XDG_RUNTIME_DIR set above is replaced by dir itself, and dir is made owner-only.
  if (kind == ServerKind::PipeWire) {
    // Its runtime folder is the server's folder, so that the PulseAudio service's socket is
    // where PulseAudio's would be.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("PIPEWIRE_RUNTIME_DIR", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/home/.config").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    // The session manager ends without a session bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir + "/bus").c_str(), 1);
  }
  // With start_now false, nothing runs until the caller calls start().
  if (start_now) start();
}

// Does nothing when no server process object is held, for example after kill().
void PulseServer::pause() {
  if (server_) server_->signal(SIGSTOP);
}

void PulseServer::resume() {
  if (server_) server_->signal(SIGCONT);
}

namespace {

// Waits up to 10 s for pactl; status receives wait's result, and the output is returned whatever
// it was.
std::string pactl(const std::vector<std::string>& args, int* status = nullptr) {
  std::vector<std::string> argv = {find_program("pactl")};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess p(argv);
  const int rc = p.wait(10000);
  if (status != nullptr) *status = rc;
  return p.output();
}

// The rows of a "pactl list short" table, each split at its tabs.
std::vector<std::vector<std::string>> short_list(const std::string& what) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(pactl({"list", "short", what}));
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::istringstream cells_in(line);
    for (std::string cell; std::getline(cells_in, cell, '\t');) cells.push_back(cell);
    // Blank lines yield no cells and are skipped.
    if (!cells.empty()) rows.push_back(cells);
  }
  return rows;
}

}  // namespace

// Module rows are index, name and arguments. The trailing space keeps "ab" from matching "abc",
// but it needs another argument after the name, as load_sink and server.pa both write. Only the
// first match is unloaded, and false means none was found.
bool PulseServer::unload_sink(const std::string& name) {
  for (const auto& row : short_list("modules"))
    if (row.size() > 2 && row[1] == "module-null-sink" && row[2].find("sink_name=" + name + " ") != std::string::npos) {
      int status = -1;
      pactl({"unload-module", row[0]}, &status);
      return status == 0;
    }
  return false;
}

bool PulseServer::load_sink(const std::string& name) {
  int status = -1;
  // The arguments keep server.pa's order, so sink_name is followed by a space, which unload_sink's
  // match needs.
  pactl({"load-module", "module-null-sink", "sink_name=" + name, "rate=48000", "channels=1"}, &status);
  return status == 0;
}

bool PulseServer::suspend_sink(const std::string& name, bool suspended) {
  int status = -1;
  pactl({"suspend-sink", name, suspended ? "1" : "0"}, &status);
  return status == 0;
}

// pactl list clients prints a "Client #N" line, then its properties; each line that carries this
// pid's process id adds the current N.
std::string PulseServer::sink_of_client(int pid) const {
  // The clients of that process (a station has one for each stream and one that watches the
  // server), then the sink of the stream one of them plays, then that sink's name.
  std::istringstream clients(pactl({"list", "clients"}));
  std::set<std::string> ours;
  std::string line;
  for (std::string current; std::getline(clients, line);) {
    // substr(8) is the text after "Client #", the client's index.
    if (line.rfind("Client #", 0) == 0) current = line.substr(8);
    if (line.find("application.process.id = \"" + std::to_string(pid) + "\"") != std::string::npos) ours.insert(current);
  }
  std::string sink;
  for (const auto& row : short_list("sink-inputs"))
    if (row.size() > 2 && ours.count(row[2]) > 0) sink = row[1];
  if (sink.empty()) return "";
  // Sink rows are index then name, so the sink index found above is turned into its name here.
  for (const auto& row : short_list("sinks"))
    if (row.size() > 1 && row[0] == sink) return row[1];
  return "";
}

// The bus, the server, its session manager, then the PulseAudio service; the two sinks are made
// through the service once it takes clients.
bool PulseServer::start_pipewire() {
  const std::string& dir = dir_;
  // Each helper is kept before its wait, so the destructor stops it even when the wait fails; an
  // empty socket means no wait, as for wireplumber.
  auto started = [&](const std::vector<std::string>& argv, const std::string& socket) {
    helpers_.push_back(std::make_unique<ChildProcess>(argv));
    return socket.empty() || wait_until([&] { return access(socket.c_str(), F_OK) == 0; }, 30000, 50);
  };
  // The chain stops at the first helper that fails to show its socket.
  if (!started({find_program("dbus-daemon"), "--session", "--nofork", "--nopidfile",
                "--address=unix:path=" + dir + "/bus"},
               dir + "/bus") ||
      !started({find_program("pipewire")}, dir + "/pipewire-0") || !started({find_program("wireplumber")}, "")) {
    error_ = "PipeWire did not start";
    return false;
  }
  server_ = std::make_unique<ChildProcess>(std::vector<std::string>{find_program("pipewire-pulse")});
  // The socket file can exist before the service answers, so a successful pactl info is also
  // required.
  const bool up = wait_until(
      [&] {
        if (access(server_socket(dir).c_str(), F_OK) != 0) return false;
        ChildProcess info({find_program("pactl"), "info"});
        return info.wait(5000) == 0;
      },
      30000, 50);
  // PipeWire does not read server.pa, so both sinks are loaded through the service here.
  if (!up || !load_sink("ab") || !load_sink("ba")) {
    error_ = "PipeWire's PulseAudio service did not start:\n" + server_->output();
    return false;
  }
  return true;
}

// Clears error_ first, so a successful restart after kill() reports no stale error.
bool PulseServer::start() {
  const std::string& dir = dir_;
  error_.clear();
  if (kind_ == ServerKind::PipeWire) return start_pipewire();
  server_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      find_program("pulseaudio"), "-n", "-F", dir + "/server.pa", "--daemonize=no", "--exit-idle-time=-1",
      "--use-pid-file=no", "--system=no", "--disable-shm=yes"});
  // server.pa loads "ba" second and the socket last, so "ba" in the sink list means the script ran
  // through.
  const bool up = wait_until(
      [&] {
        if (access(server_socket(dir).c_str(), F_OK) != 0) return false;
        ChildProcess info({find_program("pactl"), "list", "short", "sinks"});
        return info.wait(5000) == 0 && info.output().find("ba") != std::string::npos;
      },
      30000, 50);
  if (!up) error_ = "the PulseAudio server did not start:\n" + server_->output();
  return up;
}

// The wait reaps the killed process before server_ is released.
void PulseServer::kill() {
  if (!server_) return;
  server_->signal(SIGKILL);
  server_->wait(5000);
  server_.reset();
  // A killed server leaves its socket behind; the next start makes a new one.
  unlink(server_socket(dir_).c_str());
}

// The server goes first, then the helpers newest first: wireplumber, pipewire, then the bus.
PulseServer::~PulseServer() {
  if (server_) {
    server_->signal(SIGTERM);
    server_->wait(5000);
  }
  for (auto it = helpers_.rbegin(); it != helpers_.rend(); ++it) {
    (*it)->signal(SIGTERM);
    (*it)->wait(5000);
  }
}

std::unique_ptr<ChildProcess> PulseServer::record(const std::string& sink, const std::string& path) const {
  return std::make_unique<ChildProcess>(std::vector<std::string>{
      find_program("parec"), "-d", sink + ".monitor", "--rate=48000", "--channels=1", "--format=s16le",
      "--latency-msec=20", path});
}

namespace {

// A fractional millisecond count, fine enough for sample-level bounds at 48 kHz.
double steady_ms_fine() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// mkfifo fails when anything already exists at fifo, and that failure leaves error_ set with no
// recorder.
StampedRecorder::StampedRecorder(const std::string& sink, const std::string& fifo) {
  if (mkfifo(fifo.c_str(), 0600) != 0) {
    error_ = "no FIFO at " + fifo;
    return;
  }
  // Opened for reading first (it does not wait for a writer), so parec's open finds a reader.
  fd_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = "FIFO not opened";
    return;
  }
  // A short fragment: each piece reaches the reader soon after the sink rendered it.
  parec_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      find_program("parec"), "-d", sink + ".monitor", "--rate=48000", "--channels=1", "--format=s16le",
      "--raw", "--latency-msec=2", fifo});
  reader_ = std::thread([this] {
    char buf[65536];
    while (!stop_.load()) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) {
        // No writer yet (or parec ended): nothing to read until one opens the FIFO.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      const double at = steady_ms_fine();
      std::lock_guard<std::mutex> hold(mutex_);
      bytes_.append(buf, static_cast<std::size_t>(n));
      // end counts whole samples, so an odd trailing byte is not counted until its partner
      // arrives.
      reads_.push_back({bytes_.size() / 2, at});
    }
  });
}

StampedRecorder::~StampedRecorder() {
  parec_.reset();
  stop_ = true;
  // The reader is joined before fd_ is closed, so it never polls a closed descriptor.
  if (reader_.joinable()) reader_.join();
  if (fd_ >= 0) close(fd_);
}

std::vector<int16_t> StampedRecorder::samples() {
  std::lock_guard<std::mutex> hold(mutex_);
  // Only whole samples are copied; an odd trailing byte is left out.
  std::vector<int16_t> out(bytes_.size() / 2);
  std::memcpy(out.data(), bytes_.data(), out.size() * 2);
  return out;
}

// For index 1000, a read with end 1480 at 500 ms holds 479 later samples, about 9.98 ms of audio,
// giving a bound of about 490.02. The smallest such bound over the window is returned.
double StampedRecorder::rendered_by_ms(std::size_t index) {
  std::lock_guard<std::mutex> hold(mutex_);
  // It is -1 when sample index has not arrived yet.
  if (reads_.empty() || index >= reads_.back().end) return -1;
  // Each read after the sample bounds it: the samples between them took their time to render.
  // Only the next second's reads, so that samples lost later (a recorder starved of the
  // processor) loosen the bound at most by what was lost within it.
  double bound = std::numeric_limits<double>::max();
  for (const Read& r : reads_)
    if (r.end > index && r.end <= index + 48000)
      bound = std::min(bound, r.at_ms - 1000.0 * static_cast<double>(r.end - index - 1) / 48000.0);
  // The maximum left untouched means no read fell in the window, and that is reported as -1.
  return bound == std::numeric_limits<double>::max() ? -1 : bound;
}

// reads_ is in time order, so the last read at or before at_ms gives the count; it is 0 when there
// is none.
std::size_t StampedRecorder::received_by_ms(double at_ms) {
  std::lock_guard<std::mutex> hold(mutex_);
  std::size_t received = 0;
  for (const Read& r : reads_)
    if (r.at_ms <= at_ms) received = r.end;
  return received;
}

double StampedRecorder::latest_read_ms() {
  std::lock_guard<std::mutex> hold(mutex_);
  return reads_.empty() ? -1 : reads_.back().at_ms;
}

PulseStation::PulseStation(const std::string& dir, const std::string& own, const std::string& other,
                           const std::string& sink, const std::string& source, SoundPath path, Keying keying) {
  std::filesystem::create_directories(dir);
  // For Kenwood keying, the peer's slave becomes port 1 in PORTS.MAP, which the radio port set
  // below refers to.
  if (keying == Keying::Kenwood) {
    radio_ = std::make_unique<PtyPeer>();
    if (!radio_->ok()) {
      error_ = "no pseudo-terminal";
      return;
    }
    std::ofstream(dir + "/PORTS.MAP") << "1 " << radio_->path() << "\n";
    radio_air_radio(dir, radio_->path(), RadioAirCat::Kenwood);
  }
  // One own address, one other, and one channel, with scanning on.
  std::ofstream(dir + "/CONFIG.DAT") << "ADD OWN " << own << "\nADD CHANNEL 7000000\nADD OTHER " << other
                                     << "\nENABLE SCANNING\n";
  {
    // The database is opened and saved within this block, before the program starts; a failed save
    // leaves error_ set and starts no station.
    Station st(dir, std::make_unique<SimClock>());
    StationScope scope(st);
    db_open();
    db_set_radio_type(keying == Keying::Kenwood ? DB_KENWOOD : DB_NONE);
    db_set_radio_port(1);
    // Keyed by its key command (a pseudo-terminal has no modem lines to carry RTS), or by VOX.
    db_set_rts_ptt(0);
    db_set_dtr_ptt(0);
    if (db_save() != 1) {
      error_ = "ALE.DAT not saved";
      return;
    }
  }
  // The host port that command() connects to.
  port_ = free_tcp_port();
  if (path == SoundPath::Server) {
    station_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        program_path("app/vesk-ale-headless"), "--dir", dir, "--audio-in", "pulse:" + source, "--audio-out",
        "pulse:" + sink, "-P" + std::to_string(port_)});
  } else {
    const std::string device = path == SoundPath::AlsaDefault ? "alsa:default" : "alsa:pulse";
    const char* config = std::getenv("ALSA_CONFIG_PATH");
    // The caller's ALSA_CONFIG_PATH is saved, since it is changed only while the child starts.
    const std::string server_config = config != nullptr ? config : "";
    // The default device is card 99 unless the hook finds the server running and loads
    // pulse-default.conf, which makes the default device pulse.
    if (path == SoundPath::AlsaDefault) {
      std::ofstream(dir + "/pulse-default.conf") << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
      std::ofstream(dir + "/asound.conf")
          << "pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n"
          << "hook_func.pulse_load_if_running {\n  lib \"libasound_module_conf_pulse.so\"\n"
          << "  func \"conf_pulse_hook_load_if_running\"\n}\n"
          << "@hooks [ { func pulse_load_if_running files [ \"" << dir << "/pulse-default.conf\" ] errors false } ]\n";
      setenv("ALSA_CONFIG_PATH", (dir + "/asound.conf").c_str(), 1);
    }
    // The child inherits these at start; they are unset afterwards, so stations started later do
    // not get them.
    setenv("PULSE_SINK", sink.c_str(), 1);
    setenv("PULSE_SOURCE", source.c_str(), 1);
    station_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        program_path("app/vesk-ale-headless"), "--dir", dir, "--audio-in", device, "--audio-out", device,
        "-P" + std::to_string(port_)});
    unsetenv("PULSE_SINK");
    unsetenv("PULSE_SOURCE");
    // The saved path is put back; if it was unset, it comes back as an empty string.
    setenv("ALSA_CONFIG_PATH", server_config.c_str(), 1);
  }
  // The start is judged by the program printing its start line within 30 s.
  if (!station_->wait_for_output("headless station started", 30000)) error_ = "not started:\n" + station_->output();
}

PulseStation::~PulseStation() { stop(); }

int PulseStation::pid() const { return station_ ? station_->pid() : -1; }

// Returns -1 when no station was started, else wait's result after up to 20 s.
int PulseStation::stop() {
  if (!station_) return -1;
  station_->signal(SIGTERM);
  const int status = station_->wait(20000);
  output();
  return status;
}

// Opens a new connection for each command and waits up to 10 s for "OK\n\r" or "ERROR". A short
// write skips the wait, and only an OK counts as taken.
bool PulseStation::command(const std::string& line) {
  const int fd = connect_to(port_);
  if (fd < 0) return false;
  const std::string text = "CMD " + line + "\n";
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // The reply ("OK", or an error) comes among the log lines the port passes on.
  std::string reply;
  const int64_t end = steady_ms() + 10000;
  auto answered = [&] { return reply.find("OK\n\r") != std::string::npos || reply.find("ERROR") != std::string::npos; };
  while (ok && !answered() && steady_ms() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[512];
    const ssize_t n = read(fd, buf, sizeof buf);
    // The station closed the connection or the read failed, so no reply can follow.
    if (n <= 0) break;
    reply.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return ok && reply.find("OK\n\r") != std::string::npos;
}

// Counts "ID;" in every byte the radio received, and answered_ keeps replies to one per query:
// with 3 queries and 1 answered, two "ID019;" are sent.
const std::string& PulseStation::output() {
  // The radio: a TS-2000 that answers its identity query, so the station keys it ("TX;").
  if (radio_) {
    const std::string got = radio_->received();
    std::size_t asked = 0;
    for (std::size_t at = got.find("ID;"); at != std::string::npos; at = got.find("ID;", at + 1)) ++asked;
    for (; answered_ < asked; ++answered_) radio_->send("ID019;", 1000);
  }
  // A static empty string, so the reference stays valid when no station exists.
  static const std::string none;
  return station_ ? station_->output() : none;
}

std::size_t PulseStation::count(const std::string& text) {
  const std::string& out = output();
  std::size_t n = 0;
  // Searching again from at + 1 counts overlaps, so "aa" occurs twice in "aaa".
  for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
  return n;
}

void read_stations_for(const std::vector<PulseStation*>& stations, int ms) {
  // The predicate never holds, so this runs the full ms and reads every station each 20 ms.
  wait_until_exact(
      [&] {
        for (PulseStation* s : stations) s->output();
        return false;
      },
      ms, 20);
}

bool wait_for_stations(const std::vector<PulseStation*>& stations, const std::function<bool()>& done, int limit_ms) {
  // Every station's output is read before done() is checked, so each check sees fresh output.
  return wait_until(
      [&] {
        for (PulseStation* s : stations) s->output();
        return done();
      },
      limit_ms, 20);
}

}  // namespace vesk::test
