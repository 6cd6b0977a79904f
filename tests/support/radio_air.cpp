#include "tests/support/radio_air.h"

#include <gtest/gtest.h>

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

bool digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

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

// What the station told the radio, read from its wire: a set-up (the radio's state is not known
// after it), a frequency for a VFO, the VFO it transmits on, a mode, a key, an unkey.
struct Told {
  enum Kind { SetUp, Freq, TxVfo, Mode, Key, Unkey } kind;
  std::size_t at;  // the byte it begins at
  int vfo = 0;
  long long hz = 0;
  std::string mode = {};  // Mode: its name as the station shows it, where it is a plain one
};

// The plain modes' names by their codes on each set; the others are not compared.
std::string mode_name(const std::string& table, const std::string& code) {
  std::istringstream in(table);
  for (std::string pair; in >> pair;)
    if (pair.substr(0, pair.find(':')) == code) return pair.substr(pair.find(':') + 1);
  return {};
}
const char* const kKenwoodModes = "1:LSB 2:USB 3:CW 4:FM 5:AM";
const char* const kYaesuModes = "01:LSB 02:USB 03:CW 04:FM 05:AM";
const char* const kCivModes = "0:LSB 1:USB 2:AM 3:CW 5:FM";

// The text sets: the Kenwood's ("FA" and "FB" with 11 digits, "MDn;", "TX;" keys, "RX;" unkeys)
// and the Yaesu's ("FA" with 8 digits, "MD0n;", "TX1;" keys, "TX0;" unkeys).
std::vector<Told> text_told(const std::string& wire, bool yaesu) {
  std::vector<Told> out;
  const std::size_t digits_of_freq = yaesu ? 8 : 11;
  std::size_t start = 0;
  for (std::size_t end; (end = wire.find(';', start)) != std::string::npos; start = end + 1) {
    const std::string frame = wire.substr(start, end - start);
    const std::string name = frame.substr(0, 2), arg = frame.size() > 2 ? frame.substr(2) : "";
    if (frame == "ID") out.push_back({Told::SetUp, start});
    else if ((name == "FA" || name == "FB") && arg.size() == digits_of_freq && digits(arg))
      out.push_back({Told::Freq, start, name == "FB" ? 1 : 0, std::atoll(arg.c_str())});
    else if (name == "FT" && (arg == "0" || arg == "1") && !yaesu) out.push_back({Told::TxVfo, start, arg[0] - '0'});
    else if (name == "MD" && (yaesu ? arg.size() == 2 && arg[0] == '0' : arg.size() == 1 && digits(arg)))
      out.push_back({Told::Mode, start, 0, 0, mode_name(yaesu ? kYaesuModes : kKenwoodModes, arg)});
    else if (yaesu ? frame == "TX1" : frame == "TX" || frame == "TX0" || frame == "TX1") out.push_back({Told::Key, start});
    else if (yaesu ? frame == "TX0" : frame == "RX") out.push_back({Told::Unkey, start});
  }
  return out;
}

// The binary frames of the Icom CI-V set: FE FE <to> <from> <command> [data] FD. A frequency
// (05, or 00) is five BCD bytes, least significant first; a mode 06 (or 01); 07 00 and 07 01
// select VFO A and B, which the frequencies that follow go to; 1C 00 01 keys, 1C 00 00 unkeys.
// Nothing marks a set-up: what was told counts from the start of the wire.
std::vector<Told> civ_told(const std::string& wire) {
  std::vector<Told> out;
  int vfo = 0;
  for (std::size_t at = wire.find("\xFE\xFE"); at != std::string::npos; at = wire.find("\xFE\xFE", at + 2)) {
    const std::size_t end = wire.find('\xFD', at);
    if (end == std::string::npos) break;
    if (end < at + 5) continue;
    const std::string body = wire.substr(at + 4, end - at - 4);  // the command and its data
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(body[i]); };
    if ((byte(0) == 0x05 || byte(0) == 0x00) && body.size() == 6) {
      long long hz = 0;
      bool bcd = true;
      for (std::size_t i = 5; i >= 1; --i) {
        if ((byte(i) >> 4) > 9 || (byte(i) & 0x0F) > 9) bcd = false;
        hz = hz * 100 + (byte(i) >> 4) * 10 + (byte(i) & 0x0F);
      }
      if (bcd) out.push_back({Told::Freq, at, vfo, hz});
    } else if ((byte(0) == 0x06 || byte(0) == 0x01) && body.size() >= 2) {
      out.push_back({Told::Mode, at, 0, 0, mode_name(kCivModes, std::to_string(byte(1)))});
    } else if (byte(0) == 0x07 && body.size() == 2 && byte(1) <= 0x01) {
      vfo = byte(1);
    } else if (byte(0) == 0x1C && body.size() == 3 && byte(1) == 0x00 && byte(2) <= 0x01) {
      out.push_back({byte(2) == 0x01 ? Told::Key : Told::Unkey, at});
    }
    at = end - 1;
  }
  return out;
}

}  // namespace

std::vector<RadioAirViolation> radio_air_check(RadioAirCat cat, const std::string& wire,
                                               const std::string& station_output, bool stopped_in_order) {
  std::vector<RadioAirViolation> out;
  const std::vector<Told> told = cat == RadioAirCat::Kenwood     ? text_told(wire, false)
                                 : cat == RadioAirCat::YaesuText ? text_told(wire, true)
                                 : cat == RadioAirCat::IcomCiv   ? civ_told(wire)
                                                                 : std::vector<Told>{};
  // What the radio was told since its last set-up (the start is one: the radio's state is not
  // known then). A CI-V radio's VFOs are not told apart for the key line: a frequency given to
  // either is one the radio has.
  const bool vfos_apart = cat != RadioAirCat::IcomCiv;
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
        if (!mode_told || !freq_told)
          out.push_back({"key-untold", "keyed at byte " + std::to_string(t.at) + " with no " +
                                           (mode_told ? "frequency for VFO " + std::string(tx_vfo == 1 ? "B" : "A")
                                                      : std::string("mode")) +
                                           " told since the radio's set-up"});
        break;
      }
      case Told::Unkey: keyed = false; break;
    }
  }
  if (keyed && stopped_in_order)
    out.push_back({"key-wire", "keyed at byte " + std::to_string(key_at) +
                                   " and never unkeyed on this wire, though the station stopped in order"});
  // The k-th key line shows the k-th key (when the counts agree: a key by lines alone has none).
  const std::vector<long long> shown = key_lines(station_output);
  if (shown.size() == told_at_keys.size()) {
    for (std::size_t k = 0; k < shown.size(); ++k) {
      const auto [tx, other] = told_at_keys[k];
      if (shown[k] < 0 || tx < 0 || shown[k] == tx || shown[k] == other) continue;
      out.push_back({"key-shown", "key " + std::to_string(k + 1) + " shown on " + std::to_string(shown[k]) +
                                      " Hz, the radio was told " + std::to_string(tx) + " Hz"});
    }
  }
  return out;
}

std::vector<RadioAirViolation> radio_air_check_status_mode(RadioAirCat cat, const std::string& wire,
                                                           const std::string& station_output) {
  const std::vector<Told> told = cat == RadioAirCat::Kenwood     ? text_told(wire, false)
                                 : cat == RadioAirCat::YaesuText ? text_told(wire, true)
                                 : cat == RadioAirCat::IcomCiv   ? civ_told(wire)
                                                                 : std::vector<Told>{};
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

std::vector<RadioAirViolation> radio_air_check_lines(const std::string& records, const std::string& path,
                                                     bool stopped_in_order) {
  std::vector<RadioAirViolation> out;
  static const char* const kNames[2] = {"RTS", "DTR"};
  bool up[2] = {false, false};
  bool up_in_key[2] = {false, false};  // the station said keyed while the line was up
  std::size_t raised_at[2] = {0, 0};
  bool keyed = false;
  bool key_lines[2] = {false, false};  // the lines up when the station said keyed
  bool to_drop[2] = {false, false};    // the lines of a key the station said ended
  std::istringstream in(records);
  std::size_t n = 0;
  // A keying line: one that was up when the station said keyed, in some run. Another line may
  // rise on its own (a radio's flow control).
  bool keys[2] = {false, false};
  {
    bool now_up[2] = {false, false};
    std::istringstream scan(records);
    for (std::string line; std::getline(scan, line);) {
      std::string ns, kind;
      std::istringstream(line) >> ns >> kind;
      if (kind == "start") {
        now_up[0] = now_up[1] = false;
      } else if (kind == "line" && line.find(" line " + path + " ") != std::string::npos) {
        const int l = line.find(" RTS ", line.size() - 6) != std::string::npos ? 0
                      : line.find(" DTR ", line.size() - 6) != std::string::npos ? 1 : -1;
        if (l >= 0) now_up[l] = line.back() == '1';
      } else if (kind == "log" && line.find("PTT now ACTIVE") != std::string::npos) {
        for (int l = 0; l < 2; ++l) keys[l] = keys[l] || now_up[l];
      }
    }
  }
  const auto unkeyed_span = [&](int l, const std::string& end) {
    if (!keys[l]) return;
    out.push_back({"line-unkeyed", std::string(kNames[l]) + " raised at record " + std::to_string(raised_at[l]) + " " +
                                       end + " while the station said the transmitter was released"});
  };
  for (std::string line; std::getline(in, line); ++n) {
    std::istringstream fields(line);
    std::string ns, kind;
    fields >> ns >> kind;
    if (kind == "start") {  // a new run of the station: its ports open with their lines low
      up[0] = up[1] = keyed = false;
      to_drop[0] = to_drop[1] = key_lines[0] = key_lines[1] = false;
    } else if (kind == "line") {
      // "<path> <RTS|DTR> <0|1>": the path may hold spaces.
      const std::size_t value_at = line.rfind(' '), name_at = line.rfind(' ', value_at - 1);
      const std::size_t path_at = ns.size() + 1 + kind.size() + 1;
      if (value_at == std::string::npos || name_at == std::string::npos || name_at < path_at) continue;
      if (line.substr(path_at, name_at - path_at) != path) continue;
      const std::string name = line.substr(name_at + 1, value_at - name_at - 1);
      const int l = name == "RTS" ? 0 : name == "DTR" ? 1 : -1;
      if (l < 0) continue;
      const bool on = line.substr(value_at + 1) == "1";
      if (on && !up[l]) {
        up[l] = true;
        up_in_key[l] = keyed;
        raised_at[l] = n;
      } else if (!on && up[l]) {
        up[l] = false;
        to_drop[l] = false;
        if (!up_in_key[l]) unkeyed_span(l, "dropped at record " + std::to_string(n));
      }
    } else if (kind == "log") {
      if (line.find("PTT now ACTIVE") != std::string::npos) {
        for (int l = 0; l < 2; ++l) {
          if (to_drop[l] && up[l])
            out.push_back({"line-left", std::string(kNames[l]) + " of the key that ended before record " +
                                            std::to_string(n) + " still up at the next key"});
          to_drop[l] = false;
          key_lines[l] = up[l];
          if (up[l]) up_in_key[l] = true;
        }
        keyed = true;
      } else if (line.find("PTT now RELEASED") != std::string::npos ||
                 line.find("Unkey not sent") != std::string::npos ||
                 line.find("refused the key") != std::string::npos) {
        for (int l = 0; l < 2; ++l) to_drop[l] = key_lines[l] || to_drop[l];
        key_lines[0] = key_lines[1] = false;
        keyed = false;
      }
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

ModemLines::ModemLines(const std::string& dir) {
  for (const char* name : {"LD_PRELOAD", "VESK_MODEM_LINES_FILE", "ASAN_OPTIONS"}) {
    const char* value = std::getenv(name);
    saved_.push_back({name, value != nullptr ? std::optional<std::string>(value) : std::nullopt});
  }
  const char* preload = std::getenv("LD_PRELOAD");
  setenv("LD_PRELOAD", (std::string(VESK_MODEM_LINES_LIB) + (preload != nullptr ? std::string(":") + preload : "")).c_str(), 1);
  setenv("VESK_MODEM_LINES_FILE", modem_lines_file(dir).c_str(), 1);
  // A sanitizer's runtime would refuse to come after a preloaded library.
  const char* asan = std::getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS", ((asan != nullptr ? std::string(asan) + ":" : "") + "verify_asan_link_order=0").c_str(), 1);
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
  RadioAirCat cat = RadioAirCat::Other;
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

void on_child(const std::vector<std::string>& argv, const std::string& output) {
  if (argv.empty() || argv[0].find("vesk-ale-headless") == std::string::npos) return;
  std::string dir;
  for (std::size_t i = 1; i + 1 < argv.size(); ++i)
    if (argv[i] == "--dir") dir = argv[i + 1];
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
    // Appended last, it hears of a test's end before the printer does: its failures count.
    testing::UnitTest::GetInstance()->listeners().Append(new Listener);
  });
}

}  // namespace

void radio_air_radio(const std::string& dir, const std::string& path, RadioAirCat cat) {
  install();
  Monitor& m = monitor();
  std::lock_guard<std::mutex> hold(m.lock);
  m.records.push_back({Record::Radio, dir, path, "", cat, ""});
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
