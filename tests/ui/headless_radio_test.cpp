// vesk-ale-headless driving a Kenwood radio (and a TNC) on pseudo-terminals, as a user runs it:
// the test plays the radio at the terminal's other end.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "command/cmd_tnc.h"
#include "db/database.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/station.h"
#include "radio/drivers/radio_types.h"
#include "radio/serial_queue.h"
#include "tests/support/alsa_config.h"
#include "tests/support/child_process.h"
#include "tests/support/net.h"
#include "tests/support/pty.h"
#include "tests/support/waits.h"
#include "tests/ui/headless_radio.h"
#include "tests/ui/working_channel.h"

namespace vesk {
namespace {

using namespace headless;

using test::ChildProcess;
using test::steady_ms;
using Ms = std::chrono::milliseconds;

// A new station folder set up as a user does, without a window: the radio chosen with mmi-run's
// dialog lines (a type that does not exist is refused and changes nothing), the port mapped to
// the radio's terminal; the headless station then asks the Kenwood for its identity.
TEST(HeadlessRadio, RadioChosenWithTheOptionsLinesIsSetUpAtStart) {
  test::PtyPeer radio;
  ASSERT_TRUE(radio.ok());
  test::TempDir dir;
  ChildProcess config({test::program_path("tools/mmi-run"), "--dir", dir.path()},
                      "@OPTIONS RADIO KENWOOD\n@OPTIONS RADIOPORT 1\n@OPTIONS RADIO NOSUCH\n@OPTIONS\n");
  ASSERT_EQ(config.wait(20000), 1) << config.output();  // a line refused
  EXPECT_NE(config.output().find("[DIALOG: OPTIONS REFUSED: RADIO NOSUCH is no radio type"), std::string::npos)
      << config.output();
  EXPECT_NE(config.output().find("[DIALOG: OPTIONS RADIO KENWOOD (51)]"), std::string::npos) << config.output();
  std::ofstream(dir.path() + "/PORTS.MAP") << "1 " << radio.path() << "\n";
  ChildProcess p({test::program_path("app/vesk-ale-headless"), "--dir", dir.path(), "--audio-in", "null",
                  "--audio-out", "null"});
  ASSERT_TRUE(p.wait_for_output("headless station started", 10000)) << p.output();
  EXPECT_TRUE(radio.wait_for("ID;", 5000)) << radio.received() << p.output();
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(10000), 0) << p.output();
}

// A radio port that cannot be used is told with the device and the system's reason: a device
// that does not exist, one the station may not open (as root the station runs as nobody for
// that case), and a PORTS.MAP line that cannot be read; a sound device that does not open is
// told the same way.
TEST(HeadlessRadio, PortAndSoundErrorsNameTheDeviceAndTheReason) {
  test::PtyPeer radio;
  ASSERT_TRUE(radio.ok());
  const struct {
    std::string map, line;
    bool locked;
  } cases[] = {
      {"1 /dev/vesk-no-such-tty\n", "ERROR: Serial Port 1 NOT Available for Radio 1 (/dev/vesk-no-such-tty: No such file or directory)", false},
      {"1 " + radio.path() + "\n", "ERROR: Serial Port 1 NOT Available for Radio 1 (" + radio.path() + ": Permission denied)", true},
      {"# the radio\n\n1" + radio.path() + "\n", "ERROR: Serial Port 1 NOT Available for Radio 1 (PORTS.MAP line 3 cannot be read", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    test::TempDir dir;
    make_station(dir.path(), radio.path());
    std::ofstream(dir.path() + "/PORTS.MAP") << c.map;
    std::vector<std::string> argv = {test::program_path("app/vesk-ale-headless"), "--dir", dir.path(), "--audio-in",
                                     "wav:" + dir.path() + "/missing.wav", "--audio-out", "null"};
    if (c.locked) {
      ASSERT_EQ(chmod(radio.path().c_str(), 0), 0);
      if (geteuid() == 0) {
        ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
        for (const auto& f : std::filesystem::directory_iterator(dir.path())) chmod(f.path().c_str(), 0666);
        argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
      }
    }
    ChildProcess p(argv);
    ASSERT_TRUE(p.wait_for_output("headless station started", 10000)) << p.output();
    EXPECT_NE(p.output().find("[MESSAGE BOX: " + c.line), std::string::npos) << p.output();
    EXPECT_NE(p.output().find("Unable to Open Soundcard Input BADDEVICEID (wav:" + dir.path() +
                              "/missing.wav: cannot open " + dir.path() + "/missing.wav: No such file or directory)"),
              std::string::npos)
        << p.output();
    EXPECT_NE(p.output().find("[SOUNDCARD: no sound card input, running without one]"), std::string::npos);
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(10000), 0) << p.output();
    chmod(radio.path().c_str(), 0600);
  }
}

// A hostile radio: a hundred identity replies at once, then 10 MB of noise. The model is set
// up once, the station reads the whole flood (the terminal would stay full otherwise), and a
// stop signal sent while a set-up series runs ends the program promptly.
TEST(HeadlessRadio, HostileKenwoodIsDrainedAndTheStopSignalEndsTheStation) {
  test::PtyPeer radio;
  ASSERT_TRUE(radio.ok());
  test::TempDir dir;
  make_station(dir.path(), radio.path());
  ChildProcess p({test::program_path("app/vesk-ale-headless"), "--dir", dir.path()});
  ASSERT_TRUE(p.wait_for_output("headless station started", 10000)) << p.output();
  ASSERT_TRUE(radio.wait_for("ID;", 5000)) << radio.received();

  std::string flood;
  for (int i = 0; i < 100; ++i) flood += "ID019;";
  uint32_t seed = 1;
  flood.reserve(flood.size() + 10u * 1024 * 1024);
  for (int i = 0; i < 10 * 1024 * 1024; ++i) {
    seed = seed * 1103515245u + 12345u;
    flood.push_back(static_cast<char>(seed >> 16));
  }
  std::atomic<bool> sent{false};
  std::atomic<bool> send_ok{false};
  std::thread writer([&] {
    send_ok = radio.send(flood, 5000);
    sent = true;
  });
  // The program's own output is read all along, so its log never waits on a full pipe.
  while (!sent.load()) {
    p.output();
    std::this_thread::sleep_for(Ms(20));
  }
  writer.join();
  EXPECT_TRUE(send_ok.load()) << "the station stopped reading its radio port";
  ASSERT_TRUE(p.wait_for_output("Kenwood TS-2000 series has been initialized", 10000)) << p.output();
  EXPECT_EQ(count_of(p.output(), "Kenwood TS-2000 series has been detected"), 1u);

  // Another model (after a ';' that ends the noise's last frame): its series starts, and the
  // stop signal comes while it runs.
  ASSERT_TRUE(radio.send(";ID020;", 5000));
  ASSERT_TRUE(p.wait_for_output("Kenwood TS-480 series has been detected", 10000)) << p.output();
  const int64_t signalled = steady_ms();
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(10000), 0) << p.output();
  const int64_t took = steady_ms() - signalled;
  std::printf("stopped %lld ms after SIGTERM\n", static_cast<long long>(took));
  EXPECT_NE(p.output().find("headless station stopped (SIGTERM)"), std::string::npos) << p.output();
  EXPECT_EQ(p.output().find("did not stop"), std::string::npos) << p.output();
}

// A stop signal hands the radio back before the program ends: its release commands reach the
// other end of the terminal although that end answers nothing, and the program still ends.
TEST(HeadlessRadio, StopSignalSendsTheReleaseCommandsToASilentRadio) {
  test::PtyPeer radio;
  ASSERT_TRUE(radio.ok());
  test::TempDir dir;
  make_station(dir.path(), radio.path());
  ChildProcess p({test::program_path("app/vesk-ale-headless"), "--dir", dir.path()});
  ASSERT_TRUE(p.wait_for_output("headless station started", 10000)) << p.output();
  ASSERT_TRUE(radio.wait_for("ID;", 5000)) << radio.received();
  std::this_thread::sleep_for(Ms(500));  // the start-up's commands have left
  const std::size_t before = radio.received().size();
  const int64_t signalled = steady_ms();
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(10000), 0) << p.output();
  std::printf("stopped %lld ms after SIGTERM\n", static_cast<long long>(steady_ms() - signalled));
  ASSERT_TRUE(radio.wait_for("FT0;", 2000));
  EXPECT_EQ(radio.received().substr(before), "FR0;FT0;") << "VFO A for receive and transmit, nothing else";
}

// The shut-down script's raw commands and the radio's release, with the engine's worker running
// (it sends the script's commands): a radio that answers nothing takes one message per queue
// period, so the commands still wait when the release is handed over, and they reach the radio
// before it, in their order, never after it.
TEST(HeadlessRadio, StopSignalSendsTheShutDownScriptsRawCommandsBeforeTheRelease) {
  test::PtyPeer radio;
  ASSERT_TRUE(radio.ok());
  test::TempDir dir;
  make_station(dir.path(), radio.path());
  std::ofstream(dir.path() + "/SHUTDOWN.DAT") << "RADCMD AA1;\nRADCMD AA2;\nHEXRADCMD 41 41 33 3B\nRADCMD AA4;\n";
  ChildProcess p({test::program_path("app/vesk-ale-headless"), "--dir", dir.path()});
  ASSERT_TRUE(p.wait_for_output("headless station started", 10000)) << p.output();
  ASSERT_TRUE(radio.wait_for("ID;", 5000)) << radio.received();
  std::this_thread::sleep_for(Ms(500));  // the start-up's commands have left
  const std::size_t before = radio.received().size();
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(10000), 0) << p.output();
  ASSERT_TRUE(radio.wait_for("FT0;", 3000)) << radio.received();
  EXPECT_EQ(count_of(p.output(), "Sent radio command AA"), 3u) << p.output();
  EXPECT_EQ(radio.received().substr(before), "AA1;AA2;AA3;AA4;FR0;FT0;") << "the script's commands, then the release";
}

// One of the makes whose driver came later, end to end: a JST-245 is set up (remote control
// on, its filter, passband and AGC), the working channel is tuned, and the stop signal hands
// the radio back: the normal audio level (the station mutes by command) and remote control off.
TEST(HeadlessRadio, Jst245SetUpTunedAndReleasedAtTheStopSignal) {
  test::PtyPeer radio;
  ASSERT_TRUE(radio.ok());
  test::TempDir dir;
  make_station(dir.path(), radio.path(), DB_JST245, 7102500);
  {
    Station st(dir.path(), std::make_unique<SimClock>());
    StationScope scope(st);
    db_open();
    db_set_cat_mute(1);
    db_set_option_int(opt::UNMUTED_AF_LEVEL, 60);
    ASSERT_EQ(db_save(), 1);
  }
  ChildProcess p({test::program_path("app/vesk-ale-headless"), "--dir", dir.path()});
  ASSERT_TRUE(p.wait_for_output("headless station started", 10000)) << p.output();
  ASSERT_TRUE(p.wait_for_output("JST-245 initialization completed", 10000)) << p.output();
  ASSERT_TRUE(radio.wait_for("D2\r", 5000)) << radio.received();
  std::this_thread::sleep_for(Ms(500));  // the start-up's commands have left
  const std::string setup = radio.received();
  EXPECT_EQ(setup, "H1\rB0\rP0000\rG1\rX0\rF0007102500A\rD2\r") << "set up, then 7,102.5 kHz USB";
  // The set-up's pauses of 200 ms after each command reach the radio (not shorter than 180 ms),
  // though the set-up ran before the engine's worker moved the queue.
  std::size_t first = setup.find("H1\r");
  for (const char* next : {"B0\r", "P0000\r", "G1\r"}) {
    const std::size_t second = setup.find(next);
    ASSERT_NE(second, std::string::npos) << next;
    std::printf("%s after %lld ms\n", next, static_cast<long long>(radio.arrival(second) - radio.arrival(first)));
    EXPECT_GE(radio.gap_at_most(first, second), 180) << next;
    EXPECT_LT(radio.gap_at_least(first, second), 2000) << next;
    first = second;
  }
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(10000), 0) << p.output();
  ASSERT_TRUE(radio.wait_for("H0\r", 3000)) << radio.received();
  EXPECT_EQ(radio.received().substr(setup.size()), "JJ060\rH0\r") << "audio level 60, remote control off";
}

// Waits until the station's log holds `n` lines holding any of `pieces`.
bool logged(ChildProcess& p, const std::vector<std::string>& pieces, std::size_t n, int limit_ms) {
  return test::wait_until(
      [&] {
        std::size_t got = 0;
        for (const std::string& piece : pieces) got += count_of(p.output(), piece);
        return got >= n;
      },
      limit_ms, 20);
}

// A macro of `count` command lines, each `format` with its number, from `first` on.
void write_macro(const std::string& dir, const std::string& name, const char* format, int first, int count) {
  std::filesystem::create_directories(dir + "/MACRO");
  std::ofstream macro(dir + "/MACRO/" + name + ".MAC");
  for (int i = first; i < first + count; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, format, i);
    macro << line << "\n";
  }
}

// The macro BURST: `commands` raw commands N0001; N0002; ... for the radio.
void write_burst_macro(const std::string& dir, int commands) { write_macro(dir, "BURST", "RADCMD N%04d;", 1, commands); }

// The transmitter keyed by CAT, then a backlog of raw commands for a radio that never answers,
// then the stop signal: the unkey and the release go ahead of the backlog, and nothing of the
// backlog follows them on the wire; what never left is counted in the log.
TEST(HeadlessRadio, StopSignalReleasesAKeyedRadioAheadOfABacklog) {
  for (const int commands : {300, 1000}) {
    SCOPED_TRACE(commands);
    test::PtyPeer radio;
    ASSERT_TRUE(radio.ok());
    test::TempDir dir;
    make_station(dir.path(), radio.path(), DB_KENWOOD, 7102500);
    write_burst_macro(dir.path(), commands);
    const int port = test::free_tcp_port();
    auto p = start_with_host_port(dir.path(), port);
    ASSERT_TRUE(radio.wait_for("ID;", 5000)) << radio.received();
    int client = -1;
    ASSERT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
    host_line(client, "CMD SET TRANSMIT ON");
    ASSERT_TRUE(radio.wait_for("TX;", 5000)) << radio.received();
    host_line(client, "CMD MACRO BURST");
    // Every command either queued or refused, and the log says which.
    ASSERT_TRUE(logged(*p, {"Sent radio command N", "Radio command not sent"}, static_cast<std::size_t>(commands), 30000))
        << p->output();
    // The raw commands on the wire when the signal is given: the queue goes on draining until
    // the station takes the signal up, so only those that went after it are counted.
    const std::string before_stop = radio.received();
    const auto sent_before_stop = std::count(before_stop.begin() + static_cast<std::ptrdiff_t>(before_stop.rfind("TX;")),
                                             before_stop.end(), 'N');
    p->signal(SIGTERM);
    EXPECT_EQ(p->wait(20000), 0) << p->output();
    ASSERT_TRUE(radio.wait_for("FT0;", 3000)) << radio.received();
    const std::string wire = radio.received();
    const std::size_t key = wire.rfind("TX;");
    ASSERT_NE(key, std::string::npos);
    const std::string tail = wire.substr(key);
    const std::size_t release = tail.find("RX;");
    ASSERT_NE(release, std::string::npos) << tail.substr(0, 400);
    EXPECT_EQ(tail.substr(release), "RX;FR0;FT0;") << "the wire ends with the release";
    EXPECT_LT(std::count(tail.begin(), tail.end(), 'N') - sent_before_stop, 30)
        << "at most a few raw commands went after the signal";
    EXPECT_NE(p->output().find("[RADIO PORT: "), std::string::npos) << p->output();
    EXPECT_NE(p->output().find(" message(s) not sent at shut-down]"), std::string::npos);
    close(client);
  }
}

// A burst of channel settings (the last selects channel 2), then a call: every setting that
// still waited is replaced by the next, so the last frequency on the wire before the key is
// channel 2's, the channel the log works on.
TEST(HeadlessRadio, AChannelBurstEndsOnTheLastChannelBeforeTheKey) {
  test::PtyPeer radio;
  ASSERT_TRUE(radio.ok());
  test::TempDir dir;
  make_station(dir.path(), radio.path(), DB_KENWOOD, 14109000);
  {
    Station st(dir.path(), std::make_unique<SimClock>());
    StationScope scope(st);
    db_open();
    ASSERT_TRUE(test::store_working_usb_channel(2, 10145000));
    ASSERT_TRUE(test::store_working_usb_channel(1, 14109000));
    ASSERT_EQ(db_save(), 1);
  }
  std::ofstream(dir.path() + "/CONFIG.DAT") << "ADD OWN ALFA\nADD OTHER BRAVO\n";
  std::filesystem::create_directories(dir.path() + "/MACRO");
  {
    std::ofstream macro(dir.path() + "/MACRO/CHANNELS.MAC");
    for (int i = 0; i < 1000; ++i) macro << "SET CHANNELS " << (i % 2 == 0 ? 1 : 2) << "\n";
  }
  const int port = test::free_tcp_port();
  auto p = start_with_host_port(dir.path(), port);
  ASSERT_TRUE(radio.wait_for("ID;", 5000)) << radio.received();
  int client = -1;
  ASSERT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
  host_line(client, "CMD MACRO CHANNELS");
  ASSERT_TRUE(logged(*p, {"MMI CHANGE: SET CHANNEL TO"}, 1000, 60000)) << p->output();
  host_line(client, "CMD CALL BRAVO");
  ASSERT_TRUE(radio.wait_for("TX;", 20000)) << radio.received() << p->output();
  const std::string wire = radio.received();
  const std::string before_key = wire.substr(0, wire.find("TX;"));
  const std::size_t last_tune = before_key.rfind("FA");
  ASSERT_NE(last_tune, std::string::npos);
  EXPECT_EQ(before_key.substr(last_tune, 14), "FA00010145000;");
  EXPECT_EQ(p->output().find("OUTPUT QUEUE FULL"), std::string::npos) << "no channel setting was refused";
  p->signal(SIGTERM);
  EXPECT_EQ(p->wait(20000), 0) << p->output();
  close(client);
}

// A client's macro of 1,000 raw commands for a radio that never answers: the queue takes what
// it holds and refuses the rest, and the client is answered "ERROR", not "OK"; the refused
// commands never reach the radio. Once the radio has taken the backlog, the next command is
// queued, sent and answered "OK".
TEST(HeadlessRadio, AHostClientIsToldErrorWhenAFullQueueRefusedItsCommands) {
  test::PtyPeer radio;
  ASSERT_TRUE(radio.ok());
  test::TempDir dir;
  make_station(dir.path(), radio.path(), DB_KENWOOD, 7102500);
  write_burst_macro(dir.path(), 1000);
  const int port = test::free_tcp_port();
  auto p = start_with_host_port(dir.path(), port);
  ASSERT_TRUE(radio.wait_for("ID;", 5000)) << radio.received();
  int client = -1;
  ASSERT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
  std::vector<std::string> got;
  std::string pending;
  host_line(client, "CMD MACRO BURST");
  ASSERT_TRUE(replies(*p, client, 1, &got, &pending, 60000)) << p->output();
  EXPECT_EQ(got[0], "ERROR");
  ASSERT_TRUE(logged(*p, {"Sent radio command N", "Radio command not sent"}, 1000, 30000)) << p->output();
  const std::size_t sent = count_of(p->output(), "Sent radio command N");
  const std::size_t refused = count_of(p->output(), "[MMI ERROR: Radio command not sent. Radio output queue full.]");
  EXPECT_EQ(sent + refused, 1000u);
  EXPECT_GT(refused, 0u);
  // Everything queued reaches the radio, nothing refused does.
  ASSERT_TRUE(test::wait_until(
      [&] {
        p->output();
        return count_of(radio.received(), "N") >= sent;
      },
      60000))
      << radio.received();
  host_line(client, "CMD RADCMD Z0001;");
  ASSERT_TRUE(replies(*p, client, 2, &got, &pending, 30000)) << p->output();
  EXPECT_EQ(got[1], "OK");
  EXPECT_TRUE(radio.wait_for("Z0001;", 5000)) << radio.received();
  EXPECT_EQ(count_of(radio.received(), "N"), sent);
  EXPECT_EQ(radio.received().find("N1000;"), std::string::npos);
  p->signal(SIGTERM);
  EXPECT_EQ(p->wait(20000), 0) << p->output();
  close(client);
}

// The first tune of a Kenwood sets its VFOs and modes up with pauses between the commands
// (about 800 ms in all). The station does not wait them out: the host client's SET CHANNELS is
// answered while the tune is still going out, and the radio receives the same commands with the
// same pauses between them.
TEST(HeadlessRadio, AHostCommandIsAnsweredWhileTheTunesPausesRunOnTheWire) {
  test::PtyPeer radio;
  ASSERT_TRUE(radio.ok());
  test::TempDir dir;
  // Two channels and the Kenwood on port 1, as a user sets a new station up.
  std::ofstream(dir.path() + "/CONFIG.DAT") << "ADD OWN ALFA\nADD CHANNEL 7000000\nADD CHANNEL 10145000\n";
  ChildProcess config({test::program_path("tools/mmi-run"), "--dir", dir.path()},
                      "@OPTIONS RADIO KENWOOD\n@OPTIONS RADIOPORT 1\n@OPTIONS\n");
  ASSERT_EQ(config.wait(20000), 0) << config.output();
  std::ofstream(dir.path() + "/PORTS.MAP") << "1 " << radio.path() << "\n";
  const int port = test::free_tcp_port();
  auto p = start_with_host_port(dir.path(), port);
  ASSERT_TRUE(radio.wait_for("ID;", 5000)) << radio.received();
  ASSERT_TRUE(radio.wait_for("RX;", 5000)) << radio.received();  // the set-up's release
  int client = -1;
  ASSERT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
  const std::size_t from = radio.received().size();
  std::vector<std::string> got;
  std::string pending;
  host_line(client, "CMD SET CHANNELS 2");
  ASSERT_TRUE(replies(*p, client, 1, &got, &pending, 30000)) << p->output();
  EXPECT_EQ(got[0], "OK");
  const std::string at_reply = radio.received().substr(from);
  // The tune: VFO A's frequency, receive on B and transmit on A for the transmit mode, both
  // back to A, then the receive mode; the pause after each command, in ms.
  const std::vector<std::pair<std::string, int>> tune = {{"FA00010145000;", 0}, {"FR1;", 100}, {"FT0;", 100},
                                                         {"MD2;", 200},          {"FR0;", 200}, {"FT0;", 200},
                                                         {"MD2;", 0}};
  std::string all;
  for (const auto& step : tune) all += step.first;
  // A station that waited the pauses out would answer after the tune's last command; a loaded
  // machine may be slow to pass the answer on, so only the whole tune counts against it.
  EXPECT_EQ(at_reply.find(all), std::string::npos) << "answered only after the pauses: " << at_reply;
  ASSERT_TRUE(radio.wait_for(all, 10000)) << radio.received() << p->output();
  const std::size_t start = radio.received().find(all, from);
  EXPECT_EQ(start, from) << "nothing else went out: " << radio.received().substr(from);
  std::size_t at = start;
  for (std::size_t i = 0; i + 1 < tune.size(); ++i) {
    const std::size_t next = at + tune[i].first.size();
    if (tune[i].second > 0) {
      EXPECT_GE(radio.gap_at_most(at, next), tune[i].second - 20) << tune[i].first << " then " << tune[i + 1].first;
    }
    at = next;
  }
  p->signal(SIGTERM);
  EXPECT_EQ(p->wait(20000), 0) << p->output();
  close(client);
}

// The operator keys an RF-350 ALK from a host client: its keying sequence is three commands
// 200 ms apart. The station does not wait them out: the client is answered while the sequence
// is still going out, and the radio receives it with its pauses.
TEST(HeadlessRadio, AHostCommandIsAnsweredWhileAKeyingSequenceRunsOnTheWire) {
  test::PtyPeer radio;
  ASSERT_TRUE(radio.ok());
  test::TempDir dir;
  make_station(dir.path(), radio.path(), DB_RF350ALK, 7102500);
  const int port = test::free_tcp_port();
  auto p = start_with_host_port(dir.path(), port);
  int client = -1;
  ASSERT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
  const std::size_t from = radio.received().size();
  std::vector<std::string> got;
  std::string pending;
  host_line(client, "CMD SET TRANSMIT ON");
  ASSERT_TRUE(replies(*p, client, 1, &got, &pending, 30000)) << p->output();
  EXPECT_EQ(got[0], "OK");
  const std::string at_reply = radio.received().substr(from);
  EXPECT_EQ(at_reply.find("\"1\n"), std::string::npos) << "answered only after the pauses: " << at_reply;
  ASSERT_TRUE(radio.wait_for("\"1\n", 10000)) << radio.received();
  const std::string wire = radio.received();
  const std::size_t first = wire.find(",0\n", from), second = wire.find("'1\n", first),
                    third = wire.find("\"1\n", second);
  ASSERT_NE(third, std::string::npos) << wire.substr(from);
  EXPECT_GE(radio.gap_at_most(first, second), 180);
  EXPECT_GE(radio.gap_at_most(second, third), 180);
  p->signal(SIGTERM);
  EXPECT_EQ(p->wait(20000), 0) << p->output();
  close(client);
}

// A client's macro of 300 commands for a TNC that takes one message per 500 ms: each command is
// either queued and logged as sent, or refused with its own line, and the client is answered
// ERROR. At the stop signal the commands sent are on the wire in their order and what still
// waited is counted: every command is on the wire, counted at the stop, or reported refused.
TEST(HeadlessRadio, ATncBurstIsSentCountedOrReportedRefused) {
  test::PtyPeer radio, tnc;
  ASSERT_TRUE(radio.ok() && tnc.ok());
  test::TempDir dir;
  make_station(dir.path(), radio.path(), DB_KENWOOD, 7102500);
  std::ofstream(dir.path() + "/PORTS.MAP", std::ios::app) << "5 " << tnc.path() << "\n";
  {
    Station st(dir.path(), std::make_unique<SimClock>());
    StationScope scope(st);
    db_open();
    db_set_tnc_type(TNC_GENERIC);
    db_set_tnc_port(5);
    db_set_tnc_handshake(0);
    ASSERT_EQ(db_save(), 1);
  }
  constexpr int kCommands = 300;
  write_macro(dir.path(), "TNCBURST", "TNC CMD C%03d", 0, kCommands);
  const int port = test::free_tcp_port();
  auto p = start_with_host_port(dir.path(), port);
  int client = -1;
  ASSERT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
  std::vector<std::string> got;
  std::string pending;
  host_line(client, "CMD MACRO TNCBURST");
  ASSERT_TRUE(replies(*p, client, 1, &got, &pending, 60000)) << p->output();
  EXPECT_EQ(got[0], "ERROR");
  const std::string refused_line = "[MMI ERROR: TNC command not sent. TNC output queue full.]";
  ASSERT_TRUE(logged(*p, {"TNC sent command C", refused_line}, kCommands, 30000)) << p->output();
  ASSERT_TRUE(tnc.wait_for("C002", 10000)) << tnc.received();
  p->signal(SIGTERM);
  EXPECT_EQ(p->wait(20000), 0) << p->output();
  const std::string out = p->output();
  const std::size_t sent = count_of(out, "TNC sent command C"), refused = count_of(out, refused_line);
  const std::string count_mark = "TNC PORT: ";
  const std::size_t at = out.find(count_mark);
  ASSERT_NE(at, std::string::npos) << out;
  const std::size_t left = std::stoul(out.substr(at + count_mark.size()));
  // The commands on the wire: the first ones sent, in their order (the reader may still be
  // taking the last bytes the station wrote).
  auto on_wire = [&] {
    const std::string wire = tnc.received();
    std::size_t n = 0;
    for (char name[8]; std::snprintf(name, sizeof name, "C%03zu", n), wire.find(name) != std::string::npos;) ++n;
    return n;
  };
  ASSERT_LE(left, sent);
  test::wait_until([&] { return on_wire() >= sent - left; }, 5000, 20);
  std::printf("TNC burst: %zu sent (%zu on the wire, %zu not sent at the stop), %zu refused\n", sent, on_wire(), left,
              refused);
  EXPECT_EQ(sent + refused, static_cast<std::size_t>(kCommands));
  EXPECT_GT(refused, 0u);
  EXPECT_EQ(on_wire() + left, sent) << tnc.received();
  EXPECT_EQ(count_of(tnc.received(), "C"), on_wire()) << tnc.received();
  close(client);
}

// The radio's cable is pulled (the terminal's far end goes away) and put back: the station
// says once which device failed and why, sends nothing meanwhile and says so, and opens the
// device again by itself when it is back; commands reach the radio again.
TEST(HeadlessRadio, AnUnpluggedRadioIsReportedOnceAndOpenedAgainWhenBack) {
  if (test::find_program("socat").empty()) GTEST_SKIP() << "socat is not installed";
  test::TempDir dir;
  const std::string link = dir.path() + "/radio", far = dir.path() + "/far";
  auto plug = [&] { return plug_cable(link, far); };
  auto cable = plug();
  make_station(dir.path(), link, DB_KENWOOD, 7102500);
  auto radio = std::make_unique<FarEnd>(far);
  ASSERT_TRUE(radio->ok());
  const int port = test::free_tcp_port();
  auto p = start_with_host_port(dir.path(), port);
  ASSERT_TRUE(radio->wait_for("ID;", 5000));
  int client = -1;
  ASSERT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));

  radio.reset();
  cable->signal(SIGTERM);
  cable->wait(5000);
  host_line(client, "CMD RADCMD PING1;");
  const std::string error = "[SERIAL PORT ERROR: " + link + ": Input/output error. Port closed until the device is back.]";
  ASSERT_TRUE(p->wait_for_output(error, 10000)) << p->output();
  host_line(client, "CMD RADCMD PING2;");
  ASSERT_TRUE(p->wait_for_output("[MMI ERROR: Radio command not sent. Radio port closed.]", 10000)) << p->output();

  cable = plug();
  radio = std::make_unique<FarEnd>(far);
  ASSERT_TRUE(radio->ok());
  ASSERT_TRUE(p->wait_for_output("[SERIAL PORT: " + link + " is back and open again]", 10000)) << p->output();
  host_line(client, "CMD RADCMD PING3;");
  EXPECT_TRUE(radio->wait_for("PING3;", 10000)) << p->output();
  EXPECT_EQ(count_of(p->output(), "SERIAL PORT ERROR"), 1u);
  EXPECT_EQ(count_of(p->output(), "Sent radio command PING2"), 0u);
  p->signal(SIGTERM);
  EXPECT_EQ(p->wait(20000), 0) << p->output();
  close(client);
}

// A Kenwood (with its channel, and BRAVO to call) on a terminal, the station started with a host
// port; the client is connected and the set-up's release ("RX;") has gone out.
struct KeyedKenwood {
  explicit KeyedKenwood(const std::string& config = "ADD OWN ALFA\nADD OTHER BRAVO\n") {
    make_station(dir.path(), radio.path(), DB_KENWOOD, 7102500);
    std::ofstream(dir.path() + "/CONFIG.DAT") << config;
    p = start_with_host_port(dir.path(), port);
    EXPECT_TRUE(radio.wait_for("RX;", 10000)) << radio.received();
    EXPECT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
  }
  ~KeyedKenwood() {
    if (client >= 0) close(client);
  }
  void stop() {
    p->signal(SIGTERM);
    EXPECT_EQ(p->wait(20000), 0) << p->output();
  }
  test::PtyPeer radio;
  test::TempDir dir;
  int port = test::free_tcp_port();
  std::unique_ptr<ChildProcess> p;
  int client = -1;
};

// A Kenwood whose transmitter is inhibited: it answers "?;" to each "TX;", at once as the radio
// does or `late_ms` later (a radio busy with its own work), from a thread of its own; what the
// station writes to it is the air monitor's. `on_key` runs on that thread as each "TX;" is read,
// before its answer.
class RefusingKenwood {
 public:
  explicit RefusingKenwood(int late_ms = 0, std::function<void()> on_key = {})
      : pty_({.raw = true, .nonblocking_master = true}) {
    thread_ = std::thread([this, late_ms, on_key = std::move(on_key)] {
      std::vector<int64_t> due;
      while (!stop_.load()) {
        for (auto it = due.begin(); it != due.end();) {
          if (steady_ms() < *it) break;
          const ssize_t w = ::write(pty_.master, "?;", 2);
          (void)w;
          ++answers_;
          it = due.erase(it);
        }
        pollfd p{pty_.master, POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0) continue;
        char buf[512];
        const ssize_t n = ::read(pty_.master, buf, sizeof buf);
        if (n <= 0) continue;
        const std::lock_guard<std::mutex> hold(lock_);
        got_.append(buf, static_cast<std::size_t>(n));
        for (std::size_t at; (at = got_.find("TX;", answered_)) != std::string::npos; answered_ = at + 3) {
          if (on_key) on_key();
          due.push_back(steady_ms() + late_ms);
        }
      }
    });
  }
  ~RefusingKenwood() {
    stop_ = true;
    thread_.join();
    test::radio_air_wire(pty_.name, got_);
  }
  const std::string& path() const { return pty_.name; }
  std::string received() {
    const std::lock_guard<std::mutex> hold(lock_);
    return got_;
  }
  int answers() const { return answers_.load(); }

 private:
  test::Pty pty_;
  std::atomic<bool> stop_{false};
  std::atomic<int> answers_{0};
  std::mutex lock_;
  std::string got_;
  std::size_t answered_ = 0;
  std::thread thread_;
};

// The Kenwood refuses the key, keyed by hand and by a call, at once or after the station took
// its silence for consent: the station says the refusal, ends the transmission and shows receive,
// and the call fails; a prompt refusal is never said to be keyed.
TEST(HeadlessRadio, AKeyTheRadioRefusesIsToldAndNotTakenAsKeyed) {
  for (const int late_ms : {0, 200}) {
    for (const char* key : {"CMD SET TRANSMIT ON", "CMD CALL BRAVO"}) {
      SCOPED_TRACE(std::string(key) + (late_ms > 0 ? ", refused late" : ""));
      test::radio_air_allow("key-wire", "the radio refused its key: it never transmitted");
      RefusingKenwood radio(late_ms);
      test::TempDir dir;
      make_station(dir.path(), radio.path(), DB_KENWOOD, 7102500);
      std::ofstream(dir.path() + "/CONFIG.DAT") << "ADD OWN ALFA\nADD OTHER BRAVO\n";
      const int port = test::free_tcp_port();
      auto p = start_with_host_port(dir.path(), port);
      ASSERT_TRUE(test::wait_until([&] { return count_of(radio.received(), "RX;") > 0; }, 10000)) << radio.received();
      int client = -1;
      ASSERT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
      host_line(client, key);
      ASSERT_TRUE(p->wait_for_output("[PTT ERROR: No PTT. The radio refused the key.]", 20000))
          << radio.received() << p->output();
      // The call is told: it fails at the refusal, its sound never played.
      if (std::string(key) == "CMD CALL BRAVO") {
        EXPECT_TRUE(p->wait_for_output("[FAILED  ][BRAVO", 10000)) << p->output();
      }
      if (std::string(key) == "CMD SET TRANSMIT ON") {
        host_line(client, "CMD STATUS");
        ASSERT_TRUE(p->wait_for_output("STATUS RADIO:", 10000)) << p->output();
        EXPECT_NE(p->output().find("STATUS 2: RX"), std::string::npos) << p->output();
        expect_status_mode_told(test::RadioAirCat::Kenwood, radio.received(), p->output());
      }
      close(client);
      p->signal(SIGTERM);
      EXPECT_EQ(p->wait(20000), 0) << p->output();
      EXPECT_NE(radio.received().find("TX;"), std::string::npos) << radio.received();
      if (late_ms == 0) {
        EXPECT_EQ(p->output().find("PTT now ACTIVE"), std::string::npos) << p->output();
      }
    }
  }
}

// The station stalls (stopped by a signal) as the Kenwood reads its key, the refusal comes at
// once, and the station runs again only once its wait for the radio's answer has passed: the
// refusal that came within the wait is the key's answer, never taken for the radio's consent.
TEST(HeadlessRadio, ARefusalThatCameInTimeIsHeardByAStationThatStalled) {
  test::radio_air_allow("key-wire", "the radio refused its key: it never transmitted");
  std::atomic<pid_t> station_pid{-1};
  std::atomic<bool> stalled{false};
  RefusingKenwood radio(0, [&] {
    if (const pid_t pid = station_pid.load(); pid > 0 && !stalled.exchange(true)) ::kill(pid, SIGSTOP);
  });
  test::TempDir dir;
  make_station(dir.path(), radio.path(), DB_KENWOOD, 7102500);
  const int port = test::free_tcp_port();
  auto p = start_with_host_port(dir.path(), port);
  ASSERT_TRUE(test::wait_until([&] { return count_of(radio.received(), "RX;") > 0; }, 10000)) << radio.received();
  int client = -1;
  ASSERT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
  station_pid = p->pid();
  host_line(client, "CMD SET TRANSMIT ON");
  const bool answered = test::wait_until([&] { return radio.answers() > 0; }, 20000);
  // The stall outlasts the station's wait for the answer (its clock runs on meanwhile).
  if (answered) std::this_thread::sleep_for(std::chrono::milliseconds(3 * kSerialQueueSpecs[SQ_RADIO].period_ms));
  if (stalled.load()) ::kill(p->pid(), SIGCONT);
  ASSERT_TRUE(answered) << radio.received() << p->output();
  ASSERT_TRUE(p->wait_for_output("[PTT ERROR: No PTT. The radio refused the key.]", 20000))
      << radio.received() << p->output();
  EXPECT_EQ(p->output().find("PTT now ACTIVE"), std::string::npos) << p->output();
  close(client);
  p->signal(SIGTERM);
  EXPECT_EQ(p->wait(20000), 0) << p->output();
}

// The Kenwood's commands are text: a byte of another make's binary frames is not.
bool kenwood_text(const std::string& bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ';'; });
}

// The radio type is changed while the Kenwood transmits, keyed by hand or by a call: the Kenwood
// is unkeyed and released on its own port with its own commands before the new radio's first
// byte.
TEST(HeadlessRadio, AReplacedRadioIsUnkeyedAndReleasedBeforeTheNewOneIsSetUp) {
  const struct {
    const char* key;
    const char* radio;
  } cases[] = {{"CMD SET TRANSMIT ON", "IC746"}, {"CMD CALL BRAVO", "FT817"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    KeyedKenwood station;
    ASSERT_TRUE(station.p && station.client >= 0);
    const std::size_t from = station.radio.received().size();
    host_line(station.client, c.key);
    ASSERT_TRUE(station.radio.wait_for("TX;", 20000)) << station.radio.received() << station.p->output();
    host_line(station.client, std::string("CMD @OPTIONS RADIO ") + c.radio);
    ASSERT_TRUE(station.p->wait_for_output(std::string("OPTIONS RADIO ") + c.radio, 10000)) << station.p->output();
    // The new radio's set-up reaches the wire.
    ASSERT_TRUE(test::wait_until(
        [&] {
          station.p->output();
          return !kenwood_text(station.radio.received().substr(from));
        },
        10000))
        << station.radio.received().substr(from);
    const std::string wire = station.radio.received().substr(from);
    const std::size_t key = wire.find("TX;");
    const std::size_t first_new = std::find_if(wire.begin(), wire.end(),
                                               [](char ch) { return !kenwood_text(std::string(1, ch)); }) -
                                  wire.begin();
    const std::string kenwood = wire.substr(key, first_new - key);
    const std::size_t unkey = kenwood.find("RX;");
    ASSERT_NE(unkey, std::string::npos) << kenwood;
    EXPECT_NE(kenwood.find("FR0;FT0;", unkey), std::string::npos) << "the Kenwood's release: " << kenwood;
    station.stop();
  }
}

// The options reset while the Kenwood is keyed for a call: the Kenwood is unkeyed on its own
// wire at once ("RX;" within 2 s), though the options now name another radio. (The unkey went to
// the new default radio: the Kenwood never got "RX;", not even at the stop signal.) And
// ENABLE RESOURCES with nothing chosen to release, while the Kenwood is keyed by hand: nothing
// changes, the Kenwood stays keyed until the operator's own unkey.
TEST(HeadlessRadio, AnOptionsResetUnkeysTheRadioKeyedAndNothingToReleaseChangesNothing) {
  {
    KeyedKenwood station;
    ASSERT_TRUE(station.p && station.client >= 0);
    const std::size_t from = station.radio.received().size();
    host_line(station.client, "CMD CALL BRAVO");
    ASSERT_TRUE(station.radio.wait_for("TX;", 20000)) << station.radio.received() << station.p->output();
    const std::size_t key = station.radio.received().find("TX;", from);
    const int64_t reset = steady_ms();
    host_line(station.client, "CMD RESET OPTIONS");
    std::size_t unkey = std::string::npos;
    ASSERT_TRUE(test::wait_until(
        [&] {
          station.p->output();
          return (unkey = station.radio.received().find("RX;", key)) != std::string::npos;
        },
        10000))
        << station.radio.received().substr(key) << station.p->output();
    EXPECT_LT(station.radio.arrival(unkey) - reset, 2000) << station.p->output();
    station.stop();
  }
  {
    KeyedKenwood station;
    ASSERT_TRUE(station.p && station.client >= 0);
    std::vector<std::string> got;
    std::string pending;
    host_line(station.client, "CMD SET TRANSMIT ON");
    ASSERT_TRUE(station.radio.wait_for("TX;", 10000)) << station.radio.received();
    const std::size_t key = station.radio.received().rfind("TX;");
    host_line(station.client, "CMD ENABLE RESOURCES");
    ASSERT_TRUE(replies(*station.p, station.client, 2, &got, &pending, 10000)) << station.p->output();
    host_line(station.client, "CMD SET TRANSMIT OFF");
    ASSERT_TRUE(replies(*station.p, station.client, 3, &got, &pending, 10000)) << station.p->output();
    ASSERT_TRUE(test::wait_until([&] { return station.radio.received().find("RX;", key) != std::string::npos; }, 10000));
    const std::string out = station.p->output();
    const std::size_t none = out.find("[OPTIONS: NO VESK-ALE RESOURCES SELECTED TO RELEASE]");
    ASSERT_NE(none, std::string::npos) << out;
    EXPECT_EQ(count_of(out.substr(none), "PTT now RELEASED"), 1u) << "released once, by the operator: " << out;
    EXPECT_EQ(count_of(station.radio.received().substr(key), "RX;"), 1u) << station.radio.received().substr(key);
    station.stop();
  }
}

// Commands that come while a radio set-up waits out its pauses are answered at once: the
// set-up holds no thread. Two set-ups asked one after the other (a TNC model changed twice) run
// one after the other, each identifying the Kenwood and releasing it ("RX;") 600 ms later.
TEST(HeadlessRadio, CommandsDuringASetUpsPausesAreAnsweredAtOnce) {
  KeyedKenwood station;
  ASSERT_TRUE(station.p && station.client >= 0);
  const std::size_t from = station.radio.received().size();
  std::vector<std::string> got;
  std::string pending;
  host_line(station.client, "CMD SET EXTMODEM KAME");
  host_line(station.client, "CMD SET EXTMODEM KAMPLUS");
  ASSERT_TRUE(replies(*station.p, station.client, 2, &got, &pending, 10000)) << station.p->output();
  EXPECT_EQ(got, (std::vector<std::string>{"OK", "OK"}));
  EXPECT_EQ(station.radio.received().substr(from).find("RX;"), std::string::npos)
      << "both answered before the first set-up's release: " << station.radio.received().substr(from);
  ASSERT_TRUE(test::wait_until([&] { return count_of(station.radio.received().substr(from), "RX;") >= 2; }, 10000))
      << station.radio.received().substr(from);
  const std::string wire = station.radio.received().substr(from);
  const std::size_t first_release = wire.find("RX;"), second_id = wire.find("ID;", first_release);
  EXPECT_LT(wire.find("ID;"), first_release) << wire;
  EXPECT_NE(second_id, std::string::npos) << "the second set-up after the first: " << wire;
  EXPECT_LT(second_id, wire.find("RX;", first_release + 1)) << wire;
  station.stop();
}

// The operator's raw radio commands asked during a set-up's pause go out after the set-up's last
// command: a RADCMD and a HEXRADCMD given between the Kenwood's identification and its release
// ("RX;") reach the wire after the release, in the order given, and are answered.
TEST(HeadlessRadio, RawRadioCommandsDuringASetUpFollowItsLastCommand) {
  KeyedKenwood station;
  ASSERT_TRUE(station.p && station.client >= 0);
  const std::size_t from = station.radio.received().size();
  std::vector<std::string> got;
  std::string pending;
  host_line(station.client, "CMD SET EXTMODEM KAME");
  ASSERT_TRUE(replies(*station.p, station.client, 1, &got, &pending, 10000)) << station.p->output();
  ASSERT_EQ(station.radio.received().substr(from).find("RX;"), std::string::npos) << "the set-up still runs";
  host_line(station.client, "CMD RADCMD MARK;");
  host_line(station.client, "CMD HEXRADCMD 48 45 58 3B");  // "HEX;"
  ASSERT_TRUE(replies(*station.p, station.client, 3, &got, &pending, 10000)) << station.p->output();
  EXPECT_EQ(got, (std::vector<std::string>{"OK", "OK", "OK"}));
  ASSERT_TRUE(station.radio.wait_for("HEX;", 10000)) << station.radio.received().substr(from);
  const std::string wire = station.radio.received().substr(from);
  const std::size_t id = wire.find("ID;"), release = wire.find("RX;"), mark = wire.find("MARK;");
  ASSERT_NE(id, std::string::npos) << wire;
  ASSERT_NE(release, std::string::npos) << wire;
  EXPECT_LT(id, release) << wire;
  EXPECT_GT(mark, release) << "the raw command after the set-up's release: " << wire;
  EXPECT_GT(wire.find("HEX;"), mark) << wire;
  EXPECT_TRUE(station.p->wait_for_output("[MMI CHANGE: Sent HEX radio command: 4]", 10000)) << station.p->output();
  EXPECT_EQ(count_of(station.p->output(), "[MMI CHANGE: Sent radio command MARK;]"), 1u) << station.p->output();
  station.stop();
}

// The station's start does not wait for the radio's set-up: the host port takes a client and
// answers it while the Kenwood's set-up waits between its identification ("ID;") and its release
// ("RX;"). What reaches the radio meanwhile follows the set-up: a raw command given then, and the
// model's own series (its "AI0;") that the Kenwood's identity reply starts.
TEST(HeadlessRadio, TheHostPortServesWhileTheStartsSetUpRunsAndRadioWorkFollowsIt) {
  test::PtyPeer radio;
  ASSERT_TRUE(radio.ok());
  test::TempDir dir;
  make_station(dir.path(), radio.path(), DB_KENWOOD, 7102500);
  const int port = test::free_tcp_port();
  ChildProcess p({test::program_path("app/vesk-ale-headless"), "--dir", dir.path(), "--audio-in", "null",
                  "--audio-out", "null", "-P" + std::to_string(port)});
  ASSERT_TRUE(p.wait_for_output("TCP/IP HOST PORT LISTENING", 30000)) << p.output();
  int client = -1;
  ASSERT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
  std::vector<std::string> got;
  std::string pending;
  host_line(client, "LINKTIMEOUT:600");
  ASSERT_TRUE(replies(p, client, 1, &got, &pending, 10000)) << p.output();
  ASSERT_TRUE(radio.wait_for("ID;", 10000)) << radio.received();
  EXPECT_EQ(radio.received().find("RX;"), std::string::npos) << "answered before the set-up's release";
  ASSERT_TRUE(radio.send("ID019;", 5000));
  host_line(client, "CMD RADCMD MARK;");
  ASSERT_TRUE(replies(p, client, 2, &got, &pending, 10000)) << p.output();
  EXPECT_EQ(got, (std::vector<std::string>{"OK", "OK"}));
  ASSERT_TRUE(radio.wait_for("MARK;", 10000) && radio.wait_for("AI0;", 10000)) << radio.received() << p.output();
  const std::string wire = radio.received();
  const std::size_t release = wire.find("RX;");
  ASSERT_NE(release, std::string::npos) << wire;
  EXPECT_LT(wire.find("ID;"), release) << wire;
  EXPECT_GT(wire.find("MARK;"), release) << "the raw command after the set-up's release: " << wire;
  EXPECT_GT(wire.find("AI0;"), release) << "the model's series after the set-up's release: " << wire;
  close(client);
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(20000), 0) << p.output();
}

// The Kenwood's cable is pulled while it transmits and put back: the station counts the
// transmitter released at once, refuses the operator's unkey (it cannot reach the radio) with a
// line, and once the radio is back unkeys it before anything else, then sets it up again (its
// identification) and releases it as the set-up's last step.
TEST(HeadlessRadio, ARadioLostWhileKeyedIsSetUpAndUnkeyedWhenBack) {
  if (test::find_program("socat").empty()) GTEST_SKIP() << "socat is not installed";
  test::TempDir dir;
  const std::string link = dir.path() + "/radio", far = dir.path() + "/far";
  auto cable = plug_cable(link, far);
  make_station(dir.path(), link, DB_KENWOOD, 7102500);
  auto radio = std::make_unique<FarEnd>(far);
  ASSERT_TRUE(radio->ok());
  const int port = test::free_tcp_port();
  auto p = start_with_host_port(dir.path(), port);
  ASSERT_TRUE(radio->wait_for("RX;", 10000)) << radio->received();
  int client = -1;
  ASSERT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
  std::vector<std::string> got;
  std::string pending;
  host_line(client, "CMD SET TRANSMIT ON");
  ASSERT_TRUE(radio->wait_for("TX;", 10000)) << radio->received();
  ASSERT_TRUE(replies(*p, client, 1, &got, &pending, 10000));
  EXPECT_EQ(got[0], "OK");

  radio.reset();
  cable->signal(SIGTERM);
  cable->wait(5000);
  host_line(client, "CMD RADCMD PING1;");  // the write that finds the device gone
  const std::string error = "[SERIAL PORT ERROR: " + link + ": Input/output error. Port closed until the device is back.]";
  ASSERT_TRUE(p->wait_for_output(error, 10000)) << p->output();
  const std::string unkey_lost = "[PTT ERROR: Unkey not sent. Radio port closed.]";
  EXPECT_LT(p->output().find(unkey_lost), p->output().find(error)) << "released first, then reported";
  host_line(client, "CMD SET TRANSMIT OFF");
  ASSERT_TRUE(replies(*p, client, 3, &got, &pending, 10000)) << p->output();
  EXPECT_EQ(got[2], "ERROR") << "an unkey that cannot reach the radio is no OK";
  EXPECT_EQ(count_of(p->output(), unkey_lost), 2u) << p->output();

  cable = plug_cable(link, far);
  radio = std::make_unique<FarEnd>(far);
  ASSERT_TRUE(radio->ok());
  ASSERT_TRUE(p->wait_for_output("[SERIAL PORT: " + link + " is back and open again]", 10000)) << p->output();
  ASSERT_TRUE(radio->wait_for("ID;", 10000)) << radio->received() << p->output();
  ASSERT_TRUE(radio->wait_for("RX;", 10000, 2)) << radio->received();
  const std::string wire = radio->received();
  EXPECT_EQ(wire.rfind("RX;", 0), 0u) << "the unkey first: " << wire;
  EXPECT_GT(wire.find("RX;", 1), wire.find("ID;")) << "set up, then released: " << wire;
  p->signal(SIGTERM);
  EXPECT_EQ(p->wait(20000), 0) << p->output();
  close(client);
}

// A call from scanning on radios that transmit on a second VFO or on a frequency of their own:
// before the key, the channel's transmit frequency (7,102.5 kHz) goes on the radio.
TEST(HeadlessRadio, ACallFromScanningPutsTheTransmitFrequencyOnTheRadioBeforeTheKey) {
  const struct {
    int type;
    std::string tx_freq, key;
  } cases[] = {
      {DB_KENWOOD, "FB00007102500;", "TX;"},
      // VFO B selected, then its frequency in BCD.
      {DB_IC746, std::string("\xFE\xFE\x56\xE0\x07\x01\xFD\xFE\xFE\x56\xE0\x05\x00\x25\x10\x07\x00\xFD", 18),
       std::string("\xFE\xFE\x56\xE0\x1C\x00\x01\xFD", 8)},
      {DB_RF5022, "TXF 0710250", "K On"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    test::PtyPeer radio;
    ASSERT_TRUE(radio.ok());
    test::TempDir dir;
    make_station(dir.path(), radio.path(), c.type, 7102500);
    std::ofstream(dir.path() + "/CONFIG.DAT") << "ADD OWN ALFA\nADD OTHER BRAVO\n";
    const int port = test::free_tcp_port();
    auto p = start_with_host_port(dir.path(), port);
    int client = -1;
    ASSERT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
    ASSERT_TRUE(p->wait_for_output("VESK-ALE headless station started", 10000));
    const std::size_t from = radio.received().size();
    host_line(client, "CMD CALL BRAVO");
    ASSERT_TRUE(radio.wait_for(c.key, 20000)) << p->output();
    const std::string wire = radio.received().substr(from);
    const std::size_t key = wire.find(c.key);
    EXPECT_NE(wire.substr(0, key).find(c.tx_freq), std::string::npos) << "before the key";
    p->signal(SIGTERM);
    EXPECT_EQ(p->wait(20000), 0) << p->output();
    close(client);
  }
}

// The sound output chosen by its ALSA name (a radio's own sound card, there only once the radio
// is switched on) is missing at the start: no other device is used, a call keys nothing, and the
// device is opened once ALSA knows it; a call then keys the radio.
TEST(HeadlessRadio, AMissingNamedSoundDeviceKeysNothingAndIsOpenedWhenItAppears) {
  test::PtyPeer radio;
  ASSERT_TRUE(radio.ok());
  test::TempDir dir;
  make_station(dir.path(), radio.path(), DB_KENWOOD, 7102500);
  {
    Station st(dir.path(), std::make_unique<SimClock>());
    StationScope scope(st);
    db_open();
    db_set_wave_out_name("radio");
    ASSERT_EQ(db_save(), 1);
  }
  std::ofstream(dir.path() + "/CONFIG.DAT") << "ADD OWN ALFA\nADD OTHER BRAVO\n";
  const std::string config = dir.path() + "/asound.conf";
  const auto write_config = [&](bool with_radio) {
    // Moved in place whole: ALSA reads its configuration again when the file changed.
    {
      std::ofstream f(config + ".new");
      f << std::ifstream(test::default_alsa_config()).rdbuf();
      if (with_radio) f << "pcm.radio { type null }\n";
    }
    ASSERT_EQ(std::rename((config + ".new").c_str(), config.c_str()), 0);
  };
  write_config(false);
  setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  const int port = test::free_tcp_port();
  ChildProcess p({test::program_path("app/vesk-ale-headless"), "--dir", dir.path(), "--audio-in", "null",
                  "-P" + std::to_string(port)});
  setenv("ALSA_CONFIG_PATH", test::default_alsa_config().c_str(), 1);
  int client = -1;
  ASSERT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
  ASSERT_TRUE(p.wait_for_output("VESK-ALE headless station started", 30000)) << p.output();
  EXPECT_NE(p.output().find("[SOUNDCARD: output alsa:radio missing ("), std::string::npos) << p.output();
  host_line(client, "CMD CALL BRAVO");
  ASSERT_TRUE(p.wait_for_output("[SOUNDCARD: not keyed, the sound output is lost]", 30000)) << p.output();
  EXPECT_EQ(radio.received().find("TX;"), std::string::npos) << radio.received();
  EXPECT_EQ(p.output().find("alsa:default"), std::string::npos) << p.output();
  EXPECT_EQ(p.output().find("running without one"), std::string::npos) << p.output();
  write_config(true);
  ASSERT_TRUE(p.wait_for_output("[SOUNDCARD: output alsa:radio opened]", 60000)) << p.output();
  host_line(client, "CMD CALL BRAVO");
  EXPECT_TRUE(radio.wait_for("TX;", 30000)) << p.output();
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(20000), 0) << p.output();
  close(client);
}

// A call on a channel that receives on 14,109 kHz and transmits on 14,200 kHz: the keying lines
// show the frequency the radio was given to transmit on. A Kenwood gets the transmit frequency on
// VFO B; an FT-950 is given none (its split stays off), nor an IC-7000 (no second VFO selected), so
// they transmit on the receive frequency and their lines never claim the other.
TEST(HeadlessRadio, AKeyingLineShowsTheFrequencyTheRadioTransmitsOn) {
  const struct {
    int type;
    bool scanning;
    std::string tx_command, stamp;
  } cases[] = {
      {DB_FT950, false, "FA14109000;", "FRQ 14109000"},
      {DB_FT950, true, "FA14109000;", "FRQ 14109000"},
      {DB_KENWOOD, false, "FB00014200000;", "FRQ 14200000"},
      {DB_KENWOOD, true, "FB00014200000;", "FRQ 14200000"},
      {DB_IC7000, false, "\xFE\xFE\x70\xE0\x05\x00\x90\x10\x14\x00\xFD", "FRQ 14109000"},
      {DB_IC7000, true, "\xFE\xFE\x70\xE0\x05\x00\x90\x10\x14\x00\xFD", "FRQ 14109000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.scanning ? " scanning" : " not scanning"));
    test::PtyPeer radio;
    ASSERT_TRUE(radio.ok());
    test::TempDir dir;
    make_station(dir.path(), radio.path(), c.type);
    {
      Station st(dir.path(), std::make_unique<SimClock>());
      StationScope scope(st);
      db_open();
      ChannelRecord split{};
      split.permission = CHANNEL_BX;
      split.scan_groups = 1 << db_get_scan_group();
      split.rx_freq_hz = 14109000;
      split.tx_freq_hz = 14200000;
      split.rx_mode = split.tx_mode = MODE_USB;
      ASSERT_EQ(db_store_channel(1, split), 1);
      db_select_channel(1);
      ASSERT_EQ(db_save(), 1);
    }
    std::ofstream(dir.path() + "/CONFIG.DAT")
        << "ADD OWN ALFA\nADD OTHER BRAVO\n" << (c.scanning ? "ENABLE SCANNING\n" : "");
    const int port = test::free_tcp_port();
    auto p = start_with_host_port(dir.path(), port);
    int client = -1;
    ASSERT_TRUE(test::wait_until([&] { return (client = test::connect_to(port)) >= 0; }, 30000));
    host_line(client, "CMD CALL BRAVO");
    ASSERT_TRUE(p->wait_for_output("RADIO: PTT now ACTIVE", 20000)) << p->output();
    EXPECT_NE(radio.received().find(c.tx_command), std::string::npos) << radio.received();
    host_line(client, "CMD STATUS");
    ASSERT_TRUE(p->wait_for_output("STATUS RADIO:", 10000)) << p->output();
    expect_status_mode_told(radio_air_cat(c.type), radio.received(), p->output());
    const std::string out = p->output();
    EXPECT_NE(out.find("[" + c.stamp + "][RADIO: PTT now ACTIVE]"), std::string::npos) << out;
    if (c.type != DB_KENWOOD) {
      EXPECT_EQ(out.find("FRQ 14200000"), std::string::npos) << out;
    }
    if (c.type == DB_FT950) {
      EXPECT_EQ(radio.received().find("FB"), std::string::npos) << radio.received();
    }
    p->signal(SIGTERM);
    EXPECT_EQ(p->wait(20000), 0) << p->output();
    close(client);
  }
}

// A host client moves the radio to a port with no device behind it: the move is refused with the
// device and the reason, and the radio stays on its working port (the next key reaches it).
TEST(HeadlessRadio, AMoveToAPortThatCannotOpenKeepsTheWorkingRadioPort) {
  KeyedKenwood station;
  ASSERT_TRUE(station.p && station.client >= 0);
  std::vector<std::string> got;
  std::string pending;
  host_line(station.client, "COM 3");
  ASSERT_TRUE(replies(*station.p, station.client, 1, &got, &pending, 10000)) << station.p->output();
  EXPECT_EQ(got[0], "ERROR");
  EXPECT_TRUE(station.p->wait_for_output("ERROR: Serial Port 3 NOT Available for Radio 1 (", 10000))
      << station.p->output();
  host_line(station.client, "CMD SET TRANSMIT ON");
  EXPECT_TRUE(station.radio.wait_for("TX;", 10000)) << station.p->output();
  station.stop();
}

// The operator keys the transmitter while the station scans two channels: no tune reaches the
// radio until the key is released, then the scan goes on.
TEST(HeadlessRadio, AHandKeyedTransmitterIsNotRetunedWhileScanning) {
  KeyedKenwood station("ADD OWN ALFA\nADD CHANNEL 10145000\nENABLE SCANNING\n");
  ASSERT_TRUE(station.p && station.client >= 0);
  ASSERT_TRUE(station.radio.wait_for("FA00010145000;", 20000)) << "scanning both channels";
  host_line(station.client, "CMD SET TRANSMIT ON");
  ASSERT_TRUE(station.radio.wait_for("TX;", 10000));
  const std::size_t key = station.radio.received().rfind("TX;");
  // Several scan dwells pass while keyed (a channel's dwell is well under a second).
  ASSERT_TRUE(station.p->wait_for_output("PTT now ACTIVE", 10000));
  std::this_thread::sleep_for(Ms(3000));
  host_line(station.client, "CMD SET TRANSMIT OFF");
  ASSERT_TRUE(station.radio.wait_for("RX;", 10000));
  const std::string wire = station.radio.received();
  const std::size_t unkey = wire.find("RX;", key);
  EXPECT_EQ(wire.substr(key, unkey - key).find("FA"), std::string::npos) << wire.substr(key, unkey - key);
  const std::size_t tunes = count_of(wire, "FA");
  EXPECT_TRUE(test::wait_until([&] { return count_of(station.radio.received(), "FA") > tunes; }, 20000))
      << "the scan goes on after the unkey";
  station.stop();
}

// An FT-950 scanning ten channels a second from the start, while its set-up still goes out, over
// a USB, an LSB and a USB channel: each tune leaves whole before its channel's dwell counts, so
// the radio gets the channels in scan order, one tune each, the mode where it changes, and no
// setting sent again for a tune that was dropped (the attenuator was never on).
TEST(HeadlessRadio, AFastScanPutsEachChannelOnTheWireInScanOrder) {
  test::PtyPeer radio;
  ASSERT_TRUE(radio.ok());
  test::TempDir dir;
  make_station(dir.path(), radio.path(), DB_FT950, 7000000);
  {
    Station st(dir.path(), std::make_unique<SimClock>());
    StationScope scope(st);
    db_open();
    ChannelRecord lsb{};
    lsb.permission = CHANNEL_BX;
    lsb.scan_groups = 1 << db_get_scan_group();
    lsb.rx_freq_hz = lsb.tx_freq_hz = 10145000;
    lsb.rx_mode = lsb.tx_mode = MODE_LSB;
    ASSERT_EQ(db_store_channel(2, lsb), 2);
    ASSERT_TRUE(test::store_working_usb_channel(3, 14109000));
    db_select_channel(1);
    db_set_scan_rate(3);  // ten channels a second
    ASSERT_EQ(db_save(), 1);
  }
  std::ofstream(dir.path() + "/CONFIG.DAT") << "ADD OWN ALFA\nENABLE SCANNING\n";
  const int port = test::free_tcp_port();
  auto p = start_with_host_port(dir.path(), port);
  ASSERT_TRUE(test::wait_until([&] { return count_of(radio.received(), "FA") >= 30; }, 30000)) << radio.received();
  p->signal(SIGTERM);
  EXPECT_EQ(p->wait(20000), 0) << p->output();
  std::vector<std::string> wire;
  const std::string bytes = radio.received();
  for (std::size_t at = 0, end; (end = bytes.find(';', at)) != std::string::npos; at = end + 1)
    wire.push_back(bytes.substr(at, end + 1 - at));
  const std::vector<std::string> order = {"FA07000000;", "FA10145000;", "FA14109000;"};
  std::string last;
  int tunes = 0;
  for (std::size_t i = 0; i < wire.size(); ++i) {
    EXPECT_NE(wire[i], "RG0255;") << "token " << i << ": " << bytes;
    if (wire[i].rfind("FA", 0) != 0) continue;
    const auto at = std::find(order.begin(), order.end(), wire[i]);
    ASSERT_NE(at, order.end()) << wire[i];
    if (!last.empty() && last != wire[i]) {
      ++tunes;
      EXPECT_EQ(wire[i], order[(std::find(order.begin(), order.end(), last) - order.begin() + 1) % order.size()])
          << "token " << i << " after " << last << ": " << bytes;
    }
    // The LSB channel's mode, and back to USB after it, right behind the frequency.
    if ((last == "FA10145000;" || wire[i] == "FA10145000;") && last != wire[i] && i + 1 < wire.size()) {
      EXPECT_EQ(wire[i + 1], wire[i] == "FA10145000;" ? "MD01;" : "MD02;") << "token " << i << ": " << bytes;
    }
    EXPECT_TRUE(last != wire[i] || tunes == 0) << "a channel tuned twice in a row, token " << i << ": " << bytes;
    last = wire[i];
  }
  EXPECT_GE(tunes, 25);
}

}  // namespace
}  // namespace vesk
