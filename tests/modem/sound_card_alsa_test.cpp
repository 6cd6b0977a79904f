// Opening the card on ALSA without hardware: an unusable configured device falls back to the
// default device, a machine without any card to no device, each said in the log with the
// device and the reason; the options keep what was chosen.
#include <gtest/gtest.h>

#include "db/log.h"
#include "db/options.h"
#include "modem/sound_card.h"
#include "platform/station.h"
#include "tests/support/alsa_config.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

struct AlsaCase {
  const char* name;
  bool default_works;
  const char* spec;        // from the command line; empty: the options' device numbers
  int option_device;       // the device-number option before the open
  const char* option_name;  // the device-name option before the open
  const char* want_device;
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
  EXPECT_EQ(sc.input_open.load(), 1);
  EXPECT_EQ(sc.output_open.load(), 1);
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
    EXPECT_NE(text.find("no sound card"), std::string::npos);
  } else {
    EXPECT_EQ(text.find("Unable to Open Soundcard"), std::string::npos) << text;
  }
  snd_close();
}

INSTANTIATE_TEST_SUITE_P(
    Open, SoundCardAlsa,
    ::testing::Values(
        AlsaCase{"NamedDeviceMissing", true, "alsa:hw:99", 3, "", "alsa:default", "", "alsa:hw:99 cannot be opened ("},
        AlsaCase{"NumberedDeviceMissing", true, "", 999, "", "alsa:default", "",
                 "device 999 cannot be opened (no such device"},
        AlsaCase{"OptionNameMissing", true, "", 2, "nosuchpcm", "alsa:default", "",
                 "alsa:nosuchpcm cannot be opened ("},
        AlsaCase{"OptionNameUsed", true, "", 999, "null", "alsa:null", "", ""},
        AlsaCase{"DefaultDevice", true, "", -1, "", "alsa:default", "", ""},
        AlsaCase{"NoSoundCard", false, "", 2, "", "null", "BADDEVICEID", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk
