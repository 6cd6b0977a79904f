// Opening the card on ALSA without hardware: a device chosen by its name that is not there is
// missing (no other device put in its place, nothing keyed) and opened once it appears; a
// device number that names no device falls back to the default device; each said in the log
// with the device and the reason; the options keep what was chosen.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "db/log.h"
#include "db/options.h"
#include "modem/sound_card.h"
#include "platform/station.h"
#include "tests/support/alsa_config.h"
#include "tests/support/child_process.h"
#include "tests/support/waits.h"

namespace vesk {
namespace {

struct AlsaCase {
  const char* name;
  bool default_works;
  const char* spec;        // from the command line; empty: the options' device numbers
  int option_device;       // the device-number option before the open
  const char* option_name;  // the device-name option before the open
  const char* want_device;     // what is opened; empty: nothing, the device is missing
  const char* want_missing;    // the device named missing, or empty
  const char* want_warning;    // the operator's warning, or empty
  const char* want_fallback;   // the fallback line's start, or empty
};

class SoundCardAlsa : public ::testing::TestWithParam<AlsaCase> {};

TEST_P(SoundCardAlsa, FallsBackAsItShould) {
  const AlsaCase& c = GetParam();
  test::TempDir dir;
  test::use_alsa_config(dir.path(), c.default_works);
  Station st(dir.path(), std::make_unique<SimClock>());
  StationScope scope(st);
  SoundCardState& sc = sound_card();
  sc.threaded = false;
  db_set_wave_in_device(c.option_device);
  db_set_wave_out_device(c.option_device);
  db_set_wave_in_name(c.option_name);
  db_set_wave_out_name(c.option_name);
  ASSERT_EQ(snd_set_device_specs(c.spec, c.spec), 1);
  snd_open();
  EXPECT_EQ(sc.input_name, c.want_device);
  EXPECT_EQ(sc.output_name, c.want_device);
  const int opened = *c.want_device ? 1 : 0;
  EXPECT_EQ(sc.input_open.load(), opened);
  EXPECT_EQ(sc.output_open.load(), opened);
  // A missing device is neither ready nor replaced: nothing keys until it opens.
  EXPECT_EQ(snd_input_ready(), opened == 1);
  EXPECT_EQ(snd_output_ready(), opened == 1);
  EXPECT_EQ(db_get_wave_in_device(), c.option_device);
  EXPECT_EQ(db_get_wave_out_device(), c.option_device);
  EXPECT_EQ(db_get_wave_in_name(), c.option_name);
  EXPECT_EQ(db_get_wave_out_name(), c.option_name);
  // The warnings are log lines, newest first.
  const std::string text = log_monitor_text();
  for (const char* which : {"input ", "output "}) {
    const std::string fallback = std::string("[SOUNDCARD: ") + which + c.want_fallback;
    if (*c.want_fallback) {
      const std::size_t at = text.find(fallback);
      ASSERT_NE(at, std::string::npos) << text;
      EXPECT_NE(text.find("): using alsa:default instead]", at), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find("instead]"), std::string::npos) << text;
    }
  }
  if (*c.want_warning) {
    const std::string input = std::string("Unable to Open Soundcard Input ") + c.want_warning + " (";
    const std::string output = std::string("Unable to Open Soundcard Output ") + c.want_warning + " (";
    const std::size_t in_at = text.find(input), out_at = text.find(output);
    ASSERT_NE(in_at, std::string::npos) << text;
    ASSERT_NE(out_at, std::string::npos) << text;
    EXPECT_LT(out_at, in_at) << "the input's warning comes first";
    EXPECT_EQ(text.find(input, in_at + 1), std::string::npos);
    EXPECT_EQ(text.find(output, out_at + 1), std::string::npos);
  } else {
    EXPECT_EQ(text.find("Unable to Open Soundcard"), std::string::npos) << text;
  }
  EXPECT_EQ(text.find("running without one"), std::string::npos) << text;
  for (const char* which : {"input ", "output "}) {
    const std::string missing = std::string("[SOUNDCARD: ") + which + c.want_missing + " missing (";
    if (*c.want_missing) {
      const std::size_t at = text.find(missing);
      ASSERT_NE(at, std::string::npos) << text;
      EXPECT_NE(text.find("): tried again until it opens]", at), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find(" missing ("), std::string::npos) << text;
    }
  }
  snd_close();
}

INSTANTIATE_TEST_SUITE_P(
    Open, SoundCardAlsa,
    ::testing::Values(
        AlsaCase{"NamedDeviceMissing", true, "alsa:hw:99", 3, "", "", "alsa:hw:99", "BADDEVICEID", ""},
        AlsaCase{"NumberedDeviceMissing", true, "", 999, "", "alsa:default", "", "",
                 "device 999 cannot be opened (no such device"},
        AlsaCase{"OptionNameMissing", true, "", 2, "nosuchpcm", "", "alsa:nosuchpcm", "BADDEVICEID", ""},
        AlsaCase{"OptionNameUsed", true, "", 999, "null", "alsa:null", "", "", ""},
        AlsaCase{"DefaultDevice", true, "", -1, "", "alsa:default", "", "", ""},
        // The default device is not there (no card, or a sound server's plugin before its
        // server runs): missing too, not replaced by no device for good.
        AlsaCase{"NoSoundCard", false, "", 2, "", "", "alsa:default", "BADDEVICEID", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A device chosen by its name that appears only later (a radio's own sound card switched on, a
// sound server started): tried again with the back-off while it is not there, then opened as
// chosen, and ready.
TEST(SoundCardAlsaMissing, ADeviceThatAppearsLaterIsOpened) {
  test::TempDir dir;
  const std::string config = dir.path() + "/asound.conf";
  const auto write_config = [&](bool with_radio) {
    // Written aside and moved in place: ALSA reads a configuration file again when it changed.
    const std::string aside = config + ".new";
    {
      std::ofstream f(aside);
      f << std::ifstream(test::default_alsa_config()).rdbuf();
      if (with_radio) f << "pcm.radio { type null }\n";
    }
    ASSERT_EQ(std::rename(aside.c_str(), config.c_str()), 0);
  };
  write_config(false);
  setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  Station st(dir.path(), std::make_unique<SimClock>());
  StationScope scope(st);
  SoundCardState& sc = sound_card();
  sc.threaded = false;
  db_set_wave_in_name("radio");
  db_set_wave_out_name("radio");
  ASSERT_EQ(snd_set_device_specs("", ""), 1);
  snd_open();
  EXPECT_EQ(sc.output_name, "");
  EXPECT_FALSE(snd_output_ready());
  EXPECT_FALSE(snd_input_ready());
  // Still not there at the first retry: still missing, told once.
  st.sim_clock()->advance_ms(kResourceRetryFirstMs);
  snd_step();
  EXPECT_FALSE(snd_output_ready());
  EXPECT_EQ(sc.output_slot.resource.life.wait_ms(), 4 * kResourceRetryFirstMs);
  write_config(true);
  st.sim_clock()->advance_ms(2 * kResourceRetryFirstMs);
  snd_step();
  // Open, and ready once each has carried its first block.
  EXPECT_FALSE(snd_output_ready());
  EXPECT_TRUE(test::wait_until([] { return snd_step(), snd_output_ready() && snd_input_ready(); }, 10000));
  EXPECT_EQ(sc.output_name, "alsa:radio");
  EXPECT_EQ(sc.input_name, "alsa:radio");
  EXPECT_EQ(sc.output_open.load(), 1);
  const std::string text = log_monitor_text();
  for (const char* which : {"input", "output"}) {
    const std::string missing = std::string("[SOUNDCARD: ") + which + " alsa:radio missing (";
    const std::size_t at = text.find(missing);
    EXPECT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(missing, at + 1), std::string::npos) << "told once: " << text;
    EXPECT_NE(text.find(std::string("[SOUNDCARD: ") + which + " alsa:radio opened]"), std::string::npos) << text;
  }
  EXPECT_EQ(db_get_wave_out_name(), "radio");
  snd_close();
  setenv("ALSA_CONFIG_PATH", test::default_alsa_config().c_str(), 1);
}

}  // namespace
}  // namespace vesk
