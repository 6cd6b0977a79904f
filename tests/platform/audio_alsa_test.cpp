// The ALSA back end on ALSA's null device (no hardware): open, format, names, errors.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/mixer.h"
#include "tests/support/alsa_config.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

// SetUp calls use_alsa_config with the test's own temporary directory before each test, so every
// device below is opened under that configuration.
class AudioAlsa : public ::testing::Test {
 protected:
  void SetUp() override { test::use_alsa_config(dir_.path()); }
  test::TempDir dir_;
};

// Checked for each direction: the listing holds "null", index -1 names "default", and any other
// index outside the list names nothing.
TEST_F(AudioAlsa, DeviceNamesAndNumbers) {
  for (AudioDirection dir : {AudioDirection::Input, AudioDirection::Output}) {
    const std::vector<std::string> names = audio_alsa_pcm_names(dir);
    EXPECT_NE(std::find(names.begin(), names.end(), "null"), names.end());
    EXPECT_EQ(audio_alsa_device_name(-1, dir), "default");
    // An index equal to the count is one past the last name, so it is refused like a negative one.
    EXPECT_EQ(audio_alsa_device_name(static_cast<int>(names.size()), dir), "");
    EXPECT_EQ(audio_alsa_device_name(-7, dir), "");
    // The rfind at 0 is a prefix test: a first name such as "hw:0,0" must come back as
    // "plughw:0,0", and any other first name comes back unchanged.
    EXPECT_EQ(audio_alsa_device_name(0, dir), names[0].rfind("hw:", 0) == 0 ? "plug" + names[0] : names[0]);
  }
}

// Both names are opened in both directions, and each device is closed before the next is made.
TEST_F(AudioAlsa, OpensTheNullDeviceBothWays) {
  for (AudioDirection dir : {AudioDirection::Input, AudioDirection::Output}) {
    for (const char* name : {"default", "null"}) {
      auto dev = audio_alsa_device(name, dir);
      std::atomic<int> done{0};
      AudioCallbacks cb;
      cb.done = [&](AudioBuffer*) { ++done; };
      ASSERT_EQ(dev->open(cb), AUDIO_OK) << name;
      EXPECT_EQ(dev->name(), std::string("alsa:") + name);
      std::vector<int16_t> data(1260, 0);
      // The third field is the frame count: an output buffer carries all 1260 frames to play,
      // while a capture buffer starts at 0 and must come back holding 1260.
      AudioBuffer b{data.data(), 1260, dir == AudioDirection::Output ? 1260 : 0, 0};
      ASSERT_EQ(dev->submit(&b), 1);
      dev->start();
      // Capture fills the buffer with the null device's silence; the wait is generous.
      if (dir == AudioDirection::Input) {
        // The poll allows up to 400 × 5 ms, two seconds, for the one capture callback.
        for (int i = 0; i < 400 && done == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(done.load(), 1) << name;
        EXPECT_EQ(b.frames, 1260);
      }
      dev->close();  // joins the device's thread; no callback after this
    }
  }
}

// Each name that matches no device must map to AUDIO_ERR_BADDEVICEID; the open is given empty
// callbacks, since it must fail before it uses them.
TEST_F(AudioAlsa, OpenErrorsMapToTheCardTable) {
  const struct {
    const char* name;
    int want;
  } cases[] = {{"hw:99", AUDIO_ERR_BADDEVICEID}, {"plughw:99,0", AUDIO_ERR_BADDEVICEID},
               {"no_such_device", AUDIO_ERR_BADDEVICEID}};
  for (const auto& c : cases)
    EXPECT_EQ(audio_alsa_device(c.name, AudioDirection::Output)->open({}), c.want) << c.name;
}

// Under this configuration "default" reports a sound card but no card mixer, the simulated-clock
// null device reports none, and a mixer on a missing card fails with an error text.
TEST_F(AudioAlsa, TheNullDeviceHasNoCardAndNoCardNoMixer) {
  auto dev = audio_alsa_device("default", AudioDirection::Output);
  ASSERT_EQ(dev->open({}), AUDIO_OK);
  EXPECT_TRUE(dev->is_sound_card());
  EXPECT_EQ(dev->card_mixer(), "");
  dev->close();
  SimClock clock;
  EXPECT_FALSE(audio_null_device(AudioDirection::Output, clock)->is_sound_card());
  std::string error;
  EXPECT_EQ(mixer_open_alsa("hw:99", &error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vesk
