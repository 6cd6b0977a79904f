#include "tests/support/radio_air.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/pty.h"

namespace vesk::test {

namespace {

// The frequency of each "PTT now ACTIVE" line the station wrote, in order: the "FRQ n" of its
// stamp, or -1 where the stamp names a channel.
std::vector<long long> key_lines(const std::string& output) {
  static const std::regex line(R"re(\]\[(FRQ (\d+)|[^\]]*)\]\[RADIO: (ATU )?PTT now ACTIVE\])re");
  std::vector<long long> out;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[2].matched ? std::atoll((*it)[2].str().c_str()) : -1);
  return out;
}

}  // namespace

namespace {

using Told = CatTold;

std::vector<Told> told_of(const RadioAirSet& set, const std::string& wire) {
  return cat_wire_told(set.family, wire, set.five, set.keys, nullptr, set.tentec);
}
bool reads_tuning(const RadioAirSet& set) {
  return cat_family_reads_tuning(set.family) && (set.family != CatFamily::YaesuFiveByte || set.five != nullptr);
}

}  // namespace

std::vector<RadioAirViolation> radio_air_check(const RadioAirSet& set, const std::string& wire,
                                               const std::string& station_output, bool stopped_in_order) {
  std::vector<RadioAirViolation> out;
  const std::vector<Told> told = told_of(set, wire);
  const bool tuning = reads_tuning(set);
  // What the radio was told since its last set-up (the start is one: the radio's state is not
  // known then). A CI-V radio's VFOs are not told apart for the key line: a frequency given to
  // either is one the radio has.
  const bool vfos_apart = set.family != RadioAirCat::IcomCiv;
  bool mode_told = false;
  long long vfo_hz[2] = {-1, -1};
  int tx_vfo = 0;
  bool keyed = false;
  std::size_t key_at = 0;
  std::vector<std::pair<long long, long long>> told_at_keys;  // the transmit VFO's, the other's
  for (const Told& t : told) {
    switch (t.kind) {
      case Told::SetUp:
        mode_told = false;
        vfo_hz[0] = vfo_hz[1] = -1;
        tx_vfo = 0;
        break;
      case Told::Freq: vfo_hz[t.vfo] = t.hz; break;
      case Told::TxVfo: tx_vfo = t.vfo; break;
      case Told::Mode: mode_told = true; break;
      case Told::Key: {
        keyed = true;
        key_at = t.at;
        told_at_keys.push_back({vfo_hz[tx_vfo], vfos_apart ? -1 : vfo_hz[1 - tx_vfo]});
        const bool freq_told = vfo_hz[tx_vfo] >= 0 || (!vfos_apart && vfo_hz[1 - tx_vfo] >= 0);
        if (tuning && (!mode_told || !freq_told))
          out.push_back({"key-untold", "keyed at byte " + std::to_string(t.at) + " with no " +
                                           (mode_told ? "frequency for VFO " + std::string(tx_vfo == 1 ? "B" : "A")
                                                      : std::string("mode")) +
                                           " told since the radio's set-up"});
        break;
      }
      case Told::Unkey: keyed = false; break;
      case Told::RxVfo:
      case Told::Split:
      case Told::Channel: break;  // the VFOs are told apart by the transmit VFO alone here
    }
  }
  if (keyed && stopped_in_order)
    out.push_back({"key-wire", "keyed at byte " + std::to_string(key_at) +
                                   " and never unkeyed on this wire, though the station stopped in order"});
  // The k-th key line shows the k-th key (when the counts agree: a key by lines alone has none).
  const std::vector<long long> shown = key_lines(station_output);
  if (tuning && shown.size() == told_at_keys.size()) {
    for (std::size_t k = 0; k < shown.size(); ++k) {
      const auto [tx, other] = told_at_keys[k];
      if (shown[k] < 0 || tx < 0 || shown[k] == tx || shown[k] == other) continue;
      out.push_back({"key-shown", "key " + std::to_string(k + 1) + " shown on " + std::to_string(shown[k]) +
                                      " Hz, the radio was told " + std::to_string(tx) + " Hz"});
    }
  }
  return out;
}

std::vector<RadioAirViolation> radio_air_check_status_mode(const RadioAirSet& set, const std::string& wire,
                                                           const std::string& station_output) {
  const std::vector<Told> told = told_of(set, wire);
  std::string last;  // the plain mode told since the last set-up, or empty
  for (const Told& t : told)
    if (t.kind == Told::SetUp || t.kind == Told::Mode) last = t.mode;
  const std::size_t at = station_output.rfind("STATUS 0: ");
  if (last.empty() || at == std::string::npos) return {};
  std::string shown = station_output.substr(at, station_output.find('\n', at) - at);
  while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\r')) shown.pop_back();
  shown = shown.substr(shown.rfind(' ') + 1);
  if (shown != "LSB" && shown != "USB" && shown != "CW" && shown != "FM" && shown != "AM") return {};
  if (shown == last) return {};
  return {{"status-mode", "STATUS shows " + shown + ", the radio was last told " + last}};
}

std::vector<RadioAirViolation> radio_air_check_kenwood(const std::string& wire, const std::string& station_output,
                                                       bool stopped_in_order) {
  return radio_air_check(RadioAirCat::Kenwood, wire, station_output, stopped_in_order);
}

namespace {

// One record of the modem-line stand-in, read.
struct LineRecord {
  enum Kind { Start, Open, Line, Key, Release, Other } kind = Other;
  long long ns = 0;
  std::string path;  // Open, Line
  int line = -1;     // Line: 0 RTS, 1 DTR
  bool on = false;   // Line
};

LineRecord read_line_record(const std::string& text) {
  LineRecord r;
  std::istringstream fields(text);
  std::string ns, kind;
  fields >> ns >> kind;
  r.ns = std::atoll(ns.c_str());
  const std::size_t rest = std::min(text.size(), ns.size() + 1 + kind.size() + 1);
  if (kind == "start") {
    r.kind = LineRecord::Start;
  } else if (kind == "open") {
    r.kind = LineRecord::Open;
    r.path = text.substr(rest);
  } else if (kind == "line") {
    // "<path> <RTS|DTR> <0|1>": the path may hold spaces.
    const std::size_t value_at = text.rfind(' '), name_at = value_at == 0 ? std::string::npos : text.rfind(' ', value_at - 1);
    if (value_at == std::string::npos || name_at == std::string::npos || name_at < rest) return r;
    const std::string name = text.substr(name_at + 1, value_at - name_at - 1);
    r.line = name == "RTS" ? 0 : name == "DTR" ? 1 : -1;
    if (r.line < 0) return r;
    r.kind = LineRecord::Line;
    r.path = text.substr(rest, name_at - rest);
    r.on = text.substr(value_at + 1) == "1";
  } else if (kind == "log") {
    if (text.find("PTT now ACTIVE") != std::string::npos) r.kind = LineRecord::Key;
    else if (text.find("PTT now RELEASED") != std::string::npos || text.find("Unkey not sent") != std::string::npos ||
             text.find("refused the key") != std::string::npos)
      r.kind = LineRecord::Release;
  }
  return r;
}

// How long the lines a terminal raises as it opens may stay up: the station drops them at once
// (in the same millisecond); the rest is a loaded machine's margin.
constexpr long long kOpenDropNs = 100'000'000;

}  // namespace

std::vector<RadioAirViolation> radio_air_check_lines(const std::string& records, const std::string& path,
                                                     bool stopped_in_order) {
  std::vector<RadioAirViolation> out;
  static const char* const kNames[2] = {"RTS", "DTR"};
  std::vector<LineRecord> recs;
  {
    std::istringstream in(records);
    for (std::string text; std::getline(in, text);) recs.push_back(read_line_record(text));
  }
  const auto ours = [&](const LineRecord& r) { return r.path == path; };
  // A keying line: one that was up when the station said keyed, in some run (another line may
  // rise on its own: a radio's flow control). A station that keyed with no line of any port
  // raised keys by command: which line an interface keys by it does not know, so then either
  // line may key.
  bool keys[2] = {false, false};
  bool by_command = false;
  {
    bool now_up[2] = {false, false};
    std::map<std::string, int> raised;  // each port's lines the station raised, as bits
    for (const LineRecord& r : recs) {
      if (r.kind == LineRecord::Start) {
        now_up[0] = now_up[1] = false;
        raised.clear();
      } else if (r.kind == LineRecord::Open) {
        if (ours(r)) now_up[0] = now_up[1] = true;
        raised[r.path] = 0;
      } else if (r.kind == LineRecord::Line) {
        if (ours(r)) now_up[r.line] = r.on;
        raised[r.path] = r.on ? raised[r.path] | (1 << r.line) : raised[r.path] & ~(1 << r.line);
      } else if (r.kind == LineRecord::Key) {
        for (int l = 0; l < 2; ++l) keys[l] = keys[l] || now_up[l];
        bool any_raised = false;
        for (const auto& [p, bits] : raised) any_raised = any_raised || bits != 0;
        by_command = by_command || !any_raised;
      }
    }
  }
  bool may_key[2] = {keys[0], keys[1]};
  if (by_command && !keys[0] && !keys[1]) may_key[0] = may_key[1] = true;

  bool up[2] = {false, false};
  bool up_in_key[2] = {false, false};  // the station said keyed while the line was up
  bool by_open[2] = {false, false};    // raised by the terminal's open
  std::size_t raised_at[2] = {0, 0};
  long long raised_ns[2] = {0, 0};
  bool keyed = false;
  bool key_lines[2] = {false, false};  // the lines up when the station said keyed
  bool to_drop[2] = {false, false};    // the lines of a key the station said ended
  const auto unkeyed_span = [&](int l, const std::string& end) {
    if (!may_key[l]) return;
    out.push_back({"line-unkeyed", std::string(kNames[l]) + " raised " + (by_open[l] ? "by the port's open " : "") +
                                       "at record " + std::to_string(raised_at[l]) + " " + end +
                                       " while the station said the transmitter was released"});
  };
  const auto raise = [&](int l, std::size_t n, long long ns, bool at_open) {
    if (up[l]) return;
    up[l] = true;
    up_in_key[l] = keyed;
    by_open[l] = at_open;
    raised_at[l] = n;
    raised_ns[l] = ns;
  };
  for (std::size_t n = 0; n < recs.size(); ++n) {
    const LineRecord& r = recs[n];
    switch (r.kind) {
      case LineRecord::Start:  // a new run of the station: no port of it open yet
        up[0] = up[1] = keyed = false;
        to_drop[0] = to_drop[1] = key_lines[0] = key_lines[1] = false;
        break;
      case LineRecord::Open:
        if (!ours(r)) break;
        for (int l = 0; l < 2; ++l) raise(l, n, r.ns, true);
        break;
      case LineRecord::Line: {
        if (!ours(r)) break;
        const int l = r.line;
        if (r.on) {
          raise(l, n, r.ns, false);
        } else if (up[l]) {
          up[l] = false;
          to_drop[l] = false;
          const bool open_dropped_at_once = by_open[l] && r.ns - raised_ns[l] <= kOpenDropNs;
          if (!up_in_key[l] && !open_dropped_at_once)
            unkeyed_span(l, "dropped at record " + std::to_string(n) + " (" +
                                std::to_string((r.ns - raised_ns[l]) / 1000000) + " ms up)");
        }
        break;
      }
      case LineRecord::Key:
        for (int l = 0; l < 2; ++l) {
          if (to_drop[l] && up[l])
            out.push_back({"line-left", std::string(kNames[l]) + " of the key that ended before record " +
                                            std::to_string(n) + " still up at the next key"});
          to_drop[l] = false;
          key_lines[l] = up[l];
          if (up[l]) up_in_key[l] = true;
        }
        keyed = true;
        break;
      case LineRecord::Release:
        for (int l = 0; l < 2; ++l) to_drop[l] = key_lines[l] || to_drop[l];
        key_lines[0] = key_lines[1] = false;
        keyed = false;
        break;
      case LineRecord::Other: break;
    }
  }
  if (stopped_in_order) {
    for (int l = 0; l < 2; ++l) {
      if (!up[l]) continue;
      if (!up_in_key[l]) unkeyed_span(l, "and left up at the stop");
      else if (to_drop[l] || keyed)
        out.push_back({"line-left", std::string(kNames[l]) + " of a key still up when the station stopped in order"});
    }
  }
  return out;
}

std::string modem_lines_file(const std::string& dir) { return dir + "/modem-lines.txt"; }

namespace {

// The variables that run a program with the stand-in recording for the station in `dir`.
std::vector<std::pair<std::string, std::string>> stand_in_environment(const std::string& dir) {
  const char* preload = std::getenv("LD_PRELOAD");
  const std::string lib = VESK_MODEM_LINES_LIB;
  const std::string preloads = preload == nullptr || *preload == '\0'            ? lib
                               : std::string(preload).find(lib) != std::string::npos ? std::string(preload)
                                                                                   : lib + ":" + preload;
  // A sanitizer's runtime would refuse to come after a preloaded library.
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {{"LD_PRELOAD", preloads},
          {"VESK_MODEM_LINES_FILE", modem_lines_file(dir)},
          {"ASAN_OPTIONS", (asan != nullptr ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"}};
}

}  // namespace

ModemLines::ModemLines(const std::string& dir) {
  for (auto& [name, value] : stand_in_environment(dir)) {
    const char* was = std::getenv(name.c_str());
    saved_.push_back({name, was != nullptr ? std::optional<std::string>(was) : std::nullopt});
    setenv(name.c_str(), value.c_str(), 1);
  }
}

ModemLines::~ModemLines() {
  for (const auto& [name, value] : saved_) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
}

namespace {

// What the running test's radios and stations left, in the order it came.
struct Record {
  enum Kind { Radio, Wire, Station } kind;
  std::string dir, path;  // Radio: both; Wire: path; Station: dir
  std::string text;       // Wire: its bytes; Station: its output
  RadioAirSet cat;
  std::string lines;      // Station: the modem-line stand-in's records of the run
};

struct Monitor {
  std::mutex lock;
  std::vector<Record> records;
  std::map<std::string, std::string> cables;  // far end -> the station's end
  std::map<std::string, std::string> allowed;  // check -> reason
};
Monitor& monitor() {
  static Monitor m;
  return m;
}

void on_wire(const std::string& path, const std::string& bytes) { radio_air_wire(path, bytes); }

// The station folder a program runs over: a vesk-ale-headless's --dir (also one started on a
// chosen processor by taskset), else empty.
std::string station_dir(const std::vector<std::string>& argv) {
  std::size_t program = 0;
  if (!argv.empty() && argv[0].find("taskset") != std::string::npos)
    while (program < argv.size() && argv[program].find("vesk-ale-headless") == std::string::npos) ++program;
  if (program >= argv.size() || argv[program].find("vesk-ale-headless") == std::string::npos) return "";
  for (std::size_t i = program + 1; i + 1 < argv.size(); ++i)
    if (argv[i] == "--dir") return argv[i + 1];
  return "";
}

// A station over a folder with a radio registered runs with the modem-line stand-in: its lines
// are recorded and checked.
std::vector<std::pair<std::string, std::string>> on_start(const std::vector<std::string>& argv) {
  const std::string dir = station_dir(argv);
  if (dir.empty()) return {};
  bool registered = false;
  {
    Monitor& m = monitor();
    std::lock_guard<std::mutex> hold(m.lock);
    for (const Record& r : m.records) registered = registered || (r.kind == Record::Radio && r.dir == dir);
  }
  return registered ? stand_in_environment(dir) : std::vector<std::pair<std::string, std::string>>{};
}

void on_child(const std::vector<std::string>& argv, const std::string& output) {
  const std::string dir = station_dir(argv);
  if (dir.empty()) return;
  // The stand-in's records of this run, taken: the next run's begin afresh.
  std::string lines;
  if (std::ifstream in(modem_lines_file(dir)); in) {
    std::ostringstream all;
    all << in.rdbuf();
    lines = all.str();
    std::ofstream(modem_lines_file(dir), std::ios::trunc);
  }
  Monitor& m = monitor();
  std::lock_guard<std::mutex> hold(m.lock);
  m.records.push_back({Record::Station, dir, "", output, RadioAirCat::Other, lines});
}

// Checks each radio registered in the test, then forgets the test's records.
class Listener : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    std::vector<Record> records;
    std::map<std::string, std::string> allowed;
    {
      Monitor& m = monitor();
      std::lock_guard<std::mutex> hold(m.lock);
      records.swap(m.records);
      allowed.swap(m.allowed);
      m.cables.clear();
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
      const Record& radio = records[i];
      if (radio.kind != Record::Radio) continue;
      std::string wire, output, lines;
      std::size_t last_wire = 0, last_station = 0;
      bool last_in_order = false;
      for (std::size_t j = i + 1; j < records.size(); ++j) {
        const Record& r = records[j];
        if (r.kind == Record::Radio && r.path == radio.path) break;  // the path is another radio's now
        if (r.kind == Record::Wire && r.path == radio.path) {
          wire += r.text;
          last_wire = j;
        } else if (r.kind == Record::Station && r.dir == radio.dir) {
          output += r.text;
          lines += r.lines;
          last_station = j;
          last_in_order = r.text.find("headless station stopped (SIGTERM)") != std::string::npos;
        }
      }
      if (last_station == 0) continue;
      // The radio's end was there when the station stopped: what the stop sent arrived.
      const bool stopped_in_order = last_in_order && last_wire > last_station;
      std::vector<RadioAirViolation> found = radio_air_check(radio.cat, wire, output, stopped_in_order);
      for (RadioAirViolation& v : radio_air_check_lines(lines, radio.path, last_in_order)) found.push_back(std::move(v));
      for (const RadioAirViolation& v : found) {
        const auto allowance = allowed.find(v.check);
        if (allowance != allowed.end()) {
          std::printf("RADIO AIR: %s on %s allowed (%s): %s\n", v.check.c_str(), radio.path.c_str(),
                      allowance->second.c_str(), v.text.c_str());
          continue;
        }
        ADD_FAILURE() << "RADIO AIR: " << v.check << " on " << radio.path << ": " << v.text << "\nwire: " << wire
                      << (lines.empty() ? "" : "\nlines:\n" + lines);
      }
    }
  }
};

void install() {
  static std::once_flag once;
  std::call_once(once, [] {
    set_peer_closed_observer(&on_wire);
    set_child_ended_observer(&on_child);
    set_child_starting_observer(&on_start);
    // Appended last, it hears of a test's end before the printer does: its failures count.
    testing::UnitTest::GetInstance()->listeners().Append(new Listener);
  });
}

}  // namespace

void radio_air_radio(const std::string& dir, const std::string& path, const RadioAirSet& set) {
  install();
  Monitor& m = monitor();
  std::lock_guard<std::mutex> hold(m.lock);
  m.records.push_back({Record::Radio, dir, path, "", set, ""});
}

void radio_air_cable(const std::string& far, const std::string& path) {
  install();
  Monitor& m = monitor();
  std::lock_guard<std::mutex> hold(m.lock);
  m.cables[far] = path;
}

void radio_air_wire(const std::string& path, const std::string& bytes) {
  Monitor& m = monitor();
  std::lock_guard<std::mutex> hold(m.lock);
  const auto cable = m.cables.find(path);
  m.records.push_back({Record::Wire, "", cable != m.cables.end() ? cable->second : path, bytes, RadioAirCat::Other, ""});
}

void radio_air_allow(const std::string& check, const std::string& reason) {
  Monitor& m = monitor();
  std::lock_guard<std::mutex> hold(m.lock);
  m.allowed[check] = reason;
}

}  // namespace vesk::test
