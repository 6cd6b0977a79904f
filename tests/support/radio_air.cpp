#include "tests/support/radio_air.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <regex>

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

std::vector<RadioAirViolation> radio_air_check_kenwood(const std::string& wire, const std::string& station_output,
                                                       bool stopped_in_order) {
  std::vector<RadioAirViolation> out;
  // What the radio was told since its last set-up (the start is one: the radio's state is not
  // known then).
  bool mode_told = false;
  long long vfo_hz[2] = {-1, -1};
  int tx_vfo = 0;
  bool keyed = false;
  std::size_t key_at = 0;
  std::vector<long long> told_at_keys;
  std::size_t start = 0;
  for (std::size_t end; (end = wire.find(';', start)) != std::string::npos; start = end + 1) {
    const std::string frame = wire.substr(start, end - start);
    const std::string name = frame.substr(0, 2), arg = frame.size() > 2 ? frame.substr(2) : "";
    if (frame == "ID") {
      mode_told = false;
      vfo_hz[0] = vfo_hz[1] = -1;
      tx_vfo = 0;
    } else if ((name == "FA" || name == "FB") && arg.size() == 11 && digits(arg)) {
      vfo_hz[name == "FB" ? 1 : 0] = std::atoll(arg.c_str());
    } else if (name == "FT" && (arg == "0" || arg == "1")) {
      tx_vfo = arg[0] - '0';
    } else if (name == "MD" && arg.size() == 1 && digits(arg)) {
      mode_told = true;
    } else if (frame == "TX" || frame == "TX0" || frame == "TX1") {
      keyed = true;
      key_at = start;
      told_at_keys.push_back(vfo_hz[tx_vfo]);
      if (!mode_told || vfo_hz[tx_vfo] < 0)
        out.push_back({"key-untold", "keyed at byte " + std::to_string(start) + " with no " +
                                         (mode_told ? "frequency for VFO " + std::string(tx_vfo == 1 ? "B" : "A")
                                                    : std::string("mode")) +
                                         " told since the radio's set-up"});
    } else if (frame == "RX") {
      keyed = false;
    }
  }
  if (keyed && stopped_in_order)
    out.push_back({"key-wire", "keyed at byte " + std::to_string(key_at) +
                                   " and never unkeyed on this wire, though the station stopped in order"});
  // The k-th key line shows the k-th key (when the counts agree: a key by lines alone has none).
  const std::vector<long long> shown = key_lines(station_output);
  if (shown.size() == told_at_keys.size()) {
    for (std::size_t k = 0; k < shown.size(); ++k) {
      if (shown[k] < 0 || told_at_keys[k] < 0 || shown[k] == told_at_keys[k]) continue;
      out.push_back({"key-shown", "key " + std::to_string(k + 1) + " shown on " + std::to_string(shown[k]) +
                                      " Hz, the radio was told " + std::to_string(told_at_keys[k]) + " Hz"});
    }
  }
  return out;
}

namespace {

// What the running test's radios and stations left, in the order it came.
struct Record {
  enum Kind { Radio, Wire, Station } kind;
  std::string dir, path;  // Radio: both; Wire: path; Station: dir
  std::string text;       // Wire: its bytes; Station: its output
  bool kenwood = false;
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
  Monitor& m = monitor();
  std::lock_guard<std::mutex> hold(m.lock);
  m.records.push_back({Record::Station, dir, "", output});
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
      if (radio.kind != Record::Radio || !radio.kenwood) continue;
      std::string wire, output;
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
          last_station = j;
          last_in_order = r.text.find("headless station stopped (SIGTERM)") != std::string::npos;
        }
      }
      if (last_station == 0) continue;
      // The radio's end was there when the station stopped: what the stop sent arrived.
      const bool stopped_in_order = last_in_order && last_wire > last_station;
      for (const RadioAirViolation& v : radio_air_check_kenwood(wire, output, stopped_in_order)) {
        const auto allowance = allowed.find(v.check);
        if (allowance != allowed.end()) {
          std::printf("RADIO AIR: %s on %s allowed (%s): %s\n", v.check.c_str(), radio.path.c_str(),
                      allowance->second.c_str(), v.text.c_str());
          continue;
        }
        ADD_FAILURE() << "RADIO AIR: " << v.check << " on " << radio.path << ": " << v.text << "\nwire: " << wire;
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

void radio_air_radio(const std::string& dir, const std::string& path, bool kenwood) {
  install();
  Monitor& m = monitor();
  std::lock_guard<std::mutex> hold(m.lock);
  m.records.push_back({Record::Radio, dir, path, "", kenwood});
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
  m.records.push_back({Record::Wire, "", cable != m.cables.end() ? cable->second : path, bytes});
}

void radio_air_allow(const std::string& check, const std::string& reason) {
  Monitor& m = monitor();
  std::lock_guard<std::mutex> hold(m.lock);
  m.allowed[check] = reason;
}

}  // namespace vesk::test
