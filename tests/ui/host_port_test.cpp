// The TCP host port of the running station, talked to by real clients: nc and Python sockets
// against vesk-ale-headless, and a Python client placing a call in vesk-ale-sim.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/net.h"
#include "tests/support/pty.h"
#include "tests/support/stamped_lines.h"
#include "tests/support/waits.h"

namespace vesk {
namespace {

using test::ChildProcess;
namespace fs = std::filesystem;

// Runs a Python client; its output (repr of what it received, or its own report) and status.
struct PeerResult {
  int status;
  std::string out;
};
PeerResult python(const std::string& script, int port, int limit_ms = 30000, const std::vector<std::string>& args = {}) {
  std::vector<std::string> argv = {"/usr/bin/env", "python3", "-c", "import socket, sys, time\nport = int(sys.argv[1])\n" + script,
                                   std::to_string(port)};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess p(argv);
  const int status = p.wait(limit_ms);
  return {status, p.output()};
}

// nc -N: sends the text, half-closes, prints what came back until the station closes.
PeerResult nc(const std::string& text, int port, int limit_ms = 10000) {
  ChildProcess p({"/usr/bin/env", "nc", "-N", "127.0.0.1", std::to_string(port)}, text);
  const int status = p.wait(limit_ms);
  return {status, p.output()};
}

// The port a simulated station's log says its host port listens on; 0 before it says so.
int listening_port(ChildProcess& sim, const std::string& station) {
  const std::string mark = "TCP/IP HOST PORT LISTENING ON 127.0.0.1:";
  const std::vector<std::string> lines = test::stamped_texts(sim.output(), mark, station);
  return lines.empty() ? 0 : std::stoi(lines.front().substr(mark.size()));
}

class HostPortTest : public ::testing::Test {
 protected:
  void start() {
    station_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        test::program_path("app/vesk-ale-headless"), "--dir", dir_.path(), "--audio-in", "null", "--audio-out", "null",
        "-P" + std::to_string(port_)});
    ASSERT_TRUE(station_->wait_for_output("started", 10000)) << station_->output();
  }
  void TearDown() override {
    if (station_) {
      station_->signal(SIGTERM);
      EXPECT_EQ(station_->wait(20000), 0) << station_->output();
    }
  }
  test::TempDir dir_;
  int port_ = test::free_tcp_port();
  std::unique_ptr<ChildProcess> station_;
};

TEST_F(HostPortTest, AnswersEachLineAndClosesAfterTheReplies) {
  start();
  // A new station folder binds the loopback: the port asks for no password.
  EXPECT_EQ(test::stamped_texts(station_->output(), "TCP/IP HOST"),
            (std::vector<std::string>{"TCP/IP HOST PORT LISTENING ON 127.0.0.1:" + std::to_string(port_)}))
      << station_->output();
  const std::string not_supported = "VESK-ALE: ERROR Command not supported:\n\r";
  const struct {
    std::string sent, reply;
  } cases[] = {
      {"CH\nFOO\n", "OK\n\r" + not_supported},
      {"CH\r\n", "OK\n\r"},  // telnet's and nc -C's line end
      {"CHANNEL 5\nFIX\nLQA?\n", "OK\n\rOK\n\rOK\n\r"},
      {"CONNECTXOLVEN:DSAPI\n", "READY\n\r"},
      {"cmd STATUS\n", not_supported},
      {"RXAUTOFILL:2\nTXSILENT:\nSELF\n", "OK\n\rOK\n\rOK\n\r"},
      // Arguments that do not fit, and port numbers that are none, are refused.
      {"AMD:" + std::string(100, 'A') + "\n", "ERROR\n\r"},
      {"CALLTI:ABCDEFGHIJKLMNOP\n", "ERROR\n\r"},
      {"COMX\nCOM\nCOM 0\nCOM 99999999999\n", "ERROR\n\rERROR\n\rERROR\n\rERROR\n\r"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const PeerResult r = nc(c.sent, port_);
    EXPECT_EQ(r.status, 0) << c.sent;
    EXPECT_EQ(r.out, c.reply) << c.sent;
  }
}

// The short commands' numbers, read as the clients write them ("120x" is 120, a blank or a sign
// before the digits is taken), within the ranges of what they set: the options' link time-out,
// the reply wait an other address may have, the own-address slots. A word that is no number or
// lies out of its range is refused with a line and ERROR, and the read-back shows nothing changed.
TEST_F(HostPortTest, ShortCommandNumbersOutOfRangeAreRefusedAndChangeNothing) {
  start();
  ASSERT_EQ(nc("CMD ADD CHANNEL 7000000\nCMD ADD OTHER BRAVO 2000 3000\n", port_).out, "OK\n\rOK\n\r");
  const std::string options = "CMD OPTIONS\n", other = "CMD OTHER BRAVO 1\n", own = "CMD OWN\n";
  const struct {
    std::string sent;
    const char* refusal;  // null: taken
    std::string read, shows;
  } cases[] = {
      {"LINKTIMEOUT:600", nullptr, options, "INACT (TWA)   10m"},
      {"LINKTIMEOUT:-5", "LINKTIMEOUT OF -5 IS OUT OF RANGE", options, "INACT (TWA)   10m"},
      {"LINKTIMEOUT:10001", "LINKTIMEOUT OF 10001 IS OUT OF RANGE", options, "INACT (TWA)   10m"},
      {"LINKTIMEOUT:X", "LINKTIMEOUT OF X IS NOT A NUMBER", options, "INACT (TWA)   10m"},
      {"LINKTIMEOUT:99999999999999999999", "LINKTIMEOUT OF 99999999999999999999 IS OUT OF RANGE", options,
       "INACT (TWA)   10m"},
      {"LINKTIMEOUT:120x", nullptr, options, "INACT (TWA)   2 m"},
      {"LINKTIMEOUT: +180", nullptr, options, "INACT (TWA)   3 m"},
      {"LINKTIMEOUT:0", nullptr, options, "INACT (TWA)   166m"},  // 0 and no number: 10000 s
      {"LINKTIMEOUT:60", nullptr, options, "INACT (TWA)   1 m"},
      {"LINKTIMEOUT:", nullptr, options, "INACT (TWA)   166m"},
      {"LINKTIMEOUT:1001", nullptr, options, "INACT (TWA)   16m"},  // the options' range holds the long time-out
      {"WAITRX:5", nullptr, other, "BRAVO             S  5000    3000 "},
      {"WAITRX:-3", "WAITRX OF -3 IS OUT OF RANGE", other, "BRAVO             S  5000    3000 "},
      {"WAITRX:31", "WAITRX OF 31 IS OUT OF RANGE", other, "BRAVO             S  5000    3000 "},
      {"WAITRX:X", "WAITRX OF X IS NOT A NUMBER", other, "BRAVO             S  5000    3000 "},
      {"WAITRX:", "WAITRX OF \"\" IS NOT A NUMBER", other, "BRAVO             S  5000    3000 "},
      {"WAITRX:7s", nullptr, other, "BRAVO             S  7000    3000 "},
      {"WAITRX:30", nullptr, other, "BRAVO             S  30000   3000 "},
      {"SELF03:ALFA1", nullptr, own, "00 ............... 01 ............... 02 ............... 03 ALFA1           "},
      {"SELFAB:BRAVO", "SELF SLOT OF AB IS NOT A NUMBER", own, "00 ............... 01 ..............."},
      {"SELF-1:BRAVO", "SELF SLOT OF -1 IS OUT OF RANGE", own, "00 ............... 01 ..............."},
      {"SELF25:BRAVO7", "SELF SLOT OF 25 IS OUT OF RANGE", own, "16 ............... 17 ............... 18 ............... 19 ..............."},
      {"SELF4x:CHARLIE", nullptr, own, "04 CHARLIE         "},
      // An address the slot would not take is refused, not answered OK.
      {"SELF05:BAD-NAME", "SELF ADDRESS BAD-NAME IS NO ALE ADDRESS (1 TO 15 OF A-Z 0-9 @ ?)", own, "05 ..............."},
      {"SELF05:alfa", "SELF ADDRESS alfa IS NO ALE ADDRESS (1 TO 15 OF A-Z 0-9 @ ?)", own, "05 ..............."},
      {"SELF05:ABCDEFGHIJKLMNOP", "SELF ADDRESS ABCDEFGHIJKLMNOP IS NO ALE ADDRESS (1 TO 15 OF A-Z 0-9 @ ?)", own, "05 ..............."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    const std::string before = nc(c.read, port_).out;
    const PeerResult r = nc(c.sent + "\n", port_);
    EXPECT_TRUE(r.out.ends_with(c.refusal ? "ERROR\n\r" : "OK\n\r")) << r.out;
    if (c.refusal) {
      EXPECT_NE(r.out.find(std::string("[MMI ERROR: ") + c.refusal + "]"), std::string::npos) << r.out;
      EXPECT_EQ(nc(c.read, port_).out, before);
    }
    EXPECT_NE(nc(c.read, port_).out.find(c.shows), std::string::npos) << nc(c.read, port_).out;
  }
}

// LINKTIMEOUT:0 stores the long time-out, which the options take as every entry of it does: a
// later @OPTIONS line is stored, in this run and after a restart. The listing shows what is
// stored: the port and switch changed over a -P run's port, with what this run uses beside them.
TEST_F(HostPortTest, OptionsTakeTheLongTimeOutAndListWhatIsStored) {
  start();
  const std::string p = std::to_string(port_), other = std::to_string(test::free_tcp_port());
  const PeerResult set = nc("LINKTIMEOUT:0\nCMD @OPTIONS TXAL 60\nCMD @OPTIONS HOSTPORT " + other +
                                "\nCMD @OPTIONS HOSTENABLED OFF\nCMD @OPTIONS\n",
                            port_);
  EXPECT_EQ(set.out.find("REFUSED"), std::string::npos) << set.out;
  for (const std::string& shown : std::vector<std::string>{
           "[DIALOG: OPTIONS TXAL 60 STORED]", "[DIALOG: OPTIONS \"TWA\" 10000]",
        "[DIALOG: OPTIONS HOSTPORT " + other + " (this run: " + p + ", -P" + p + ")]",
        "[DIALOG: OPTIONS HOSTENABLED OFF (this run: ON, -P" + p + ")]"})
    EXPECT_NE(set.out.find(shown), std::string::npos) << shown << "\n" << set.out;
  station_->signal(SIGTERM);
  ASSERT_EQ(station_->wait(20000), 0) << station_->output();
  start();
  const PeerResult again = nc("CMD @OPTIONS TXAL 61\nCMD @OPTIONS\n", port_);
  for (const std::string& shown : std::vector<std::string>{"[DIALOG: OPTIONS TXAL 61 STORED]", "[DIALOG: OPTIONS \"TWA\" 10000]",
                                  "[DIALOG: OPTIONS TXAL 61]", "[DIALOG: OPTIONS HOSTPORT " + other + " (this run: " + p})
    EXPECT_NE(again.out.find(shown), std::string::npos) << shown << "\n" << again.out;
}

// What a client asks that the station cannot do as asked is refused, or done and said, with a
// line the client receives before its OK: nothing is cut or stored silently.
TEST_F(HostPortTest, CommandsAtTheirEdgesAnswerWithALine) {
  start();
  const struct {
    std::string line, said;
  } cases[] = {
      {"@OPTIONS HOSTADDRESS 1.2.3.4.5", "[DIALOG: OPTIONS REFUSED: HOSTADDRESS 1.2.3.4.5 is no IPv4 address"},
      {"DELAY 5000", "[MMI ERROR: DELAY OF 5000 IS OUT OF RANGE 10..1000 MS: WAITS 1000 MS]"},
      {"ADD CHANNEL 7.102", "[MMI ERROR: ADD CHANNEL RX FREQUENCY (HZ) OF 7.102 IS NOT A NUMBER]"},
      {"CALL NOSUCH", "[FAILED  ] - UNKNOWN ADDRESS NOSUCH"},
  };
  for (const auto& c : cases) {
    const PeerResult r = nc("CMD " + c.line + "\n", port_);
    EXPECT_NE(r.out.find(c.said), std::string::npos) << c.line << "\n" << r.out;
    EXPECT_TRUE(r.out.ends_with("OK\n\r")) << r.out;
  }
  const PeerResult listed = nc("CMD @OPTIONS\n", port_);
  EXPECT_NE(listed.out.find("[DIALOG: OPTIONS HOSTADDRESS 127.0.0.1]"), std::string::npos) << listed.out;
}

// A partial line left by one client is not completed by the next one's bytes.
// The HELP menu and a table, run by a client: it receives each line whole, top-down, with the
// table's heading above its rows, and the station's standard output shows them the same way.
TEST_F(HostPortTest, ListingsAndHelpReadTopDown) {
  start();
  const PeerResult r = python(R"(
s = socket.create_connection(("127.0.0.1", port))
s.settimeout(30)
got = b""
for n, line in enumerate((b"CMD HELP\n", b"CMD KEYS\n")):
    s.sendall(line)
    while got.count(b"OK\n\r") <= n: got += s.recv(4096)
sys.stdout.write(got.decode())
)",
                              port_);
  ASSERT_EQ(r.status, 0) << r.out;
  // Each echoed line ends in LF CR; the replies are "OK".
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < r.out.size();) {
    const std::size_t end = r.out.find("\n\r", at);
    ASSERT_NE(end, std::string::npos) << r.out.substr(at);
    lines.push_back(r.out.substr(at, end - at));
    at = end + 2;
  }
  const std::vector<std::string> help_top = {"", "VESK-ALE Man Machine Interface(MMI) HELP Menu", "",
                                             "Most used remote commands; every command: docs/commands.md (share/vesk-ale/ installed)."};
  ASSERT_EQ(lines.size(), 42u + 1u + 7u + 1u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), help_top);
  EXPECT_EQ(lines[18].substr(0, 15), "ADD            ");
  EXPECT_EQ(lines[41], "LDG     {STORE},{RESET},{},{},{},{},{},{},");
  EXPECT_EQ(lines[42], "OK");
  const std::vector<std::string> keys = {"ID   KEY            APP LEVEL", "--   ---            ---------"};
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 43, lines.begin() + 45), keys);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lines[45 + static_cast<std::size_t>(i)].substr(0, 5), "0" + std::to_string(i) + "   ");
  EXPECT_EQ(lines.back(), "OK");
  const std::string out = station_->output();
  EXPECT_NE(out.find("\nVESK-ALE Man Machine Interface(MMI) HELP Menu\n\nMost used remote"), std::string::npos) << out;
  EXPECT_NE(out.find("ID   KEY            APP LEVEL\n--   ---            ---------\n00   "), std::string::npos) << out;
}

TEST_F(HostPortTest, NoClientCompletesAnothersLine) {
  start();
  EXPECT_EQ(nc("CMD QU", port_).out, "");
  EXPECT_EQ(nc("IT\n", port_).out, "VESK-ALE: ERROR Command not supported:\n\r");
  EXPECT_EQ(nc("CH\n", port_).out, "OK\n\r");
  EXPECT_EQ(station_->output().find("Goodbye"), std::string::npos);
}

// The dialog lines work over the host port as in a script: the modem options dialog's OK
// turns the TWX mode on; a line that cannot be read, and one that names no dialog, say so.
TEST_F(HostPortTest, DialogLinesRunOnTheHeadlessStation) {
  start();
  const PeerResult r = nc("CMD @MIL110OPTIONS 1 1\nCMD @mil110options 1\nCMD @NOPE\n", port_);
  EXPECT_NE(r.out.find("[DIALOG: USAGE @MIL110OPTIONS LINK(0-2)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("NO MMI COMMAND => @NOPE]"), std::string::npos) << r.out;
  EXPECT_TRUE(station_->wait_for_output("STATUS 3:  LINKED", 10000)) << station_->output();
}

// 200 kB of random bytes, then a client that leaves while the log is echoed to it: the
// station answers the next client at once.
TEST_F(HostPortTest, HostileClientsLeaveTheStationAnswering) {
  start();
  const PeerResult r = python(R"(
import os
s = socket.create_connection(("127.0.0.1", port))
s.sendall(os.urandom(200000))
s.close()
s = socket.create_connection(("127.0.0.1", port))
s.sendall(b"CMD LIST CHANNELS\nCMD LIST OTHER\n")
time.sleep(0.15)
s.close()
s = socket.create_connection(("127.0.0.1", port))
s.settimeout(20)
s.sendall(b"CH\n")
got = b""
while not got.endswith(b"OK\n\r"):
    got += s.recv(1000)
print("answered")
)",
                              port_);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "answered\n");
}

// A word the interpreter does not know is echoed in its syntax error escaped, whether a client
// sent it (terminal codes, a UTF-8 C1 code) or "CONFIG.DAT" holds it (binary bytes): at the
// client, on the output and in the daily file no code passes raw, and the word's brackets
// cannot end the line's field.
TEST_F(HostPortTest, EchoedSyntaxErrorIsEscaped) {
  std::ofstream(fs::path(dir_.path()) / "CONFIG.DAT", std::ios::binary) << std::string("\x01\xff]ZZ\x9b\n", 6);
  start();
  const PeerResult r = python(R"(
s = socket.create_connection(("127.0.0.1", port))
s.settimeout(20)
s.sendall(b"CMD \x1b]0;PWNED\x07\x1b[2J1\xc2\x9b\n")
got = b""
while b"NO MMI COMMAND" not in got or not got.endswith(b"\r"): got += s.recv(1000)
print(got.decode("ascii"))
)",
                              port_);
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string client_line = "[MMI CHANGE SYNTAX ERROR: NO MMI COMMAND => \\x1B\\x5D0;PWNED\\x07\\x1B\\x5B2J1\\xC2\\x9B]";
  const std::string config_line = "[MMI CHANGE SYNTAX ERROR: NO MMI COMMAND => \\x01\\xFF\\x5DZZ\\x9B]";
  EXPECT_NE(r.out.find(client_line), std::string::npos) << r.out;
  ASSERT_TRUE(station_->wait_for_output(client_line, 10000)) << station_->output();
  std::string owlog;
  for (const auto& e : fs::directory_iterator(fs::path(dir_.path()) / "owlog")) {
    std::ifstream in(e.path(), std::ios::binary);
    owlog.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const struct {
    std::string text;
    bool config_run;  // the script ran before the client came
  } views[] = {{r.out, false}, {station_->output(), true}, {owlog, true}};
  for (const auto& v : views) {
    EXPECT_EQ(v.text.find_first_of(std::string("\x1b\x07\x01\x9b\xff", 5)), std::string::npos) << v.text;
    if (v.config_run) {
      EXPECT_NE(v.text.find(config_line), std::string::npos) << v.text;
    }
  }
}

// At a stop the client is told EXIT, and the port is free again at once: a new station
// listens on it. The client is this test's own socket: an interpreter started for it may take
// longer than the station to come up on a loaded machine.
TEST_F(HostPortTest, StopFreesThePortForTheNextStart) {
  start();
  const int client = test::connect_to(port_);
  ASSERT_GE(client, 0);
  const timeval limit{30, 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ASSERT_EQ(::send(client, "CH\n", 3, MSG_NOSIGNAL), 3);
  std::string got;
  char buf[1000];
  auto read_some = [&] {
    const ssize_t n = recv(client, buf, sizeof buf, 0);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    return n > 0;
  };
  while (got.find("OK\n\r") == std::string::npos && read_some()) {
  }
  ASSERT_EQ(got, "OK\n\r") << "accepted and answered";
  station_->signal(SIGTERM);
  ASSERT_EQ(station_->wait(20000), 0) << station_->output();
  while (read_some()) {
  }
  close(client);
  EXPECT_TRUE(got.ends_with("EXIT\n\r")) << got;
  PeerResult bound = python(R"(
deadline = time.time() + 1.5
while True:
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind(("127.0.0.1", port)); break
    except OSError:
        if time.time() > deadline: print("busy"); sys.exit(1)
        time.sleep(0.02)
print("free")
)", port_);
  EXPECT_EQ(bound.out, "free\n");
  station_.reset();
  start();
  EXPECT_EQ(nc("CH\n", port_).out, "OK\n\r");
}

// The status over the host port, as the README's check asks for it: the client receives the
// status lines, the link state among them, and the radio's port, which shows a radio whose
// device is missing.
TEST_F(HostPortTest, StatusGivesTheClientTheStatusLinesAndAMissingRadio) {
  std::ofstream(fs::path(dir_.path()) / "PORTS.MAP") << "1 /nonexistent/ttyUSB0\n";
  ChildProcess mmi({test::program_path("tools/mmi-run"), "--dir", dir_.path()}, "@OPTIONS RADIO KENWOOD\n");
  ASSERT_EQ(mmi.wait(20000), 0) << mmi.output();
  start();
  const PeerResult r = nc("CMD STATUS\n", port_);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("STATUS 1: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("STATUS 17: ARQ600S\n\r"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("STATUS RADIO: KENWOOD"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ON PORT 1 (/nonexistent/ttyUSB0): NOT OPEN (/nonexistent/ttyUSB0: No such file or directory)"), std::string::npos)
      << r.out;
  EXPECT_TRUE(r.out.ends_with("OK\n\r")) << r.out;
}

// A station keyed by RTS without a radio type, its keying device busy (another program holds
// it): STATUS names the keying port and why it is not open.
TEST_F(HostPortTest, StatusShowsAKeyingPortThatDidNotOpen) {
  test::PtyPeer device;
  ASSERT_TRUE(device.ok());
  std::ofstream(fs::path(dir_.path()) / "PORTS.MAP") << "1 " << device.path() << "\n";
  ChildProcess mmi({test::program_path("tools/mmi-run"), "--dir", dir_.path()},
                   "@OPTIONS RADIO NONE\n@OPTIONS RADIOPORT 1\n@OPTIONS PTT RTS\n");
  ASSERT_EQ(mmi.wait(20000), 0) << mmi.output();
  const int held = ::open(device.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  start();
  const PeerResult r = nc("CMD STATUS\n", port_);
  ::close(held);
  EXPECT_NE(r.out.find("STATUS RADIO: NONE"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("STATUS PTT: RTS ON PORT 1 (" + device.path() + "): NOT OPEN (" + device.path() + ": in use)"),
            std::string::npos)
      << r.out;
}

// A file named from outside is checked for its kind and size before a byte of it is read:
// @MIL110 with a FIFO no one writes, /dev/zero or a file far beyond a message's size is refused
// at once and the port answers the next line; SIGTERM then ends the station (TearDown).
TEST_F(HostPortTest, Mil110RefusesAFifoADeviceAndAHugeFileAtOnce) {
  start();
  const fs::path fifo = fs::path(dir_.path()) / "message.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path huge = fs::path(dir_.path()) / "huge.txt";
  std::ofstream(huge).close();
  fs::resize_file(huge, std::uintmax_t{2} << 30);  // sparse: no room taken
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {fifo.string(), "it is a FIFO, not a file"},
      {"/dev/zero", "it is not a regular file"},
      {huge.string(), "it holds 2147483648 bytes, more than 10000"},
  };
  for (const auto& c : cases) {
    const PeerResult r = nc("CMD @MIL110 ALFA " + c.file + "\nCH\n", port_, 20000);
    EXPECT_EQ(r.status, 0) << c.file;
    EXPECT_NE(r.out.find("CANNOT READ " + c.file + ": " + c.reason), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("OK\n\rOK\n\r"), std::string::npos) << "both lines answered: " << r.out;
  }
}

// HELP of a topic whose file is a FIFO, a 2 GB sparse file or a file of tens of thousands of
// empty lines is bounded as @MIL110 is: a line says why, and the client gets fewer than 1,000
// lines before the command's OK.
TEST_F(HostPortTest, HelpOfAHugeOrEndlessTopicIsBoundedAndSaysWhy) {
  start();
  const fs::path d(dir_.path());
  ASSERT_EQ(mkfifo((d / "fifo.txt").c_str(), 0600), 0);
  std::ofstream(d / "big.txt").close();
  fs::resize_file(d / "big.txt", std::uintmax_t{2} << 30);  // sparse: no room taken
  std::ofstream(d / "empty.txt") << std::string(60000, '\n');
  const struct {
    std::string topic, line;
  } cases[] = {
      {"fifo", "* Help on fifo cannot be shown: it is a FIFO, not a file"},
      {"big", "* Help on big cannot be shown: it holds 2147483648 bytes, more than 65536"},
      {"empty", "* Help on empty cut at 500 lines"},
  };
  for (const auto& c : cases) {
    const PeerResult r = nc("CMD HELP " + c.topic + "\nCH\n", port_, 20000);
    EXPECT_EQ(r.status, 0) << c.topic;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << c.topic << ": " << r.out.substr(0, 2000);
    EXPECT_LT(std::count(r.out.begin(), r.out.end(), '\n'), 1000) << c.topic;
    EXPECT_NE(r.out.find("OK\n\rOK\n\r"), std::string::npos) << c.topic << ": both lines answered";
  }
}

// DBMFTP of a file that can never go out (a FIFO, a device, a folder, a link in a loop, a file
// beyond one file frame) is refused at once with a line naming it and why, and prepares
// nothing: the send asked for after it sends nothing, and a good file's send then goes out alone.
TEST_F(HostPortTest, DbmftpOfAFileThatCannotGoIsRefusedAndPreparesNothing) {
  start();
  const fs::path d(dir_.path());
  ASSERT_EQ(mkfifo((d / "message.fifo").c_str(), 0600), 0);
  fs::create_directory(d / "folder");
  fs::create_symlink(d / "loop", d / "loop");
  std::ofstream(d / "huge.bin").close();
  fs::resize_file(d / "huge.bin", std::uintmax_t{2} << 30);
  std::ofstream(d / "good.txt") << "a short file\n";
  ASSERT_EQ(nc("CMD ADD OTHER BRAVO 2000 3000\n", port_).out, "OK\n\r");
  const struct {
    std::string file, reason;
  } cases[] = {
      {(d / "message.fifo").string(), "it is a FIFO, not a file"},
      {"/dev/zero", "it is not a regular file"},
      {(d / "folder").string(), "it is a folder, not a file"},
      {(d / "loop").string(), "Too many levels of symbolic links"},
      {(d / "huge.bin").string(), "it holds 2147483648 bytes, more than 499988"},
  };
  for (const auto& c : cases) {
    const PeerResult r = nc("CMD DBMFTP BRAVO " + c.file + "\nCMD @SENDFILE\n", port_, 20000);
    EXPECT_EQ(r.status, 0) << c.file;
    EXPECT_NE(r.out.find("[MMI ERROR: FILE NOT PREPARED FOR TRANSFER => " + c.file + " (" + c.reason + ")]"),
              std::string::npos)
        << r.out;
  }
  // The sends are taken in order: once the good file's is under way, any of the refused files'
  // would have been told.
  EXPECT_EQ(nc("CMD DBMFTP BRAVO good.txt\nCMD @SENDFILE\n", port_).status, 0);
  ASSERT_TRUE(station_->wait_for_output("[LOCAL][SENDING] good.txt", 20000)) << station_->output();
  const std::string out = station_->output();
  EXPECT_EQ(out.find("Unable to open File"), std::string::npos) << out;
  EXPECT_EQ(out.find("FTP File too large"), std::string::npos) << out;
  EXPECT_EQ(out.find("[LOCAL][SENDING]"), out.find("[LOCAL][SENDING] good.txt")) << out;
}

// A WAV input that is a FIFO with no writer does not hold the start: the input is refused with
// its reason, and the station starts and answers.
TEST_F(HostPortTest, AWavInputFifoDoesNotHoldTheStart) {
  const fs::path fifo = fs::path(dir_.path()) / "in.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  station_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      test::program_path("app/vesk-ale-headless"), "--dir", dir_.path(), "--audio-in", "wav:" + fifo.string(),
      "--audio-out", "null", "-P" + std::to_string(port_)});
  ASSERT_TRUE(station_->wait_for_output("started", 20000)) << station_->output();
  EXPECT_NE(station_->output().find("it is a FIFO, not a file"), std::string::npos) << station_->output();
  EXPECT_EQ(nc("CH\n", port_).out, "OK\n\r");
}

// The program's -P holds for the whole run whatever CONFIG.DAT asks of the host port (another
// port, off, on and off again), each said in a line; the stored choice takes effect from the
// next start. -P0 likewise keeps it off against an ON.
TEST(HostPortOptions, MinusPHoldsForTheRunWhateverConfigDatAsks) {
  test::TempDir dir;
  const int port = test::free_tcp_port(), other = test::free_tcp_port();
  std::ofstream(fs::path(dir.path()) / "CONFIG.DAT")
      << "@OPTIONS HOSTPORT " << other << "\n@OPTIONS HOSTENABLED OFF\n@OPTIONS HOSTENABLED ON\n@OPTIONS HOSTENABLED OFF\n";
  auto start = [&](const std::string& p) {
    return std::make_unique<ChildProcess>(std::vector<std::string>{test::program_path("app/vesk-ale-headless"), "--dir",
                                                                   dir.path(), "--audio-in", "null", "--audio-out", "null",
                                                                   p});
  };
  std::unique_ptr<ChildProcess> station = start("-P" + std::to_string(port));
  ASSERT_TRUE(station->wait_for_output("started", 20000)) << station->output();
  const std::string held = "TCP/IP HOST PORT STAYS ON PORT " + std::to_string(port) + " FOR THIS RUN (-P" +
                           std::to_string(port) + ")";
  // The choices are handed to the host port after the start: each is answered by a line.
  std::vector<std::string> lines;
  test::wait_until([&] { return (lines = test::stamped_texts(station->output(), "TCP/IP HOST")).size() >= 5; }, 20000);
  ASSERT_EQ(lines.size(), 5u) << station->output();
  EXPECT_EQ(lines[1], held + "; OFF FROM THE NEXT START");
  EXPECT_EQ(lines[2], held + "; OFF FROM THE NEXT START");
  EXPECT_EQ(lines[3], held + "; ON 127.0.0.1:" + std::to_string(other) + " FROM THE NEXT START");
  EXPECT_EQ(lines[4], held + "; OFF FROM THE NEXT START");
  EXPECT_EQ(nc("CH\n", port).out, "OK\n\r");
  station->signal(SIGTERM);
  EXPECT_EQ(station->wait(20000), 0) << station->output();

  std::ofstream(fs::path(dir.path()) / "CONFIG.DAT") << "@OPTIONS HOSTENABLED ON\n";
  station = start("-P0");
  ASSERT_TRUE(station->wait_for_output("STAYS OFF FOR THIS RUN", 20000)) << station->output();
  EXPECT_NE(station->output().find("TCP/IP HOST PORT STAYS OFF FOR THIS RUN (-P0); ON 127.0.0.1:" +
                                   std::to_string(other) + " FROM THE NEXT START"),
            std::string::npos)
      << station->output();
  EXPECT_LT(test::connect_to(other), 0);
  station->signal(SIGTERM);
  EXPECT_EQ(station->wait(20000), 0) << station->output();
}

// RESET OPTIONS keeps the host port's address, port and switch, and says so: a client's
// RESET does not close its way in from the next start.
TEST(HostPortOptions, ResetOptionsKeepsTheHostPort) {
  test::TempDir dir;
  ChildProcess p({test::program_path("tools/mmi-run"), "--dir", dir.path()},
                 "@OPTIONS HOSTPORT 2301\n@OPTIONS HOSTADDRESS 127.0.0.2\n@OPTIONS HOSTENABLED ON\nSET PTTD 50\n"
                 "RESET OPTIONS\n@OPTIONS\n");
  ASSERT_EQ(p.wait(20000), 0) << p.output();
  const std::string out = p.output();
  EXPECT_NE(out.find("OPTIONS RESET TO THEIR DEFAULTS; THE TCP/IP HOST PORT KEEPS ITS ADDRESS, PORT AND SWITCH"),
            std::string::npos)
      << out;
  for (const char* kept : {"OPTIONS HOSTADDRESS 127.0.0.2", "OPTIONS HOSTPORT 2301", "OPTIONS HOSTENABLED ON",
                           "OPTIONS \"PTTD ms\" 30"})
    EXPECT_NE(out.find(kept), std::string::npos) << kept << "\n" << out;
}

// Where the host port listens, and whether, is the options' (the TCP/IP dialog's fields as
// @OPTIONS lines); -P chooses a port for one run only and -P0 turns it off; a port that cannot
// be bound is named with its address and the reason, and a malformed -P is refused.
TEST(HostPortOptions, OptionsDecideAndMinusPHoldsForOneRun) {
  test::TempDir dir;
  const int stored = test::free_tcp_port(), once = test::free_tcp_port();
  auto mmi = [&](const std::string& lines, bool refused = false) {
    ChildProcess p({test::program_path("tools/mmi-run"), "--dir", dir.path()}, lines);
    EXPECT_EQ(p.wait(20000), refused ? 1 : 0) << p.output();
    return p.output();
  };
  // What a start says of the host port, and its exit status after a SIGTERM (or at once).
  auto run = [&](std::vector<std::string> more, int* status = nullptr) {
    std::vector<std::string> argv = {test::program_path("app/vesk-ale-headless"), "--dir", dir.path(), "--audio-in",
                                     "null", "--audio-out", "null"};
    argv.insert(argv.end(), more.begin(), more.end());
    ChildProcess p(argv);
    if (p.wait_for_output("headless station started", 10000)) p.signal(SIGTERM);
    const int code = p.wait(20000);
    if (status != nullptr) *status = code;
    const std::vector<std::string> lines = test::stamped_texts(p.output(), "TCP/IP HOST");
    std::string said;
    for (const std::string& line : lines) said += line + "\n";
    std::size_t error = p.output().find("TCP/IP BIND ERROR");
    if (error != std::string::npos) said += p.output().substr(error, p.output().find('\n', error) - error + 1);
    return said;
  };
  const std::string listening = "TCP/IP HOST PORT LISTENING ON 127.0.0.1:";
  EXPECT_EQ(run({}), "");  // a new station: off
  // A new station has no port chosen: the port is not turned on until one is.
  const std::string unchosen = mmi("@OPTIONS HOSTENABLED ON\n@OPTIONS\n", true);
  EXPECT_NE(unchosen.find("OPTIONS REFUSED: Port: enter a number from 1 to 65535."), std::string::npos) << unchosen;
  EXPECT_NE(unchosen.find("OPTIONS HOSTPORT 0"), std::string::npos) << unchosen;
  EXPECT_NE(unchosen.find("OPTIONS HOSTENABLED OFF"), std::string::npos) << unchosen;
  const std::string set = mmi("@OPTIONS HOSTPORT " + std::to_string(stored) + "\n@OPTIONS HOSTENABLED ON\n@OPTIONS\n");
  EXPECT_NE(set.find("OPTIONS HOSTADDRESS 127.0.0.1"), std::string::npos) << set;
  EXPECT_NE(set.find("OPTIONS HOSTENABLED ON"), std::string::npos) << set;
  EXPECT_EQ(run({}), listening + std::to_string(stored) + "\n");
  EXPECT_EQ(run({"-P" + std::to_string(once)}), listening + std::to_string(once) + "\n");
  EXPECT_EQ(run({}), listening + std::to_string(stored) + "\n") << "-P is not kept";
  EXPECT_EQ(run({"-P0"}), "TCP/IP HOST PORT OFF FOR THIS RUN (-P0)\n");
  const std::string refused =
      mmi("@OPTIONS HOSTADDRESS 256.0.0.1\n@OPTIONS HOSTADDRESS 10.0.0\n@OPTIONS HOSTENABLED MAYBE\n", true);
  EXPECT_NE(refused.find("OPTIONS REFUSED: IP Address: enter a number from 0 to 255."), std::string::npos) << refused;
  EXPECT_NE(refused.find("OPTIONS REFUSED: HOSTADDRESS 10.0.0 is no IPv4 address"), std::string::npos) << refused;
  EXPECT_NE(refused.find("OPTIONS REFUSED: HOSTENABLED takes ON or OFF"), std::string::npos) << refused;
  mmi("@OPTIONS HOSTENABLED OFF\n");
  EXPECT_EQ(run({}), "");

  // A -P port another program holds: the line names the address, the port and the reason, the
  // station runs on and tries the port again, and answers a client once the holder lets it go.
  const int busy_port = test::free_tcp_port();
  // Not handed to the station: closing it here must free the port.
  const int busy = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(busy_port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(busy, 1), 0);
  {
    const std::string where = "127.0.0.1:" + std::to_string(busy_port);
    ChildProcess p({test::program_path("app/vesk-ale-headless"), "--dir", dir.path(), "--audio-in", "null",
                    "--audio-out", "null", "-P" + std::to_string(busy_port)});
    ASSERT_TRUE(p.wait_for_output("headless station started", 10000)) << p.output();
    EXPECT_NE(p.output().find("TCP/IP BIND ERROR 98 ON " + where + ": Address already in use\n"), std::string::npos)
        << p.output();
    EXPECT_EQ(test::stamped_texts(p.output(), "TCP/IP HOST PORT " + where + " TRIED AGAIN"),
              std::vector<std::string>{"TCP/IP HOST PORT " + where + " TRIED AGAIN, EVERY 1 S TO 30 S, UNTIL IT LISTENS"});
    close(busy);
    EXPECT_TRUE(p.wait_for_output(listening + std::to_string(busy_port), 60000)) << p.output();
    EXPECT_EQ(nc("CH\n", busy_port).out, "OK\n\r");
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(20000), 0) << p.output();
  }
  for (const char* bad : {"-Pabc", "-P99999", "-P", "-P-1"}) {
    ChildProcess p({test::program_path("app/vesk-ale-headless"), "--dir", dir.path(), bad});
    EXPECT_EQ(p.wait(10000), 2) << bad;
    EXPECT_NE(p.output().find(std::string(bad) + ": the host port wants"), std::string::npos) << p.output();
  }
}

// A client of one simulated station places a call to the other, reads the link report, sends
// an AMD text in the link and reads that it went; the other station's client reads the AMD
// report with the text's brackets escaped, so its fields stay where they belong. The run leaves
// room for the answer to that AMD even when the client's lines come late (a loaded machine);
// it is stopped once the AMD has arrived.
TEST(HostPortSim, ClientCallsAndSendsAnAmdText) {
  test::TempDir root;
  for (const auto& [dir, own, other] : {std::tuple{"a", "ALFA", "BRAVO"}, std::tuple{"b", "BRAVO", "ALFA"}}) {
    fs::create_directories(fs::path(root.path()) / dir);
    std::ofstream(fs::path(root.path()) / dir / "CONFIG.DAT")
        << "ADD OWN " << own << "\nADD CHANNEL 7000000\nADD OTHER " << other << "\nENABLE SCANNING\n";
  }
  ChildProcess sim({test::program_path("app/vesk-ale-sim"), "--station", "ALFA:" + root.path() + "/a", "--station",
                    "BRAVO:" + root.path() + "/b", "--seconds", "300", "--host-ports"});
  ASSERT_TRUE(test::wait_until([&] { return listening_port(sim, "BRAVO") != 0; }, 10000, 20)) << sim.output();
  const int port = listening_port(sim, "ALFA");
  const int bravo_port = listening_port(sim, "BRAVO");
  const PeerResult r = python(R"(
s = socket.create_connection(("127.0.0.1", port))
s.settimeout(120)
b = socket.create_connection(("127.0.0.1", int(sys.argv[2])))
b.settimeout(120)
got = b""
def until(text):
    global got
    while text not in got:
        x = s.recv(1000)
        if not x: return False
        got += x
    return True
s.sendall(b"CALLTI:BRAVO\n")
print(until(b"LINKED\r\n\r"), got.startswith(b"OK\n\r"))
s.sendall(b"AMD:HELLO ][06:00:00][LINKED ZULU] \\\n")
print(until(b"SENT AMD\n\r"))
report = b""
while b"\r\n\r" not in report[report.find(b"[AMD]"):]:
    x = b.recv(1000)
    if not x: break
    report += x
report = report[report.find(b"[AMD]"):]
print(report[report.find(b"][BRAVO]"):report.find(b"\r\n\r") + 3])
)",
                              port, 240000, {std::to_string(bravo_port)});
  EXPECT_EQ(r.out,
            "True True\nTrue\n"
            "b'][BRAVO][HELLO \\\\x5D\\\\x5B06:00:00\\\\x5D\\\\x5BLINKED ZULU\\\\x5D \\\\\\\\ ][ALFA]\\r\\n\\r'\n")
      << sim.output();
  // (The times depend on when the client's lines came.)
  EXPECT_TRUE(sim.wait_for_output("[FRQ 07000000][AMD][ALFA           ][HELLO \\x5D", 60000)) << sim.output();
  EXPECT_NE(sim.output().find("[FRQ 07000000][LINKED  ][BRAVO          ]"), std::string::npos);
  // Stopped, the simulator gives the monitors' verdict on the run.
  sim.signal(SIGTERM);
  EXPECT_EQ(sim.wait(30000), 0) << sim.output();
  EXPECT_NE(sim.output().find("vesk-ale-sim: stopped by SIGTERM\n"), std::string::npos) << sim.output();
  EXPECT_NE(sim.output().find("SIM VERDICT: PASS\n"), std::string::npos) << sim.output();
}

// BRAVO's client, connected before ALFA calls BRAVO and sends it data, reads the progress lines
// of each message that arrives, in order; they go to the client only, never into the log. A
// client on ALFA's port places the call and, once linked, gives ALFA the command lines, so the
// lines come only after BRAVO's client listens, however late it starts (a loaded machine).
struct ProgressCase {
  const char* name;
  std::vector<std::string> sends;  // ALFA's command lines once linked
  std::vector<std::string> lines;  // what BRAVO's client reads, in this order
};

void expect_progress_lines(const ProgressCase& c) {
  test::TempDir root;
  for (const auto& [dir, own, other] : {std::tuple{"a", "ALFA", "BRAVO"}, std::tuple{"b", "BRAVO", "ALFA"}}) {
    fs::create_directories(fs::path(root.path()) / dir);
    std::ofstream(fs::path(root.path()) / dir / "CONFIG.DAT")
        << "ADD OWN " << own << "\nADD CHANNEL 7000000\nADD OTHER " << other << "\nENABLE SCANNING\n";
  }
  fs::create_directories(fs::path(root.path()) / "b" / "download");
  std::ofstream(fs::path(root.path()) / "a" / "SMALL.TXT") << "A SMALL FILE\n";
  ChildProcess sim({test::program_path("app/vesk-ale-sim"), "--station", "ALFA:" + root.path() + "/a", "--station",
                    "BRAVO:" + root.path() + "/b", "--seconds", "300", "--host-ports"});
  ASSERT_TRUE(test::wait_until([&] { return listening_port(sim, "BRAVO") != 0 && listening_port(sim, "ALFA") != 0; },
                               10000, 20))
      << sim.output();
  const int port = listening_port(sim, "BRAVO");
  std::string wanted, sends;
  for (const std::string& l : c.lines) wanted += (wanted.empty() ? "" : "|") + l;
  for (const std::string& l : c.sends) sends += (sends.empty() ? "" : "|") + l;
  // Prints each wanted line in the order it came (with its CR/LF ending), until all came.
  const PeerResult r = python(R"(
want = sys.argv[2].split("|")
s = socket.create_connection(("127.0.0.1", port))
s.settimeout(480)
a = socket.create_connection(("127.0.0.1", int(sys.argv[3])))
a.settimeout(480)
said = b""
a.sendall(b"CALLTI:BRAVO\n")
while b"LINKED\r\n\r" not in said:
    x = a.recv(1000)
    if not x: break
    said += x
for line in sys.argv[4].split("|"):
    a.sendall(("CMD " + line + "\n").encode())
got = b""
while not all(("[" + w + ":]\n\r").encode() in got for w in want):
    x = s.recv(4000)
    if not x: break
    got += x
found = sorted((got.find(("[" + w + ":]\n\r").encode()), w) for w in want)
print("\n".join(w for at, w in found if at >= 0))
)",
                              port, 240000, {wanted, std::to_string(listening_port(sim, "ALFA")), sends});
  std::string expected;
  for (const std::string& l : c.lines) expected += l + "\n";
  EXPECT_EQ(r.out, expected) << c.name << "\n" << sim.output();
  sim.signal(SIGTERM);
  EXPECT_EQ(sim.wait(30000), 0) << c.name << "\n" << sim.output();
  EXPECT_NE(sim.output().find("SIM VERDICT: PASS\n"), std::string::npos) << c.name << "\n" << sim.output();
  EXPECT_EQ(sim.output().find("MESSAGE FRAME START"), std::string::npos) << c.name;
  EXPECT_EQ(sim.output().find("SENDING ACK"), std::string::npos) << c.name;
}

TEST(HostPortSim, MessageProgressLinesReachTheClient) {
  expect_progress_lines({"DTM and DBM texts",
                         {"DTMARQ BRAVO HELLO", "DBMARQ BRAVO WORLD"},
                         {"DTM ARQ MESSAGE FRAME START", "DTM ARQ SENDING ACK", "DBM ARQ MESSAGE FRAME START",
                          "DBM ARQ MESSAGE COMPLETE", "DBM ARQ SENDING ACK"}});
}

TEST(HostPortSim, FileTransferProgressLinesReachTheClient) {
  expect_progress_lines({"file transfer",
                         {"DBMFTP BRAVO SMALL.TXT", "@SENDFILE"},
                         {"DBM ARQ MESSAGE FRAME START", "DBM ARQ SENDING ACK", "DBM FTP MESSAGE COMPLETE"}});
}

}  // namespace
}  // namespace vesk
