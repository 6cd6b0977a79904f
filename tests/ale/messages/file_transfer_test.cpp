// File transfer: the frame, the sender's size checks, and the receiver's checks of what
// arrives (CRC, layout, name) with the reports it queues.
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ale/engine/requests.h"
#include "ale/frames/pid_dispatch.h"
#include "ale/messages/file_transfer.h"
#include "ale/messages/send_queue.h"
#include "ale/messages/transfer_cipher.h"
#include "db/crc16.h"
#include "tests/ale/messages/message_fixture.h"

namespace vesk::test {
namespace {

namespace fs = std::filesystem;

int32_t crc_of(const std::vector<uint8_t>& bytes) {
  int32_t crc;
  crc16_init(&crc);
  for (uint8_t b : bytes) crc16_update_byte(b, &crc);
  return crc & 0xFFFF;
}

class FileTransferTest : public MessageStationTest {
 protected:
  FileTransferTest() {
    api_queue_create();
    dtm_dbm_queues_init();  // the send queues a file must fit
    fs::create_directories(fs::path(dir_.path()) / "download");
  }
  // Handles a file-send request for `path` to B2 as the engine does.
  static void send(const std::string& path) { xfer_send_file("B2", path); }
  // The data requests posted since the last call: their total payload bytes (-1: none).
  static long posted_bytes() {
    long total = -1;
    EngineRequest r;
    while (api_take_request(&r))
      if (const auto* d = std::get_if<QueueData>(&r); d != nullptr && d->blocks == DataBlocks::Dbm)
        total = std::max(total, 0L) + static_cast<long>(d->data.size());
    return total;
  }
  std::string file(const std::string& name, std::size_t size) const {
    const fs::path p = fs::path(dir_.path()) / name;
    std::ofstream(p, std::ios::binary) << std::string(size, 'x');
    return p.string();
  }
  static void receive(std::vector<uint8_t> frame, bool fix_crc = true, const char* from = nullptr) {
    if (fix_crc) {
      frame.resize(frame.size() - 2);
      const int32_t crc = crc_of(frame);
      frame.push_back(static_cast<uint8_t>(crc >> 8));
      frame.push_back(static_cast<uint8_t>(crc));
    }
    xfer_receive(frame.data(), frame.size(), from);
  }
  static std::vector<std::string> reports() {
    std::vector<std::string> out;
    for (const XferReport& r : xfer_file_state().reports)
      out.push_back(r.address + ":" + std::string(r.frame.begin() + 1, r.frame.end() - 1));
    xfer_file_state().reports.clear();
    return out;
  }
};

TEST_F(FileTransferTest, FrameOfABC) {
  const std::string abc = "abc";
  const std::vector<uint8_t> f = xfer_build_frame("a.txt", reinterpret_cast<const uint8_t*>(abc.data()), 3);
  EXPECT_EQ(f.size(), 12u);
  EXPECT_EQ(std::string(f.begin() + 1, f.begin() + 10), std::string("a.txt\0abc", 9));
  EXPECT_EQ(crc_of(f), 0);
  const XferFrame parsed = xfer_parse_frame(f.data(), f.size());
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.name, "a.txt");
  EXPECT_EQ(parsed.data_length, 3u);
}

TEST_F(FileTransferTest, SenderChecksTheSizeFirst) {
  xfer_select_dbm_path();
  // At the longest DBM frame time the send queue takes a whole frame of 500,000 bytes.
  db_set_option_int(opt::DBM_MAX_FRAME_TIME, 1800);
  send(file("ABCDE", 499990));  // 1 + 6 + 499,990 + 2 = 499,999 bytes
  EXPECT_EQ(posted_bytes(), 499999);
  send(file("ABCDEFGHIJ", 499990));  // 500,004 bytes; the line gives the largest file that fits
  EXPECT_EQ(posted_bytes(), -1);
  EXPECT_NE(log_monitor_text().find("[LOCAL][ERROR] FTP File too large > 499986 Transfer failed"), std::string::npos);
  // A file far larger than memory is refused by its size, never read.
  const std::string huge = file("HUGE", 0);
  fs::resize_file(huge, 1ull << 40);
  send(huge);
  EXPECT_NE(log_monitor_text().find("FTP File too large > 499992 "), std::string::npos);
  // Either separator ends the folder part; a path without a file name is refused aloud.
  EXPECT_EQ(xfer_base_name("C:\\FILES\\A.TXT"), "A.TXT");
  EXPECT_EQ(xfer_base_name("files/sub\\B.TXT"), "B.TXT");
  EXPECT_EQ(xfer_base_name("C.TXT"), "C.TXT");
  send(std::string(dir_.path()) + "/");
  EXPECT_NE(log_monitor_text().find("[LOCAL]Unable to open File" + std::string(dir_.path()) + "/"), std::string::npos);
}

TEST_F(FileTransferTest, ReceivedFramesAreChecked) {
  const std::string body = "hello";
  const auto* data = reinterpret_cast<const uint8_t*>(body.data());
  receive(xfer_build_frame("good.txt", data, body.size()), false);
  EXPECT_EQ(reports(), (std::vector<std::string>{":OK download/good.txt"}));
  // A second file of the same name never replaces the first: it is saved under a numbered
  // name, said in the line and in the report; so is a third.
  for (const char* name : {"good(1).txt", "good(2).txt"}) {
    clear_monitor();
    receive(xfer_build_frame("good.txt", reinterpret_cast<const uint8_t*>(name), 4), false);
    EXPECT_EQ(reports(), (std::vector<std::string>{std::string(":OK download/") + name}));
    EXPECT_NE(log_monitor_text().find(std::string("[LOCAL]FTP file download/good.txt already there: saved as download/") +
                                      name),
              std::string::npos)
        << log_monitor_text();
    std::ifstream in(fs::path(dir_.path()) / "download" / name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(name, 4));
  }
  std::ifstream first(fs::path(dir_.path()) / "download" / "good.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), body);

  struct Case {
    std::string name;
    std::vector<uint8_t> frame;
    bool fix_crc;
    std::string log;
    std::string report = {};  // the report, when no name is refused
  };
  std::vector<uint8_t> damaged = xfer_build_frame("x.txt", data, body.size());
  damaged.back() ^= 1;
  const std::vector<Case> cases = {
      {"damaged CRC", damaged, false, "[LOCAL]FTP CRC failure", ":FAIL : CRC FAILURE"},
      {"parent folder", xfer_build_frame("../x", data, 5), true, "[LOCAL]FTP file name refused"},
      {"dots", xfer_build_frame("..", data, 5), true, "[LOCAL]FTP file name refused"},
      {"slash", xfer_build_frame("a/b", data, 5), true, "[LOCAL]FTP file name refused"},
      {"backslash", xfer_build_frame("a\\b", data, 5), true, "[LOCAL]FTP file name refused"},
      {"empty name", xfer_build_frame("", data, 5), true, "[LOCAL]FTP file name refused"},
      {"control character", xfer_build_frame("a\nb", data, 5), true, "[LOCAL]FTP file name refused"},
      {"DEL", xfer_build_frame("a\x7f", data, 5), true, "[LOCAL]FTP file name refused"},
      {"C1 code", xfer_build_frame("a\x9b" "31m", data, 5), true, "[LOCAL]FTP file name refused"},
      {"C1 code in UTF-8", xfer_build_frame("a\xc2\x9b" "31m", data, 5), true, "[LOCAL]FTP file name refused"},
      {"OSC and ST", xfer_build_frame("a\xc2\x9d" "0;x\xc2\x9c", data, 5), true, "[LOCAL]FTP file name refused"},
      {"direction override", xfer_build_frame("txt.\xe2\x80\xae" "exe", data, 5), true, "[LOCAL]FTP file name refused"},
      {"direction isolate", xfer_build_frame("a\xe2\x81\xa6" "b", data, 5), true, "[LOCAL]FTP file name refused"},
      {"no name end", {0, 'a', 'b', 'c', 0, 0}, true, "[LOCAL]FTP frame malformed", ":FAIL : FRAME MALFORMED"},
      {"too short", {0, 0, 0}, true, "[LOCAL]FTP", ":FAIL : FRAME MALFORMED"},
  };
  for (const Case& c : cases) {
    clear_monitor();
    receive(c.frame, c.fix_crc);
    // A refused name is named to the sender with the reason; a frame that could not be read
    // has no name to give, only the reason.
    const std::vector<std::string> got = reports();
    ASSERT_EQ(got.size(), 1u) << c.name;
    if (c.log == "[LOCAL]FTP file name refused") {
      const XferFrame f = xfer_parse_frame(c.frame.data(), c.frame.size());
      EXPECT_EQ(got[0], ":FAIL " + f.name + ": FILE NAME REFUSED (" + xfer_name_refusal(f.name) + ")") << c.name;
      EXPECT_FALSE(xfer_name_refusal(f.name).empty()) << c.name;
    } else {
      EXPECT_EQ(got[0], c.report) << c.name;
    }
    EXPECT_NE(log_monitor_text().find(c.log), std::string::npos) << c.name << log_monitor_text();
  }
  // Nothing was written but the good file.
  std::vector<std::string> written;
  for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
    if (e.is_regular_file() && e.path().filename() != "ALE.DAT") written.push_back(e.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"good(1).txt", "good(2).txt", "good.txt"}));
}

// A name with brackets or letters beyond ASCII is taken and saved as it came; the station's
// line shows it escaped, so it cannot pass for fields of the line. Links planted at the part
// file's name or the file's own are never followed: what they name stays as it was (a link at
// the file's own name is left, and the file saved beside it).
TEST_F(FileTransferTest, AcceptedNamesAreEscapedInTheLineAndNoLinkIsFollowed) {
  const fs::path download = fs::path(dir_.path()) / "download";
  const fs::path outside = fs::path(dir_.path()) / "outside.txt";
  std::ofstream(outside) << "keep me";
  fs::create_symlink(outside, download / ".][LINKED].txt.part");
  fs::create_symlink(outside, download / "caf\xc3\xa9.txt");
  const struct {
    std::string name, saved, line;
  } cases[] = {
      {"][LINKED].txt", "][LINKED].txt", "[LOCAL][SAVED] download/\\x5D\\x5BLINKED\\x5D.txt\n"},
      {"caf\xc3\xa9.txt", "caf\xc3\xa9(1).txt", "[LOCAL][SAVED] download/caf\\xC3\\xA9(1).txt\n"},
  };
  for (const auto& c : cases) {
    clear_monitor();
    receive(xfer_build_frame(c.name, reinterpret_cast<const uint8_t*>("DATA"), 4), false);
    EXPECT_EQ(reports(), (std::vector<std::string>{":OK download/" + c.saved}));
    EXPECT_NE(log_monitor_text().find(c.line), std::string::npos) << log_monitor_text();
    std::ifstream in(download / c.saved, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "DATA") << c.name;
    EXPECT_FALSE(fs::is_symlink(download / c.saved)) << c.name;
  }
  std::ifstream kept(outside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
}

// Names up to the file system's 255 bytes are saved (the part file's name stays within it
// too); a longer one is refused with its reason.
TEST_F(FileTransferTest, NamesUpTo255BytesAreSaved) {
  for (const std::size_t length : {249u, 250u, 254u, 255u}) {
    const std::string name = std::string(length - 4, 'n') + ".bin";
    receive(xfer_build_frame(name, reinterpret_cast<const uint8_t*>("DATA"), 4), false);
    EXPECT_EQ(reports(), (std::vector<std::string>{":OK download/" + name})) << length;
    std::ifstream in(fs::path(dir_.path()) / "download" / name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "DATA") << length;
  }
  clear_monitor();
  const std::string too_long(256, 'n');
  receive(xfer_build_frame(too_long, reinterpret_cast<const uint8_t*>("DATA"), 4), false);
  EXPECT_EQ(reports(), (std::vector<std::string>{":FAIL " + too_long + ": FILE NAME REFUSED (NAME OVER 255 BYTES)"}));
  EXPECT_NE(log_monitor_text().find("[LOCAL]FTP file name refused: " + too_long + " (NAME OVER 255 BYTES)"),
            std::string::npos)
      << log_monitor_text();
}

// A write that fails (here the process's file size limit; a full disk the same way) names the
// step, the file and the system's reason; the part file goes and the sender is told.
TEST_F(FileTransferTest, AFailedWriteNamesTheFileAndTheReason) {
  struct rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  clear_monitor();
  const std::string body(5000, 'x');
  receive(xfer_build_frame("big.bin", reinterpret_cast<const uint8_t*>(body.data()), body.size()), false);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(reports(), (std::vector<std::string>{std::string(":FAIL download/big.bin: FTP File write failure (") +
                                                  std::strerror(EFBIG) + ")"}));
  EXPECT_NE(log_monitor_text().find(std::string("[LOCAL]FTP File write failure download/big.bin: ") + std::strerror(EFBIG)),
            std::string::npos)
      << log_monitor_text();
  EXPECT_FALSE(fs::exists(fs::path(dir_.path()) / "download" / "big.bin"));
  EXPECT_FALSE(fs::exists(fs::path(dir_.path()) / "download" / ".big.bin.part"));
}

TEST_F(FileTransferTest, ReportsWaitOnATimerWithTheirOwnAddress) {
  const std::string body = "abc";
  // The last frame heard came from C3; the file arrives inside a frame whose ending names B2;
  // a later destination does not redirect the report.
  begin();
  feed({word(ALE_TO, "ABC"), word(ALE_TIS, "C3@")});
  feed_bad(1);
  begin();
  feed({word(ALE_TO, "ABC")});
  xfer_select_dbm_path();  // as the parser does for a DBM message
  receive(xfer_build_frame("r.txt", reinterpret_cast<const uint8_t*>(body.data()), 3), false);
  feed({word(ALE_TIS, "B2@")});
  feed_bad(1);
  xfer_set_dest_address("OTHER");
  xfer_report_timer();
  EXPECT_EQ(posted_bytes(), -1);  // not due yet
  station_.sim_clock()->advance_ms(kXferReportDelayMs);
  xfer_report_timer();
  EngineRequest r;
  ASSERT_TRUE(api_take_request(&r));
  const auto* d = std::get_if<QueueData>(&r);
  ASSERT_NE(d, nullptr) << engine_request_text(r);
  EXPECT_EQ(d->blocks, DataBlocks::Dtm);
  EXPECT_EQ(d->destination, "B2");
  (void)posted_bytes();
}

TEST_F(FileTransferTest, AFileOverTheDataLinkIsAnsweredToItsSenderOnTheSamePath) {
  std::vector<std::string> modem;  // what went to the data link: "destination:payload"
  xfer_state().hooks.modem_payload = [&modem](const char* to, const uint8_t* p, std::size_t n, int) {
    modem.push_back(std::string(to) + ":" + std::string(reinterpret_cast<const char*>(p), n));
    return 1;
  };
  const std::string body = "abc";
  xfer_select_modem_path();
  receive(xfer_build_frame("m.txt", reinterpret_cast<const uint8_t*>(body.data()), 3), false, "ALFA");
  // An ALE frame from another station heard before the report is due, and a path chosen since,
  // change neither where the report goes nor how.
  begin();
  feed({word(ALE_TO, "ABC"), word(ALE_TIS, "C3@")});
  feed_bad(1);
  xfer_select_dbm_path();
  station_.sim_clock()->advance_ms(kXferReportDelayMs);
  xfer_report_timer();
  EXPECT_EQ(modem, (std::vector<std::string>{std::string("ALFA:\x01OK download/m.txt\0", 24)}));
  EngineRequest r;
  EXPECT_FALSE(api_take_request(&r));  // no DTM or DBM request
  std::ifstream in(fs::path(dir_.path()) / "download" / "m.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), body);
}

TEST_F(FileTransferTest, EncipheredFrameNeedsTheSameKeys) {
  const std::string body = "secret";
  std::vector<uint8_t> f = xfer_build_frame("s.txt", reinterpret_cast<const uint8_t*>(body.data()), body.size());
  const uint8_t keys[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  db_set_transfer_keys(keys);
  db_set_secure_transfers(1);
  xfer_encrypt(f.data() + 1, f.size() - 1);
  xfer_receive(f.data(), f.size());
  EXPECT_EQ(reports(), (std::vector<std::string>{":OK download/s.txt"}));
  db_set_secure_transfers(0);  // the receiver without the cipher cannot read it
  xfer_receive(f.data(), f.size());
  EXPECT_EQ(reports(), (std::vector<std::string>{":FAIL : CRC FAILURE"}));
}

// The sender shows each report as it came; one that names no file (the receiver could not
// read the frame) is shown with the name of the oldest file sent to that station whose report
// had not come, so the operator knows which file failed.
TEST_F(FileTransferTest, AReportWithoutANameIsShownWithTheFileItAnswers) {
  xfer_select_dbm_path();
  send(file("first.bin", 10));
  send(file("second.bin", 10));
  ASSERT_GE(posted_bytes(), 0);
  const struct {
    std::string report, line;
  } cases[] = {
      {"OK download/first.bin", "[REMOTE][TRANSFER] OK download/first.bin\n"},
      {"FAIL : CRC FAILURE", "[REMOTE][TRANSFER] FAIL : CRC FAILURE (file second.bin)\n"},
      {"FAIL : CRC FAILURE", "[REMOTE][TRANSFER] FAIL : CRC FAILURE\n"},  // none awaited now
  };
  for (const auto& c : cases) {
    clear_monitor();
    std::vector<uint8_t> frame{1};
    frame.insert(frame.end(), c.report.begin(), c.report.end());
    frame.push_back(0);
    xfer_receive(frame.data(), frame.size(), "B2");
    EXPECT_NE(log_monitor_text().find(c.line), std::string::npos) << log_monitor_text();
  }
}

}  // namespace
}  // namespace vesk::test
