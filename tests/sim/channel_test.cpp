#include "sim/channel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace vesk {
namespace {

std::vector<float> tone(double hz, double rate, int n, double amplitude = 1.0) {
  std::vector<float> x(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(amplitude * std::cos(2 * M_PI * hz * i / rate));
  return x;
}

// Power of a signal at one frequency, by correlation over the whole run.
double power_at(const std::vector<float>& x, double hz, double rate, std::size_t skip = 0) {
  double re = 0, im = 0;
  for (std::size_t i = skip; i < x.size(); ++i) {
    re += x[i] * std::cos(2 * M_PI * hz * i / rate);
    im += x[i] * std::sin(2 * M_PI * hz * i / rate);
  }
  const double n = static_cast<double>(x.size() - skip);
  return (re * re + im * im) / (n * n);
}

double mean_power(const std::vector<float>& x, std::size_t skip = 0) {
  double p = 0;
  for (std::size_t i = skip; i < x.size(); ++i) p += static_cast<double>(x[i]) * x[i];
  return p / static_cast<double>(x.size() - skip);
}

std::vector<float> run(const ChannelSimConfig& c, const std::vector<float>& in) {
  ChannelSim sim;
  EXPECT_EQ(channel_sim_init(sim, c), 1);
  std::vector<float> out;
  out.reserve(in.size() + 64);
  // In uneven blocks, as a sound card would deliver them.
  for (std::size_t i = 0; i < in.size(); i += 211)
    channel_sim_process(sim, &in[i], static_cast<int>(std::min<std::size_t>(211, in.size() - i)), out);
  return out;
}

TEST(ChannelSim, NoisePowerInTheBandMatchesTheSnr) {
  for (double rate : {8000.0, 48000.0}) {
    for (double snr : {0.0, 10.0}) {
      ChannelSimConfig c;
      c.sample_rate = rate;
      c.snr_db = snr;
      c.signal_power = 0.5;
      const std::vector<float> out = run(c, std::vector<float>(static_cast<std::size_t>(rate == 8000 ? 32000 : 48000), 0.0f));
      const double expected = 0.5 / std::pow(10.0, snr / 10);
      EXPECT_NEAR(mean_power(out) / expected, 1.0, 0.05) << rate << " Hz, " << snr << " dB";
    }
  }
}

TEST(ChannelSim, NoiseStaysInsideThe3kHzBand) {
  ChannelSimConfig c;
  c.sample_rate = 48000;
  c.snr_db = 0;
  const std::vector<float> out = run(c, std::vector<float>(48000, 0.0f));
  // Average the correlation power over a few frequencies of each region.
  auto region = [&](std::initializer_list<double> f) {
    double p = 0;
    for (double hz : f) p += power_at(out, hz, 48000);
    return p / static_cast<double>(f.size());
  };
  const double inside = region({700, 1500, 2300, 3000});
  EXPECT_GT(inside, 30 * region({50, 100, 150}));
  EXPECT_GT(inside, 30 * region({4500, 6000, 9000}));
}

// The whole tone moves: at 8 kHz and at 48 kHz (where the Hilbert transformer's taps are
// four apart), from the bottom of the band to the top, nothing stays behind at the old
// frequency or appears on the other side (an imperfect transform would leave an image there).
TEST(ChannelSim, FrequencyOffsetMovesTheTone) {
  for (double rate : {8000.0, 48000.0}) {
    for (double hz : {400.0, 1000.0, 3000.0}) {
      SCOPED_TRACE(::testing::Message() << rate << " Hz rate, tone " << hz << " Hz");
      ChannelSimConfig c;
      c.sample_rate = rate;
      c.noise = false;
      c.freq_offset_hz = 37;
      const std::vector<float> out = run(c, tone(hz, rate, static_cast<int>(2 * rate), 0.5));
      const std::size_t skip = static_cast<std::size_t>(rate / 20);
      const double moved = power_at(out, hz + 37, rate, skip);
      EXPECT_GT(moved, 100 * power_at(out, hz, rate, skip));
      EXPECT_GT(moved, 10000 * power_at(out, hz - 37, rate, skip));
      EXPECT_NEAR(mean_power(out, skip), 0.125, 0.01);
    }
  }
}

TEST(ChannelSim, ClockOffsetResamples) {
  ChannelSimConfig c;
  c.noise = false;
  c.clock_offset_ppm = 1000;
  const std::vector<float> out = run(c, tone(1000, 8000, 80000, 0.5));
  EXPECT_NEAR(static_cast<double>(out.size()), 80080, 3);
  // The receiving card runs fast: the tone arrives 0.1 % low.
  EXPECT_GT(power_at(out, 1000 / 1.001, 8000, 100), 10 * power_at(out, 1000, 8000, 100));
}

TEST(ChannelSim, FadingKeepsMeanPowerAndRepeatsWithItsSeed) {
  ChannelSimConfig c;
  c.noise = false;
  c.fading = FadingPreset::Poor;
  c.seed = 5;
  const std::vector<float> in = tone(1500, 8000, 8000 * 30, 0.5);
  const std::vector<float> a = run(c, in);
  EXPECT_NEAR(mean_power(a) / 0.125, 1.0, 0.35);
  // Deep fades: the power of 100 ms pieces spreads widely.
  double lo = 1e9, hi = 0;
  for (std::size_t i = 0; i + 800 <= a.size(); i += 800) {
    double p = 0;
    for (std::size_t k = i; k < i + 800; ++k) p += static_cast<double>(a[k]) * a[k];
    lo = std::min(lo, p);
    hi = std::max(hi, p);
  }
  EXPECT_GT(hi / lo, 10.0);
  EXPECT_EQ(run(c, in), a);
  c.seed = 6;
  EXPECT_NE(run(c, in), a);
}

TEST(ChannelSim, InPlaceKeepsTheSampleCount) {
  for (double ppm : {0.0, 500.0, -500.0}) {
    ChannelSimConfig c;
    c.noise = false;
    c.clock_offset_ppm = ppm;
    ChannelSim sim;
    ASSERT_EQ(channel_sim_init(sim, c), 1);
    std::vector<int16_t> block(1260);
    int64_t delay = -1;
    for (int b = 0; b < 40; ++b) {
      for (std::size_t i = 0; i < block.size(); ++i) block[i] = (b == 5 && i == 0) ? 10000 : 0;
      channel_sim_process16_inplace(sim, block.data(), static_cast<int>(block.size()));
      for (std::size_t i = 0; i < block.size(); ++i)
        if (delay < 0 && std::abs(block[i]) > 3000) delay = b * 1260 + static_cast<int64_t>(i) - 5 * 1260;
    }
    // The impulse comes through within a few samples of where it went in.
    EXPECT_GE(delay, 0) << ppm;
    EXPECT_LT(delay, 8) << ppm;
  }
}

// A path whose output nobody hears for a while (channel_sim_pass_unheard) goes on exactly as
// one that processed those samples: what is heard afterwards is the same to the bit.
TEST(ChannelSim, AnUnheardStretchLeavesThePathAsProcessingItWould) {
  struct Case {
    FadingPreset fading;
    double freq_offset_hz, clock_offset_ppm;
    bool noise;
  } cases[] = {{FadingPreset::Good, 0, 0, false},   {FadingPreset::Poor, 0, 0, false},
               {FadingPreset::Flutter, 2.5, 0, false}, {FadingPreset::None, 2.5, 0, false},
               {FadingPreset::None, 0, 0, false},   {FadingPreset::Good, 0, 30, false},
               {FadingPreset::Good, 0, 0, true}};
  for (const Case& k : cases) {
    ChannelSimConfig c;
    c.sample_rate = 48000;
    c.fading = k.fading;
    c.freq_offset_hz = k.freq_offset_hz;
    c.clock_offset_ppm = k.clock_offset_ppm;
    c.noise = k.noise;
    ChannelSim all, skipping;
    ASSERT_EQ(channel_sim_init(all, c), 1);
    ASSERT_EQ(channel_sim_init(skipping, c), 1);
    uint32_t r = 1;
    for (int b = 0; b < 24; ++b) {
      // Uneven blocks, some shorter than the delay lines, of a noisy tone.
      const int count = b % 5 == 3 ? 7 : 700 + 97 * (b % 7);
      std::vector<int16_t> block(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) {
        r = r * 1664525u + 1013904223u;
        block[static_cast<std::size_t>(i)] =
            static_cast<int16_t>(8000 * std::sin(0.13 * (b * 2000 + i)) + static_cast<int>(r >> 22) - 512);
      }
      std::vector<int16_t> heard = block;
      channel_sim_process16_inplace(all, heard.data(), count);
      if (b % 3 == 1) {
        channel_sim_pass_unheard(skipping, block.data(), count);
        continue;
      }
      channel_sim_process16_inplace(skipping, block.data(), count);
      ASSERT_EQ(block, heard) << "fading " << static_cast<int>(k.fading) << ", offset " << k.freq_offset_hz
                              << " Hz, " << k.clock_offset_ppm << " ppm, noise " << k.noise << ", block " << b;
    }
  }
}

// The Gaussian draws of both methods: mean 0, variance 1, fourth moment 3, no correlation
// from one draw to the next, and the share beyond 1 to 4 standard deviations (the ziggurat's
// tail starts at 3.65) as the normal law has it.
TEST(SimRandom, GaussianDrawsFollowTheNormalLaw) {
  struct Method {
    const char* name;
    double (SimRandom::*draw)();
  } methods[] = {{"Box-Muller", &SimRandom::gaussian}, {"ziggurat", &SimRandom::gaussian_ziggurat}};
  const double limits[] = {1, 2, 3, 3.65, 4};
  for (const Method& m : methods) {
    SCOPED_TRACE(m.name);
    SimRandom rng;
    rng.seed(11);
    constexpr int kDraws = 2000000;
    double sum = 0, sum2 = 0, sum4 = 0, lag1 = 0, last = 0;
    int beyond[5] = {};
    for (int i = 0; i < kDraws; ++i) {
      const double x = (rng.*m.draw)();
      lag1 += x * last;
      last = x;
      sum += x;
      sum2 += x * x;
      sum4 += x * x * x * x;
      for (int k = 0; k < 5; ++k) beyond[k] += std::fabs(x) > limits[k];
    }
    EXPECT_NEAR(sum / kDraws, 0, 0.003);
    EXPECT_NEAR(sum2 / kDraws, 1, 0.005);
    EXPECT_NEAR(sum4 / kDraws, 3, 0.03);
    EXPECT_NEAR(lag1 / kDraws, 0, 0.003);
    for (int k = 0; k < 5; ++k) {
      const double expected = std::erfc(limits[k] / std::sqrt(2.0)) * kDraws;
      EXPECT_NEAR(beyond[k] / expected, 1, 4 / std::sqrt(expected) + 0.002) << "beyond " << limits[k];
    }
  }
  // A block of ziggurat draws is the same sequence as so many single ones (edge cases included).
  SimRandom one, block;
  one.seed(5);
  block.seed(5);
  std::vector<double> drawn(5000);
  block.gaussian_ziggurat(drawn.data(), static_cast<int>(drawn.size()));
  for (double x : drawn) ASSERT_EQ(x, one.gaussian_ziggurat());
  EXPECT_EQ(block.next(), one.next());
}

// Draws made ahead and turned into Gaussians later give the ziggurat's own sequence, however
// many were made ahead of each block (none, fewer than the block takes, more than it takes,
// whole blocks' worth) and however the blocks are cut; the tail's edge case (about one draw in
// 10,000) comes up many times in 300,000, the wedges thousands of times.
TEST(SimDraws, GiveTheZigguratSequenceHoweverManyAreMadeAhead) {
  const struct {
    int ahead;  // draws made before each block
    int block;
  } cases[] = {{0, 1}, {0, 4800}, {1, 7}, {5, 8}, {4805, 4800}, {100, 333}, {20000, 4096}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ahead " << c.ahead << ", block " << c.block);
    SimRandom plain;
    SimDraws ahead;
    plain.seed(9);
    ahead.seed(9);
    std::vector<double> want(static_cast<std::size_t>(c.block)), got(want.size());
    for (int done = 0; done < 300000; done += c.block) {
      ahead.make(c.ahead);
      plain.gaussian_ziggurat(want.data(), c.block);
      ahead.gaussian_ziggurat(got.data(), c.block);
      ASSERT_EQ(want, got) << "at " << done;
    }
    // What was made and not taken comes next.
    ahead.make(3);
    std::vector<double> rest(10);
    ahead.gaussian_ziggurat(rest.data(), 10);
    for (double x : rest) ASSERT_EQ(x, plain.gaussian_ziggurat());
  }
}

// What fading does to a 1 kHz tone at 48 kHz, measured at the output over many seeds: the
// complex gain of each 1 ms (the tone's I/Q average; both paths together) has a mean power
// of 1 and an rms Doppler spread (from its rate of change) of half the preset's spread.
TEST(ChannelSim, FadingHasThePresetsMeanPowerAndDopplerSpread) {
  struct Case {
    FadingPreset preset;
    double seconds;
  } cases[] = {{FadingPreset::Flutter, 8}, {FadingPreset::Poor, 16}};
  constexpr int kRate = 48000, kBlock = 48, kSeeds = 16;
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.preset));
    const int samples = static_cast<int>(k.seconds * kRate);
    const std::vector<float> in = tone(1000, kRate, samples, 0.5);
    double lo_re[kBlock], lo_im[kBlock];  // one cycle of the tone
    for (int i = 0; i < kBlock; ++i) {
      lo_re[i] = std::cos(2 * M_PI * i / kBlock);
      lo_im[i] = -std::sin(2 * M_PI * i / kBlock);
    }
    double power = 0, change = 0;
    int blocks = 0, steps = 0;
    for (int seed = 1; seed <= kSeeds; ++seed) {
      ChannelSimConfig c;
      c.sample_rate = kRate;
      c.noise = false;
      c.fading = k.preset;
      c.seed = static_cast<uint64_t>(seed);
      const std::vector<float> out = run(c, in);
      double last_re = 0, last_im = 0;
      // From 10 ms on (past the transformer's delay); 1 ms is a whole cycle of the tone, so
      // the average over it keeps only the gain (times 0.25, the tone's amplitude halved).
      for (int b = 10; (b + 1) * kBlock <= samples; ++b) {
        double re = 0, im = 0;
        for (int i = 0; i < kBlock; ++i) {
          re += out[static_cast<std::size_t>(b * kBlock + i)] * lo_re[i];
          im += out[static_cast<std::size_t>(b * kBlock + i)] * lo_im[i];
        }
        re /= 0.25 * kBlock;
        im /= 0.25 * kBlock;
        power += re * re + im * im;
        ++blocks;
        if (b > 10) {
          change += (re - last_re) * (re - last_re) + (im - last_im) * (im - last_im);
          ++steps;
        }
        last_re = re;
        last_im = im;
      }
    }
    const double mean_power = power / blocks;
    // For a gain of Gaussian Doppler spectrum, the mean |dg/dt|^2 is (2 pi sigma)^2 times its power.
    const double sigma = std::sqrt(change / steps / mean_power) / (2 * M_PI * 0.001);
    EXPECT_NEAR(mean_power, 1, 0.05);
    EXPECT_NEAR(2 * sigma / fading_figures(k.preset).spread_hz, 1, 0.1);
  }
}

TEST(ChannelSim, PresetsAndRefusals) {
  FadingPreset p;
  ASSERT_TRUE(fading_preset_from_text("flutter", &p));
  EXPECT_EQ(fading_figures(p).spread_hz, 10.0);
  EXPECT_EQ(fading_figures(FadingPreset::Moderate).delay_s, 0.001);
  EXPECT_FALSE(fading_preset_from_text("bad", &p));
  ChannelSim sim;
  ChannelSimConfig c;
  c.sample_rate = 100;
  EXPECT_EQ(channel_sim_init(sim, c), 0);
}

}  // namespace
}  // namespace vesk
