// The mixer's levels on a fake card: amplitude in percent, set on a control's dB scale to its
// nearest step, the rest left to the samples; input selection; failure lines.
#include "modem/sound_card_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "db/options.h"
#include "modem/sound_card.h"
#include "platform/clock.h"
#include "platform/station.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

// A control: its dB range and step (hundredths of a dB), or no dB scale (step 0).
struct FakeControl {
  long min = -5000, max = 0, step = 1;
};

struct FakeCard {
  std::map<MixerControl, FakeControl> controls;
  std::map<MixerControl, std::vector<long>> writes;  // the gains set
  std::vector<std::string> sources;
  std::vector<int> selected;
};

class FakeMixer : public AudioMixer {
 public:
  explicit FakeMixer(FakeCard& card) : card_(card) {}
  int has_control(MixerControl c) override { return card_.controls.count(c) ? 1 : 0; }
  int control_db_range(MixerControl c, long* min, long* max) override {
    auto it = card_.controls.find(c);
    if (it == card_.controls.end() || it->second.step == 0) return 0;
    *min = it->second.min;
    *max = it->second.max;
    return 1;
  }
  int set_control_db(MixerControl c, long gain, long* reached) override {
    long min = 0, max = 0;
    if (!control_db_range(c, &min, &max)) return 0;
    const FakeControl& f = card_.controls[c];
    const long want = gain == kMixerLowest ? min : std::clamp(gain, min, max);
    *reached = min + std::lround(static_cast<double>(want - min) / f.step) * f.step;
    card_.writes[c].push_back(*reached);
    return 1;
  }
  std::vector<std::string> input_sources() override { return card_.sources; }
  int select_input_source(int item) override {
    card_.selected.push_back(item);
    return 1;
  }
  std::string name() const override { return "fake"; }

 private:
  FakeCard& card_;
};

// A device of the machine with no card of its own (a sound server).
class ServerDevice : public AudioDevice {
 public:
  int open(AudioCallbacks) override { return AUDIO_OK; }
  int submit(AudioBuffer*) override { return 1; }
  int start() override { return 1; }
  void close() override {}
  std::string name() const override { return "alsa:pulse"; }
  bool is_sound_card() const override { return true; }
};

class MixerTest : public ::testing::Test {
 protected:
  MixerTest() : st_(dir_.path(), std::make_unique<SimClock>()), scope_(st_) {
    sound_card().trace_hooks.net_trace = [this](const std::string& l) { trace_.push_back(l); };
  }
  // The set-up on two mixers of the fake card.
  void setup() { mixer_setup_with(std::make_unique<FakeMixer>(card_), std::make_unique<FakeMixer>(card_)); }
  test::TempDir dir_;
  Station st_;
  StationScope scope_;
  FakeCard card_;
  std::vector<std::string> trace_;
};

TEST_F(MixerTest, LevelsAreAmplitudeSetOnTheDbScaleTheRestOnTheSamples) {
  const struct {
    FakeControl control;
    int percent;
    long want_db;       // the gain set on the control (no write: kMixerLowest + 1)
    double want_gain;   // the factor left to the samples
  } cases[] = {
      {{-5000, 0, 1}, 100, 0, 1.0},          {{-5000, 0, 1}, 10, -2000, 1.0},
      {{-5000, 0, 1}, 50, -602, 1.0},        {{-5000, 0, 1}, 1, -4000, 1.0},
      {{-5000, 0, 1}, 150, 0, 1.0},          {{-5000, 0, 1}, -5, -5000, 0.0},
      {{-6500, 600, 1}, 100, 0, 1.0},        // a control that can boost stays at unity
      {{-1000, 0, 1}, 10, -1000, 0.316228},  // the range ends at -10 dB: -10 dB more on the samples
      {{0, 3000, 1}, 5, 0, 0.05},            // a boost-only control: all of it on the samples
      {{-4650, 0, 150}, 10, -1950, 0.944061},  // 1.5 dB steps: the nearest, corrected on the samples
      {{0, 0, 0}, 10, kMixerLowest + 1, 0.1},  // no dB scale: the control is left alone
  };
  for (const auto& c : cases) {
    card_ = FakeCard{};
    card_.controls = {{MixerControl::WaveOut, c.control}, {MixerControl::MicIn, c.control},
                      {MixerControl::LineIn, c.control}};
    card_.sources = {"Line", "Mic"};
    setup();
    card_.writes.clear();
    mixer_set_wave_out_level(c.percent);
    mixer_set_input_level(c.percent);
    const std::vector<long> one = c.want_db == kMixerLowest + 1 ? std::vector<long>{} : std::vector<long>{c.want_db};
    EXPECT_EQ(card_.writes[MixerControl::WaveOut], one) << c.control.min << ".." << c.control.max << " " << c.percent;
    EXPECT_EQ(card_.writes[MixerControl::MicIn], one);
    EXPECT_EQ(card_.writes[MixerControl::LineIn], one);
    EXPECT_NEAR(mixer_state().tx_gain.load(), c.want_gain, 1e-5) << c.percent;
    EXPECT_NEAR(mixer_state().rx_gain.load(), c.want_gain, 1e-5) << c.percent;
  }
  EXPECT_TRUE(trace_.empty());
}

TEST_F(MixerTest, SetupAppliesTheOptions) {
  card_.controls = {{MixerControl::WaveOut, {-5000, 0, 1}},
                    {MixerControl::MicIn, {0, 3000, 1}},
                    {MixerControl::LineIn, {-3000, 1200, 1}}};
  card_.sources = {"Line", "Mic Boost", "CD", "Microphone"};  // a later match wins
  const struct {
    int input_option;
    std::vector<int> want_selected;
    double want_rx_gain;  // RX level 5 (-26 dB): the microphone's control stops at 0 dB
  } cases[] = {{0, {0}, 1.0}, {1, {3}, 0.05}, {2, {}, 1.0}};
  for (const auto& c : cases) {
    card_.writes.clear();
    card_.selected.clear();
    db_set_mixer_input(c.input_option);
    setup();
    EXPECT_EQ(card_.selected, c.want_selected) << c.input_option;
    EXPECT_EQ(card_.writes[MixerControl::WaveOut], std::vector<long>{-2000});  // TX level 10
    EXPECT_EQ(card_.writes[MixerControl::MicIn], std::vector<long>{0});        // RX level 5
    EXPECT_EQ(card_.writes[MixerControl::LineIn], std::vector<long>{-2602});
    EXPECT_NEAR(mixer_state().rx_gain.load(), c.want_rx_gain, 1e-5) << c.input_option;
  }
  mixer_select_input(1);
  EXPECT_EQ(db_get_mixer_input(), 1);
  EXPECT_EQ(card_.selected.back(), 3);
  EXPECT_NEAR(mixer_state().rx_gain.load(), 0.05, 1e-5) << "the microphone's rest";
  mixer_select_input(7);  // stored, selects nothing
  EXPECT_EQ(db_get_mixer_input(), 7);
  EXPECT_EQ(card_.selected.back(), 3);
  EXPECT_TRUE(trace_.empty());
}

TEST_F(MixerTest, MissingControlsAreTracedAndSetUpGoesOn) {
  card_.controls = {{MixerControl::WaveOut, {-10000, 0, 1}}};
  card_.sources = {"CD"};
  db_set_mixer_input(0);
  setup();
  const std::vector<std::string> want = {"Error getLineControls 201\n", "Error getLineControls 217\n",
                                         "Mic to Wavein Level failed\n", "Line to Wavein Level failed\n",
                                         "Unable to Select Line Input\n"};
  EXPECT_EQ(trace_, want);
  EXPECT_EQ(card_.writes[MixerControl::WaveOut], std::vector<long>{-2000});
  EXPECT_NEAR(mixer_state().rx_gain.load(), 0.05, 1e-6) << "the recording level goes on the samples";

  // A card whose mixer cannot be opened: the levels go on the samples.
  trace_.clear();
  mixer_setup_with(nullptr, nullptr);
  EXPECT_EQ(trace_, (std::vector<std::string>{"Error Opening Input Mixer ID\n", "Error Opening Output Mixer ID\n"}));
  EXPECT_NEAR(mixer_state().tx_gain.load(), 0.1, 1e-6);
  mixer_close();
}

TEST_F(MixerTest, ASoundServerKeepsItsVolumesTheOtherDevicesTheirSamples) {
  // A device of the machine without a card of its own: no mixer, every level on the samples.
  ServerDevice server;
  mixer_setup(&server, &server);
  EXPECT_EQ(trace_, (std::vector<std::string>{"Error getting Input Mixer ID\n", "Error getting Output Mixer ID\n"}));
  EXPECT_NEAR(mixer_state().tx_gain.load(), 0.1, 1e-6);
  EXPECT_NEAR(mixer_state().rx_gain.load(), 0.05, 1e-6);
  mixer_set_wave_out_level(100);
  EXPECT_EQ(mixer_state().tx_gain.load(), 1.0f);
  mixer_close();
  // The null, WAV and loopback devices take the samples as they are, whatever the levels.
  trace_.clear();
  SimClock clock;
  auto in = audio_null_device(AudioDirection::Input, clock);
  auto out = audio_null_device(AudioDirection::Output, clock);
  mixer_setup(in.get(), out.get());
  mixer_set_wave_out_level(0);
  EXPECT_EQ(mixer_state().tx_gain.load(), 1.0f);
  EXPECT_EQ(mixer_state().rx_gain.load(), 1.0f);
  EXPECT_TRUE(trace_.empty());
  mixer_close();
}

}  // namespace
}  // namespace vesk
