#include "sim/multi_station.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "ale/engine/requests.h"
#include "ale/engine/timer.h"
#include "ale/frames/frame_events.h"
#include "ale/frames/pid_dispatch.h"
#include "ale/link/ale_timing.h"
#include "ale/link/link_state.h"
#include "ale/link/state_machine.h"
#include "ale/link/state_machine_linked.h"
#include "command/host_port.h"
#include "command/interpreter.h"
#include "datalink/fs1052_binding.h"
#include "db/database.h"
#include "db/options.h"
#include "db/log.h"
#include "db/scan.h"
#include "db/tables.h"
#include "modem/fsk8.h"
#include "modem/sound_card.h"
#include "platform/serial_fake.h"
#include "platform/station.h"
#include "platform/station_files.h"
#include "radio/channel.h"
#include "radio/drivers/radio_types.h"
#include "radio/keying.h"
#include "radio/radio_setup.h"
#include "radio/serial_output.h"
#include "radio/serial_queue.h"
#include "sim/air_monitor.h"
#include "sim/air_wire.h"
#include "sim/ether.h"
#include "sim/link_monitor.h"
#include "sim/message_ledger.h"
#include "ui/message_dialogs.h"
#include "ui/station_app.h"
#include "ui/station_wiring.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

std::string upper_text(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A command line for a station; the dialog lines ("@SENDFILE", "@MIL110...") stand for the
// operator's dialogs, which are not part of the simulator.
void run_command(const std::string& line) { mmi_run_line(line); }

}  // namespace

namespace {

// The stations move together in steps of this many simulated milliseconds (the engine
// worker's own pause between passes).
constexpr int64_t kStepMs = 1;

bool parse_number(const std::string& text, double* out) {
  char* end = nullptr;
  *out = std::strtod(text.c_str(), &end);
  return !text.empty() && end != text.c_str() && *end == '\0';
}

struct SimStation {
  std::string name;
  fs::path work;  // the copy of the station folder the station runs in
  std::unique_ptr<Station> st;
  bool ended = false;
  int monitored = -1;  // its number in the air monitor
  bool keyed = false;  // its keying flag up, as last seen
  int64_t keyed_since_ms = 0;  // when that flag went up
  bool shut_down = false;  // ended by a stop signal: its shut-down has run
  // Its radio as its ports show it: the fake back end read (events up to the cursor), and the
  // facts of the station's last key (who keyed, the lead allowed) until its wire keys.
  FakeSerialBackend* fake = nullptr;
  uint64_t fake_cursor = 0;
  SimWireWatch wire;
  SimInstallation installation;
  SimKeyFacts key_facts;
  bool key_facts_fresh = false;
  // What of its radios the monitor cannot read from the wire (sim_unwatched), each once.
  std::vector<std::string> unwatched;
  // The key commands of the plug-in radio libraries it was given, by file (none: not read).
  std::map<std::string, std::optional<CatKeyBytes>> plugin_keys;
  int64_t frames_for_me = 0;       // its ALE frames addressed to it, as last seen
  int64_t data_frames_for_me = 0;  // its data link's frames addressed to it, as last seen
  // The answer slot (SWT, ms after the frame's end) a call addressed to it set since the last
  // look, -1 for none.
  int64_t slot_ms = -1;
  int64_t replies_from_ms = 0;  // when its last call whose answers it waits for ended, as last seen
  AddressList linked;  // its linked-station table, as last seen
};

// How much longer than the PTT delay option and the radio's keying sequence a key may run ahead
// of its sound: the two blocks of a word each (392 ms) that the sound card sends ahead of a
// frame, the block the frame starts in and the tick.
constexpr int kKeyLeadSlackMs = 2 * 392 + 27 + 10 + 50;

// The facts of a key the current station makes now (`by_hand`: the operator's own).
SimKeyFacts key_facts_now(bool by_hand) {
  SimKeyFacts f;
  f.rx_hz = db_get_current_rx_freq();
  f.shown_tx_hz = db_get_current_tx_freq();
  f.shown_mode = db_current_channel().rx_mode;
  f.lead_ms = db_get_ptt_delay() + radio_sequence_lead_ms(SerialLane::here()) + kKeyLeadSlackMs;
  f.by_hand = by_hand;
  f.tune = db_get_atu_tone_tune() == 1 || db_get_atu_tune_words() != 0;
  return f;
}

// Reads the current station's installation again; a radio type the monitor cannot read is noted.
void read_installation(SimStation& s) {
  s.installation = sim_installation();
  if (s.installation.radio_type == DB_DLL_RADIO) {
    const std::string file = db_get_plugin_file();
    if (s.plugin_keys.count(file) == 0) s.plugin_keys[file] = sim_plugin_key_bytes(file);
    const std::optional<CatKeyBytes>& keys = s.plugin_keys[file];
    sim_plugin_keys(s.installation, keys ? &*keys : nullptr);
  }
  const std::string unwatched = sim_unwatched(s.installation);
  if (!unwatched.empty() && std::find(s.unwatched.begin(), s.unwatched.end(), unwatched) == s.unwatched.end())
    s.unwatched.push_back(unwatched);
}

// Where a station that was told no frequency hears and is heard: nowhere any other station is.
constexpr int kNowhereHz = -1000;

// The frequencies the ether hears station `s` on (`tx`: its transmit frequency, else its
// receive one), with the station current: what its radio was told on the wire, where its type's
// frequencies are read; else its channel's.
int tuned_hz(const SimStation& s, bool tx) {
  int rx_hz = 0, tx_hz = 0;
  if (s.wire.tuned(s.installation, kNowhereHz - s.monitored, &rx_hz, &tx_hz)) return tx ? tx_hz : rx_hz;
  return tx ? db_get_current_tx_freq() : db_get_current_rx_freq();
}

// Tells the air monitor when the current station's radio is keyed or released, read from what
// the station wrote to its ports. The station's keying flag only says who keyed (`by_hand`: since
// the last look only a command line or a test's action ran on it, the operator's own key) and
// the lead allowed; the key itself may reach the wire later (queued commands, a radio's pauses).
void watch_key(SimAirMonitor& monitor, SimStation& s, bool by_hand) {
  const bool flag = radio_flags().ptt_active_flag.load() != 0;
  if (flag != s.keyed) {
    s.keyed = flag;
    s.keyed_since_ms = s.st->clock().mono_ms();
    if (flag) {
      s.key_facts = key_facts_now(by_hand);
      s.key_facts_fresh = true;
    }
  }
  const std::shared_ptr<SerialBackend> backend = serial_backend();
  if (backend.get() != s.fake) {
    // A back end put in its place (a test's own): read from its start.
    s.fake = dynamic_cast<FakeSerialBackend*>(backend.get());
    s.fake_cursor = 0;
  }
  if (s.fake == nullptr) return;
  const std::vector<FakeSerialBackend::Event> events = s.fake->events_after(&s.fake_cursor);
  const int64_t now = s.st->clock().mono_ms();
  // The installation is read again when something happens on the wire or to the flag (a change
  // of it sets the radio up again); with nothing new, and no key the wire does not read,
  // nothing changes.
  if (!events.empty() || flag != s.wire.keyed()) read_installation(s);
  const SimInstallation& inst = s.installation;
  if (!events.empty() || (inst.keys_by_command && !inst.reads_key)) {
    SimKeyFacts facts = s.key_facts_fresh ? s.key_facts : key_facts_now(false);
    facts.shown_mode = db_current_channel().rx_mode;
    const bool was_keyed = s.wire.keyed();
    s.wire.read(events, s.fake->origin_ns(), inst, facts, flag, now, monitor, s.monitored);
    if (s.wire.keyed() && !was_keyed) s.key_facts_fresh = false;
  }
  // Listening, its radio on the channel it shows (where its frequencies are read). A radio is
  // told its channel after its set-up, once the set-up's commands have left the radio queue.
  int told_rx_hz = 0, told_tx_hz = 0;
  if (s.wire.tuned(inst, SimKeyFacts::kFreqNotTold, &told_rx_hz, &told_tx_hz)) {
    const bool setting_up = radio_setup_running() ||
                            (told_rx_hz == SimKeyFacts::kFreqNotTold && serial_queue_count(SQ_RADIO) > 0);
    monitor.listening(s.monitored, now, setting_up ? 0 : db_get_current_rx_freq(), told_rx_hz, inst.tune_ms);
  }
}

// Tells the air monitor when the current station hears a frame addressed to it: ALE words whose
// frame ended naming it (its receiver's frame, not its link state), or a frame of its data link;
// the slots those frames gave it, and the end of its own net calls.
void watch_addressed(SimAirMonitor& monitor, SimStation& s) {
  const int64_t now = s.st->clock().mono_ms();
  if (frame_event_state().frames_for_me != s.frames_for_me) {
    s.frames_for_me = frame_event_state().frames_for_me;
    monitor.addressed(s.monitored, now, false);
  }
  const int64_t frames = fs1052_frames_for_me();
  if (frames != s.data_frames_for_me) {
    s.data_frames_for_me = frames;
    monitor.addressed(s.monitored, now, true);
  }
  if (s.slot_ms >= 0) {
    monitor.slot(s.monitored, now, s.slot_ms);
    s.slot_ms = -1;
  }
  // Its own net call ended: its acknowledgement's turn follows the members' slots.
  if (const int64_t replies_from = linked_states().replies_from_ms; replies_from != s.replies_from_ms) {
    s.replies_from_ms = replies_from;
    if (ale_call_type() == ALE_CALL_NET) monitor.own_net_call(s.monitored, replies_from);
  }
}

// Tells the link monitor the current station's linked-station table when it changed.
void watch_links(SimLinkMonitor& links, SimStation& s) {
  AddressList now = ale_linked_name_list();
  if (now == s.linked) return;
  s.linked = std::move(now);
  links.linked(s.name, s.st->clock().mono_ms(), s.linked);
}

// Each answer slot a call sets at the station is told to the air monitor with the frame
// (watch_addressed): the station's link timing reports it through the frame handler's hooks.
void watch_slots(SimStation& s) {
  FrameEventHooks& hooks = frame_event_state().hooks;
  SimStation* self = &s;
  const auto noted = [self] { self->slot_ms = static_cast<int64_t>(timing_state().swt_ms); };
  hooks.slots_net = [noted, was = hooks.slots_net](int net, const char* caller) {
    if (was) was(net, caller);
    // In AQC-ALE one member answers a net's frame inside the link, at once: the net's slots
    // hold no in-link answer.
    if (!(ale_signalling_mode() == ALE_SIGNALLING_ALTERNATE && ale_is_linked() != 0)) noted();
  };
  hooks.slots_group = [noted, was = hooks.slots_group](const std::vector<std::string>& list, const char* caller) {
    if (was) was(list, caller);
    noted();
  };
  hooks.slots_anycall = [noted, was = hooks.slots_anycall] {
    if (was) was();
    noted();
  };
  hooks.slots_aqc = [noted, was = hooks.slots_aqc](int slot) {
    if (was) was(slot);
    noted();
  };
}

// Runs `fn` with the station current and its clock moving by itself, so that a command
// that waits (DELAY, QUIT's pause) finishes; the station then simply stays ahead until the
// others catch up.
template <class F>
void with_own_time(SimStation& s, F fn) {
  StationScope scope(*s.st);
  s.st->sim_clock()->set_auto_advance(true);
  fn();
  s.st->sim_clock()->set_auto_advance(false);
}

std::string time_prefix(int64_t ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%4lld.%03lld ", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms % 1000));
  return buf;
}

}  // namespace

bool sim_parse_utc(const std::string& text, int64_t* out_ms) {
  double seconds = 0;
  if (parse_number(text, &seconds) && seconds >= 0) {
    *out_ms = static_cast<int64_t>(seconds) * 1000;
    return true;
  }
  std::tm tm{};
  int consumed = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec, &consumed) != 6)
    return false;
  const std::string rest = text.substr(static_cast<std::size_t>(consumed));
  if (!rest.empty() && rest != "Z") return false;
  // A date or time out of its range (month 13, hour 99) is refused, not rolled over.
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > kDays[tm.tm_mon - 1] || tm.tm_hour > 23 ||
      tm.tm_min > 59 || tm.tm_sec > 60 || tm.tm_hour < 0 || tm.tm_min < 0 || tm.tm_sec < 0)
    return false;
  const int wanted_day = tm.tm_mday;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  const time_t t = timegm(&tm);
  if (t < 0 || tm.tm_mday != wanted_day) return false;  // 29 February of a common year
  *out_ms = static_cast<int64_t>(t) * 1000;
  return true;
}

std::string sim_parse_args(const std::vector<std::string>& args, SimOptions* out) {
  SimOptions o;
  std::map<std::string, int64_t> clock_offsets;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--host-ports") {
      o.host_ports = true;
      continue;
    }
    if (a == "--spectrum") {
      o.spectrum = true;
      continue;
    }
    if (a == "--keep") {
      o.keep_folders = true;
      continue;
    }
    static constexpr const char* kValued[] = {"--station", "--channel", "--snr",   "--snr-at", "--snr-from", "--seed",
                                              "--start",   "--seconds", "--clock", "--at",     "--at-keyed"};
    if (std::find(std::begin(kValued), std::end(kValued), a) == std::end(kValued))
      return a.rfind("-", 0) == 0 ? "unknown option " + a : "unexpected argument " + a;
    if (i + 1 >= args.size()) return "missing value after " + a;
    const std::string& v = args[++i];
    double x = 0;
    if (a == "--station") {
      const std::size_t colon = v.find(':');
      if (colon == 0 || colon == std::string::npos || colon + 1 == v.size()) return "--station wants NAME:DIR";
      o.stations.push_back({v.substr(0, colon), v.substr(colon + 1)});
    } else if (a == "--channel") {
      FadingPreset p;
      if (v != "clean" && v != "awgn" && !(fading_preset_from_text(v, &p) && p != FadingPreset::None))
        return "--channel wants clean, awgn, good, moderate, poor or flutter";
      o.channel = v;
    } else if (a == "--snr" && parse_number(v, &x)) {
      o.snr_db = x;
    } else if (a == "--snr-at") {
      const std::size_t colon = v.find(':');
      double hz = 0;
      if (colon == std::string::npos || !parse_number(v.substr(0, colon), &hz) ||
          !parse_number(v.substr(colon + 1), &x) || hz < 0 || hz > 2147483647.0)
        return "--snr-at wants FREQ_HZ:DB";
      o.snr_at_hz[static_cast<int>(hz)] = x;
    } else if (a == "--snr-from") {
      const std::size_t colon = v.find(':');
      double seconds = 0;
      if (colon == std::string::npos || !parse_number(v.substr(0, colon), &seconds) ||
          !parse_number(v.substr(colon + 1), &x) || seconds < 0 || seconds > 86400.0 * 366)
        return "--snr-from wants SECONDS:DB";
      o.snr_from_ms[static_cast<int64_t>(seconds * 1000)] = x;
    } else if (a == "--seed" && parse_number(v, &x) && x >= 0) {
      o.seed = static_cast<uint64_t>(x);
    } else if (a == "--start") {
      if (!sim_parse_utc(v, &o.start_utc_ms)) return "--start wants YYYY-MM-DDTHH:MM:SS or seconds since 1970";
    } else if (a == "--seconds" && parse_number(v, &x) && x >= 0 && x <= 86400.0 * 366) {
      o.duration_ms = static_cast<int64_t>(x * 1000);
    } else if (a == "--clock") {
      const std::size_t colon = v.find(':');
      if (colon == 0 || colon == std::string::npos || !parse_number(v.substr(colon + 1), &x) || x < -86400 ||
          x > 86400)
        return "--clock wants NAME:SECONDS";
      clock_offsets[v.substr(0, colon)] = static_cast<int64_t>(x * 1000);
    } else if (a == "--at" || a == "--at-keyed") {
      const std::size_t c1 = v.find(':');
      const std::size_t c2 = c1 == std::string::npos ? c1 : v.find(':', c1 + 1);
      if (c2 == std::string::npos || !parse_number(v.substr(0, c1), &x) || x < 0 || c2 == c1 + 1)
        return a + " wants SECONDS:NAME:COMMAND LINE";
      o.commands.push_back(
          {static_cast<int64_t>(x * 1000), v.substr(c1 + 1, c2 - c1 - 1), v.substr(c2 + 1), a == "--at-keyed"});
    } else {
      return a + " " + v + ": not a number in its range";
    }
  }
  if (o.stations.empty()) return "no --station given";
  for (const auto& [name, offset] : clock_offsets) {
    bool known = false;
    for (SimStationSpec& s : o.stations)
      if (s.name == name) {
        s.clock_offset_ms = offset;
        known = true;
      }
    if (!known) return "--clock names no station " + name;
  }
  for (const SimCommand& c : o.commands) {
    bool known = false;
    for (const SimStationSpec& s : o.stations) known = known || s.name == c.station;
    if (!known) return "--at names no station " + c.station;
  }
  *out = std::move(o);
  return {};
}

void sim_station_keying() { db_set_rts_ptt(1); }

namespace {

using Print = std::function<void(const std::string&)>;
using Stations = std::vector<std::unique_ptr<SimStation>>;

SimEtherConfig ether_config_of(const SimOptions& options) {
  SimEtherConfig ether_config;
  ether_config.noise = options.channel != "clean";
  ether_config.snr_db = options.snr_db;
  ether_config.snr_at_hz = options.snr_at_hz;
  ether_config.snr_from_ms = options.snr_from_ms;
  ether_config.seed = options.seed;
  if (options.channel != "clean" && options.channel != "awgn")
    fading_preset_from_text(options.channel, &ether_config.fading);
  return ether_config;
}

// The stations, each in its scratch copy of its folder under `scratch`; false when a folder
// cannot be used (said through `print`).
bool copy_stations(const SimOptions& options, const fs::path& scratch, const Print& print, Stations& stations) {
  for (const SimStationSpec& spec : options.stations) {
    auto s = std::make_unique<SimStation>();
    s->name = spec.name;
    s->work = scratch / std::to_string(stations.size());
    std::error_code ec;
    fs::create_directories(s->work, ec);
    if (fs::is_directory(spec.dir)) fs::copy(spec.dir, s->work, fs::copy_options::recursive, ec);
    if (ec || !fs::exists(spec.dir)) {
      print("vesk-ale-sim: cannot use station folder " + spec.dir);
      return false;
    }
    s->st = std::make_unique<Station>(s->work, std::make_unique<SimClock>(options.start_utc_ms + spec.clock_offset_ms));
    stations.push_back(std::move(s));
  }
  return true;
}

// --spectrum: each station's transmissions, as they end, in its own output.
struct Reporter {
  Station* st;
  std::string name;
};

// A station on the ether (its lines printed after the time and its name) started as the
// program starts it.
void start_station(SimStation& s, const SimOptions& options, SimEther& ether, SimAirMonitor& monitor,
                   SimMessageLedger& ledger, SimLinkMonitor& links, const Print& print,
                   std::vector<Reporter>& reporters) {
  Station* st = s.st.get();
  s.monitored = monitor.add_station(s.name);
  ledger.add_station(s.name);
  links.add_station(s.name);
  SimStation* self = &s;
  const int index = ether.add_station(
      [st, self] {
        StationScope scope(*st);
        return tuned_hz(*self, false);
      },
      [st, self] {
        StationScope scope(*st);
        return tuned_hz(*self, true);
      });
  StationScope scope(*st);
  // No window draws a simulated station's tuning display.
  fsk_state().tuning_display = false;
  FakeSerialBackend::install();
  const std::string name = s.name;
  if (options.spectrum) reporters.push_back({st, name});
  log_set_sink([st, name, &print, &ledger, &links](LogText, const std::string& line) {
    // A block of lines (a listing) is printed line by line, each after the time and name.
    const int64_t now = st->clock().mono_ms();
    const std::string prefix = time_prefix(now) + name + " ";
    std::size_t at = 0;
    do {
      const std::size_t end = std::min(line.find('\n', at), line.size());
      ledger.logged(name, now, line.substr(at, end - at));
      links.logged(name, now, line.substr(at, end - at));
      print(prefix + line.substr(at, end - at));
      at = end + 1;
    } while (at < line.size());
  });
  // Every message asked of the engine, whoever typed it (a command line, the host port).
  api_state().hooks.asked = [st, name, &ledger, &links](const EngineRequest& request) {
    ledger.requested(name, st->clock().mono_ms(), request, db_get_data_link_mode() == kDataLinkFs1052);
    // A KILL, or a reset of the options that cuts the frame under way, ends the links.
    if (std::holds_alternative<AbortLink>(request) || std::holds_alternative<TransmissionCut>(request))
      links.operator_end(name, st->clock().mono_ms());
  };
  sound_card().device_hooks.make_device = [&ether, index](AudioDirection dir) {
    return ether.device(index, dir, station().clock());
  };
  StationAppConfig config;
  config.stepped = true;
  config.print = [st, name, &print, &ledger](const std::string& text) {
    // The link state shown (the ledger reads a return to scanning from it).
    if (text.rfind("STATUS 1: ", 0) == 0) ledger.logged(name, st->clock().mono_ms(), text);
    print(time_prefix(st->clock().mono_ms()) + name + " " + text);
  };
  config.end_now = [self](int) { self->ended = true; };
  with_own_time(s, [&] {
    // A stored "ALE.DAT" or the folder's "CONFIG.DAT" chooses its own keying.
    if (!fs::exists(s.work / "ALE.DAT") && db_open() != 0) {
      sim_station_keying();
      config.database_open = true;
    }
    station_app_start(config);
    read_installation(s);
    watch_slots(s);
    ledger.listening(name, db_get_listen_mode() != 0);
    // Each station draws its own retry spreads, the same for the same run seed.
    uint64_t seed = options.seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL;
    for (char ch : name) seed = (seed ^ static_cast<unsigned char>(ch)) * 0x100000001B3ULL;
    ale_sm_random_seed(seed);
    if (options.host_ports) {
      db_set_host_ip(htonl(INADDR_LOOPBACK));
      db_set_tcp_port(0);
      host_start();
    }
  });
}

// The text of the file a MIL-STD 188-110 dialog line ("@MIL110 ADDRESS FILE") sends, read in
// the current station's folder; "" for any other line.
std::string named_file_text(const std::string& line) {
  std::istringstream in(line);
  std::string verb, address, file;
  in >> verb >> address >> file;
  for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (verb != kSimMil110 || file.empty()) return {};
  fs::path path = file;
  if (path.is_relative()) path = station().dir() / path;
  // As the station reads it: a FIFO, a device or a file beyond a message is not read (the
  // station refuses it too).
  std::string text;
  return read_named_file(path, kTransferTextMax, text).read ? text : std::string();
}

// A file a station's line names (a path in its folder, a file's name in any case as the
// station finds it): its bytes, false where there is none.
bool read_station_file(const fs::path& folder, const std::string& name, std::string* bytes) {
  fs::path path = name;
  if (path.is_relative()) path = folder / path;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    const std::string wanted = upper_text(path.filename().string());
    fs::path found;
    for (const fs::directory_entry& e : fs::directory_iterator(path.parent_path(), ec))
      if (upper_text(e.path().filename().string()) == wanted) found = e.path();
    if (found.empty()) return false;
    path = found;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Runs a command line on station `s` now.
void run_line(SimStation& s, const std::string& line, SimAirMonitor& monitor, SimMessageLedger& ledger,
              SimLinkMonitor& links) {
  with_own_time(s, [&] {
    if (line == kSimSignal) {
      // As the station program takes a stop signal: the orderly shut-down, then the program ends.
      station_app_shutdown();
      s.ended = s.shut_down = true;
    } else {
      // The ledger follows what the line asks of the engine; a MIL-STD 188-110 text sent
      // asynchronously asks nothing of it.
      if (db_get_data_link_mode() != kDataLinkFs1052 && !named_file_text(line).empty())
        ledger.typed(s.name, s.st->clock().mono_ms(), line, named_file_text(line), false);
      run_command(line);
    }
    watch_key(monitor, s, true);
    // A station the line ended (EXIT, QUIT, a stop signal) is no longer watched: its links end
    // with it.
    if (!s.ended) watch_links(links, s);
  });
}

// The stations move together, one step at a time, in the order given; each command line runs
// on its station at its time.
// Returns the simulated time of the last step.
int64_t run_steps(const SimOptions& options, Stations& stations, SimAirMonitor& monitor, SimMessageLedger& ledger,
                  SimLinkMonitor& links, const SimStep& on_step, const std::function<bool()>& until) {
  const auto wall_start = std::chrono::steady_clock::now();
  std::vector<SimCommand> commands = options.commands;
  std::size_t next_command = 0;
  std::vector<SimCommand> waiting;  // due, in order (one waiting for its station's transmission)
  std::stable_sort(commands.begin(), commands.end(),
                   [](const SimCommand& a, const SimCommand& b) { return a.at_ms < b.at_ms; });
  int64_t last = 0;
  for (int64_t now = kStepMs; now <= options.duration_ms; now += kStepMs) {
    if (until && now % 1000 == 0 && until()) break;
    last = now;
    if (options.host_ports && now % 10 == 0)
      std::this_thread::sleep_until(wall_start + std::chrono::milliseconds(now));
    for (auto& sp : stations) {
      SimStation& s = *sp;
      if (s.ended) continue;
      StationScope scope(*s.st);
      SimClock* clock = s.st->sim_clock();
      if (clock->mono_ns() < now * 1000000) clock->advance_to_ns(now * 1000000);
      // A step that waits on the station's clock (a radio's pauses between commands on the
      // engine's thread) moves that station ahead; the others catch up.
      clock->set_auto_advance(true);
      station_app_step();
      clock->set_auto_advance(false);
      watch_addressed(monitor, s);
      watch_key(monitor, s, false);
      if (!s.ended) watch_links(links, s);
      if (on_step) {
        on_step(now, s.name);
        watch_key(monitor, s, true);
        if (!s.ended) watch_links(links, s);
      }
    }
    while (next_command < commands.size() && commands[next_command].at_ms <= now)
      waiting.push_back(commands[next_command++]);
    for (auto c = waiting.begin(); c != waiting.end();) {
      SimStation* at = nullptr;
      for (auto& sp : stations)
        if (sp->name == c->station && !sp->ended) at = sp.get();
      if (at != nullptr && c->mid_transmission && !(at->keyed && now - at->keyed_since_ms >= kSimMidTransmissionMs)) {
        ++c;
        continue;
      }
      if (at != nullptr) run_line(*at, c->line, monitor, ledger, links);
      c = waiting.erase(c);
    }
  }
  return last;
}

void end_stations(Stations& stations, SimAirMonitor& monitor, SimMessageLedger& ledger, SimLinkMonitor& links,
                  const std::function<void(const std::string& station)>& at_end) {
  for (auto& sp : stations) {
    if (!sp->ended) {
      with_own_time(*sp, [&] {
        if (at_end) at_end(sp->name);
        // A clear still under way when the run ends has not been given up.
        if (ale_link_state() == ALE_STATE_LINKED_BRINGING_DOWN_LINK || timer_is_running(EV_INITIATE_CLEAR) != 0)
          links.clearing(sp->name, linked_states().clear_called, linked_states().clear_end_link != 0);
        station_app_shutdown();
        // A key the shut-down released ends here; one it left up stays open.
        watch_key(monitor, *sp, false);
      });
    } else if (!sp->shut_down) {
      // A station that ended by EXIT or QUIT left the program at once; here its sound card,
      // tick and worker are taken down as the end of the process would.
      with_own_time(*sp, [&] {
        station_stop();
        snd_close();
        timer_tick_stop();
        watch_key(monitor, *sp, false);
      });
    }
    StationScope scope(*sp->st);
    ledger.numbered(sp->name, fs1052_message_ids_given(), fs1052_message_addressees());
    std::map<std::string, std::vector<std::string>> nets;
    for (int i = 0; i < kNetCount; ++i) {
      std::string address;
      {
        DbLock lock(DbLock::kReading);
        const NetRecord* net = db_get_net(lock, i);
        if (net == nullptr || net->in_use == 0) continue;
        address.assign(net->address, strnlen(net->address, sizeof net->address));
      }
      while (!address.empty() && address.back() == ' ') address.pop_back();
      if (!address.empty()) nets[address] = db_net_other_members(i);
    }
    ledger.nets(sp->name, nets);
    links.nets(sp->name, nets);
  }
}

}  // namespace

int sim_run(const SimOptions& options, const std::function<void(const std::string&)>& print,
            const std::function<void(const std::string& station)>& at_end, const SimStep& on_step,
            const std::function<bool()>& until) {
  SimEther ether(ether_config_of(options));

  // Scratch copies of the station folders.
  char tmpl[] = "/tmp/vesk-ale-sim-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) {
    print("vesk-ale-sim: cannot make a scratch folder");
    return 1;
  }
  const fs::path scratch = tmpl;
  Stations stations;
  const int rc = copy_stations(options, scratch, print, stations) ? 0 : 1;
  std::vector<Reporter> reporters;
  if (options.spectrum) {
    ether.set_transmission_report([&reporters, &print](int index, int64_t from, int64_t to, double centre_hz,
                                                         int tx_hz) {
      const Reporter& r = reporters[static_cast<std::size_t>(index)];
      char text[120];
      std::snprintf(text, sizeof text, "SIM: TRANSMISSION %.1f S, SPECTRUM CENTRE %.0f HZ, ON %d HZ",
                    static_cast<double>(to - from + 1) / kAudioRate, centre_hz, tx_hz);
      print(time_prefix(r.st->clock().mono_ms()) + r.name + " " + text);
    });
  }
  SimAirMonitor monitor;
  SimMessageLedger ledger;
  SimLinkMonitor links;
  ledger.read_files([&stations](const std::string& station, const std::string& path, std::string* bytes) {
    for (const auto& sp : stations)
      if (sp->name == station) return read_station_file(sp->work, path, bytes);
    return false;
  });
  ether.set_sound_report([&monitor, &ledger, &stations](int index, int64_t from, int64_t to, int hz) {
    const SimStation& s = *stations[static_cast<std::size_t>(index)];
    if (s.installation.by_sound) {
      // Its transmitter's VOX keys it on this sound, where the station listens on its channel.
      StationScope scope(*s.st);
      SimKeyFacts facts;
      facts.rx_hz = tuned_hz(s, false);
      facts.shown_tx_hz = db_get_current_tx_freq();
      facts.shown_mode = db_current_channel().rx_mode;
      monitor.sound_keyed(s.monitored, from, to, hz,
                          {.radio_type = s.installation.radio_type, .radio_port = s.installation.radio_port, .by_sound = true},
                          facts);
    } else {
      monitor.sound(s.monitored, from, to, hz);
    }
    ledger.sound(s.name, from * 1000 / kAudioRate, to * 1000 / kAudioRate);
  });
  ether.set_sound_taken_back([&monitor, &stations](int index, int64_t from) {
    monitor.sound_taken_back(stations[static_cast<std::size_t>(index)]->monitored, from);
  });
  ether.set_heard_report([&monitor, &stations](int index, int sender, int64_t from, int64_t to, int rx_hz, double snr_db) {
    monitor.heard(stations[static_cast<std::size_t>(index)]->monitored, stations[static_cast<std::size_t>(sender)]->monitored,
                  from, to, rx_hz, snr_db);
  });
  bool violated = false;
  if (rc == 0) {
    for (auto& sp : stations) start_station(*sp, options, ether, monitor, ledger, links, print, reporters);
    const int64_t end_ms = run_steps(options, stations, monitor, ledger, links, on_step, until);
    end_stations(stations, monitor, ledger, links, at_end);
    // What the monitors found, each named; an allowed check is reported and does not fail the run.
    // The radio types whose wire the monitor cannot read, named: their runs are not watched
    // there (a key taken from the station's flag, a frequency from its channel).
    for (const auto& sp : stations)
      for (const std::string& what : sp->unwatched) print("SIM UNWATCHED: " + sp->name + ": " + what);
    std::vector<SimViolation> found = monitor.finish(end_ms);
    for (SimViolation& v : ledger.finish()) found.push_back(std::move(v));
    for (SimViolation& v : links.finish()) found.push_back(std::move(v));
    const auto named = [](const std::vector<std::string>& checks, const std::string& check) {
      return std::find(checks.begin(), checks.end(), check) != checks.end();
    };
    for (const SimViolation& v : found) {
      const bool allowed = named(options.monitor_allow, v.check), finding = named(options.monitor_findings, v.check);
      violated = violated || !(allowed || finding);
      print(sim_violation_line(v) + (allowed ? " (allowed)" : finding ? " (finding)" : ""));
    }
    std::string findings;
    for (const std::string& check : options.monitor_findings) {
      const int n = check == kSimLinkDroppedSilently ? links.counted() : monitor.counted(check);
      if (n > 0) findings += (findings.empty() ? "" : ", ") + std::to_string(n) + " " + check;
    }
    if (!findings.empty()) print("SIM FINDINGS: " + findings);
  }
  // Stations go before their folders.
  for (auto& sp : stations) {
    StationScope scope(*sp->st);
    sp->st.reset();
  }
  if (options.keep_folders) {
    for (std::size_t i = 0; i < options.stations.size(); ++i)
      print("vesk-ale-sim: " + options.stations[i].name + "'s folder is kept in " + (scratch / std::to_string(i)).string());
    return rc != 0 ? rc : violated ? 2 : 0;
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return rc != 0 ? rc : violated ? 2 : 0;
}

}  // namespace vesk
