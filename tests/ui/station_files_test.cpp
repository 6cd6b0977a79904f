// What the operator keeps, over the running headless station: database and start-up script
// files it cannot read stop the start and stay as they are; the daily log folders are made and
// every line shown is on disk at once; changes are saved within seconds; a start-up script run
// at every start does not grow the channel table; a sound device faster than real time does
// not flood the log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "db/database.h"
#include "db/options.h"
#include "platform/station.h"
#include "radio/drivers/radio_types.h"
#include "tests/support/child_process.h"
#include "tests/support/net.h"
#include "tests/support/waits.h"

namespace vesk {
namespace {

using test::ChildProcess;
namespace fs = std::filesystem;

std::string station_file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> headless_argv(const std::string& dir, std::vector<std::string> more = {}) {
  std::vector<std::string> argv = {test::program_path("app/vesk-ale-headless"), "--dir", dir, "--audio-in", "null",
                                   "--audio-out", "null"};
  argv.insert(argv.end(), more.begin(), more.end());
  return argv;
}

// A file the station cannot read (no permission, a FIFO in its place) ends the start at once
// with its name and the reason, and is left exactly as it is.
TEST(StationFiles, UnreadableOrFifoFileStopsTheStartAndIsLeftAsItIs) {
  const struct {
    const char* name;
    bool fifo;
    const char* reason;
  } cases[] = {
      {"ALE.DAT", false, "cannot be read (Permission denied)"},
      {"ALE.DAT", true, "cannot be read (it is a FIFO, not a file)"},
      {"CONFIG.DAT", true, "cannot be read (it is a FIFO, not a file)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.fifo ? " FIFO" : " unreadable"));
    test::TempDir dir;
    const fs::path file = fs::path(dir.path()) / c.name;
    const std::string bytes = "the operator's own database";
    std::vector<std::string> argv = headless_argv(dir.path());
    if (c.fifo) {
      ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    } else {
      std::ofstream(file, std::ios::binary) << bytes;
      ASSERT_EQ(chmod(file.c_str(), 0), 0);
      if (geteuid() == 0) {
        // Permissions do not hold for root: the station runs as another user, in a folder it
        // may write.
        const std::string setpriv = test::find_program("setpriv");
        if (setpriv.empty()) GTEST_SKIP() << "setpriv is not installed";
        ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
        argv.insert(argv.begin(), {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
      }
    }
    ChildProcess p(argv);
    ASSERT_TRUE(p.started());
    // It ends at once; the limit only guards against a hang (a loaded machine starts slowly).
    EXPECT_EQ(p.wait(60000), 1) << p.output();
    EXPECT_NE(p.output().find(std::string(c.name) + " in " + dir.path()), std::string::npos) << p.output();
    EXPECT_NE(p.output().find(c.reason), std::string::npos) << p.output();
    if (c.fifo) {
      EXPECT_TRUE(fs::is_fifo(file));
    } else {
      ASSERT_EQ(chmod(file.c_str(), 0644), 0);
      EXPECT_EQ(station_file_bytes(file), bytes);
    }
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "ALE.DAT.bad"));
    EXPECT_EQ(fs::exists(fs::path(dir.path()) / "ALE.DAT"), std::string(c.name) == "ALE.DAT");
  }
}

// Every other file the station reads at its start or for each message, with a FIFO no one writes
// in its place: the start completes and the host port answers, the file is refused with a line
// that names it and says why, and SIGTERM ends the station well within 5 s. The mail route table
// is read for each recipient, so it is refused at an SMTP client's RCPT.
TEST(StationFiles, AFifoUnderANameTheStationReadsIsRefusedAndTheStationRunsOn) {
  const struct {
    const char* name;
    int radio_type;  // the radio chosen in ALE.DAT, on port 1 (0: none chosen)
    bool mail;       // read for a mail recipient
    const char* line;
  } cases[] = {
      {"dict1.txt", 0, false, "[FILE ERROR: dict1.txt CANNOT BE READ (it is a FIFO, not a file)]"},
      {"dict2.txt", 0, false, "[FILE ERROR: dict2.txt CANNOT BE READ (it is a FIFO, not a file)]"},
      {"PORTS.MAP", DB_KENWOOD, false, "PORTS.MAP cannot be read (it is a FIFO, not a file)"},
      {"GENERIC.TXT", DB_GENERIC, false, "[RADIO: GENERIC.TXT cannot be read (it is a FIFO, not a file)]"},
      {"email/mroute.txt", 0, true, "[FILE ERROR: email/mroute.txt CANNOT BE READ (it is a FIFO, not a file)]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path file = fs::path(dir.path()) / c.name;
    fs::create_directories(file.parent_path());
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    if (c.radio_type != 0) {
      Station st(dir.path(), std::make_unique<SimClock>());
      StationScope scope(st);
      db_open();
      db_set_radio_type(c.radio_type);
      db_set_radio_port(1);
      ASSERT_EQ(db_save(), 1);
      // The radio's port is a device that is not there (a real serial port is never opened).
      if (std::string(c.name) != "PORTS.MAP") std::ofstream(fs::path(dir.path()) / "PORTS.MAP") << "1 /dev/vesk-no-such-tty\n";
    }
    const int host = test::free_tcp_port(), smtp = test::free_tcp_port();
    ChildProcess p(headless_argv(dir.path(), {"-P" + std::to_string(host), "--smtp-port", std::to_string(smtp)}));
    ASSERT_TRUE(p.wait_for_output("headless station started", 10000)) << p.output();
    ChildProcess host_client({"/usr/bin/env", "nc", "-N", "127.0.0.1", std::to_string(host)}, "CH\n");
    EXPECT_EQ(host_client.wait(10000), 0);
    EXPECT_EQ(host_client.output(), "OK\n\r");
    if (c.mail) {
      ChildProcess mail({"/usr/bin/env", "nc", "-N", "127.0.0.1", std::to_string(smtp)},
                        "HELO x\r\nRCPT TO:<op@alpha.net>\r\nQUIT\r\n");
      EXPECT_EQ(mail.wait(10000), 0);
      EXPECT_NE(mail.output().find("550 No ALE Address map"), std::string::npos) << mail.output();
    }
    EXPECT_TRUE(p.wait_for_output(c.line, 10000)) << p.output();
    p.signal(SIGTERM);
    const int64_t signalled = test::steady_ms();
    EXPECT_EQ(p.wait(20000), 0) << p.output();
    EXPECT_LT(test::steady_ms() - signalled, test::patient_ms(5000));
    EXPECT_TRUE(fs::is_fifo(file));
  }
}

// A FIFO under the name of a daily log the station writes: the start completes and the host port
// answers, the log is refused with a line naming it and why (the open waited for a reader for
// ever, the start said nothing and SIGTERM did not end it), and SIGTERM ends it well within 5 s.
TEST(StationFiles, AFifoUnderADailyLogsNameIsRefusedAndTheStationRunsOn) {
  for (const char* folder : {"owlog", "dalog"}) {
    SCOPED_TRACE(folder);
    test::TempDir dir;
    // The log of today, as the station names it (a start across midnight names tomorrow's: both).
    std::vector<std::string> names;
    for (const std::time_t t : {std::time(nullptr), std::time(nullptr) + 3600}) {
      char day[16];
      std::tm tm{};
      gmtime_r(&t, &tm);
      std::strftime(day, sizeof day, "%m%d%Y", &tm);
      names.push_back(std::string(folder) + "/" + day + (std::string(folder) == "owlog" ? ".ow" : ".da"));
    }
    fs::create_directories(fs::path(dir.path()) / folder);
    for (const std::string& name : names)
      if (!fs::exists(fs::path(dir.path()) / name)) ASSERT_EQ(mkfifo((fs::path(dir.path()) / name).c_str(), 0644), 0);
    const int host = test::free_tcp_port();
    ChildProcess p(headless_argv(dir.path(), {"-P" + std::to_string(host)}));
    ASSERT_TRUE(p.wait_for_output("headless station started", 10000)) << p.output();
    ChildProcess host_client({"/usr/bin/env", "nc", "-N", "127.0.0.1", std::to_string(host)}, "CH\n");
    EXPECT_EQ(host_client.wait(10000), 0);
    EXPECT_EQ(host_client.output(), "OK\n\r");
    EXPECT_TRUE(p.wait_for_output("[FILE ERROR: CANNOT OPEN " + std::string(folder) + "/", 10000)) << p.output();
    EXPECT_NE(p.output().find(": it is a FIFO, not a file]"), std::string::npos) << p.output();
    p.signal(SIGTERM);
    const int64_t signalled = test::steady_ms();
    EXPECT_EQ(p.wait(20000), 0) << p.output();
    EXPECT_LT(test::steady_ms() - signalled, test::patient_ms(5000));
    for (const std::string& name : names) EXPECT_TRUE(fs::is_fifo(fs::path(dir.path()) / name));
  }
}

// A symbolic link in the place of "ALE.DAT" (to nothing, or to a file) ends the start with a
// reason that says so; the link and what it names are left as they are.
TEST(StationFiles, LinkedDatabaseStopsTheStartAndIsLeftAsItIs) {
  const struct {
    bool dangling;
    const char* why;
  } cases[] = {{true, "cannot be read (it is a symbolic link to nothing, not a file)"},
               {false, "cannot be read (it is a symbolic link, not a file)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    test::TempDir dir;
    const fs::path d(dir.path());
    const fs::path target = d / "elsewhere.dat";
    if (!c.dangling) std::ofstream(target) << "the operator's own bytes";
    fs::create_symlink(target, d / "ALE.DAT");
    ChildProcess p(headless_argv(dir.path()));
    EXPECT_EQ(p.wait(60000), 1) << p.output();
    EXPECT_NE(p.output().find("ALE.DAT in " + d.string()), std::string::npos) << p.output();
    EXPECT_NE(p.output().find(c.why), std::string::npos) << p.output();
    EXPECT_TRUE(fs::is_symlink(d / "ALE.DAT"));
    EXPECT_EQ(station_file_bytes(target), c.dangling ? "" : "the operator's own bytes");
    EXPECT_EQ(fs::exists(target), !c.dangling);
  }
}

// A link planted at the save's temporary name is never followed: the file it names is left as
// it was, and "ALE.DAT" is saved as a file of its own.
TEST(StationFiles, LinkAtTheTemporaryNameIsNotFollowed) {
  test::TempDir dir;
  const fs::path d(dir.path());
  const fs::path victim = d / "victim.txt";
  std::ofstream(victim) << "precious";
  fs::create_symlink(victim, d / "ALE.DAT.tmp");
  std::ofstream(d / "CONFIG.DAT") << "SAVE\n";
  ChildProcess p(headless_argv(dir.path()));
  ASSERT_TRUE(p.wait_for_output("started", 20000)) << p.output();
  p.signal(SIGTERM);
  ASSERT_EQ(p.wait(20000), 0) << p.output();
  EXPECT_EQ(station_file_bytes(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(d / "ALE.DAT"));
  EXPECT_EQ(fs::file_size(d / "ALE.DAT"), 563872u);
  EXPECT_FALSE(fs::exists(d / "ALE.DAT.tmp"));
}

// On a disk of 9 MB (a private tmpfs) the daily files stop taking lines where less than the
// reserve for "ALE.DAT" (8 MB) would be left: a script whose 30,000 error lines (2.7 MB) are
// all shown leaves the files far smaller, and EXIT still saves "ALE.DAT". Skipped where no
// private mount can be made.
TEST(StationFiles, DailyFilesKeepTheDiskReserveForTheDatabase) {
  if (test::find_program("unshare").empty()) GTEST_SKIP() << "unshare is not installed";
  {
    ChildProcess probe({"/usr/bin/env", "unshare", "-rm", "sh", "-c", "mount -t tmpfs -o size=1m tmpfs /mnt"});
    if (probe.wait(10000) != 0) GTEST_SKIP() << "no private mount here: " << probe.output();
  }
  test::TempDir root;
  const fs::path dir = fs::path(root.path()) / "station";
  fs::create_directories(dir);
  std::string script;
  for (int i = 0; i < 30000; ++i) script += "NOSUCHCOMMAND" + std::to_string(i) + "\n";
  script += "EXIT\n";
  std::ofstream(fs::path(root.path()) / "CONFIG.DAT") << script;
  const std::string station = test::program_path("app/vesk-ale-headless");
  // In the namespace: the folder becomes the small disk, the script is copied in, the station
  // runs to its EXIT, and the sizes are printed before the disk goes with the namespace.
  ChildProcess p({"/usr/bin/env", "unshare", "-rm", "sh", "-c",
                  "mount -t tmpfs -o size=9m tmpfs \"$1\" && cp \"$2\" \"$1\"/ && \"$3\" --dir \"$1\" --audio-in null "
                  "--audio-out null > /dev/null; echo \"status $?\"; cat \"$1\"/owlog/* | wc -c; cat \"$1\"/dalog/* | wc -c; "
                  "wc -c < \"$1\"/ALE.DAT",
                  "sh", dir.string(), (fs::path(root.path()) / "CONFIG.DAT").string(), station});
  ASSERT_EQ(p.wait(120000), 0) << p.output();
  std::istringstream out(p.output());
  std::string word;
  int status = -1;
  long monitor = 0, frame = 0, database = 0;
  out >> word >> status >> monitor >> frame >> database;
  EXPECT_EQ(status, 0) << p.output();
  EXPECT_GT(monitor, 100000) << p.output();  // lines were filed until the reserve was reached
  EXPECT_LT(monitor, 1000000) << p.output();
  EXPECT_EQ(database, 563872) << p.output();
  std::printf("daily files: monitor %ld bytes, frame %ld bytes\n", monitor, frame);
}

// In a new folder the station makes its log folders; after a kill -9 the daily file holds
// every line the station had shown a second before, in the order shown.
TEST(StationFiles, KilledStationsDailyFileHoldsEveryLineShown) {
  test::TempDir root;
  const fs::path dir = fs::path(root.path()) / "new station";
  fs::create_directories(dir);
  std::ofstream script(dir / "CONFIG.DAT");
  for (int i = 10; i < 30; ++i) script << "MARK" << i << "\nDELAY 500\n";
  script.close();
  ChildProcess p(headless_argv(dir.string()));
  ASSERT_TRUE(p.wait_for_output("MARK10", 10000)) << p.output();
  EXPECT_TRUE(fs::is_directory(dir / "owlog"));
  EXPECT_TRUE(fs::is_directory(dir / "dalog"));
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_until(t0 + std::chrono::seconds(4));
  const std::string shown = p.output();
  std::this_thread::sleep_until(t0 + std::chrono::seconds(5));
  p.signal(SIGKILL);
  EXPECT_EQ(p.wait(5000), 128 + SIGKILL);

  std::string filed;
  for (const auto& e : fs::directory_iterator(dir / "owlog")) filed += station_file_bytes(e.path());
  // Every whole log line shown is in the file, in the same order.
  std::istringstream lines(shown.substr(0, shown.rfind('\n') + 1));
  std::string line;
  std::size_t at = 0;
  int marks = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] != '[') continue;  // status texts are printed, not logged
    marks += line.find("=> MARK") != std::string::npos;
    const std::size_t found = filed.find(line + "\n", at);
    ASSERT_NE(found, std::string::npos) << "not in the file, or out of order: " << line << "\n" << filed;
    at = found + line.size();
  }
  EXPECT_GE(marks, 4) << shown;
}

// A change made over the host port is on disk long before any orderly stop: the running
// station saves it by itself, and a kill after that save leaves the whole database with it.
// The client comes once the start-up has ended: a client's command turns the log's echo on,
// so one that came while the start-up still wrote its lines would receive them too.
TEST(StationFiles, AddOtherOverTheHostPortSurvivesAKill) {
  test::TempDir dir;
  const int port = test::free_tcp_port();
  ChildProcess p(headless_argv(dir.path(), {"-P" + std::to_string(port)}));
  ASSERT_TRUE(p.wait_for_output("headless station started", 30000)) << p.output();
  ASSERT_NE(p.output().find("TCP/IP HOST PORT LISTENING"), std::string::npos) << p.output();
  ChildProcess nc({"/usr/bin/env", "nc", "-N", "127.0.0.1", std::to_string(port)}, "CMD ADD OTHER K1ABC\n");
  ASSERT_EQ(nc.wait(10000), 0);
  ASSERT_EQ(nc.output(), "OK\n\r");
  // The save is the sign: the file is replaced whole (written aside, then renamed).
  const fs::path file = fs::path(dir.path()) / "ALE.DAT";
  auto saved_with_k1abc = [&] { return station_file_bytes(file).find(std::string("K1ABC") + '\0') != std::string::npos; };
  ASSERT_TRUE(test::wait_until(saved_with_k1abc, 60000, 50)) << p.output();
  p.signal(SIGKILL);
  EXPECT_EQ(p.wait(5000), 128 + SIGKILL);
  const std::string saved = station_file_bytes(file);
  EXPECT_EQ(saved.size(), 563872u);
  EXPECT_NE(saved.find(std::string("K1ABC") + '\0'), std::string::npos);
}

// Every change given to mmi-run is kept in the folder's ALE.DAT, as a station keeps it; lines
// ended by QUIT are not saved.
TEST(StationFiles, MmiRunKeepsEveryChange) {
  test::TempDir dir;
  auto mmi = [&](const std::string& lines) {
    ChildProcess p({test::program_path("tools/mmi-run"), "--dir", dir.path()}, lines);
    EXPECT_EQ(p.wait(20000), 0) << p.output();
    return p.output();
  };
  mmi("ADD OTHER K1ABC\nADD OWN W9XYZ\nADD CHANNEL 7102000\n");
  mmi("ADD OTHER K2QUIT\nQUIT\n");
  const std::string listed = mmi("OTHER\nOWN\nCHANNELS\n");
  EXPECT_NE(listed.find("K1ABC"), std::string::npos) << listed;
  EXPECT_NE(listed.find("W9XYZ"), std::string::npos) << listed;
  EXPECT_NE(listed.find("7102000"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("K2QUIT"), std::string::npos) << listed;
}

// A first station as the README leads to it: one start with the sample's MYCALL, then the
// sample with the real callsign and a channel taken out. The station lists and calls as the
// real callsign only, and scans only the channels written; its standard output prints a status
// line when the state changes, not at each channel of the scan.
TEST(StationFiles, SampleStartThenTheRealCallsignCallsAsTheRealCallsignOnly) {
  test::TempDir dir;
  const fs::path d(dir.path());
  fs::copy_file(fs::path(VESK_SOURCE_DIR) / "stations/sample/CONFIG.DAT", d / "CONFIG.DAT");
  {
    ChildProcess p(headless_argv(dir.path()));
    ASSERT_TRUE(p.wait_for_output("headless station started", 10000)) << p.output();
    p.signal(SIGTERM);
    ASSERT_EQ(p.wait(20000), 0) << p.output();
    ASSERT_NE(station_file_bytes(d / "ALE.DAT").find(std::string("MYCALL") + '\0'), std::string::npos);
  }
  std::string config = station_file_bytes(d / "CONFIG.DAT");
  config.replace(config.find("ADD OWN MYCALL"), 14, "ADD OWN K1ABC");
  config.erase(config.find("ADD CHANNEL 14109000\n"), 21);
  std::ofstream(d / "CONFIG.DAT") << config;

  const int port = test::free_tcp_port();
  const std::string wav = (d / "air.wav").string();
  ChildProcess p({test::program_path("app/vesk-ale-headless"), "--dir", dir.path(), "--audio-in", "null", "--audio-out",
                  "wav:" + wav, "-P" + std::to_string(port)});
  ASSERT_TRUE(p.wait_for_output("headless station started", 10000)) << p.output();
  ChildProcess nc({"/usr/bin/env", "nc", "-N", "127.0.0.1", std::to_string(port)},
                  "CMD OWN\nCMD CHANNELS\nCMD ADD OTHER BRAVO\nCMD CALL BRAVO\n");
  ASSERT_EQ(nc.wait(20000), 0);
  const std::string listed = nc.output();
  EXPECT_NE(listed.find("00 K1ABC           01 ..............."), std::string::npos) << listed;
  EXPECT_EQ(listed.find("MYCALL"), std::string::npos) << listed;
  EXPECT_NE(listed.find("02 10145500 Hz USB 10145500 Hz USB BX  0001 000 K1ABC "), std::string::npos) << listed;
  EXPECT_EQ(listed.find("14109000"), std::string::npos) << listed;
  ASSERT_TRUE(p.wait_for_output("STATUS 1: WAIT RESP", 30000)) << p.output();
  p.signal(SIGTERM);
  ASSERT_EQ(p.wait(20000), 0) << p.output();
  const std::string out = p.output();
  std::size_t channel_lines = 0;
  for (std::size_t at = out.find("STATUS 0: "); at != std::string::npos; at = out.find("STATUS 0: ", at + 1)) ++channel_lines;
  EXPECT_LE(channel_lines, 4u) << out;

  ChildProcess decode({test::program_path("tools/ale-wav"), "decode", wav});
  ASSERT_EQ(decode.wait(20000), 0) << decode.output();
  EXPECT_NE(decode.output().find(" TIS K1A "), std::string::npos) << decode.output();
  EXPECT_NE(decode.output().find(" DATA BC@ "), std::string::npos) << decode.output();
  EXPECT_EQ(decode.output().find("MYC"), std::string::npos) << decode.output();
}

// The example station's start-up script, run at five starts, leaves its three channels.
TEST(StationFiles, FiveStartsWithTheExampleScriptLeaveThreeChannels) {
  test::TempDir dir;
  fs::copy_file(fs::path(VESK_SOURCE_DIR) / "stations/alfa/CONFIG.DAT", fs::path(dir.path()) / "CONFIG.DAT");
  for (int start = 0; start < 5; ++start) {
    ChildProcess p(headless_argv(dir.path()));
    ASSERT_TRUE(p.wait_for_output("headless station started", 10000)) << p.output();
    p.signal(SIGTERM);
    ASSERT_EQ(p.wait(20000), 0) << p.output();
  }
  const std::string image = station_file_bytes(fs::path(dir.path()) / "ALE.DAT");
  ASSERT_EQ(image.size(), 563872u);
  int in_use = 0;
  for (int n = 1; n <= 256; ++n) in_use += image[static_cast<std::size_t>(n) * 72 + 4] == 1;
  EXPECT_EQ(in_use, 3);
}

// ALSA's "null" capture device hands out silence as fast as it is read: it is paced to real
// time, and its error lines are not repeated.
TEST(StationFiles, NullCaptureDeviceDoesNotFloodTheLog) {
  test::TempDir dir;
  ChildProcess p({test::program_path("app/vesk-ale-headless"), "--dir", dir.path(), "--audio-in", "alsa:null",
                  "--audio-out", "null"});
  ASSERT_TRUE(p.wait_for_output("headless station started", 10000)) << p.output();
  std::this_thread::sleep_for(std::chrono::seconds(20));
  const std::string out = p.output();
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(20000), 0);
  const std::string after_start = out.substr(out.find("headless station started"));
  EXPECT_LT(std::count(after_start.begin(), after_start.end(), '\n'), 10) << after_start;
  std::size_t soundcard = 0;
  for (std::size_t at = out.find("[SOUNDCARD: "); at != std::string::npos; at = out.find("[SOUNDCARD: ", at + 1)) ++soundcard;
  EXPECT_LT(soundcard, 10u) << out;
}

}  // namespace
}  // namespace vesk
