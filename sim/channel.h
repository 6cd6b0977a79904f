// HF channel simulator: what the air does to a station's audio between two sound cards.
//
// In order: Watterson two-path fading (two rays of equal mean power, the second delayed, each
// with a complex Gaussian gain of Gaussian Doppler spectrum; the CCIR presets below), a
// frequency offset (the radios' tuning error, applied to the analytic signal so it moves
// every component by the same number of hertz), additive white Gaussian noise limited to
// 300-3,300 Hz, and a sample-clock offset between the two cards (the output is the input
// resampled at 1 + ppm / 10^6 times its rate). The SNR is the signal power over the noise
// power in that 3 kHz band. Everything is deterministic for a given seed.
//
// A ChannelSim is a plain state object: one per direction of a link, fed block by block.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

enum class FadingPreset { None, Good, Moderate, Poor, Flutter };

struct ChannelSimConfig {
  double sample_rate = 8000;
  bool noise = true;
  double snr_db = 30;
  // Mean power of the wanted signal on the input scale (a full-scale sine is 0.5). The noise
  // is set against it; `channel_measure_power` measures it from a recording.
  double signal_power = 0.5;
  FadingPreset fading = FadingPreset::None;
  // With fading on, the second path's delay (s) and the Doppler spread (Hz) in place of the
  // preset's, where set (not negative).
  double delay_s = -1, spread_hz = -1;
  double freq_offset_hz = 0;
  double clock_offset_ppm = 0;
  uint64_t seed = 1;
};

// Delay of the second path in seconds and Doppler spread (two-sigma) in Hz of a preset.
struct FadingFigures {
  double delay_s;
  double spread_hz;
};
FadingFigures fading_figures(FadingPreset p);
// "none", "good", "moderate", "poor", "flutter"; false for any other text.
bool fading_preset_from_text(const std::string& text, FadingPreset* out);

// A small deterministic generator (xorshift64*) with Gaussian samples by Box-Muller.
struct SimRandom {
  uint64_t state = 1;
  bool have_spare = false;
  double spare = 0;
  void seed(uint64_t s);
  uint64_t next();
  double uniform();   // [0, 1)
  double gaussian();  // mean 0, variance 1
  // The same distribution by the ziggurat method, several times faster (one draw, a table
  // look-up and a multiply for 99 draws in 100; no logarithm or sine), as a sequence of its own.
  double gaussian_ziggurat();
  // `count` of those, the same as so many calls, at a time.
  void gaussian_ziggurat(double* out, int count);
};

// One step of SimRandom's generator on `state`: what next() returns.
inline uint64_t sim_random_step(uint64_t& state) {
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 0x2545F4914F6CDD1DULL;
}

// A SimRandom's draws made ahead of their use and turned into ziggurat Gaussians later: the
// generator's chain of steps, each waiting on the one before, can then run beside other work
// that leaves the processor idle (see append_room). The same numbers as rng.gaussian_ziggurat
// would give, however many draws were made ahead.
struct SimDraws {
  SimRandom rng;               // the generator after the last draw made
  // Draws made (next()'s results): made[taken, filled) are not yet taken; the room after them
  // is kept between uses (filling it anew would cost as much as writing it).
  std::vector<uint64_t> made;
  std::size_t taken = 0, filled = 0;
  void seed(uint64_t s);
  // Room for `count` more draws, at made[filled] on; the caller writes them there in order,
  // as sim_random_step(rng.state) gives them.
  uint64_t* append_room(int count);
  // Makes `count` more draws.
  void make(int count);
  // `count` Gaussians into `out`, the same as rng.gaussian_ziggurat(out, count) from the first
  // draw not taken; makes more draws where those made run out.
  void gaussian_ziggurat(double* out, int count);
};

struct ChannelSim {
  ChannelSimConfig config;
  SimRandom rng;
  // Hilbert transformer (odd length; its middle is the delay of the real part). From 24 kHz
  // on it is designed at a quarter, a third ... of the rate, no less than 12 kHz, and its
  // taps spread out to match: the same response up to 6 kHz (and the same delay) for a
  // fraction of the work. Above 6 kHz it does not hold (a station's sound stays below 4 kHz).
  std::vector<double> hilbert;
  // The transformer's taps that are not zero, as offsets into a run of samples oldest first
  // and their coefficients, in the order each sum takes them.
  std::vector<int> hilbert_at;
  std::vector<double> hilbert_coef;
  // Input samples oldest first: line[0, line_end) ends with the newest and holds at least the
  // hilbert.size() - 1 before the block at hand; room after them is zeros or old samples.
  std::vector<double> line;
  int line_end = 0;
  // Scratch of one block: each sample's imaginary part, the output before the resampler and
  // the block as floats or 16-bit samples.
  std::vector<double> block_im, block_out;
  std::vector<float> block_in, block_float;
  std::vector<int16_t> block_unheard;
  // Analytic-signal history for the delayed path.
  std::vector<double> path_re, path_im;
  int path_pos = 0;
  int path_delay = 0;
  // Fading: per path a sum of complex sinusoids (rays) with Gaussian-distributed Doppler
  // frequencies. Each ray's phasor turns by a fixed step from one gain update to the next and
  // is computed afresh every kFadeAnchor updates, so the gains at an update depend on its
  // number alone, however the samples came.
  static constexpr int kRays = 24;
  static constexpr int64_t kFadeAnchor = 64;
  double fade_freq[2][kRays] = {};
  double fade_phase[2][kRays] = {};
  double fade_re[2][kRays] = {}, fade_im[2][kRays] = {};      // phasors at update fade_update
  double turn_re[2][kRays] = {}, turn_im[2][kRays] = {};      // their turn per update
  int64_t fade_update = -1;
  double fade_scale = 0;
  int fade_step = 1;          // samples between gain updates (1 ms)
  double gain[2][2] = {};     // current gain of each path (re, im)
  int64_t n = 0;  // input samples so far
  double freq_phase = 0;
  // Noise band-pass filter.
  std::vector<double> noise_fir;
  std::vector<double> noise_line;  // kept twice: the newest noise_fir.size() are one run
  int noise_pos = 0;
  double noise_sigma = 0;
  // Clock-offset resampler.
  double ratio = 1;          // input samples per output sample
  double read_pos = 0;       // input time of the next output sample, relative to tail[1]
  std::vector<double> tail;  // input samples not yet consumed by the resampler
  std::vector<int16_t> fifo; // output waiting for the fixed-rate path
};

// The nearest 16-bit sample to `v` (float or double), halves away from zero (as std::lround),
// clipped; quicker than std::lround where it is in range.
template <class T>
int16_t sim_round_pcm16(T v) {
  if (!(std::fabs(v) < T(32768))) return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
  long r = static_cast<long>(v);             // toward zero
  const T rest = v - static_cast<T>(r);     // exact
  if (rest >= T(0.5)) ++r;
  if (rest <= T(-0.5)) --r;
  return static_cast<int16_t>(std::clamp(r, -32768L, 32767L));
}

int channel_sim_init(ChannelSim& sim, const ChannelSimConfig& config);
// Runs `count` input samples through the channel, appending the output (about count / ratio
// samples, one block to the next adding up exactly) to `out`.
void channel_sim_process(ChannelSim& sim, const float* in, int count, std::vector<float>& out);
// The same for 16-bit samples (input scale 32768), clipping the output to 16 bits.
void channel_sim_process16(ChannelSim& sim, const int16_t* in, int count, std::vector<int16_t>& out);

// In place, for a fixed-rate path such as the in-process audio loopback between two
// stations (AudioLoopback::set_channel): `count` samples in, `count` samples out. With a clock
// offset the resampled output passes through a small FIFO, so the delay drifts slowly (as
// the two cards' clocks do) and silence fills in while the FIFO is still empty.
void channel_sim_process16_inplace(ChannelSim& sim, int16_t* samples, int count);

// Moves a fixed-rate path (channel_sim_process16_inplace) on by `count` samples whose output
// nobody hears: its state afterwards is the same as if they had been processed, at a fraction
// of the cost where there is no noise or clock offset (the line takes every sample, the
// delayed path only what outlasts the block, and the gains are worked out when next heard).
void channel_sim_pass_unheard(ChannelSim& sim, const int16_t* samples, int count);

// Mean power of the active part of a recording: the samples inside 10 ms blocks whose power
// is at least a hundredth of the strongest block's (silence before and after does not count).
double channel_measure_power(const float* x, int count, double sample_rate);

}  // namespace vesk
