// An operator scripting and configuring a station without a window: file names as written,
// mail without a recipient, and the host port that is the only way into a headless station
// (its replies after the command's own lines, its moves and restarts), all over the running
// programs.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/net.h"
#include "tests/support/pty.h"
#include "tests/support/radio_air.h"

namespace vesk {
namespace {

using test::ChildProcess;
namespace fs = std::filesystem;

// mmi-run's output; its exit status is 1 when a line was `refused`.
std::string run_mmi(const std::string& dir, const std::string& lines, bool refused = false) {
  ChildProcess p({test::program_path("tools/mmi-run"), "--dir", dir}, lines);
  EXPECT_EQ(p.wait(20000), refused ? 1 : 0) << p.output();
  return p.output();
}

// A lower-case name runs the file as written; an older folder's upper-case file is found for
// it; where both are there, the one as written runs.
TEST(OperatorFiles, NamesAsWrittenFirstThenUpperCase) {
  test::TempDir dir;
  fs::create_directory(dir.path() + "/MACRO");
  const struct {
    const char* file;
    const char* text;
  } files[] = {
      {"myconf.dat", "WRITTENCONF\n"}, {"MACRO/mine.MAC", "WRITTENMACRO\n"}, {"mytopic.txt", "topic as written\n"},
      {"OLDCONF.DAT", "UPPERCONF\n"},  {"MACRO/OLD.MAC", "UPPERMACRO\n"},    {"OLDTOPIC.txt", "upper topic\n"},
      {"both.dat", "BOTHWRITTEN\n"},   {"BOTH.DAT", "BOTHUPPER\n"},
  };
  for (const auto& f : files) std::ofstream(dir.path() + "/" + f.file) << f.text;
  const std::string out = run_mmi(dir.path(),
                                  "LOAD CONFIG myconf.dat\nMACRO mine\nHELP mytopic\n"
                                  "LOAD CONFIG oldconf.dat\nMACRO old\nHELP oldtopic\n"
                                  "LOAD CONFIG both.dat\nLOAD CONFIG missing.dat\nHELP nohelp\n",
                                  true);  // the files' words are no commands, and missing.dat is not there
  for (const char* ran : {"NO MMI COMMAND => WRITTENCONF]", "NO MMI COMMAND => WRITTENMACRO]", "topic as written",
                          "NO MMI COMMAND => UPPERCONF]", "NO MMI COMMAND => UPPERMACRO]", "upper topic",
                          "NO MMI COMMAND => BOTHWRITTEN]", "[FILE NOT FOUND ERROR: missing.dat]",
                          "* Help on nohelp not found"})
    EXPECT_NE(out.find(ran), std::string::npos) << ran << "\n" << out;
  EXPECT_EQ(out.find("BOTHUPPER"), std::string::npos) << out;
  EXPECT_EQ(out.find("FILE NOT FOUND ERROR: M"), std::string::npos) << out;
}

// A headless station on a host port, as the shipped unit runs it (-P), and a client that sends
// lines one at a time, each after the reply to the one before.
class HeadlessClient : public ::testing::Test {
 protected:
  void start(const std::vector<std::string>& more = {}) {
    std::vector<std::string> argv = {test::program_path("app/vesk-ale-headless"), "--dir", dir_.path(), "--audio-in",
                                     "null", "--audio-out", "null"};
    if (minus_p_) argv.push_back("-P" + std::to_string(port_));
    argv.insert(argv.end(), more.begin(), more.end());
    station_ = std::make_unique<ChildProcess>(argv);
    ASSERT_TRUE(station_->wait_for_output("started", 10000)) << station_->output();
  }
  void TearDown() override {
    if (!station_) return;
    station_->signal(SIGTERM);
    EXPECT_EQ(station_->wait(20000), 0) << station_->output();
  }
  // What came back for each line, up to and with its reply (OK, ERROR or READY); the client
  // connects to `port` (the station's -P when 0) and gives up after 30 s.
  std::vector<std::string> exchange(const std::vector<std::string>& lines, int port = 0) {
    std::string script = R"(
import re, socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
s.settimeout(30)
got = b""
for line in sys.argv[2:]:
    s.sendall(line.encode() + b"\n")
    while not (reply := re.search(rb"(?<![^\r])(OK|ERROR|READY)\n\r", got)):
        more = s.recv(4096)
        if not more: sys.exit("closed after " + repr(got))
        got += more
    sys.stdout.write(repr(got[:reply.end()].decode()) + "\n")
    got = got[reply.end():]
)";
    std::vector<std::string> argv = {"/usr/bin/env", "python3", "-c", script, std::to_string(port == 0 ? port_ : port)};
    argv.insert(argv.end(), lines.begin(), lines.end());
    ChildProcess p(argv);
    EXPECT_EQ(p.wait(60000), 0) << p.output() << station_->output();
    std::vector<std::string> replies;
    std::string out = p.output();
    for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
      replies.push_back(out.substr(at, end - at));
    replies.resize(lines.size());
    return replies;
  }
  // The station's port from -P (held for the run), or from its stored options.
  bool minus_p_ = true;
  test::TempDir dir_;
  int port_ = test::free_tcp_port();
  std::unique_ptr<ChildProcess> station_;
};

// A command's own lines reach the client before its OK: a call's failure on the engine, and
// the lines of the script that KILL's end of the link runs (here: that there is none), and the
// error of the radio set-up that a new radio port starts. A call while a radio set-up runs
// waits for the set-up's end on the engine, and its OK with it.
TEST_F(HeadlessClient, ACommandsOwnLinesComeBeforeItsOk) {
  // The radio on a terminal that never answers (its set-up runs for its pauses and waits), and
  // a port the machine does not have.
  test::PtyPeer radio;
  ASSERT_TRUE(radio.ok());
  std::ofstream(dir_.path() + "/PORTS.MAP") << "1 " << radio.path() << "\n3 " << dir_.path() << "/no-such-tty\n";
  test::radio_air_radio(dir_.path(), radio.path(), test::RadioAirCat::Kenwood);
  ASSERT_EQ(ChildProcess({test::program_path("tools/mmi-run"), "--dir", dir_.path()}, "@OPTIONS RADIO KENWOOD\n").wait(20000), 0);
  start();
  const struct {
    std::string line, before_ok;
  } cases[] = {
      // Sent at once after the start, while its radio set-up may still run.
      {"CMD CALL ZZZZ", "[FAILED  ] - UNKNOWN ADDRESS ZZZZ\\n"},
      {"CMD KILL", "[FILE NOT FOUND ERROR: UNLINKED.DAT]"},
      // The radio set-up opens the radio's port: its error line.
      {"CMD @OPTIONS RADIOPORT 3", "Serial Port 3 NOT Available for Radio 1"},
      // Back on the terminal: that set-up is answered at once and runs on for its pauses...
      {"CMD @OPTIONS RADIOPORT 1", "[DIALOG: OPTIONS RADIOPORT 1 STORED]"},
      // ...while the call's request waits for it on the engine.
      {"CMD CALL YYYY", "[FAILED  ] - UNKNOWN ADDRESS YYYY\\n"},
  };
  std::vector<std::string> lines;
  for (const auto& c : cases) lines.push_back(c.line);
  const std::vector<std::string> replies = exchange(lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(replies[i].find(cases[i].before_ok), std::string::npos) << cases[i].line << ": " << replies[i];
    for (std::size_t j = i + 1; j < lines.size(); ++j)
      EXPECT_EQ(replies[j].find(cases[i].before_ok), std::string::npos) << cases[i].line << " late: " << replies[j];
  }
}

// The port the command came in on is the operator's only way into a headless station: setting
// the address or port it already has keeps it; a move listens on the new port first and keeps
// the client connected; turning it off from the port itself leaves it open for this run. Each
// says what it did. (The port of a run started with -P holds for the run whatever is asked.)
TEST_F(HeadlessClient, ChangingTheHostPortOverItKeepsAWayIn) {
  run_mmi(dir_.path(), "@OPTIONS HOSTPORT " + std::to_string(port_) + "\n@OPTIONS HOSTENABLED ON\n");
  minus_p_ = false;
  start();
  const std::string here = std::to_string(port_);
  const int moved = test::free_tcp_port();
  const std::vector<std::string> replies =
      exchange({"CMD @OPTIONS HOSTPORT " + here, "CMD @OPTIONS HOSTADDRESS 127.0.0.1", "CMD TIMEOUT",
                "CMD @OPTIONS HOSTPORT " + std::to_string(moved), "CMD TIMEOUT", "CMD @OPTIONS HOSTENABLED OFF",
                "CMD TIMEOUT"});
  for (const std::string& r : replies) EXPECT_NE(r.find("OK\\n\\r"), std::string::npos) << r;
  EXPECT_NE(replies[0].find("[TCP/IP HOST PORT STAYS ON 127.0.0.1:" + here + "]"), std::string::npos) << replies[0];
  EXPECT_NE(replies[1].find("[TCP/IP HOST PORT STAYS ON 127.0.0.1:" + here + "]"), std::string::npos) << replies[1];
  EXPECT_NE(replies[3].find("[TCP/IP HOST PORT MOVED FROM 127.0.0.1:" + here + " TO 127.0.0.1:" + std::to_string(moved)),
            std::string::npos)
      << replies[3];
  EXPECT_NE(replies[5].find("[TCP/IP HOST PORT KEPT OPEN ON 127.0.0.1:" + std::to_string(moved) + " FOR THIS RUN"),
            std::string::npos)
      << replies[5];
  // A new client is answered on the port it moved to; the old one is closed.
  EXPECT_NE(exchange({"CMD TIMEOUT"}, moved)[0].find("OK"), std::string::npos);
  EXPECT_FALSE(test::can_connect(port_));
}

// A configured host port that another program holds at the start is tried again, told once,
// and listens soon after it is freed.
TEST_F(HeadlessClient, ABusyConfiguredPortListensOnceFreed) {
  ASSERT_EQ(ChildProcess({test::program_path("tools/mmi-run"), "--dir", dir_.path()},
                         "@OPTIONS HOSTPORT " + std::to_string(port_) + "\n@OPTIONS HOSTENABLED ON\n")
                .wait(20000),
            0);
  const int busy = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);  // not held by the station
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port_));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(busy, 1), 0);
  station_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      test::program_path("app/vesk-ale-headless"), "--dir", dir_.path(), "--audio-in", "null", "--audio-out", "null"});
  ASSERT_TRUE(station_->wait_for_output("started", 10000)) << station_->output();
  const std::string where = "127.0.0.1:" + std::to_string(port_);
  EXPECT_NE(station_->output().find("TCP/IP BIND ERROR 98 ON " + where), std::string::npos) << station_->output();
  EXPECT_NE(station_->output().find("[TCP/IP HOST PORT " + where + " TRIED AGAIN"), std::string::npos)
      << station_->output();
  close(busy);
  ASSERT_TRUE(station_->wait_for_output("[TCP/IP HOST PORT LISTENING ON " + where + "]", 15000)) << station_->output();
  EXPECT_NE(exchange({"CMD TIMEOUT"})[0].find("OK"), std::string::npos);
  // Told once: the tries before it listened wrote nothing.
  const std::string out = station_->output();
  EXPECT_EQ(out.find("BIND ERROR", out.find("BIND ERROR") + 1), std::string::npos) << out;
}

}  // namespace
}  // namespace vesk
