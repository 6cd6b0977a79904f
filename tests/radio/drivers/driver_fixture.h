// A station on simulated time (sleeps advance the clock) whose CAT commands are recorded
// with the time each was handed over, and whose acknowledgements are counted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/options.h"
#include "platform/clock.h"
#include "platform/station.h"
#include "radio/drivers/cat_contract.h"
#include "radio/serial_queue.h"
#include "radio/timer_steps.h"
#include "tests/support/child_process.h"

namespace vesk::test {

using SentCommand = CatRecord::Sent;

// The lines of a golden file (`path` under the source folder), then those of the file named
// `make_file` in each make's test folder (tests/radio/makes/<make>/), the makes by name; empty
// lines and comments left out. An empty list where the first file cannot be read.
inline std::vector<std::string> golden_lines(const std::string& path, const char* make_file) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files{fs::path(VESK_SOURCE_DIR) / path};
  std::vector<fs::path> makes;
  for (const auto& e : fs::directory_iterator(fs::path(VESK_SOURCE_DIR) / "tests/radio/makes"))
    if (fs::exists(e.path() / make_file)) makes.push_back(e.path() / make_file);
  std::sort(makes.begin(), makes.end());
  files.insert(files.end(), makes.begin(), makes.end());
  std::vector<std::string> lines;
  for (const fs::path& f : files) {
    std::ifstream in(f);
    if (!in.good()) return {};
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

inline std::string hex(const uint8_t* b, int n) {
  std::string s;
  char buf[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, i == 0 ? "%02X" : " %02X", b[i]);
    s += buf;
  }
  return s;
}
inline std::string hex(const std::vector<uint8_t>& v) { return hex(v.data(), static_cast<int>(v.size())); }
inline std::string hex(const CatCommand& c) { return hex(c.bytes, c.length); }

class DriverTest : public ::testing::Test {
 protected:
  DriverTest() : clock_(new SimClock()), station_(dir_.path(), std::unique_ptr<Clock>(clock_)), scope_(station_) {
    clock_->set_auto_advance(true);
    start_ms_ = clock_->mono_ms();
    cat_record().on = true;
    // The line keying that the rows' keying steps are written for (a new station keys by none).
    db_set_rts_ptt(1);
    // The engine's timers on simulated time (the models' own timers: keys sent one by one,
    // watchdogs), run while sleeps pass.
    serial_timer_hooks().start = [this](int id, int ms) { timers_[id] = clock_->mono_ns() + int64_t{ms} * 1000000; };
    serial_timer_hooks().stop = [this](int id) { timers_.erase(id); };
    tick_ = clock_->make_tick_source();
    tick_->start(1000000, [this] {
      for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second <= clock_->mono_ns()) {
          const int id = it->first;
          timers_.erase(it);
          if (!serial_queue_route_timer(id)) radio_timer_step(id);
          break;
        }
      }
    });
  }
  ~DriverTest() override { tick_->stop(); }
  // Lets the station run on until what its timers send has gone out.
  void settle(int ms = 3000) { clock_->sleep_ms(ms); }

  void set_type(int type) { db_set_radio_type(type); }
  std::string sent_text(std::size_t i) const { return std::string(sent[i].bytes.begin(), sent[i].bytes.end()); }
  std::vector<std::string> sent_texts() const {
    std::vector<std::string> v;
    for (std::size_t i = 0; i < sent.size(); ++i) v.push_back(sent_text(i));
    return v;
  }
  // The commands as the golden file writes them: hex, " | " between, "+MS " after a pause.
  std::string sent_golden() const {
    if (sent.empty()) return "-";
    std::string s;
    int64_t last = start_ms_;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      if (i > 0) s += " | ";
      if (sent[i].ms != last) s += "+" + std::to_string(sent[i].ms - last) + " ";
      last = sent[i].ms;
      s += hex(sent[i].bytes);
    }
    return s;
  }

  TempDir dir_;
  SimClock* clock_;
  Station station_;
  StationScope scope_;
  int64_t start_ms_ = 0;
  // What the drivers handed to the radio port, and the answers the reply entries gave.
  std::vector<SentCommand>& sent = cat_record().sent;
  int& acks = cat_record().acks;
  int& naks = cat_record().naks;
  std::map<int, int64_t> timers_;
  std::unique_ptr<TickSource> tick_;
};

}  // namespace vesk::test
