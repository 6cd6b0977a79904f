// The main window's logic without Qt: the tuning display, the title while minimised, the
// status bar's lists and switches, the document file, DO CMD and RESOURCES through the station.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "command/interpreter.h"
#include "db/daily_log.h"
#include "db/database.h"
#include "db/log.h"
#include "db/options.h"
#include "modem/sound_card.h"
#include "platform/station.h"
#include "radio/serial_queue.h"
#include "tests/db/log_fixture.h"
#include "tests/support/child_process.h"
#include "ui/command_line.h"
#include "ui/document.h"
#include "ui/frame_actions.h"
#include "ui/station_app.h"
#include "ui/tuning_display.h"
#include "ui/window_tasks.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so its bytes, line ends included, come back exactly as
// written.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// ---- tuning display ----

struct SpectrumCase {
  // Label passed to SCOPED_TRACE, so a failure names the case it came from.
  const char* what;
  float value;  // every bin holds it
  bool synced;
  int bar_height;    // of bin 1 (the first after a fresh start)
  TuneRgb colour8;   // of bin 8, an ALE tone
};

TEST(TuningDisplay, SpectrumBarsAndColours) {
  const SpectrumCase cases[] = {
      {"synced: the ALE tones red", 4.0f, true, 60, kTuneRed},
      {"not synced: green", 4.0f, false, 60, kTuneGreen},
      {"silence: no bar, no division by zero", 0.0f, true, 0, kTuneRed},
  };
  // Each case gets a fresh TuneState, so no case sees the level or averages that an earlier case
  // left behind.
  for (const SpectrumCase& c : cases) {
    SCOPED_TRACE(c.what);
    TuneState state;
    float bins[32];
    std::fill(std::begin(bins), std::end(bins), c.value);
    // Width 200 and height 60; rects[i] is bin i+1, so rects[7] is bin 8 and rects[27] is the
    // level bar after the 27 bins.
    const TunePicture p = tune_spectrum(state, bins, c.synced, 200, 60);
    ASSERT_EQ(p.rects.size(), 28u);  // 27 bins and the level bar
    // The first bin against an average of a tenth of it: 200, cut to the height.
    EXPECT_EQ(p.rects[0].y0, 60 - c.bar_height);
    EXPECT_EQ(p.rects[0].y1, 59);
    EXPECT_EQ(p.rects[0].x0, 0);
    EXPECT_EQ(p.rects[0].x1, 7);
    // Only bin 8's colour depends on sync in these cases (red when synced, green when not); bins
    // 7, 3 and 21 and the level bar keep their colours either way.
    EXPECT_EQ(p.rects[7].colour, c.colour8);
    EXPECT_EQ(p.rects[6].colour, kTuneGreen);   // bin 7, odd
    EXPECT_EQ(p.rects[2].colour, kTuneYellow);  // bin 3
    EXPECT_EQ(p.rects[20].colour, kTuneYellow); // bin 21
    EXPECT_EQ(p.rects[27].colour, kTunePurple);
    EXPECT_EQ(p.rects[27].x0, 189);
  }
}

TEST(TuningDisplay, LevelBarFollowsTheLogarithmOfTheLargestBin) {
  // One TuneState serves all three calls, and the last check shows that a zero bin also resets the
  // stored level to 0.
  TuneState state;
  float bins[32] = {};
  bins[10] = 1.0f;  // ln(1) = 0: a level of 36
  // The bar's top is the height minus the level: 60 - 36 = 24.
  EXPECT_EQ(tune_spectrum(state, bins, false, 200, 60).rects[27].y0, 60 - 36);
  bins[10] = std::exp(10.0f);  // 96: held at the height
  // A level of 96 is beyond the 60-pixel height, so the top is clamped to 0.
  EXPECT_EQ(tune_spectrum(state, bins, false, 200, 60).rects[27].y0, 0);
  bins[10] = 0.0f;  // ln(0): no level instead of minus infinity
  EXPECT_EQ(tune_spectrum(state, bins, false, 200, 60).rects[27].y0, 60);
  EXPECT_EQ(state.level, 0.0f);
}

TEST(TuningDisplay, TimingLineAndPhase) {
  float flat[64];
  std::fill(std::begin(flat), std::end(flat), 5.0f);
  float peak[64];
  std::fill(std::begin(peak), std::end(peak), 2.0f);
  peak[10] = 2.5f;  // 25 above the smallest
  peak[20] = 1e30f;  // held at the height
  float zeros[64] = {};
  float nan_entry[64];
  std::fill(std::begin(nan_entry), std::end(nan_entry), 1.0f);
  nan_entry[3] = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    const float* energy;
    int phase;
    bool synced;
    // Expected y of line points 0, 10, 20 and 3; 60 is the bottom of the 60-pixel picture, where a
    // flat or unusable energy stays.
    int y0, y10, y20, y3;
    int phase_x;
  };
  // The phase marker's x is three times the phase after it is wrapped into 0 to 63: 5 gives 15, 64
  // + 7 wraps to 7 and gives 21, and -1 wraps to 63 and gives 189.
  const Case cases[] = {
      {"equal energies: a flat line at the bottom", flat, 5, false, 60, 60, 60, 60, 15},
      {"a peak", peak, 63, true, 60, 35, 0, 60, 189},
      {"smallest entry 0: no ratio, the bottom", zeros, 0, false, 60, 60, 60, 60, 0},
      {"a NaN entry stays at the bottom", nan_entry, 64 + 7, false, 60, 60, 60, 60, 21},
      {"a negative phase is kept in 0 to 63", flat, -1, false, 60, 60, 60, 60, 189},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Unlike tune_spectrum, this keeps no state; sync decides the marker's colour, whether it is
    // filled and the pen.
    const TunePicture p = tune_timing(c.energy, c.phase, c.synced, 200, 60);
    ASSERT_EQ(p.line.size(), 64u);
    EXPECT_EQ(p.line[0].y, c.y0);
    // In the peak case point 10 rises 25 pixels from the bottom, 60 - 25 = 35, and point 20 is
    // clamped at the top, 0.
    EXPECT_EQ(p.line[10].y, c.y10);
    EXPECT_EQ(p.line[20].y, c.y20);
    EXPECT_EQ(p.line[3].y, c.y3);
    EXPECT_EQ(p.line[63].x, 189);
    ASSERT_EQ(p.rects.size(), 1u);
    EXPECT_EQ(p.rects[0].x0, c.phase_x);
    EXPECT_EQ(p.rects[0].colour, c.synced ? kTuneRed : kTuneGreen);
    EXPECT_EQ(p.filled, c.synced);
    EXPECT_EQ(p.pen, c.synced ? kTuneOrange : kTuneBlack);
  }
}

// tune_height truncates toward zero and clamps into 0 to the height: 0.99 gives 0, 59.9 gives 59,
// +infinity gives 60, and NaN and -infinity give 0.
TEST(TuningDisplay, HeightsOfAnyValue) {
  const struct {
    double value;
    int height;
  } cases[] = {{-1.0, 0}, {0.0, 0}, {0.99, 0}, {59.9, 59}, {60.0, 60}, {1e300, 60},
               {std::numeric_limits<double>::infinity(), 60}, {-std::numeric_limits<double>::infinity(), 0},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) EXPECT_EQ(tune_height(c.value, 60), c.height) << c.value;
}

// ---- the frame's title and controls ----

TEST(FrameTitle, MinimisedTitleFromTheStatusTexts) {
  // The first text loses its four-character prefix ("CHN " or "FRQ "), and the three parts are
  // then joined by single spaces.
  EXPECT_EQ(frame_minimised_title("CHN 05 USB", "SCANNING", "RX"), "05 USB SCANNING RX");
  EXPECT_EQ(frame_minimised_title("FRQ 07000000 USB", "LINKED", "TX"), "07000000 USB LINKED TX");
  // A text of under five characters has no field after its prefix.
  EXPECT_EQ(frame_minimised_title("CHN", "IDLE", "RX"), " IDLE RX");
  EXPECT_EQ(frame_minimised_title("", "IDLE", "RX"), " IDLE RX");
}

class FrameControls : public test::LogFixture {
 protected:
  FrameControls() {
    db_open();
    interpreter_hooks().window_task = window_task_run;  // as the station's wiring binds it
  }
  bool logged(const std::string& text) const { return log_monitor_text().find(text) != std::string::npos; }
};

// Each index picks one entry of both lists: 0 gives 0 (TWA disabled, SCLC automatic), 3 gives 180
// and 12, 5 gives 300 and 20, and -1 falls back to 180 and 4 with an ERROR line.
TEST_F(FrameControls, TwaAndSclcLists) {
  const struct {
    int index;
    int twa;
    const char* twa_line;
    int sclc;
    const char* sclc_line;
  } cases[] = {
      {0, 0, "[OPTIONS: TWA SET TO 0. TIMEOUT DISABLED]", 0, "[OPTIONS: SCLC SET TO 0. AUTOMATIC MODE]"},
      {3, 180, "[OPTIONS: TWA SET TO 180.]", 12, "[OPTIONS: SCLC SET TO 12.]"},
      {5, 300, "[OPTIONS: TWA SET TO 300.]", 20, "[OPTIONS: SCLC SET TO 20.]"},
      {-1, 180, "[OPTIONS: ERROR. TWA SET TO 180 BY DEFAULT.]", 4, "[OPTIONS: ERROR. SCLC SET TO 4 BY DEFAULT.]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // 77 and 9 appear in neither list, so each expected value proves that the choice wrote it and
    // did not just leave the old value.
    db_set_twa_secs(77);
    db_set_sclc(9);
    frame_choose_twa(c.index);
    frame_choose_sclc(c.index);
    EXPECT_EQ(db_get_twa_secs(), c.twa);
    EXPECT_EQ(db_get_sclc(), c.sclc);
    // The SCLC choice is made last and the monitor text is newest first, so its line must be the
    // prefix (rfind at position 0); the TWA line only has to appear somewhere.
    EXPECT_EQ(log_monitor_text().rfind(stamps() + c.sclc_line + "\n", 0), 0u) << "the newest line";
    EXPECT_TRUE(logged(stamps() + c.twa_line + "\n"));
  }
}

TEST_F(FrameControls, SwitchesFlipOnlyZeroAndOne) {
  db_set_linked_twx(0);
  frame_toggle(FrameSwitch::LinkedTwx);
  EXPECT_EQ(db_get_linked_twx(), 1);
  EXPECT_TRUE(logged("[OPTIONS: LINKED TWX ENABLED]"));
  frame_toggle(FrameSwitch::LinkedTwx);
  EXPECT_EQ(db_get_linked_twx(), 0);
  EXPECT_TRUE(logged("[OPTIONS: LINKED TWX DISABLED]"));
  db_set_aqc_mode(1);
  frame_toggle(FrameSwitch::AqcAle);
  EXPECT_EQ(db_get_aqc_mode(), 0);
  EXPECT_TRUE(logged("[OPTIONS: AQC MODE DISABLED]"));
  db_set_aqc_burst(7);  // neither on nor off: left alone without a line
  // The whole monitor text is kept so the test can show that a value other than 0 or 1 adds no
  // line at all.
  const std::string before = log_monitor_text();
  frame_toggle(FrameSwitch::AqcBurst);
  EXPECT_EQ(db_get_aqc_burst(), 7);
  EXPECT_EQ(log_monitor_text(), before);
}

TEST_F(FrameControls, MacroRunsOnTheExecutorThenItsLine) {
  std::ofstream(st.path("MACRO3.MAC")) << "ENABLE GPS\n";
  db_disable_gps();
  // The macro index counts from zero: 2 runs MACRO3.MAC and logs "MACRO 3", and 30 would be macro
  // 31, which has no file.
  frame_run_macro(2);
  frame_run_macro(30);  // no such macro
  EXPECT_EQ(db_get_gps(), 0) << "nothing runs on the caller's thread";
  // Drains the executor queue; mmi_executor_step returns false once nothing is left.
  while (mmi_executor_step()) {
  }
  EXPECT_EQ(db_get_gps(), 1);
  EXPECT_TRUE(logged("[MMI CHANGE: MMI MACRO 3 REQUEST EXECUTED]"));
  EXPECT_FALSE(logged("MACRO 31"));
}

// ---- the document file ----

TEST(DocumentFile, ArchivedStringRoundTrip) {
  const struct {
    std::size_t length;
    std::size_t prefix;
  } cases[] = {{0, 1}, {254, 1}, {255, 3}, {65533, 3}, {65534, 7}, {70000, 7}};
  for (const auto& c : cases) {
    std::string text(c.length, 'x');
    // Ends the text with a newline, so the round trip also shows that the byte is kept as it is.
    if (c.length > 0) text[c.length - 1] = '\n';
    const std::string bytes = doc_archive_string(text);
    EXPECT_EQ(bytes.size(), c.length + c.prefix) << c.length;
    std::string back;
    ASSERT_TRUE(doc_read_archived_string(bytes, back)) << c.length;
    EXPECT_EQ(back, text);
  }
  EXPECT_EQ(doc_archive_string("AB"), std::string("\x02" "AB", 3));
  // 300 is 0x012C, so after the 0xFF marker it is stored low byte first: 2C 01.
  EXPECT_EQ(doc_archive_string(std::string(300, 'a')).substr(0, 3), std::string("\xFF\x2C\x01", 3));
}

TEST(DocumentFile, RefusesWhatIsNoArchivedString) {
  const std::string cases[] = {
      std::string(),                                  // empty file
      std::string("\x05" "ABC", 4),                   // length past the end
      std::string("\xFF\x10", 2),                     // cut inside the prefix
      std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x00", 7),  // 32-bit length past the end
      std::string("\xFF\xFE\xFF\x02" "A\0B\0", 8),    // wide characters
  };
  for (const std::string& bytes : cases) {
    std::string text = "kept";
    EXPECT_FALSE(doc_read_archived_string(bytes, text)) << bytes.size();
  }
}

class DocumentFiling : public test::LogFixture {
 protected:
  DocumentFiling() {
    // The day files are written into these two folders, so they must exist before
    // log_open_daily_files.
    fs::create_directory(fs::path(dir.path()) / "owlog");
    fs::create_directory(fs::path(dir.path()) / "dalog");
    db_open();
    log_open_daily_files();
  }
  std::string monitor_file() const { return read_file(fs::path(dir.path()) / "owlog" / "12082026.ow"); }
  std::string frame_file() const { return read_file(fs::path(dir.path()) / "dalog" / "12082026.da"); }
};

TEST_F(DocumentFiling, NewAndOpenFileBothTextsFirst) {
  log_printf("old monitor\n");
  log_frame_printf("old frame\n");
  // doc_new first writes both texts to the day files and then empties them; the later finds show
  // the old lines reached the files.
  doc_new();
  EXPECT_EQ(log_monitor_text(), "");
  EXPECT_EQ(log_frame_text(), "");
  EXPECT_NE(monitor_file().find("old monitor\n"), std::string::npos);
  EXPECT_NE(frame_file().find("old frame\n"), std::string::npos);

  const fs::path doc = fs::path(dir.path()) / "saved.ale";
  ASSERT_TRUE(doc_save(doc, "saved line\n"));
  log_printf("before open\n");
  log_frame_printf("frame before open\n");
  // Opening writes the current texts out the same way, then puts the saved text in the monitor and
  // leaves the frame text empty.
  ASSERT_TRUE(doc_open(doc));
  EXPECT_EQ(log_monitor_text(), "saved line\n");
  EXPECT_EQ(log_frame_text(), "");
  EXPECT_NE(monitor_file().find("before open\n"), std::string::npos);
  EXPECT_NE(frame_file().find("frame before open\n"), std::string::npos);
  log_printf("new\n");
  // New lines go above the loaded text, because the monitor text is newest first.
  EXPECT_EQ(log_monitor_text(), "new\nsaved line\n");

  // A file that is no document changes nothing.
  std::ofstream(fs::path(dir.path()) / "bad.ale", std::ios::binary) << "\x40short";
  // Neither a malformed file nor a missing one is loaded; the check below shows the monitor text
  // is unchanged.
  EXPECT_FALSE(doc_open(fs::path(dir.path()) / "bad.ale"));
  EXPECT_FALSE(doc_open(fs::path(dir.path()) / "missing.ale"));
  EXPECT_EQ(log_monitor_text(), "new\nsaved line\n");
}

// The program options, the host port for this run and one document; anything else, and a
// malformed -P, is refused with the reason.
TEST(CommandLine, ProgramOptionsHostPortAndOneDocument) {
  // Puts a program name in front as argv[0] and points argv into the copied args, which stay alive
  // until parse returns.
  auto parse = [](std::vector<std::string> args, CALECommandLineInfo* info) {
    args.insert(args.begin(), "vesk-ale");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return info->parse(static_cast<int>(argv.size()), argv.data());
  };
  CALECommandLineInfo info;
  ASSERT_TRUE(parse({"--dir", "/tmp/st", "-P8000", "/home/op/doc.ale"}, &info)) << info.error;
  EXPECT_EQ(info.dir, "/tmp/st");
  EXPECT_EQ(info.host_port, 8000);
  EXPECT_EQ(info.station_args(), std::vector<std::string>{"/home/op/doc.ale"}) << "a \"/\" begins a path";
  CALECommandLineInfo off;
  // Lower-case -p is accepted too, and 0 is a valid host port.
  ASSERT_TRUE(parse({"-p0"}, &off));
  EXPECT_EQ(off.host_port, 0);
  const struct {
    std::vector<std::string> args;
    const char* error;
  } refused[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"-dir", "x"}, "unknown option -dir (--dir is meant?)"},
      {{"a.ale", "b.ale"}, "unexpected argument b.ale"},
      {{"-Pabc"}, "-Pabc: the host port wants"},
      {{"-P99999"}, "-P99999: the host port wants"},
      {{"-P"}, "-P: the host port wants"},
      {{"-P-5"}, "-P-5: the host port wants"},
  };
  for (const auto& c : refused) {
    CALECommandLineInfo r;
    EXPECT_FALSE(parse(c.args, &r)) << c.args.front();
    // rfind at position 0 is a prefix test, so the reason may carry more text after the part
    // checked here.
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
  }
}

// The headless program, and so everything below the widgets, has no Qt in it.
TEST(QtFree, HeadlessProgramLinksNoQt) {
  test::ChildProcess ldd({"/usr/bin/ldd", test::program_path("app/vesk-ale-headless")});
  ASSERT_EQ(ldd.wait(10000), 0) << ldd.output();
  // Finding libc shows that ldd really listed the program's libraries, so the missing libQt below
  // means something.
  EXPECT_NE(ldd.output().find("libc.so"), std::string::npos) << ldd.output();
  EXPECT_EQ(ldd.output().find("libQt"), std::string::npos) << ldd.output();
}

}  // namespace
}  // namespace vesk
