// ENABLE and DISABLE: the switches they set, their lines, their errors, and RESOURCES.
#include "command/enable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "command/interpreter.h"
#include "db/database.h"
#include "db/log.h"
#include "db/options.h"
#include "platform/station.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

// Fixture for ENABLE/DISABLE tests; members are built in declaration order, so dir_ exists before
// st_ takes its path, and st_ exists before scope_ is set up on it.
class EnableTest : public ::testing::Test {
 protected:
  // db_open runs in the constructor body, after scope_ is set up, so the database opens on this
  // fixture's station; the sink then appends every log line to log_.
  EnableTest() : st_(dir_.path(), std::make_unique<SimClock>()), scope_(st_) {
    db_open();
    log_set_sink([this](LogText, const std::string& line) { log_ += line; });
  }
  // log_ is cleared first, so the returned text holds only what this one command line wrote.
  std::string run(const std::string& line) {
    log_.clear();
    mmi_run_line(line);
    return log_;
  }
  test::TempDir dir_;
  Station st_;
  StationScope scope_;
  std::string log_;
};

// Each switch is turned off and then on, checking its getter both times; switches listed without a
// line must write nothing when enabled.
TEST_F(EnableTest, SwitchesAndTheirLines) {
  struct Case {
    const char* word;
    int (*get)();
    const char* on_line;  // "" when the switch writes none
    const char* off_line;
  } cases[] = {
      {"SOUNDING", db_get_sounding, "", ""},
      {"VOICE", db_get_voice_detect, "", ""},
      {"ALLCALL", db_get_allcalls, "", ""},
      {"ANYCALL", db_get_anycalls, "", ""},
      {"LQA", db_get_lqa, "", ""},
      {"POLL", db_get_polling, "", ""},
      {"GPS", db_get_gps, "", ""},
      {"BELLS", db_get_bells, "", ""},
      {"MOTD", db_get_motd_switch, "", ""},
      {"LP", db_get_lp, "", ""},
      {"/E", db_get_echo, "", ""},
      {"ECHO", db_get_echo, "", ""},
      {"TIS", db_get_tis_sounding, "", ""},
      {"TWX", db_get_linked_twx, "LINKED TWX ENABLED", "LINKED TWX DISABLED"},
      {"LISTEN", db_get_listen_mode, "OPTIONS: LISTEN MODE ENABLED", "OPTIONS: LISTEN MODE DISABLED"},
      {"AQCBURST", db_get_aqc_burst, "AQC BURST MODE ENABLED", "AQC BURST MODE DISABLED"},
      {"CHANNELS", db_get_memory_channels, "SUPPORT ENABLED", "SUPPORT DISALBED"},
      {"LIMITCALLING", db_get_limit_calling, "DURATION ENABLED", "DURATION DISALBED"},
      {"CATMUTE", db_get_cat_mute, "CAT MUTING ENABLED", "CAT MUTING DISABLED"},
      {"DATE", db_get_show_date, "DISPLAY DATE WITH TIME ENABLED", "DISPLAY DATE WITH TIME DISABLED"},
      {"PTTSTATUS", db_get_ptt_status_display, "PTT STATUS MESSAGES ENABLED", "PTT STATUS MESSAGES DISABLED"},
      {"RELEASERADIO1", db_get_release_radio1, "RADIO 1 RESOURCES ENABLED", "RADIO 1 RESOURCES DISABLED"},
      {"RELEASERADIO2", db_get_release_radio2, "RADIO 2 RESOURCES ENABLED", "RADIO 2 RESOURCES DISABLED"},
      {"RELEASEALTPTT", db_get_release_alt_ptt, "ALT PTT RESOURCES ENABLED", "ALT PTT RESOURCES DISABLED"},
      {"RELEASEPCSDM", db_get_release_sound, "PCSDM RESOURCES ENABLED", "PCSDM RESOURCES DISABLED"},
      {"RMSBLOCK", db_get_rms_block, "RMS BLOCK ENABLED", "RMS BLOCK DISABLED"},
      {"RADIOSERVER", db_get_radio_server, "RADIO SERVER MODE ENABLED", "RADIO SERVER MODE DISABLED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    std::string out = run(std::string("DISABLE ") + c.word);
    EXPECT_EQ(c.get(), 0);
    // The DISABLE output is checked only for cases that give an off line; otherwise it is not
    // looked at.
    if (*c.off_line) {
      EXPECT_NE(out.find(c.off_line), std::string::npos) << out;
    }
    // Words after the switch name are appended on purpose: the switch must still turn on, so extra
    // words are ignored.
    out = run(std::string("ENABLE ") + c.word + " IGNORED WORDS");
    EXPECT_EQ(c.get(), 1);
    if (*c.on_line) {
      EXPECT_NE(out.find(c.on_line), std::string::npos) << out;
    } else {
      EXPECT_EQ(out, "");
    }
  }
}

TEST_F(EnableTest, ListingModeAndErrors) {
  // ENABLE AUTO sets listing style 2 and writes the listing; DISABLE AUTO sets it back to 0.
  const std::string full = run("ENABLE AUTO");
  EXPECT_EQ(display_listing_style(), 2);
  EXPECT_EQ(full.substr(0, 7), "[ P 00 ");  // the full listing in the compact form
  run("DISABLE AUTO");
  EXPECT_EQ(display_listing_style(), 0);
  // Three refusals: no switch word at all, an unknown word, and ALLCALL with an extra S, which is
  // refused rather than taken as ALLCALL.
  EXPECT_NE(run("ENABLE").find("NOT ENOUGH PARAMETERS"), std::string::npos);
  EXPECT_NE(run("DISABLE XYZ").find("NO MMI COMMAND => XYZ"), std::string::npos);
  EXPECT_NE(run("ENABLE ALLCALLS").find("NO MMI COMMAND => ALLCALLS"), std::string::npos);
  // AQC and SCAN each match more than one keyword, so each of these lines is refused as ambiguous.
  for (const char* line : {"ENABLE AQC", "DISABLE AQC", "ENABLE SCAN"})
    EXPECT_NE(run(line).find("AMBIGUOUS COMMAND"), std::string::npos) << line;
  // TRACE is accepted and writes no line.
  EXPECT_EQ(run("ENABLE TRACE"), "");
  // Muting acts on the radio now (nothing here: no radio port is open) and says so.
  EXPECT_NE(run("ENABLE MUTING").find("[MMI CHANGE: RECEIVER MUTING ENABLED]"), std::string::npos);
  EXPECT_NE(run("DISABLE MUTING").find("[MMI CHANGE: RECEIVER MUTING DISABLED]"), std::string::npos);
}

// DISABLE TCPECHO turns echo off only for the current line: once the next line (OWN) has run,
// log_tcp_echo reads 1 again.
TEST_F(EnableTest, TcpEchoOffLastsOneLine) {
  run("DISABLE TCPECHO");
  EXPECT_EQ(log_tcp_echo(), 0);
  run("OWN");
  EXPECT_EQ(log_tcp_echo(), 1);
}

// With no release switch selected, ENABLE RESOURCES reports that nothing is selected, still sets
// the flag to 1, and leaves the 300 s TWA unchanged.
TEST_F(EnableTest, ResourcesWithNothingToRelease) {
  db_set_twa_secs(300);
  EXPECT_NE(run("ENABLE RESOURCES").find("NO VESK-ALE RESOURCES SELECTED TO RELEASE"), std::string::npos);
  EXPECT_EQ(db_get_resources(), 1);
  EXPECT_EQ(db_get_twa_secs(), 300);
}

// While released, the TWA is 0 in memory, and a save still writes the real time-out.
TEST_F(EnableTest, TemporaryTwaIsNeverSaved) {
  // Releasing needs a selected resource, so RELEASERADIO1 is enabled before DISABLE RESOURCES,
  // which then zeroes the TWA in memory.
  db_set_twa_secs(300);
  run("ENABLE RELEASERADIO1");
  run("DISABLE RESOURCES");
  EXPECT_EQ(db_get_resources(), 0);
  EXPECT_EQ(db_get_twa_secs(), 0);
  ASSERT_EQ(db_save(), 1);
  std::ifstream in(st_.path("ALE.DAT"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), kImageSize);
  // The TWA is read as two little-endian bytes; for 300 the bytes are 44 and 1, and 44 | (1 << 8)
  // = 300.
  const std::size_t at = kOptionsOffset + opt::TWA_SECS;
  EXPECT_EQ(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8, 300);
  {
    // The saved file is whole: it loads with its CRC and the real time-out.
    test::TempDir other;
    // The file is copied to a second folder and opened by a second station; its scope ends with
    // the block, before run() is used on st_ again.
    std::filesystem::copy_file(st_.path("ALE.DAT"), std::filesystem::path(other.path()) / "ALE.DAT");
    Station st2(other.path(), std::make_unique<SimClock>());
    StationScope scope(st2);
    db_open();
    EXPECT_EQ(db_get_twa_secs(), 300);
  }
  // Reclaiming puts back the 300 s kept aside while released and sets the flag to 1.
  EXPECT_NE(run("ENABLE RESOURCES").find("RESOURCES RECLAIMED"), std::string::npos);
  EXPECT_EQ(db_get_twa_secs(), 300);
  EXPECT_EQ(db_get_resources(), 1);
}

// Through mmi-run: RESOURCES twice closes a null sound card, then opens it again. The two
// ambiguous lines make the exit status 1.
TEST(EnableProgram, ResourcesReleasesAndReclaimsTheSoundCard) {
  // mmi-run runs on its own folder with a null audio device; the lines arrive on its standard
  // input.
  test::TempDir dir;
  test::ChildProcess p({test::program_path("tools/mmi-run"), "--dir", dir.path(), "--audio", "null"},
                       "ENABLE RELEASEPCSDM\nENABLE RESOURCES\nOPTIONS\nENABLE RESOURCES\nOPTIONS\n"
                       "ENABLE AQC\nENABLE SCAN\n");
  ASSERT_EQ(p.wait(20000), 1);
  const std::string& out = p.output();
  // The searches fix an order: released, then TWA 0 m, then the sound card reopened after the
  // release, then reclaimed, then TWA 5 m (300 s) after that.
  const std::size_t released = out.find("[OPTIONS: VESK-ALE RESOURCES RELEASED]");
  const std::size_t twa0 = out.find("INACT (TWA)   0 m");
  const std::size_t reopened = out.find("[SOUNDCARD: output null]", released);
  const std::size_t reclaimed = out.find("[OPTIONS: VESK-ALE RESOURCES RECLAIMED]");
  const std::size_t twa5 = out.find("INACT (TWA)   5 m", reclaimed);
  ASSERT_NE(released, std::string::npos) << out;
  EXPECT_LT(released, twa0);
  EXPECT_LT(twa0, reopened);
  EXPECT_LT(reopened, reclaimed);
  EXPECT_NE(twa5, std::string::npos) << out;
  // The second search starts one past the first match, so it finds a second ambiguous line, not
  // the first one again.
  const std::size_t first_ambiguous = out.find("AMBIGUOUS COMMAND");
  ASSERT_NE(first_ambiguous, std::string::npos);
  EXPECT_NE(out.find("AMBIGUOUS COMMAND", first_ambiguous + 1), std::string::npos);
}

}  // namespace
}  // namespace vesk
