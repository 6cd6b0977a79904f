// File transfer between whole stations on the simulated ether: after ALFA links with BRAVO,
// "DBMFTP BRAVO FILE" and the file dialog's send request carry a 14 kB file as DBM blocks; it
// arrives byte for byte in BRAVO's download folder, plain and enciphered, and ALFA logs
// BRAVO's report. A name BRAVO refuses, and a file too large to send, are refused aloud. With
// the dialog's modem path the file goes as one FED-STD-1052 message; when BRAVO is off the
// air the message is reported failed and BRAVO's download folder stays empty. A longer file
// ends saved or failed on both stations, and its rate follows a channel that fades and
// recovers. Files sent both ways at nearly the same moment both arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "db/log.h"
#include "db/options.h"
#include "platform/station.h"
#include "sim/multi_station.h"
#include "tests/sim/sim_run.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kKeys[24] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98,
                               0x76, 0x54, 0x32, 0x10, 0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};

class FileTransferSimTest : public ::testing::Test {
 protected:
  // `channels`: the scanned channels' lines; `more`: further settings of both stations.
  void stations(bool secure, const std::string& channels = "ADD CHANNEL 7000000\n",
                const std::function<void()>& more = {}) {
    const auto set_up = [secure, more] {
      db_set_transfer_keys(kKeys);
      db_set_secure_transfers(secure ? 1 : 0);
      if (more) more();
    };
    test::make_station_folder(a(), set_up, "ADD OWN ALFA\n" + channels + "ADD OTHER BRAVO\nENABLE SCANNING\n");
    test::make_station_folder(b(), set_up, "ADD OWN BRAVO\n" + channels + "ADD OTHER ALFA\nENABLE SCANNING\n");
    fs::create_directories(b() / "download");
  }
  fs::path a() const { return fs::path(root_.path()) / "a"; }
  fs::path b() const { return fs::path(root_.path()) / "b"; }
  std::string put_file(const std::string& name, std::size_t size) const {
    std::mt19937 rng(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    std::ofstream(a() / name, std::ios::binary) << bytes;
    return bytes;
  }
  // Runs ALFA and BRAVO (`bravo_on`: BRAVO is in the run); `received` gets the files in
  // BRAVO's folder at the end, by name, also when BRAVO was switched off during the run.
  // `snr_from` changes the SNR during the run; `watch` is called after each station's step.
  test::SimRun run(int seconds, const std::vector<SimCommand>& commands, std::map<std::string, std::string>* received,
                   double snr_db = 10, bool bravo_on = true, const std::map<int64_t, double>& snr_from = {},
                   const SimStep& watch = {}) {
    SimOptions o;
    o.snr_from_ms = snr_from;
    o.stations = {{"ALFA", a().string()}};
    if (bravo_on) o.stations.push_back({"BRAVO", b().string()});
    o.channel = channel_;
    o.snr_db = snr_db;
    o.seed = seed_;
    o.duration_ms = seconds * 1000LL;
    o.commands = commands;
    // BRAVO's scratch folder stays until the run's end, after a QUIT too; ALFA reads it there.
    auto bravo_dir = std::make_shared<fs::path>();
    const SimStep on_step = [bravo_dir, watch](int64_t now, const std::string& who) {
      if (who == "BRAVO" && bravo_dir->empty()) *bravo_dir = station().dir();
      if (watch) watch(now, who);
    };
    return test::sim_collect(o, [received, bravo_dir](const std::string& who) {
      if (who != "ALFA" || received == nullptr) return;
      // ALFA's own download folder, under "alfa/".
      if (fs::is_directory(station().dir() / "download"))
        for (const auto& e : fs::directory_iterator(station().dir() / "download")) {
          std::ifstream in(e.path(), std::ios::binary);
          (*received)["alfa/download/" + e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
      if (bravo_dir->empty()) return;
      for (const auto& e : fs::recursive_directory_iterator(*bravo_dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        (*received)[fs::relative(e.path(), *bravo_dir).string()] = std::string(std::istreambuf_iterator<char>(in), {});
      }
    }, on_step);
  }
  std::string channel_ = "awgn";
  uint64_t seed_ = 1;
  // The data-link dialog's OK on both stations: FED-STD-1052, the modem in the sound path while
  // linked.
  static std::vector<SimCommand> data_link_linked() {
    return {{1000, "ALFA", "@MIL110OPTIONS 1 1"}, {1000, "BRAVO", "@MIL110OPTIONS 1 1"}};
  }
  // `size` bytes holding every byte value, in a different order in each 256.
  static std::string binary_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 37 + i / 256) & 0xFF);
    return bytes;
  }
  void transfer_14k(bool secure) {
    stations(secure);
    const std::string sent = put_file("FILE.BIN", 14000);
    std::map<std::string, std::string> got;
    const test::SimRun r = run(1600,
                               {{10000, "ALFA", "CALL BRAVO"},
                                {30000, "ALFA", "DBMFTP BRAVO FILE.BIN"},
                                {31000, "ALFA", kSimSendFile}},
                               &got);
    EXPECT_EQ(r.count_of("ALFA", "[LOCAL][SENDING] FILE.BIN"), 1) << r.text;
    EXPECT_EQ(r.count_of("BRAVO", "[LOCAL][SAVED] download/FILE.BIN"), 1) << r.text;
    EXPECT_EQ(r.count_of("ALFA", "[REMOTE][TRANSFER] OK download/FILE.BIN"), 1);
    ASSERT_EQ(got.count("download/FILE.BIN"), 1u);
    EXPECT_TRUE(got["download/FILE.BIN"] == sent) << "the received file differs";
    EXPECT_TRUE(r.keyings_released());
  }
  test::TempDir root_;
};

TEST_F(FileTransferSimTest, PlainFileArrivesWhole) { transfer_14k(false); }
TEST_F(FileTransferSimTest, EncipheredFileArrivesWhole) { transfer_14k(true); }

TEST_F(FileTransferSimTest, RefusedNamesAndFilesTooLarge) {
  stations(false);
  put_file("X..Y", 100);
  put_file("BIG.BIN", 600000);
  std::map<std::string, std::string> got;
  const test::SimRun r = run(120,
                             {{10000, "ALFA", "CALL BRAVO"},
                              {30000, "ALFA", "DBMFTP BRAVO BIG.BIN"},
                              {31000, "ALFA", kSimSendFile},
                              {32000, "ALFA", "DBMFTP BRAVO X..Y"},
                              {33000, "ALFA", kSimSendFile}},
                             &got);
  // Refused as DBMFTP names it, the size given the limit (the largest file that fits a frame
  // beside the name): nothing is prepared, and the send asked for after it sends nothing.
  EXPECT_EQ(r.count_of("ALFA",
                       "[MMI ERROR: FILE NOT PREPARED FOR TRANSFER => BIG.BIN (it holds 600000 bytes, more than 499989)]"),
            1)
      << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[LOCAL][SENDING] BIG.BIN"), 0);
  EXPECT_EQ(r.count_of("BRAVO", "[LOCAL]FTP file name refused"), 1) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[REMOTE][TRANSFER] FAIL "), 1);
  for (const auto& [name, bytes] : got) EXPECT_EQ(name.rfind("download/", 0), std::string::npos) << name;
}

// Two files sent within a second of each other both arrive, and both reports come back. Names
// keep their case: one given as it is on disk, one typed in capitals for a file whose name
// differs only in case (the one file of that name is taken).
TEST_F(FileTransferSimTest, TwoFilesBackToBackArriveUnderTheirOwnNames) {
  stations(false);
  const std::string first = put_file("m1.txt", 300);
  std::ofstream(a() / "Mixed.Bin", std::ios::binary) << binary_bytes(400);
  std::map<std::string, std::string> got;
  const test::SimRun r = run(260,
                             {{10000, "ALFA", "CALL BRAVO"},
                              {40000, "ALFA", "DBMFTP BRAVO m1.txt"},
                              {40000, "ALFA", kSimSendFile},
                              {40500, "ALFA", "DBMFTP BRAVO MIXED.BIN"},
                              {40500, "ALFA", kSimSendFile}},
                             &got, 15);
  EXPECT_EQ(r.count_of("BRAVO", "[LOCAL][SAVED] download/m1.txt"), 1) << r.text;
  EXPECT_EQ(r.count_of("BRAVO", "[LOCAL][SAVED] download/Mixed.Bin"), 1) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[REMOTE][TRANSFER] OK download/m1.txt"), 1);
  EXPECT_EQ(r.count_of("ALFA", "[REMOTE][TRANSFER] OK download/Mixed.Bin"), 1);
  EXPECT_EQ(r.count("FAIL"), 0) << r.text;
  EXPECT_TRUE(got["download/m1.txt"] == first) << "the first file differs";
  EXPECT_TRUE(got["download/Mixed.Bin"] == binary_bytes(400)) << "the second file differs";
  EXPECT_TRUE(r.keyings_released());
}

// A file longer than the send queue can take at the DBM frame time is refused whole: the
// refusal is the one line logged, and nothing goes on the air.
TEST_F(FileTransferSimTest, AFileTheSendQueueCannotTakeSendsNothing) {
  stations(false);
  put_file("LARGE.BIN", 20000);
  const test::SimRun r = run(75, {{10000, "ALFA", "CALL BRAVO"}, {40000, "ALFA", "DBMFTP BRAVO LARGE.BIN"},
                                  {40000, "ALFA", kSimSendFile}},
                             nullptr);
  ASSERT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[DATA ERROR: MESSAGE OF 140 BLOCKS REFUSED, 100 SEND QUEUE ENTRIES FREE]"), 1)
      << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[SENDING]"), 0);
  EXPECT_EQ(r.count("PTT now ACTIVE", 40), 0) << r.text;
  EXPECT_EQ(r.count("[MSG SENT]"), 0);
}

// The file also holds the modem's end-of-message pattern (4B 65 A5 B2) on byte boundaries and
// shifted by each of 1 to 7 bits, alone and followed by zeros: it is data, and ends nothing.
TEST_F(FileTransferSimTest, OverTheDataLinkAFileArrivesByteIdentical) {
  stations(false);
  std::string sent = binary_bytes(4096);
  const uint64_t pattern = 0xB2A5654Bu;  // the bytes 4B 65 A5 B2, first byte lowest
  for (int shift = 0; shift < 8; ++shift) {
    const uint64_t bits = pattern << shift;
    const std::size_t at = 300 + 400 * static_cast<std::size_t>(shift);
    for (std::size_t i = 0; i < 5; ++i) sent[at + i] = static_cast<char>(bits >> (8 * i));
    for (std::size_t i = 5; i < 40; ++i) sent[at + i] = '\0';
  }
  std::ofstream(a() / "BINARY.BIN", std::ios::binary) << sent;
  std::vector<SimCommand> commands = data_link_linked();
  commands.insert(commands.end(), {{10000, "ALFA", "CALL BRAVO"},
                                   {30000, "ALFA", "DBMFTP BRAVO BINARY.BIN"},
                                   {31000, "ALFA", kSimSendFileModem}});
  std::map<std::string, std::string> got;
  const test::SimRun r = run(420, commands, &got, 15);
  ASSERT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[LOCAL][SENDING] BINARY.BIN"), 1) << r.text;
  EXPECT_NE(r.at("ALFA", "[FS-1052 Message Confirm ID 0 BRAVO]"), -1) << r.text;
  EXPECT_EQ(r.count_of("BRAVO", "[LOCAL][SAVED] download/BINARY.BIN"), 1) << r.text;
  // BRAVO's report comes back over the data link to the station that sent the file.
  EXPECT_EQ(r.count_of("ALFA", "[REMOTE][TRANSFER] OK download/BINARY.BIN"), 1) << r.text;
  EXPECT_EQ(r.count("FS-1052 Message ID"), 0);  // nothing failed
  ASSERT_EQ(got.count("download/BINARY.BIN"), 1u);
  EXPECT_TRUE(got["download/BINARY.BIN"] == sent) << "the received file differs";
  EXPECT_TRUE(r.keyings_released());
}

// Both stations send a 5,000-byte file over the data link, the second 0, 1 or 3 s after the
// first: both files arrive whole, both senders read the other's OK report, nothing fails, and
// the data link falls quiet once the last message is confirmed (stations that keyed in step on
// every retry failed both transfers; reports left waiting held the channel until the link's
// inactivity timeout and then failed; with random contents and the example stations' three
// channels the reports' announcements crossed and each station heard the other's: both answered
// as receivers and waited, and the link's inactivity timeout failed both delivered files).
TEST_F(FileTransferSimTest, OverTheDataLinkFilesCrossingBothEndWell) {
  for (const int offset_ms : {0, 1000, 3000}) {
    SCOPED_TRACE(offset_ms);
    fs::remove_all(a());
    fs::remove_all(b());
    stations(false, "ADD CHANNEL 7000000\nADD CHANNEL 10145000\nADD CHANNEL 14109000\n");
    fs::create_directories(a() / "download");
    std::mt19937 rng(5000);
    std::string to_bravo(5000, '\0'), to_alfa(5000, '\0');
    for (char& c : to_bravo) c = static_cast<char>(rng());
    for (char& c : to_alfa) c = static_cast<char>(rng());
    std::ofstream(a() / "A2B.BIN", std::ios::binary) << to_bravo;
    std::ofstream(b() / "B2A.BIN", std::ios::binary) << to_alfa;
    std::vector<SimCommand> commands = data_link_linked();
    commands.insert(commands.end(), {{10000, "ALFA", "CALL BRAVO"},
                                     {30000, "ALFA", "DBMFTP BRAVO A2B.BIN"},
                                     {31000, "ALFA", kSimSendFileModem},
                                     {30000 + offset_ms, "BRAVO", "DBMFTP ALFA B2A.BIN"},
                                     {31000 + offset_ms, "BRAVO", kSimSendFileModem}});
    std::map<std::string, std::string> got;
    const test::SimRun r = run(900, commands, &got, 15);
    ASSERT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
    EXPECT_EQ(r.count_of("BRAVO", "[LOCAL][SAVED] download/A2B.BIN"), 1) << r.text;
    EXPECT_EQ(r.count_of("ALFA", "[LOCAL][SAVED] download/B2A.BIN"), 1) << r.text;
    EXPECT_EQ(r.count_of("ALFA", "[REMOTE][TRANSFER] OK download/A2B.BIN"), 1) << r.text;
    EXPECT_EQ(r.count_of("BRAVO", "[REMOTE][TRANSFER] OK download/B2A.BIN"), 1) << r.text;
    EXPECT_EQ(r.count("FS-1052 Message ID"), 0) << r.text;  // nothing failed
    EXPECT_EQ(r.count("[TRANSFER] FAIL"), 0);
    EXPECT_TRUE(got["download/A2B.BIN"] == to_bravo) << "the file BRAVO received differs";
    EXPECT_TRUE(got["alfa/download/B2A.BIN"] == to_alfa) << "the file ALFA received differs";
    // The files and both reports are four messages, each confirmed once.
    double last_confirm = -1;
    for (const std::string& l : r.lines)
      if (l.find("[FS-1052 Message Confirm ID") != std::string::npos) last_confirm = std::atof(l.c_str());
    EXPECT_EQ(r.count("[FS-1052 Message Confirm ID"), 4) << r.text;
    // Within a minute of the last confirmation the data link is done: nothing more goes out.
    EXPECT_EQ(r.count("PTT now ACTIVE", last_confirm + 60), 0) << r.text;
    EXPECT_TRUE(r.keyings_released());
  }
}

TEST_F(FileTransferSimTest, OverTheDataLinkALongTransferEndsSavedOrFailedOnBothStations) {
  // A file of several full series: at 19 dB frames are lost and their gaps close later; when
  // the channel dies during the transfer both stations report the message failed (BRAVO when its
  // link timer runs out, ALFA when its drawn retry waits have run out, at about 14 minutes).
  // On a CCIR poor channel frames are lost in the fades and the rate steps down and up.
  struct Case {
    const char* what;
    const char* channel;
    uint64_t seed;
    std::map<int64_t, double> snr_from;
    bool saved;
    int seconds;
  };
  const Case cases[] = {{"19 dB", "awgn", 1, {{0, 19}}, true, 900},
                        {"CCIR poor, 20 dB", "poor", 3, {{0, 20}}, true, 700},
                        {"the channel dies at 150 s", "awgn", 1, {{0, 25}, {150000, -30}}, false, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    channel_ = c.channel;
    seed_ = c.seed;
    fs::remove_all(a());
    fs::remove_all(b());
    stations(false);
    const std::string sent = put_file("FILE.BIN", 60000);
    std::vector<SimCommand> commands = data_link_linked();
    commands.insert(commands.end(), {{10000, "ALFA", "CALL BRAVO"},
                                     {30000, "ALFA", "DBMFTP BRAVO FILE.BIN"},
                                     {31000, "ALFA", kSimSendFileModem}});
    std::map<std::string, std::string> got;
    const test::SimRun r = run(c.seconds, commands, &got, 25, true, c.snr_from);
    if (c.saved) {
      EXPECT_EQ(r.count_of("BRAVO", "[LOCAL][SAVED] download/FILE.BIN"), 1) << r.text;
      EXPECT_EQ(r.count_of("ALFA", "[FS-1052 Message Confirm ID 0 BRAVO]"), 1);
      ASSERT_EQ(got.count("download/FILE.BIN"), 1u);
      EXPECT_TRUE(got["download/FILE.BIN"] == sent) << "the received file differs";
      EXPECT_EQ(r.count("FS-1052 Message ID"), 0);
    } else {
      EXPECT_EQ(r.count_of("ALFA", "[FS-1052 Message ID 0 failed BRAVO]"), 1) << r.text;
      EXPECT_EQ(r.count_of("BRAVO", "[FS-1052 Message ID 0 failed ALFA]"), 1) << r.text;
      EXPECT_EQ(r.count("[SAVED]"), 0);
    }
  }
}

// A transfer of several series shows how far it has got at both ends as it goes: a line per
// acknowledged series at the sender (bytes acknowledged of the message's), a line per series
// received short of the end at the receiver, and the window's status text at both, cleared at
// the end. The confirmation says what was confirmed: the message, its size, and that the file's
// fate is the receiver's report's to tell. (A 60 kB transfer showed nothing at either station
// between its start and its end.) 4800S and frames of 56 bytes: five series in about two minutes.
TEST_F(FileTransferSimTest, OverTheDataLinkBothEndsShowHowFarATransferHasGot) {
  stations(false, "ADD CHANNEL 7000000\n", [] {
    int32_t p[10];
    db_get_m110_params(p);
    p[3] = 13;  // ARQ exchanges at 4800S
    p[4] = 56;  // bytes a frame: 255 frames, 14,280 bytes a series
    db_set_m110_params(p);
  });
  const std::string sent = put_file("FILE.BIN", 60000);
  std::vector<SimCommand> commands = data_link_linked();
  commands.insert(commands.end(), {{10000, "ALFA", "CALL BRAVO"},
                                   {30000, "ALFA", "DBMFTP BRAVO FILE.BIN"},
                                   {31000, "ALFA", kSimSendFileModem}});
  // Each station's status texts as they change.
  auto shown = std::make_shared<std::map<std::string, std::vector<std::string>>>();
  const SimStep watch = [shown](int64_t, const std::string& who) {
    std::vector<std::string>& texts = (*shown)[who];
    const std::string t = display_status_texts().transfer;
    if (texts.empty() || texts.back() != t) texts.push_back(t);
  };
  std::map<std::string, std::string> got;
  const test::SimRun r = run(400, commands, &got, 30, true, {}, watch);
  ASSERT_EQ(r.count_of("BRAVO", "[LOCAL][SAVED] download/FILE.BIN"), 1) << r.text;
  EXPECT_TRUE(got["download/FILE.BIN"] == sent) << "the received file differs";
  // The message: the file frame (its type, name, NUL, bytes and CRC).
  const int total = 1 + 8 + 1 + 60000 + 2;
  const double confirmed = r.at("ALFA", "[FS-1052 Message Confirm ID 0 BRAVO] message of " + std::to_string(total) +
                                            " bytes received by BRAVO (a file: BRAVO's report says whether it was saved)");
  ASSERT_NE(confirmed, -1) << r.text;
  struct End {
    const char* who;
    std::string line;    // the progress line up to its count
    std::string after;   // what follows the count
    std::string status;  // the status text up to its count
  };
  const End ends[] = {{"ALFA", "[FS-1052 Sending ID 0 BRAVO: ", " bytes acknowledged]", "FS-1052 TX "},
                      {"BRAVO", "[FS-1052 Receiving ALFA: ", " bytes received]", "FS-1052 RX "}};
  const std::string of = " of " + std::to_string(total);
  for (const End& e : ends) {
    SCOPED_TRACE(e.who);
    std::vector<int> done;
    for (const std::string& l : r.lines) {
      const auto at = l.find(e.line);
      if (l.find(std::string(" ") + e.who + " ") == std::string::npos || at == std::string::npos) continue;
      EXPECT_LT(std::atof(l.c_str()), confirmed);
      const std::string rest = l.substr(at + e.line.size());
      done.push_back(std::atoi(rest.c_str()));
      EXPECT_NE(rest.find(of + e.after), std::string::npos) << l;
    }
    // Five series: four reported on the way, the last one is the end.
    EXPECT_GE(done.size(), 3u) << r.text;
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(std::adjacent_find(done.begin(), done.end()), done.end());
    ASSERT_FALSE(done.empty());
    EXPECT_GT(done.front(), 0);
    EXPECT_LT(done.back(), total);
    // The status showed each count and was cleared at the end.
    const std::vector<std::string>& texts = (*shown)[e.who];
    for (const int d : done)
      EXPECT_NE(std::find(texts.begin(), texts.end(), e.status + std::to_string(d) + "/" + std::to_string(total)),
                texts.end())
          << d;
    EXPECT_EQ(texts.back(), "");
  }
  EXPECT_EQ(r.count("FS-1052 Message ID"), 0);  // nothing failed
}

TEST_F(FileTransferSimTest, OverTheDataLinkTheRateFollowsAChannelThatFadesAndRecovers) {
  // 25 dB, 5 dB from 250 s to 550 s, 25 dB again: ALFA's modem pane shows the rate of each
  // transmission; it steps down in the fade and up again after it, and the file arrives.
  stations(false);
  const std::string sent = put_file("FILE.BIN", 60000);
  std::vector<SimCommand> commands = data_link_linked();
  commands.insert(commands.end(), {{10000, "ALFA", "CALL BRAVO"},
                                   {30000, "ALFA", "DBMFTP BRAVO FILE.BIN"},
                                   {31000, "ALFA", kSimSendFileModem}});
  struct Shown {
    double at;
    std::string text;
  };
  auto shown = std::make_shared<std::vector<Shown>>();
  const SimStep watch = [shown](int64_t now, const std::string& who) {
    if (who != "ALFA") return;
    const std::string tx = display_status_texts().modem_tx;
    if (!tx.empty() && (shown->empty() || shown->back().text != tx)) shown->push_back({now / 1000.0, tx});
  };
  std::map<std::string, std::string> got;
  const test::SimRun r = run(1500, commands, &got, 25, true, {{250000, 5}, {550000, 25}}, watch);
  EXPECT_EQ(r.count_of("BRAVO", "[LOCAL][SAVED] download/FILE.BIN"), 1) << r.text;
  ASSERT_EQ(got.count("download/FILE.BIN"), 1u);
  EXPECT_TRUE(got["download/FILE.BIN"] == sent) << "the received file differs";
  auto bps = [](const std::string& text) { return std::atoi(text.c_str() + 3); };  // "TX 600 BPS SHORT"
  // A step down is a transmission slower than the one before it; a series that started just
  // after the fade began was still chosen on the acknowledgements of the good channel.
  int steps_down_in_fade = 0, previous = 0, lowest_in_fade = 1 << 20, after = 0;
  std::string texts;
  for (const Shown& s : *shown) {
    texts += std::to_string(static_cast<int>(s.at)) + " " + s.text + "\n";
    EXPECT_NE(s.text.find(" BPS "), std::string::npos) << s.text;
    const int rate = bps(s.text);
    if (s.at > 250 && s.at < 550 && rate < previous) ++steps_down_in_fade;
    if (s.at > 300 && s.at < 550) lowest_in_fade = std::min(lowest_in_fade, rate);
    if (s.at > 550) after = std::max(after, rate);
    previous = rate;
  }
  EXPECT_GT(steps_down_in_fade, 0) << texts;
  EXPECT_GT(after, lowest_in_fade) << texts;
}

// With the TWX mode off the serial-tone modem is never in the sound path: a file sent on the
// modem path fails at once with that reason, and no call is placed for it (it linked and then
// held the link for half an hour of retries that never went out).
TEST_F(FileTransferSimTest, WithTheModemOutOfTheSoundPathAFileOnItFailsAtOnce) {
  stations(false);
  put_file("X.BIN", 500);
  std::map<std::string, std::string> got;
  const test::SimRun r = run(60, {{10000, "ALFA", "DBMFTP BRAVO X.BIN"}, {11000, "ALFA", kSimSendFileModem}}, &got);
  EXPECT_EQ(r.count_of("ALFA",
                       "[LOCAL][ERROR] FTP file not sent: SERIAL-TONE MODEM NOT IN THE SOUND PATH (TWX MODE OFF) X.BIN"),
            1)
      << r.text;
  EXPECT_EQ(r.count("[SENDING]"), 0);
  EXPECT_EQ(r.count("[LINKED  ]"), 0) << r.text;
  EXPECT_EQ(r.count("PTT now ACTIVE", 5), 0) << r.text;
}

// The TWX mode turned off while a file is on its way over the data link: the modem can no
// longer send, so the transfer ends at once with the reason, both stations report the message
// failed, and the ALE link is cleared (it held the link through half an hour of retries that
// never went out). The same when the modem options' OK is typed at the headless station.
TEST_F(FileTransferSimTest, TheModemTakenOutOfTheSoundPathDuringATransferEndsItAtOnce) {
  stations(false);
  put_file("FILE.BIN", 30000);
  std::vector<SimCommand> commands = data_link_linked();
  commands.insert(commands.end(), {{10000, "ALFA", "CALL BRAVO"},
                                   {30000, "ALFA", "DBMFTP BRAVO FILE.BIN"},
                                   {31000, "ALFA", kSimSendFileModem},
                                   {70000, "ALFA", "@MIL110OPTIONS 1 0"}});
  std::map<std::string, std::string> got;
  const test::SimRun r = run(200, commands, &got, 25);
  ASSERT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
  const double ended = r.at(
      "ALFA", "[FS-1052 ERROR: SERIAL-TONE MODEM NOT IN THE SOUND PATH (TWX MODE OFF): TRANSFER WITH BRAVO ENDED, LINK CLEARED]");
  ASSERT_NE(ended, -1) << r.text;
  EXPECT_LT(ended, 72);
  const double failed = r.at("ALFA", "[FS-1052 Message ID 0 failed BRAVO]");
  ASSERT_NE(failed, -1) << r.text;
  EXPECT_LT(failed, ended + 5);
  // The link is cleared, and BRAVO, which was receiving, reports its message lost.
  EXPECT_NE(r.at("BRAVO", "failed ALFA]"), -1) << r.text;
  EXPECT_EQ(r.count("[LINKED  ]", ended), 0);
  EXPECT_EQ(r.count("Message Confirm"), 0);
  EXPECT_EQ(r.count("[SAVED]"), 0);
  // ALFA's modem sent nothing more after the end, and ALFA went back to scanning within a minute.
  EXPECT_EQ(r.count_of("ALFA", "SERIAL-TONE MODEM NOT IN THE SOUND PATH (TWX MODE), TRANSMISSION NOT SENT"), 0) << r.text;
  EXPECT_EQ(r.count("PTT now ACTIVE", ended + 60), 0) << r.text;
}

// A file and a text waiting behind it on the data link fail together when the modem is taken
// out of the sound path: each failure names its own message (both said "Message ID 0").
TEST_F(FileTransferSimTest, MessagesThatFailTogetherAreEachNamedByTheirOwnNumber) {
  stations(false);
  put_file("FILE.BIN", 30000);
  std::ofstream(a() / "NOTE.TXT") << "A NOTE BEHIND THE FILE\n";
  std::vector<SimCommand> commands = data_link_linked();
  commands.insert(commands.end(), {{10000, "ALFA", "CALL BRAVO"},
                                   {30000, "ALFA", "DBMFTP BRAVO FILE.BIN"},
                                   {31000, "ALFA", kSimSendFileModem},
                                   {40000, "ALFA", "@MIL110 BRAVO NOTE.TXT"},
                                   {70000, "ALFA", "@MIL110OPTIONS 1 0"}});
  const test::SimRun r = run(200, commands, nullptr, 25);
  ASSERT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[FS-1052 Message ID 0 failed BRAVO]"), 1) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[FS-1052 Message ID 1 failed BRAVO]"), 1) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[FS-1052 Message ID "), 2) << r.text;
  EXPECT_EQ(r.count("Message Confirm"), 0) << r.text;
  EXPECT_EQ(r.count_of("BRAVO", "A NOTE BEHIND THE FILE"), 0) << r.text;
}

TEST_F(FileTransferSimTest, OverTheDataLinkAPeerOffTheAirFailsTheTransferAloud) {
  struct Case {
    const char* what;
    bool bravo_on;
    std::vector<SimCommand> commands;
  };
  const std::vector<Case> cases = {
      // BRAVO is switched off while the file is on its way: the link's retries run out (each
      // after a drawn wait of 48.8 to 78.8 s: ALFA fails at about 14 minutes).
      {"switched off during the transfer", true,
       {{10000, "ALFA", "CALL BRAVO"}, {30000, "ALFA", "DBMFTP BRAVO BINARY.BIN"}, {31000, "ALFA", kSimSendFileModem},
        {45000, "BRAVO", "QUIT"}}},
      // BRAVO is not on the air at all: the send places the call itself, and the call fails.
      {"off from the start", false, {{10000, "ALFA", "DBMFTP BRAVO BINARY.BIN"}, {11000, "ALFA", kSimSendFileModem}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(a());
    fs::remove_all(b());
    stations(false);
    std::ofstream(a() / "BINARY.BIN", std::ios::binary) << binary_bytes(4096);
    std::vector<SimCommand> commands = data_link_linked();
    commands.insert(commands.end(), c.commands.begin(), c.commands.end());
    std::map<std::string, std::string> got;
    const test::SimRun r = run(1000, commands, &got, 15, c.bravo_on);
    EXPECT_EQ(r.count_of("ALFA", "[LOCAL][SENDING] BINARY.BIN"), 1) << r.text;
    EXPECT_EQ(r.count_of("ALFA", "[FS-1052 Message ID 0 failed BRAVO]"), 1) << r.text;
    EXPECT_EQ(r.count("FS-1052 Message Confirm"), 0);
    EXPECT_EQ(r.count("[REMOTE][TRANSFER]"), 0);
    EXPECT_EQ(r.count("[SAVED]"), 0);
    for (const auto& [name, bytes] : got) EXPECT_EQ(name.rfind("download/", 0), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace vesk
