// What the tests of vesk-ale-headless driving radios on pseudo-terminals share: a station folder
// with its radio on a terminal, the host port's client side, and the radio's end of a cable.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/database.h"
#include "db/options.h"
#include "db/tables.h"
#include "platform/station.h"
#include "radio/drivers/radio_types.h"
#include "radio/makes/icom/icom_civ_record.h"
#include "radio/makes/icom/icom_marine_record.h"
#include "radio/makes/kenwood/kenwood_record.h"
#include "radio/makes/tentec/tentec_record.h"
#include "radio/makes/yaesu/yaesu_record.h"
#include "tests/support/child_process.h"
#include "tests/support/net.h"
#include "tests/support/pty.h"
#include "tests/support/radio_air.h"
#include "tests/support/waits.h"
#include "tests/ui/working_channel.h"

namespace vesk::headless {

using test::ChildProcess;
using test::steady_ms;
using Ms = std::chrono::milliseconds;

inline std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The command set the air monitor reads on a radio of `type`'s wire, with the model's own table
// where its family's sets differ by model (the five-byte Yaesus, the types keyed by their own bytes).
inline test::RadioAirSet radio_air_cat(int type) {
  // The Harris and the text radio that key by a text of their own.
  static const std::pair<int, test::RadioAirCat> kModels[] = {
      {DB_RF5022, test::RadioAirCat::HarrisText},
      {DB_JST245, test::RadioAirCat::Jrc},
  };
  for (const auto& [model, cat] : kModels)
    if (model == type) return cat;
  const FamilyOps* ops = radio_type_row(type).family.ops;
  if (ops == &kYaesuFiveByteOps && cat_five_byte_set(type) != nullptr)
    return {test::RadioAirCat::YaesuFiveByte, cat_five_byte_set(type)};
  if (ops == &kKenwoodOps) return test::RadioAirCat::Kenwood;
  if (ops == &kYaesuAsciiOps) return test::RadioAirCat::YaesuText;
  if (ops == &kIcomCivOps) return test::RadioAirCat::IcomCiv;
  if (cat_tentec_set(type) != nullptr) return {test::RadioAirCat::TenTec, nullptr, nullptr, cat_tentec_set(type)};
  if (ops == &kKenwoodTkOps) return test::RadioAirCat::KenwoodTk;
  if (ops == &kIcomMarineOps) return test::RadioAirCat::IcomMarine;
  if (cat_key_bytes(type) != nullptr) return {test::RadioAirCat::KeyBytes, nullptr, cat_key_bytes(type)};
  return test::RadioAirCat::Other;
}

// A station folder whose radio (a Kenwood unless said otherwise) is on port 1, the
// pseudo-terminal; `channel_hz`: a USB channel 1 in the scan group, the working channel.
inline void make_station(const std::string& dir, const std::string& pty_path, int radio_type = DB_KENWOOD,
                  int channel_hz = 0) {
  std::ofstream(dir + "/PORTS.MAP") << "1 " << pty_path << "\n";
  test::radio_air_radio(dir, pty_path, radio_air_cat(radio_type));
  Station st(dir, std::make_unique<SimClock>());
  StationScope scope(st);
  db_open();
  db_set_radio_type(radio_type);
  db_set_radio_port(1);
  db_set_rts_ptt(0);  // keyed by CAT
  if (channel_hz > 0) {
    ASSERT_TRUE(test::store_working_usb_channel(1, channel_hz));
  }
  ASSERT_EQ(db_save(), 1);
}

// Where a test reads STATUS: the mode it shows is the one last told to the radio since its set-up.
inline void expect_status_mode_told(const test::RadioAirSet& cat, const std::string& wire, const std::string& output) {
  for (const test::RadioAirViolation& v : test::radio_air_check_status_mode(cat, wire, output))
    ADD_FAILURE() << "RADIO AIR: " << v.check << ": " << v.text << "\nwire: " << wire;
}

// Sends one line to the host port.
inline void host_line(int fd, const std::string& line) {
  const std::string text = line + "\n";
  ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// The headless station with a host port on `port`, started and listening.
inline std::unique_ptr<ChildProcess> start_with_host_port(const std::string& dir, int port) {
  auto p = std::make_unique<ChildProcess>(std::vector<std::string>{
      test::program_path("app/vesk-ale-headless"), "--dir", dir, "--audio-in", "null", "--audio-out", "null",
      "-P" + std::to_string(port)});
  EXPECT_TRUE(p->wait_for_output("headless station started", 30000)) << p->output();
  EXPECT_NE(p->output().find("TCP/IP HOST PORT LISTENING"), std::string::npos) << p->output();
  return p;
}

// The host client's replies ("OK" or "ERROR"), in order, read from its connection; the echoed
// log lines between them are left out. The station's output is read meanwhile, so that it never
// waits on a full pipe. False when fewer than `n` came within the limit.
inline bool replies(ChildProcess& station, int fd, std::size_t n, std::vector<std::string>* out, std::string* pending,
             int limit_ms) {
  const int64_t until = steady_ms() + limit_ms;
  char buf[4096];
  while (out->size() < n && steady_ms() < until) {
    station.output();
    const ssize_t got = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (got == 0) return false;
    if (got < 0) {
      std::this_thread::sleep_for(Ms(10));
      continue;
    }
    pending->append(buf, static_cast<std::size_t>(got));
    for (std::size_t cr; (cr = pending->find('\r')) != std::string::npos; pending->erase(0, cr + 1)) {
      const std::string text = pending->substr(0, cr);
      if (text == "OK\n" || text == "ERROR\n") out->push_back(text.substr(0, text.size() - 1));
    }
  }
  return out->size() >= n;
}

// The far end of a socat pair of terminals: the radio's side of the cable.
class FarEnd {
 public:
  explicit FarEnd(const std::string& path) : path_(path), fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
  ~FarEnd() {
    if (fd_ < 0) return;
    take();
    ::close(fd_);
    test::radio_air_wire(path_, got_);
  }
  bool ok() const { return fd_ >= 0; }
  // Waits until `text` has arrived (`times` times).
  bool wait_for(const std::string& text, int limit_ms, std::size_t times = 1) {
    return test::wait_until(
        [&] {
          take();
          return count_of(got_, text) >= times;
        },
        limit_ms, 20);
  }
  // The same within exactly `limit_ms` (a time the test's scenario sets, not stretched).
  bool wait_for_exact(const std::string& text, int limit_ms) {
    return test::wait_until_exact(
        [&] {
          take();
          return count_of(got_, text) >= 1;
        },
        limit_ms, 20);
  }
  // What arrived by the last wait.
  const std::string& received() const { return got_; }

 private:
  void take() {
    char buf[512];
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) got_.append(buf, static_cast<std::size_t>(n));
  }
  std::string path_;
  int fd_;
  std::string got_;
};

// The radio's cable: a socat pair of terminals, `link` the station's end, `far` the radio's.
inline std::unique_ptr<ChildProcess> plug_cable(const std::string& link, const std::string& far) {
  auto socat = std::make_unique<ChildProcess>(std::vector<std::string>{
      test::find_program("socat"), "pty,raw,echo=0,link=" + link, "pty,raw,echo=0,link=" + far});
  test::radio_air_cable(far, link);
  EXPECT_TRUE(test::wait_until([&] { return std::filesystem::exists(link) && std::filesystem::exists(far); }, 10000));
  return socat;
}


}  // namespace vesk::headless
