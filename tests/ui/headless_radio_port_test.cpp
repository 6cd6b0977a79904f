// The radio port's lifecycle in the running station: every way the port closes, moves or comes
// back releases the transmitter on the wire it leaves first (command and line), and a wanted
// device that is not open is opened when it is there. Radios on pseudo-terminals, the keying
// lines seen through strace (a terminal takes no line change, but the station's ioctls show).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/ui/headless_radio.h"

namespace vesk {
namespace {

using headless::ChildProcess;
using headless::Ms;

// A station whose radio (a Kenwood keyed by CAT) is on port 1, `radio1`, with a second
// terminal on port 3, started with a host port and its client connected, the set-up's release
// ("RX;") gone out.
struct TwoPortStation {
  TwoPortStation() {
    headless::make_station(dir.path(), radio1.path(), DB_KENWOOD, 7102500);
    std::ofstream(dir.path() + "/PORTS.MAP") << "1 " << radio1.path() << "\n3 " << radio3.path() << "\n";
    test::radio_air_radio(dir.path(), radio3.path(), test::RadioAirCat::Kenwood);
    p = headless::start_with_host_port(dir.path(), port);
    EXPECT_TRUE(radio1.wait_for("RX;", 10000)) << radio1.received();
    EXPECT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
  }
  ~TwoPortStation() {
    if (client >= 0) close(client);
  }
  // Sends a line and waits for its reply.
  std::string ask(const std::string& line) {
    headless::host_line(client, line);
    EXPECT_TRUE(headless::replies(*p, client, got.size() + 1, &got, &pending, 10000)) << p->output();
    return got.empty() ? std::string() : got.back();
  }
  test::PtyPeer radio1, radio3;
  test::TempDir dir;
  int port = test::free_tcp_port();
  std::unique_ptr<ChildProcess> p;
  int client = -1;
  std::vector<std::string> got;
  std::string pending;
};

// COM 3 while keyed: port 1's radio is unkeyed before the radio moves, and the radio on port 3
// is set up; keyed there, COM 1 unkeys port 3 before moving back.
TEST(HeadlessRadioPort, AMoveWhileKeyedUnkeysThePortItLeaves) {
  TwoPortStation s;
  ASSERT_TRUE(s.p && s.client >= 0);
  EXPECT_EQ(s.ask("CMD SET TRANSMIT ON"), "OK");
  ASSERT_TRUE(s.radio1.wait_for("TX;", 10000));
  const std::size_t keyed1 = s.radio1.received().size();
  EXPECT_EQ(s.ask("COM3"), "OK");
  ASSERT_TRUE(s.radio3.wait_for("ID;", 10000)) << "the new port's radio is set up: " << s.p->output();
  EXPECT_TRUE(test::wait_until([&] { return headless::count_of(s.radio1.received(), "RX;") >= 2; }, 5000));
  EXPECT_NE(s.radio1.received().find("RX;", keyed1), std::string::npos) << "port 1 unkeyed: " << s.radio1.received();
  ASSERT_TRUE(s.radio3.wait_for("RX;", 10000)) << s.radio3.received();

  EXPECT_EQ(s.ask("CMD SET TRANSMIT ON"), "OK");
  ASSERT_TRUE(s.radio3.wait_for("TX;", 10000)) << s.radio3.received();
  const std::size_t keyed3 = s.radio3.received().rfind("TX;");
  const std::size_t before_back = s.radio1.received().size();
  EXPECT_EQ(s.ask("COM1"), "OK");
  ASSERT_TRUE(test::wait_until([&] { return s.radio1.received().find("ID;", before_back) != std::string::npos; }, 10000))
      << s.radio1.received();
  EXPECT_NE(s.radio3.received().find("RX;", keyed3), std::string::npos) << "port 3 unkeyed: " << s.radio3.received();
  s.p->signal(SIGTERM);
  EXPECT_EQ(s.p->wait(20000), 0) << s.p->output();
}

// A Kenwood that never answers "ID;" (switched off, the wrong cable or baud rate): the operator
// is told once, with the port; a set-up again on the same port does not tell it again.
TEST(HeadlessRadioPort, ARadioThatNeverAnswersItsIdentityIsToldOnce) {
  TwoPortStation s;
  ASSERT_TRUE(s.p && s.client >= 0);
  const std::string told = "RADIO: ERROR: no answer to ID; from the radio on Serial Port 1 (" + s.radio1.path() + ")";
  ASSERT_TRUE(s.p->wait_for_output(told, 10000)) << s.p->output();
  EXPECT_EQ(s.ask("COM1"), "OK");
  // The set-up's release follows its look at the identity.
  ASSERT_TRUE(test::wait_until([&] { return headless::count_of(s.p->output(), "PTT now RELEASED") >= 2; }, 10000))
      << s.p->output();
  EXPECT_EQ(headless::count_of(s.radio1.received(), "ID;"), 2u) << s.radio1.received();
  EXPECT_EQ(headless::count_of(s.p->output(), told), 1u) << s.p->output();
  s.p->signal(SIGTERM);
  EXPECT_EQ(s.p->wait(20000), 0) << s.p->output();
}

// An IC-7000 (CI-V address 70) played on a terminal: each whole frame sent to it is answered as
// set now: not at all, with bytes that are no CI-V frame (a wrong baud rate), or with OK.
class ScriptedIcom {
 public:
  enum class Answer { Nothing, Garbage, Ok };
  explicit ScriptedIcom(Answer answer) : answer_(answer) {}
  ~ScriptedIcom() {
    stop_ = true;
    thread_.join();
  }
  void answer(Answer answer) { answer_ = answer; }
  int oks_sent() const { return oks_; }
  test::PtyPeer radio;

 private:
  void run() {
    std::size_t done = 0;
    while (!stop_) {
      const std::string got = radio.received();
      for (std::size_t end; (end = got.find('\xFD', done)) != std::string::npos; done = end + 1) {
        if (got.compare(done, 4, "\xFE\xFE\x70\xE0") != 0) continue;
        if (answer_ == Answer::Garbage) radio.send(std::string("\x80\x00\xF8\x78\x13\xFD", 6), 1000);
        if (answer_ == Answer::Ok && radio.send("\xFE\xFE\xE0\x70\xFB\xFD", 1000)) ++oks_;
      }
      std::this_thread::sleep_for(Ms(5));
    }
  }
  std::atomic<Answer> answer_;
  std::atomic<int> oks_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_{[this] { run(); }};
};

// An Icom that answers no command with OK or NG (switched off, the wrong cable, baud rate or
// address): the operator is told once, with the port, not again at the next set-up; once it has
// answered, a later silence is told again.
TEST(HeadlessRadioPort, AnIcomThatDoesNotAnswerIsToldOnceUntilItAnswers) {
  using Answer = ScriptedIcom::Answer;
  for (const Answer silence : {Answer::Nothing, Answer::Garbage}) {
    SCOPED_TRACE(silence == Answer::Nothing ? "silent" : "garbage");
    ScriptedIcom icom(silence);
    ASSERT_TRUE(icom.radio.ok());
    test::TempDir dir;
    headless::make_station(dir.path(), icom.radio.path(), DB_IC7000, 7102500);
    const int port = test::free_tcp_port();
    auto p = headless::start_with_host_port(dir.path(), port);
    int client = -1;
    ASSERT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
    std::vector<std::string> got;
    std::string pending;
    const auto set_up = [&](std::size_t n) {
      headless::host_line(client, "COM1");
      EXPECT_TRUE(headless::replies(*p, client, got.size() + 1, &got, &pending, 10000)) << p->output();
      EXPECT_EQ(got.back(), "OK");
      EXPECT_TRUE(test::wait_until([&] { return headless::count_of(p->output(), "PTT now RELEASED") >= n; }, 10000))
          << p->output();
    };
    const std::string told = "RADIO: ERROR: no CI-V answer from the radio on Serial Port 1 (" + icom.radio.path() + ")";
    ASSERT_TRUE(p->wait_for_output(told, 15000)) << p->output();
    set_up(2);  // silent again: not told again
    icom.answer(Answer::Ok);
    set_up(3);
    ASSERT_TRUE(test::wait_until([&] { return icom.oks_sent() >= 2; }, 10000));
    icom.answer(silence);
    set_up(4);
    ASSERT_TRUE(test::wait_until([&] { return headless::count_of(p->output(), told) >= 2; }, 15000)) << p->output();
    p->signal(SIGTERM);
    EXPECT_EQ(p->wait(20000), 0) << p->output();
    // Told at the first set-up and at the fourth (after the radio had answered), never between.
    const std::string out = p->output();
    const std::string opening = "IC-7000 being initialized";
    std::vector<std::size_t> set_ups;
    for (std::size_t at = out.find(opening); at != std::string::npos; at = out.find(opening, at + 1)) set_ups.push_back(at);
    ASSERT_EQ(set_ups.size(), 4u) << out;
    const std::size_t first = out.find(told), second = out.find(told, first + 1);
    EXPECT_LT(first, set_ups[1]) << out;
    EXPECT_GT(second, set_ups[3]) << out;
    EXPECT_EQ(headless::count_of(out, told), 2u) << out;
    close(client);
  }
}

// ENABLE RESOURCES while keyed (the radio's resources to be released): the unkey goes out before
// the port closes, and nothing more reaches the radio while they are released.
TEST(HeadlessRadioPort, ReleasingTheResourcesWhileKeyedUnkeysFirst) {
  TwoPortStation s;
  ASSERT_TRUE(s.p && s.client >= 0);
  EXPECT_EQ(s.ask("CMD ENABLE RELEASERADIO1"), "OK");
  EXPECT_EQ(s.ask("CMD SET TRANSMIT ON"), "OK");
  ASSERT_TRUE(s.radio1.wait_for("TX;", 10000));
  const std::size_t keyed = s.radio1.received().rfind("TX;");
  EXPECT_EQ(s.ask("CMD ENABLE RESOURCES"), "OK");
  ASSERT_TRUE(s.p->wait_for_output("OPTIONS: VESK-ALE RESOURCES RELEASED", 10000)) << s.p->output();
  EXPECT_TRUE(test::wait_until([&] { return headless::count_of(s.radio1.received(), "RX;") >= 2; }, 5000));
  EXPECT_NE(s.radio1.received().find("RX;", keyed), std::string::npos) << s.radio1.received() << s.p->output();
  s.p->signal(SIGTERM);
  EXPECT_EQ(s.p->wait(20000), 0) << s.p->output();
}

// COM 3, then the resources released and claimed back: the radio is set up again on port 3, the
// port it was moved to, not on the configured port 1.
TEST(HeadlessRadioPort, AMoveHoldsAcrossReleasingAndClaimingTheResources) {
  TwoPortStation s;
  ASSERT_TRUE(s.p && s.client >= 0);
  EXPECT_EQ(s.ask("COM3"), "OK");
  ASSERT_TRUE(s.radio3.wait_for("RX;", 10000)) << s.p->output();
  EXPECT_EQ(s.ask("CMD ENABLE RELEASERADIO1"), "OK");
  EXPECT_EQ(s.ask("CMD ENABLE RESOURCES"), "OK");
  ASSERT_TRUE(s.p->wait_for_output("RESOURCES RELEASED", 10000)) << s.p->output();
  const std::size_t ids1 = headless::count_of(s.radio1.received(), "ID;");
  const std::size_t ids3 = headless::count_of(s.radio3.received(), "ID;");
  EXPECT_EQ(s.ask("CMD DISABLE RESOURCES"), "OK");
  EXPECT_TRUE(test::wait_until([&] { return headless::count_of(s.radio3.received(), "ID;") > ids3; }, 10000))
      << "set up again on port 3: " << s.radio3.received() << s.p->output();
  EXPECT_EQ(headless::count_of(s.radio1.received(), "ID;"), ids1) << s.radio1.received();
  EXPECT_NE(s.ask("CMD STATUS"), "");
  EXPECT_TRUE(s.p->wait_for_output("STATUS RADIO:", 10000));
  headless::expect_status_mode_told(test::RadioAirCat::Kenwood, s.radio3.received(), s.p->output());
  s.p->signal(SIGTERM);
  EXPECT_EQ(s.p->wait(20000), 0) << s.p->output();
}

// The station run under strace: its ioctls on the radio's terminal (RTS and DTR) and its closes.
struct TracedStation {
  explicit TracedStation(const std::string& dir, int port) : trace(dir + "/trace.txt") {
    p = std::make_unique<ChildProcess>(std::vector<std::string>{
        // A leak check cannot run under ptrace: in a sanitizer build it would fail the exit.
        test::find_program("strace"), "-f", "-e", "trace=openat,ioctl,close", "-o", trace,
        "-E", "ASAN_OPTIONS=detect_leaks=0",
        test::program_path("app/vesk-ale-headless"), "--dir", dir, "--audio-in", "null", "--audio-out", "null",
        "-P" + std::to_string(port)});
    EXPECT_TRUE(p->wait_for_output("headless station started", 60000)) << p->output();
  }
  // The keying-line changes on `path` and its closes, in order: "RTS on", "RTS off", "close".
  std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(trace);
    std::vector<std::string> out;
    std::set<std::string> fds;
    static const std::regex opened(R"re(openat\(.*"([^"]+)".*\) = (\d+))re");
    static const std::regex line(R"re(ioctl\((\d+), (TIOCMBIS|TIOCMBIC), \[TIOCM_(RTS|DTR)\]\))re");
    static const std::regex closed(R"re(close\((\d+)\)\s+= 0)re");
    std::smatch m;
    for (std::string text; std::getline(in, text);) {
      if (std::regex_search(text, m, opened)) {
        if (m[1] == path) fds.insert(m[2]);
        else fds.erase(m[2]);
      } else if (std::regex_search(text, m, line) && fds.count(m[1]) != 0) {
        out.push_back(std::string(m[3]) + (m[2] == "TIOCMBIS" ? " on" : " off"));
      } else if (std::regex_search(text, m, closed) && fds.count(m[1]) != 0) {
        out.push_back("close");
        fds.erase(m[1]);
      }
    }
    return out;
  }
  // Ends the station (strace's child), which ends strace.
  int stop() {
    std::ifstream children("/proc/" + std::to_string(p->pid()) + "/task/" + std::to_string(p->pid()) + "/children");
    pid_t station = 0;
    children >> station;
    if (station > 0) ::kill(station, SIGTERM);
    return p->wait(30000);
  }
  std::string trace;
  std::unique_ptr<ChildProcess> p;
};

std::size_t count_in(const std::vector<std::string>& v, const std::string& item) {
  return static_cast<std::size_t>(std::count(v.begin(), v.end(), item));
}

// A radio keyed by RTS (type NONE): the line keys after a COM 1 to the same port and after a
// restart (no port 0 is taken for an alternate PTT port), and releasing the resources while
// keyed drops RTS before the port closes. A terminal carries no modem lines: each key says so
// with the device and the reason, and the key is never logged as active (an unkey is not told:
// no line is left raised).
TEST(HeadlessRadioPort, RtsKeyingWorksAfterAMoveAndARestartAndDropsBeforeARelease) {
  if (test::find_program("strace").empty()) GTEST_SKIP() << "strace is not installed";
  test::PtyPeer radio;
  test::TempDir dir;
  headless::make_station(dir.path(), radio.path(), kRadioTypeDefault, 7102500);
  {
    Station st(dir.path(), std::make_unique<SimClock>());
    StationScope scope(st);
    db_open();
    db_set_rts_ptt(1);
    ASSERT_EQ(db_save(), 1);
  }
  const int port = test::free_tcp_port();
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first start" : "after a restart");
    TracedStation st(dir.path(), port);
    int client = -1;
    ASSERT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
    std::vector<std::string> got;
    std::string pending;
    const auto ask = [&](const std::string& line) {
      headless::host_line(client, line);
      EXPECT_TRUE(headless::replies(*st.p, client, got.size() + 1, &got, &pending, 20000)) << st.p->output();
    };
    const auto rts_on_count = [&] { return count_in(st.lines_of(radio.path()), "RTS on"); };
    if (run == 0) {
      ask("COM1");
      ASSERT_TRUE(test::wait_until([&] { return count_in(st.lines_of(radio.path()), "close") >= 1; }, 10000));
    }
    const std::size_t before = rts_on_count();
    ask("CMD SET TRANSMIT ON");
    EXPECT_TRUE(test::wait_until([&] { return rts_on_count() > before; }, 10000))
        << "RTS keys: " << testing::PrintToString(st.lines_of(radio.path())) << st.p->output();
    EXPECT_TRUE(st.p->wait_for_output(
        "[PTT ERROR: RTS not raised. No PTT (" + radio.path() + ": Inappropriate ioctl for device).]", 10000))
        << st.p->output();
    EXPECT_EQ(st.p->output().find("PTT now ACTIVE"), std::string::npos) << st.p->output();
    EXPECT_EQ(st.p->output().find("not dropped"), std::string::npos) << st.p->output();
    EXPECT_EQ(st.p->output().find("NOT Available for Alternate PTT"), std::string::npos) << st.p->output();
    if (run == 1) {
      ask("CMD ENABLE RELEASERADIO1");
      ask("CMD ENABLE RESOURCES");
      ASSERT_TRUE(st.p->wait_for_output("RESOURCES RELEASED", 10000));
      ASSERT_TRUE(test::wait_until([&] { return st.lines_of(radio.path()).back() == "close"; }, 10000));
      const std::vector<std::string> lines = st.lines_of(radio.path());
      const auto key = std::find(lines.rbegin(), lines.rend(), "RTS on");
      const auto drop = std::find(lines.rbegin(), key, "RTS off");
      EXPECT_NE(drop, key) << "RTS dropped between the key and the close";
    } else {
      ask("CMD SET TRANSMIT OFF");
    }
    close(client);
    EXPECT_EQ(st.stop(), 0) << st.p->output();
  }
}

// The radio's device appears 3 s after the start (a USB radio switched on after the computer),
// and again after the type was changed while it was unplugged: it is opened and set up when it
// is there, and STATUS says OPEN; the operator was told once that it was missing.
TEST(HeadlessRadioPort, ARadioDeviceThatAppearsLaterIsOpenedAndSetUp) {
  if (test::find_program("socat").empty()) GTEST_SKIP() << "socat is not installed";
  test::TempDir dir;
  const std::string link = dir.path() + "/radio", far = dir.path() + "/far";
  headless::make_station(dir.path(), link, DB_KENWOOD, 7102500);
  const int port = test::free_tcp_port();
  auto p = headless::start_with_host_port(dir.path(), port);
  int client = -1;
  ASSERT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
  ASSERT_TRUE(p->wait_for_output("NOT Available for Radio 1", 10000)) << p->output();
  std::this_thread::sleep_for(Ms(3000));
  auto cable = headless::plug_cable(link, far);
  auto radio = std::make_unique<headless::FarEnd>(far);
  ASSERT_TRUE(radio->ok());
  EXPECT_TRUE(radio->wait_for("ID;", 10000)) << p->output();
  const std::string open_line = "ON PORT 1 (" + link + "): OPEN";
  headless::host_line(client, "CMD STATUS");
  EXPECT_TRUE(p->wait_for_output(open_line, 10000)) << p->output();
  EXPECT_EQ(headless::count_of(p->output(), "NOT Available for Radio 1"), 1u) << "told once: " << p->output();

  // Unplugged, the type changed meanwhile, plugged back.
  radio.reset();
  cable->signal(SIGTERM);
  cable->wait(5000);
  ASSERT_TRUE(p->wait_for_output("SERIAL PORT ERROR", 10000)) << p->output();
  headless::host_line(client, "CMD @OPTIONS RADIO FT817");
  ASSERT_TRUE(p->wait_for_output("OPTIONS RADIO FT817", 10000)) << p->output();
  std::this_thread::sleep_for(Ms(1500));
  cable = headless::plug_cable(link, far);
  radio = std::make_unique<headless::FarEnd>(far);
  const std::size_t from = p->output().size();
  ASSERT_TRUE(test::wait_until(
      [&] {
        headless::host_line(client, "CMD STATUS");
        std::this_thread::sleep_for(Ms(500));
        return p->output().find(open_line, from) != std::string::npos;
      },
      10000))
      << p->output().substr(from);
  p->signal(SIGTERM);
  EXPECT_EQ(p->wait(20000), 0) << p->output();
  close(client);
}

// Whether the process `pid` holds the device `path` open.
bool holds_open(pid_t pid, const std::string& path) {
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
    std::error_code link_ec;
    if (std::filesystem::read_symlink(fd.path(), link_ec) == path) return true;
  }
  return false;
}

// A new station folder keys by no line: its first start opens no serial port (port 1 is mapped to
// a terminal that is there) and says nothing of one; PTT RTS on port 1 then opens it.
TEST(HeadlessRadioPort, ANewFolderOpensNoPortUntilItsKeyingIsChosen) {
  test::PtyPeer radio;
  ASSERT_TRUE(radio.ok());
  test::TempDir dir;
  std::ofstream(dir.path() + "/PORTS.MAP") << "1 " << radio.path() << "\n";
  const int port = test::free_tcp_port();
  auto p = headless::start_with_host_port(dir.path(), port);
  ASSERT_TRUE(p->wait_for_output("radio port left closed]", 30000)) << p->output();
  int client = -1;
  ASSERT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
  std::vector<std::string> got;
  std::string pending;
  // A line's reply comes after its work: the start-up's set-up has ended by then too.
  headless::host_line(client, "CMD STATUS");
  ASSERT_TRUE(headless::replies(*p, client, 1, &got, &pending, 10000)) << p->output();
  EXPECT_FALSE(holds_open(p->pid(), radio.path()));
  for (const char* claim : {"Radio Type NONE is active", "NOT Available", "SERIAL PORT", "PTT now", "PTT ERROR"})
    EXPECT_EQ(p->output().find(claim), std::string::npos) << claim << "\n" << p->output();
  EXPECT_EQ(radio.received(), "");

  headless::host_line(client, "CMD @OPTIONS PTT RTS");
  headless::host_line(client, "CMD @OPTIONS RADIOPORT 1");
  ASSERT_TRUE(headless::replies(*p, client, 3, &got, &pending, 10000)) << p->output();
  EXPECT_EQ(got, (std::vector<std::string>{"OK", "OK", "OK"}));
  EXPECT_TRUE(test::wait_until([&] { return holds_open(p->pid(), radio.path()); }, 10000)) << p->output();
  EXPECT_TRUE(p->wait_for_output("Radio Type NONE is active. Only RTS/DTR for PTT available.", 10000)) << p->output();
  close(client);
  p->signal(SIGTERM);
  EXPECT_EQ(p->wait(20000), 0) << p->output();
}

// A type whose port has parity (RF-350: 9600 O 8 2), then one without: the second opens with its
// own settings, not with the first one's.
TEST(HeadlessRadioPort, TheNextTypeOpensWithItsOwnSettings) {
  TwoPortStation s;
  ASSERT_TRUE(s.p && s.client >= 0);
  EXPECT_EQ(s.ask("CMD @OPTIONS RADIO RF350"), "OK");
  EXPECT_EQ(s.ask("CMD @OPTIONS RADIO FT817"), "OK");
  const std::size_t from = s.p->output().size();
  EXPECT_TRUE(test::wait_until(
      [&] {
        s.ask("CMD STATUS");
        return s.p->output().find("): OPEN", from) != std::string::npos;
      },
      10000))
      << s.p->output().substr(from);
  EXPECT_EQ(s.p->output().find("settings refused"), std::string::npos) << s.p->output();
  s.p->signal(SIGTERM);
  EXPECT_EQ(s.p->wait(20000), 0) << s.p->output();
}

// A Kenwood keyed by CAT at the far end of a cable (socat: `link` is the station's device, `far`
// the radio's end), the station started with a host port and its client connected once the
// set-up's release ("RX;") reached the radio; `ready` when all that holds.
struct KenwoodOnACable {
  KenwoodOnACable() {
    headless::make_station(dir.path(), link, DB_KENWOOD, 7102500);
    radio = std::make_unique<headless::FarEnd>(far);
    p = headless::start_with_host_port(dir.path(), port);
    EXPECT_TRUE(radio->wait_for("RX;", 10000)) << radio->received();
    EXPECT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
    ready = radio->received().find("RX;") != std::string::npos && client >= 0;
  }
  ~KenwoodOnACable() {
    if (client >= 0) close(client);
  }
  void stop() {
    p->signal(SIGTERM);
    EXPECT_EQ(p->wait(20000), 0) << p->output();
  }
  test::TempDir dir;
  const std::string link = dir.path() + "/radio", far = dir.path() + "/far";
  std::unique_ptr<ChildProcess> cable = headless::plug_cable(link, far);
  std::unique_ptr<headless::FarEnd> radio;
  int port = test::free_tcp_port();
  std::unique_ptr<ChildProcess> p;
  int client = -1;
  bool ready = false;
};

// Keyed, the radio's cable flaps (0.3 s out, 1.5 s in, eight times): the unkey is the first
// thing each returned device gets, and the radio ends unkeyed.
TEST(HeadlessRadioPort, AFlappingCableGetsTheUnkeyFirstEachTimeItIsBack) {
  if (test::find_program("socat").empty()) GTEST_SKIP() << "socat is not installed";
  KenwoodOnACable s;
  ASSERT_TRUE(s.ready) << s.p->output();
  headless::host_line(s.client, "CMD SET TRANSMIT ON");
  ASSERT_TRUE(s.radio->wait_for("TX;", 10000));
  int backs = 0;
  for (int flap = 0; flap < 8; ++flap) {
    s.radio.reset();
    s.cable->signal(SIGTERM);
    s.cable->wait(5000);
    std::this_thread::sleep_for(Ms(300));
    s.cable = headless::plug_cable(s.link, s.far);
    s.radio = std::make_unique<headless::FarEnd>(s.far);
    // The cable stays in 1.5 s: a device that answers within it is back.
    if (s.radio->wait_for_exact(";", 1500)) {
      ++backs;
      EXPECT_EQ(s.radio->received().substr(0, 3), "RX;") << "flap " << flap << ": " << s.radio->received();
    }
  }
  EXPECT_GT(backs, 0) << s.p->output();
  ASSERT_TRUE(s.radio->wait_for("ID;", 10000)) << s.p->output();
  EXPECT_TRUE(s.radio->wait_for("RX;", 10000, 2)) << s.radio->received();
  const std::string wire = s.radio->received();
  EXPECT_GT(wire.rfind("RX;"), wire.rfind("TX;") == std::string::npos ? 0 : wire.rfind("TX;")) << wire;
  s.stop();
}


// "PORTS.MAP" edited while the radio's device is open: STATUS and the loss line name the device
// the port has open, not the one the map names now; the map's new device is the one looked for
// once the open device is lost.
TEST(HeadlessRadioPort, StatusAndTheLossLineNameTheDeviceOpenAfterTheMapChanged) {
  if (test::find_program("socat").empty()) GTEST_SKIP() << "socat is not installed";
  KenwoodOnACable s;
  ASSERT_TRUE(s.ready) << s.p->output();
  std::ofstream(s.dir.path() + "/PORTS.MAP") << "1 " << s.dir.path() << "/other-radio\n";
  auto status_radio = [&] {
    const std::size_t before = s.p->output().size();
    headless::host_line(s.client, "CMD STATUS");
    EXPECT_TRUE(test::wait_until([&] { return s.p->output().find("STATUS RADIO:", before) != std::string::npos; }, 10000));
    const std::string out = s.p->output();
    const std::size_t at = out.find("STATUS RADIO:", before);
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
  };
  EXPECT_NE(status_radio().find("ON PORT 1 (" + s.link + "): OPEN"), std::string::npos);
  s.radio.reset();
  s.cable->signal(SIGTERM);
  s.cable->wait(5000);
  ASSERT_TRUE(s.p->wait_for_output("SERIAL PORT ERROR: ", 10000)) << s.p->output();
  const std::string out = s.p->output();
  const std::size_t loss = out.find("SERIAL PORT ERROR: ");
  EXPECT_EQ(out.substr(loss, out.find(':', loss + 19) - loss), "SERIAL PORT ERROR: " + s.link) << out.substr(loss, 200);
  EXPECT_NE(status_radio().find("ON PORT 1 (" + s.link + "): LOST"), std::string::npos);
  s.stop();
}

// The host client of a started station: sends a line and waits for its reply.
struct HostClient {
  HostClient(ChildProcess& station, int port) : p(station) {
    EXPECT_TRUE(test::wait_until([&] { return (fd = test::connect_to(port)) >= 0; }, 30000));
  }
  ~HostClient() {
    if (fd >= 0) close(fd);
  }
  std::string ask(const std::string& line) {
    headless::host_line(fd, line);
    EXPECT_TRUE(headless::replies(p, fd, got.size() + 1, &got, &pending, 20000)) << p.output();
    return got.empty() ? std::string() : got.back();
  }
  ChildProcess& p;
  int fd = -1;
  std::vector<std::string> got;
  std::string pending;
};

// A radio keyed by a modem line: a Kenwood and a TT-550 keyed by RTS, and a Kenwood keyed by DTR
// on an alternate PTT port (port 3).
struct LineKeyedRadio {
  const char* what;
  int type;
  bool alt_ptt_port;
  const char* line;  // the keying line
};
constexpr LineKeyedRadio kLineKeyedRadios[] = {
    {"a Kenwood keyed by RTS", DB_KENWOOD, false, "RTS"},
    {"a TT-550 keyed by RTS", DB_TT550, false, "RTS"},
    {"keyed by DTR on an alternate PTT port", DB_KENWOOD, true, "DTR"},
};

// The folder of a station whose radio is on `link` (its alternate PTT port on `alt`), keyed by
// the radio's line.
void make_line_keyed_station(const std::string& dir, const std::string& link, const std::string& alt,
                             const LineKeyedRadio& c) {
  headless::make_station(dir, link, c.type, 7102500);
  if (c.alt_ptt_port) std::ofstream(dir + "/PORTS.MAP") << "1 " << link << "\n3 " << alt << "\n";
  Station st(dir, std::make_unique<SimClock>());
  StationScope scope(st);
  db_open();
  db_set_rts_ptt(c.alt_ptt_port ? 0 : 1);
  db_set_dtr_ptt(c.alt_ptt_port ? 1 : 0);
  if (c.alt_ptt_port) db_set_alt_ptt_port(3);
  ASSERT_EQ(db_save(), 1);
}

// A radio keyed by a modem line on a cable that flaps, run with the modem-line stand-in (the
// terminal takes RTS and DTR as a real port does): a Kenwood and a TT-550 keyed by RTS, and a
// Kenwood keyed by DTR on an alternate PTT port. The line is up only while the station says the
// radio is keyed, not at the start's set-up nor at each return of the cable; a call keys it, and
// its release drops it. The air monitor reads the lines (line-unkeyed, line-left); the test sees
// the key on the line.
TEST(HeadlessRadioPort, ARadioKeyedByALineHasItUpOnlyWhileKeyed) {
  if (test::find_program("socat").empty()) GTEST_SKIP() << "socat is not installed";
  for (const LineKeyedRadio& c : kLineKeyedRadios) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::PtyPeer alt;
    const std::string link = dir.path() + "/radio", far = dir.path() + "/far";
    auto cable = headless::plug_cable(link, far);
    auto radio = std::make_unique<headless::FarEnd>(far);
    ASSERT_NO_FATAL_FAILURE(make_line_keyed_station(dir.path(), link, alt.path(), c));
    if (c.alt_ptt_port) test::radio_air_radio(dir.path(), alt.path(), test::RadioAirCat::Other);
    std::ofstream(dir.path() + "/CONFIG.DAT") << "ADD OWN ALFA\nADD OTHER BRAVO\n";
    const int port = test::free_tcp_port();
    std::unique_ptr<ChildProcess> p;
    {
      test::ModemLines lines(dir.path());
      p = headless::start_with_host_port(dir.path(), port);
    }
    const auto said = [&](const std::string& text, std::size_t n) {
      return test::wait_until([&] { return headless::count_of(p->output(), text) >= n; }, 20000);
    };
    ASSERT_TRUE(said("PTT now RELEASED", 1)) << p->output();
    for (std::size_t flap = 1; flap <= 3; ++flap) {
      radio.reset();
      cable->signal(SIGTERM);
      cable->wait(5000);
      ASSERT_TRUE(said("SERIAL PORT ERROR", flap)) << p->output();
      cable = headless::plug_cable(link, far);
      radio = std::make_unique<headless::FarEnd>(far);
      ASSERT_TRUE(said("is back and open again", flap)) << p->output();
      ASSERT_TRUE(said("PTT now RELEASED", flap + 1)) << p->output();
    }
    const std::size_t released = headless::count_of(p->output(), "PTT now RELEASED");
    HostClient host(*p, port);
    EXPECT_EQ(host.ask("CMD CALL BRAVO"), "OK");
    ASSERT_TRUE(said("PTT now ACTIVE", 1)) << p->output();
    ASSERT_TRUE(said("PTT now RELEASED", released + 1)) << p->output();
    const std::string records = [&] {
      std::ifstream in(test::modem_lines_file(dir.path()));
      std::ostringstream all;
      all << in.rdbuf();
      return all.str();
    }();
    // The key: the line raised on the keying port, then the key said, the line still up.
    const std::string on = " line " + (c.alt_ptt_port ? alt.path() : link) + " " + c.line + " 1",
                      off = " line " + (c.alt_ptt_port ? alt.path() : link) + " " + c.line + " 0";
    const std::size_t key = records.find("PTT now ACTIVE");
    ASSERT_NE(key, std::string::npos) << records;
    const std::size_t raised = records.rfind(on, key);
    ASSERT_NE(raised, std::string::npos) << "keyed by " << c.line << ": " << records;
    EXPECT_EQ(records.find(off, raised), records.find(off, key)) << "still up when said: " << records;
    p->signal(SIGTERM);
    EXPECT_EQ(p->wait(20000), 0) << p->output();
  }
}

// A set-up never raises the line that keys the radio, at the start, at a COM 1 and when the
// radio's device is back after a loss: a Kenwood keyed by RTS (its row raises RTS around the
// identity query), a TT-550 keyed by RTS (its row raises RTS for good), and a radio keyed by DTR
// on an alternate PTT port (whose DTR the set-up raises when it does not key). The lines are seen
// through strace.
TEST(HeadlessRadioPort, ASetUpNeverRaisesTheLineThatKeysTheRadio) {
  if (test::find_program("strace").empty()) GTEST_SKIP() << "strace is not installed";
  if (test::find_program("socat").empty()) GTEST_SKIP() << "socat is not installed";
  for (const LineKeyedRadio& c : kLineKeyedRadios) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::PtyPeer alt;
    const std::string link = dir.path() + "/radio", far = dir.path() + "/far";
    auto cable = headless::plug_cable(link, far);
    auto radio = std::make_unique<headless::FarEnd>(far);
    ASSERT_NO_FATAL_FAILURE(make_line_keyed_station(dir.path(), link, alt.path(), c));
    const int port = test::free_tcp_port();
    TracedStation st(dir.path(), port);
    const auto released = [&](std::size_t n) {
      return test::wait_until([&] { return headless::count_of(st.p->output(), "PTT now RELEASED") >= n; }, 15000);
    };
    ASSERT_TRUE(released(1)) << st.p->output();
    HostClient host(*st.p, port);
    EXPECT_EQ(host.ask("COM1"), "OK");
    ASSERT_TRUE(released(2)) << st.p->output();
    radio.reset();
    cable->signal(SIGTERM);
    cable->wait(5000);
    ASSERT_TRUE(st.p->wait_for_output("SERIAL PORT ERROR", 10000)) << st.p->output();
    cable = headless::plug_cable(link, far);
    radio = std::make_unique<headless::FarEnd>(far);
    ASSERT_TRUE(st.p->wait_for_output("is back and open again", 15000)) << st.p->output();
    ASSERT_TRUE(released(3)) << st.p->output();
    const std::vector<std::string> lines = st.lines_of(c.alt_ptt_port ? alt.path() : link);
    EXPECT_EQ(count_in(lines, std::string(c.line) + " on"), 0u) << testing::PrintToString(lines);
    EXPECT_GT(count_in(lines, std::string(c.line) + " off"), 0u) << "the line is seen: " << testing::PrintToString(lines);
    EXPECT_EQ(st.stop(), 0) << st.p->output();
  }
}

// The radio's device lost and back, and a radio whose device appears after the start: the first
// tune after the set-up sends the mode again, with the frequency, though the station had sent
// that mode (or, with no device, meant to) before.
TEST(HeadlessRadioPort, TheFirstTuneAfterASetUpSendsTheModeAgain) {
  if (test::find_program("socat").empty()) GTEST_SKIP() << "socat is not installed";
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "a device that appears after the start" : "the device lost and back");
    test::TempDir dir;
    const std::string link = dir.path() + "/radio", far = dir.path() + "/far";
    std::unique_ptr<ChildProcess> cable;
    std::unique_ptr<headless::FarEnd> radio;
    if (!late) {
      cable = headless::plug_cable(link, far);
      radio = std::make_unique<headless::FarEnd>(far);
    }
    headless::make_station(dir.path(), link, DB_KENWOOD, 7102500);
    const int port = test::free_tcp_port();
    auto p = headless::start_with_host_port(dir.path(), port);
    HostClient host(*p, port);
    if (!late) {
      ASSERT_TRUE(radio->wait_for("RX;", 10000)) << radio->received();
      EXPECT_EQ(host.ask("CMD SET CHANNELS 1"), "OK");
      ASSERT_TRUE(radio->wait_for("MD2;", 10000)) << radio->received();
      radio.reset();
      cable->signal(SIGTERM);
      cable->wait(5000);
      ASSERT_TRUE(p->wait_for_output("SERIAL PORT ERROR", 10000)) << p->output();
    } else {
      ASSERT_TRUE(p->wait_for_output("NOT Available for Radio 1", 10000)) << p->output();
      EXPECT_EQ(host.ask("CMD SET CHANNELS 1"), "OK");  // tuned with no radio there
    }
    cable = headless::plug_cable(link, far);
    radio = std::make_unique<headless::FarEnd>(far);
    ASSERT_TRUE(radio->wait_for("ID;", 15000)) << p->output();
    ASSERT_TRUE(radio->wait_for("RX;", 10000)) << radio->received();
    EXPECT_EQ(host.ask("CMD SET CHANNELS 1"), "OK");
    EXPECT_TRUE(radio->wait_for("FA00007102500;", 10000)) << radio->received();
    EXPECT_TRUE(radio->wait_for("MD2;", 10000)) << radio->received();
    p->signal(SIGTERM);
    EXPECT_EQ(p->wait(20000), 0) << p->output();
  }
}

// SET TRANSMIT ON on a split channel (receive 7.1025 MHz, transmit 7.2 MHz): the radio is given
// the transmit frequency before the key, as before a call.
TEST(HeadlessRadioPort, SetTransmitOnASplitChannelSendsTheTransmitFrequencyFirst) {
  test::PtyPeer radio;
  test::TempDir dir;
  headless::make_station(dir.path(), radio.path(), DB_KENWOOD, 7102500);
  {
    Station st(dir.path(), std::make_unique<SimClock>());
    StationScope scope(st);
    db_open();
    ChannelRecord ch{};
    ASSERT_EQ(db_copy_channel(1, &ch), 0);
    ch.tx_freq_hz = 7200000;
    ASSERT_EQ(db_store_channel(1, ch), 1);
    db_select_channel(1);
    ASSERT_EQ(db_save(), 1);
  }
  const int port = test::free_tcp_port();
  auto p = headless::start_with_host_port(dir.path(), port);
  ASSERT_TRUE(radio.wait_for("RX;", 10000)) << radio.received();
  HostClient host(*p, port);
  const std::size_t from = radio.received().size();
  EXPECT_EQ(host.ask("CMD SET TRANSMIT ON"), "OK");
  ASSERT_TRUE(radio.wait_for("TX;", 10000)) << radio.received();
  const std::string wire = radio.received().substr(from);
  const std::size_t tx_freq = wire.find("FB00007200000;");
  EXPECT_NE(tx_freq, std::string::npos) << wire;
  EXPECT_LT(tx_freq, wire.find("TX;")) << wire;
  EXPECT_EQ(host.ask("CMD SET TRANSMIT OFF"), "OK");
  p->signal(SIGTERM);
  EXPECT_EQ(p->wait(20000), 0) << p->output();
}

// The modem-line stand-in's records of the station's runs over `dir` so far.
std::string line_records(const std::string& dir) {
  std::ifstream in(test::modem_lines_file(dir));
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Whether the records raise `line` of `path` other than at its open.
bool raised_after_open(const std::string& records, const std::string& path, const std::string& line) {
  return records.find(" line " + path + " " + line + " 1") != std::string::npos;
}

// A new folder's keying (PTT NONE) with a Kenwood keyed by command: the station does not know
// which line an interface keys by, so no set-up raises either (the Kenwood's row raises RTS
// around its identity query), at the start nor at a COM 1; the lines the terminal raises as it
// opens are dropped at once. Run with the modem-line stand-in; the air monitor reads the lines
// too (a key by command makes both lines ones that may key).
TEST(HeadlessRadioPort, ASetUpWithNoKeyingLineRaisesNeitherLine) {
  test::PtyPeer radio;
  test::TempDir dir;
  headless::make_station(dir.path(), radio.path(), DB_KENWOOD, 7102500);
  const int port = test::free_tcp_port();
  auto p = headless::start_with_host_port(dir.path(), port);
  ASSERT_TRUE(radio.wait_for("RX;", 10000)) << radio.received();
  HostClient host(*p, port);
  const std::size_t ids = headless::count_of(radio.received(), "ID;");
  EXPECT_EQ(host.ask("COM1"), "OK");
  ASSERT_TRUE(test::wait_until([&] { return headless::count_of(radio.received(), "ID;") > ids; }, 10000))
      << radio.received();
  EXPECT_EQ(host.ask("CMD SET TRANSMIT ON"), "OK");
  ASSERT_TRUE(radio.wait_for("TX;", 10000)) << radio.received();
  EXPECT_EQ(host.ask("CMD SET TRANSMIT OFF"), "OK");
  p->signal(SIGTERM);
  EXPECT_EQ(p->wait(20000), 0) << p->output();
  const std::string records = line_records(dir.path());
  EXPECT_NE(records.find(" open " + radio.path()), std::string::npos) << "the port's opens are seen: " << records;
  for (const char* line : {"RTS", "DTR"})
    EXPECT_FALSE(raised_after_open(records, radio.path(), line)) << line << "\n" << records;
}

// A line keys or mutes, not both: with RTS stored for both (an older file's), ENABLE MUTING
// leaves RTS down, a carrier while STATUS says RX; a mute line that does not key (RTS, keyed by
// DTR) is raised.
TEST(HeadlessRadioPort, MutingNeverRaisesTheLineThatKeys) {
  const struct {
    const char* what;
    bool dtr_keys;
    bool rts_raised;
  } cases[] = {
      {"RTS keys and mutes (an older file)", false, false},
      {"DTR keys, RTS mutes", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::PtyPeer radio;
    test::TempDir dir;
    headless::make_station(dir.path(), radio.path(), DB_KENWOOD, 7102500);
    {
      Station st(dir.path(), std::make_unique<SimClock>());
      StationScope scope(st);
      db_open();
      db_set_rts_ptt(c.dtr_keys ? 0 : 1);
      db_set_dtr_ptt(c.dtr_keys ? 1 : 0);
      db_set_rts_mute(1);
      ASSERT_EQ(db_save(), 1);
    }
    const int port = test::free_tcp_port();
    auto p = headless::start_with_host_port(dir.path(), port);
    ASSERT_TRUE(p->wait_for_output("PTT now RELEASED", 10000)) << p->output();
    HostClient host(*p, port);
    EXPECT_EQ(host.ask("CMD ENABLE MUTING"), "OK");
    EXPECT_EQ(host.ask("CMD STATUS"), "OK");
    p->signal(SIGTERM);
    EXPECT_EQ(p->wait(20000), 0) << p->output();
    EXPECT_EQ(raised_after_open(line_records(dir.path()), radio.path(), "RTS"), c.rts_raised)
        << line_records(dir.path());
  }
}

// A station keyed by its transmitter's VOX (a new folder: radio NONE, PTT NONE, no port) calls
// with no PTT error: its sound keys the transmitter, and no port is missing.
TEST(HeadlessRadioPort, AStationKeyedByVoxCallsWithNoPttError) {
  test::TempDir dir;
  ChildProcess folder({test::program_path("tools/mmi-run"), "--dir", dir.path()},
                      "ADD OWN ALFA\nADD CHANNEL 7102500\nADD OTHER BRAVO\nENABLE SCANNING\n");
  ASSERT_EQ(folder.wait(20000), 0) << folder.output();
  const int port = test::free_tcp_port();
  auto p = headless::start_with_host_port(dir.path(), port);
  ASSERT_TRUE(p->wait_for_output("radio port left closed]", 30000)) << p->output();
  HostClient host(*p, port);
  EXPECT_EQ(host.ask("CMD CALL BRAVO"), "OK");
  ASSERT_TRUE(p->wait_for_output("[FAILED  ][BRAVO", 60000)) << p->output();
  EXPECT_EQ(p->output().find("PTT ERROR"), std::string::npos) << p->output();
  EXPECT_EQ(p->output().find("not keyed"), std::string::npos) << p->output();
  p->signal(SIGTERM);
  EXPECT_EQ(p->wait(20000), 0) << p->output();
}

}  // namespace
}  // namespace vesk
