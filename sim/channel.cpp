// HF channel simulator: see channel.h.
#include "sim/channel.h"

#include <algorithm>
#include <cmath>

#include <immintrin.h>

#include "platform/cpu.h"

namespace vesk {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNoiseLowHz = 300;
constexpr double kNoiseHighHz = 3300;
constexpr uint64_t kXorshiftMultiplier = 0x2545F4914F6CDD1DULL;

double blackman(int n, int len) {
  const double a = 2 * kPi * n / (len - 1);
  return 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2 * a);
}

// Odd length of about `ms` milliseconds at the rate.
int taps_for(double rate, double ms) { return static_cast<int>(rate * ms / 1000.0) | 1; }

// How far apart the Hilbert transformer's taps are at a rate: the largest whole factor that
// leaves 12 kHz or more to design it at.
int hilbert_spread(double rate) { return std::max(1, static_cast<int>(rate / 12000)); }

std::vector<double> make_hilbert(double rate) {
  const int spread = hilbert_spread(rate);
  const int len = taps_for(rate / spread, 16);
  const int mid = len / 2;
  std::vector<double> h(static_cast<std::size_t>((len - 1) * spread + 1), 0.0);
  for (int n = 0; n < len; ++n) {
    const int k = n - mid;
    if (k % 2 != 0) h[static_cast<std::size_t>(n * spread)] = 2.0 / (kPi * k) * blackman(n, len);
  }
  return h;
}

std::vector<double> make_bandpass(double rate, double lo, double hi) {
  const int len = taps_for(rate, 25);
  const int mid = len / 2;
  std::vector<double> h(len);
  for (int n = 0; n < len; ++n) {
    const int k = n - mid;
    auto lowpass = [&](double fc) {
      const double w = 2 * fc / rate;
      return k == 0 ? w : std::sin(kPi * w * k) / (kPi * k);
    };
    h[n] = (lowpass(hi) - lowpass(lo)) * blackman(n, len);
  }
  return h;
}

bool needs_analytic(const ChannelSimConfig& c) {
  return c.fading != FadingPreset::None || c.freq_offset_hz != 0;
}

typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));

// The most samples whose Hilbert sums are worked out together, and so the room the line
// keeps after its newest sample for the runs of the last group's unused places.
constexpr int kLineSlack = 32;
// Input samples the line takes before it moves its newest samples back to its start.
constexpr int kLineBlock = 4096;

// The Hilbert sums of the runs that start at line[0], line[1] ... line[count - 1] (count a
// multiple of 8 x kWidth), eight registers of `kWidth` samples' sums at a time (eight
// independent chains). Each lane adds its terms in the order of the scalar sum.
template <class Lanes, int kWidth>
[[gnu::always_inline]] inline void hilbert_groups(const double* line, const int* at, const double* coef, int taps,
                                                  int count, double* im) {
  constexpr int kSide = 8 * kWidth;
  for (int i = 0; i < count; i += kSide) {
    Lanes a[8] = {};
    for (int t = 0; t < taps; ++t) {
      const double* x = line + i + at[t];
      Lanes h;
      for (int w = 0; w < kWidth; ++w) h[w] = coef[t];
#pragma GCC unroll 8
      for (int j = 0; j < 8; ++j) {
        Lanes v;
        __builtin_memcpy(&v, x + kWidth * j, sizeof v);
        a[j] = a[j] + h * v;
      }
    }
    for (int j = 0; j < 8; ++j)
      for (int w = 0; w < kWidth; ++w) im[i + kWidth * j + w] = a[j][w];
  }
}

void hilbert_groups_sse2(const double* line, const int* at, const double* coef, int taps, int count, double* im) {
  hilbert_groups<Lanes2, 2>(line, at, coef, taps, count, im);
}

// The same with four lanes to a register where the processor has them (the same bits).
__attribute__((target("avx2"))) void hilbert_groups_avx2(const double* line, const int* at, const double* coef,
                                                         int taps, int count, double* im) {
  hilbert_groups<Lanes4, 4>(line, at, coef, taps, count, im);
}

// Appends `count` input samples to the line (moving its newest hilbert.size() - 1 samples
// back to its start first where the room after them runs short); returns where the run of
// the first new sample starts (those samples, then it).
int line_append(ChannelSim& s, const float* in, int count) {
  const int keep = static_cast<int>(s.hilbert.size()) - 1;
  if (static_cast<std::size_t>(s.line_end + count + kLineSlack) > s.line.size()) {
    if (s.line_end > keep) std::copy(s.line.begin() + (s.line_end - keep), s.line.begin() + s.line_end, s.line.begin());
    s.line_end = keep;
    s.line.resize(std::max(s.line.size(), static_cast<std::size_t>(keep + count + kLineSlack)), 0.0);
  }
  std::copy_n(in, count, s.line.begin() + s.line_end);
  s.line_end += count;
  return s.line_end - count - keep;
}

// The imaginary part (the Hilbert transform) of `count` samples into s.block_im: the sum
// over each one's run in the line (line[start + i] on, hilbert.size() samples oldest first
// ending with it) of tap times sample. The taps that are zero add nothing (a sum that starts
// at +0 never becomes -0), so they are left out. Samples' sums run side by side in whole
// groups (the last one's spare places reading the line's room after its newest sample), each
// adding its terms in the same order as alone, so every sum comes out to the same bits.
void hilbert_sums(ChannelSim& s, int start, int count) {
  const bool avx2 = widest_vector_isa() != VectorIsa::Base;
  const int group = avx2 ? 32 : 16;
  const int whole = (count + group - 1) / group * group;
  s.block_im.resize(static_cast<std::size_t>(whole));
  (avx2 ? hilbert_groups_avx2 : hilbert_groups_sse2)(s.line.data() + start, s.hilbert_at.data(),
                                                     s.hilbert_coef.data(), static_cast<int>(s.hilbert_at.size()),
                                                     whole, s.block_im.data());
}

// The frequency offset's phase, one sample on.
void advance_freq_phase(ChannelSim& s) {
  s.freq_phase += 2 * kPi * s.config.freq_offset_hz / s.config.sample_rate;
  if (s.freq_phase > 2 * kPi) s.freq_phase -= 2 * kPi;
  if (s.freq_phase < -2 * kPi) s.freq_phase += 2 * kPi;
}

// The rays' phasors at gain update `m`, worked out afresh.
void set_phasors(ChannelSim& s, int64_t m) {
  const double t = static_cast<double>(m * s.fade_step) / s.config.sample_rate;
  for (int p = 0; p < 2; ++p) {
    for (int r = 0; r < ChannelSim::kRays; ++r) {
      const double ph = 2 * kPi * s.fade_freq[p][r] * t + s.fade_phase[p][r];
      s.fade_re[p][r] = std::cos(ph);
      s.fade_im[p][r] = std::sin(ph);
    }
  }
  s.fade_update = m;
}

// The rays' phasors one gain update on.
void turn_phasors(ChannelSim& s) {
  for (int p = 0; p < 2; ++p) {
    for (int r = 0; r < ChannelSim::kRays; ++r) {
      const double re = s.fade_re[p][r], im = s.fade_im[p][r];
      s.fade_re[p][r] = re * s.turn_re[p][r] - im * s.turn_im[p][r];
      s.fade_im[p][r] = re * s.turn_im[p][r] + im * s.turn_re[p][r];
    }
  }
  ++s.fade_update;
}

// The paths' gains at gain update `m` (input samples m x fade_step on): the phasors worked
// out at the last anchor (every kFadeAnchor updates) and turned on from there, so the same
// bits whichever updates came before.
void update_gains(ChannelSim& s, int64_t m) {
  if (s.fade_update == m) return;
  const int64_t anchor = m - m % ChannelSim::kFadeAnchor;
  if (s.fade_update < anchor || s.fade_update > m) set_phasors(s, anchor);
  while (s.fade_update < m) turn_phasors(s);
  for (int p = 0; p < 2; ++p) {
    double gr = 0, gi = 0;
    for (int r = 0; r < ChannelSim::kRays; ++r) {
      gr += s.fade_re[p][r];
      gi += s.fade_im[p][r];
    }
    s.gain[p][0] = gr * s.fade_scale;
    s.gain[p][1] = gi * s.fade_scale;
  }
}

// `count` input samples, whose runs start at line[start] on and whose imaginary parts are in
// s.block_im, through fading and frequency offset into `out`. The real part is the sample at
// the middle of its run (the transformer's delay).
void fade_and_shift(ChannelSim& s, int start, int count, double* out) {
  const ChannelSimConfig& c = s.config;
  const bool fading = c.fading != FadingPreset::None;
  const double* re = &s.line[static_cast<std::size_t>(start) + s.hilbert.size() / 2];
  const double* im = s.block_im.data();
  const int plen = static_cast<int>(s.path_re.size());
  for (int i = 0; i < count;) {
    // The gains change slowly (10 Hz at the most): they hold for fade_step samples.
    const int64_t n = s.n + i;
    int run = count - i;
    if (fading) {
      update_gains(s, n / s.fade_step);
      run = std::min<int64_t>(run, s.fade_step - n % s.fade_step);
    }
    const double g0r = s.gain[0][0], g0i = s.gain[0][1], g1r = s.gain[1][0], g1i = s.gain[1][1];
    for (int k = i; k < i + run; ++k) {
      double out_re = re[k], out_im = im[k];
      if (fading) {
        // The delayed path: the analytic sample path_delay samples back (plen is one more).
        s.path_re[s.path_pos] = re[k];
        s.path_im[s.path_pos] = im[k];
        s.path_pos = s.path_pos + 1 == plen ? 0 : s.path_pos + 1;
        const double dre = s.path_re[s.path_pos], dim = s.path_im[s.path_pos];
        out_re = g0r * re[k] - g0i * im[k] + g1r * dre - g1i * dim;
        out_im = g0r * im[k] + g0i * re[k] + g1r * dim + g1i * dre;
      }
      double y = out_re;
      if (c.freq_offset_hz != 0) {
        y = out_re * std::cos(s.freq_phase) - out_im * std::sin(s.freq_phase);
        advance_freq_phase(s);
      }
      out[k] = y;
    }
    i += run;
  }
}

double band_noise(ChannelSim& s) {
  const int len = static_cast<int>(s.noise_fir.size());
  s.noise_line[s.noise_pos] = s.noise_line[s.noise_pos + len] = s.rng.gaussian() * s.noise_sigma;
  s.noise_pos = (s.noise_pos + 1) % len;
  const double* run = &s.noise_line[s.noise_pos];
  double v = 0;
  for (int k = 0; k < len; ++k) v += s.noise_fir[len - 1 - k] * run[k];
  return v;
}

}  // namespace

FadingFigures fading_figures(FadingPreset p) {
  switch (p) {
    case FadingPreset::Good: return {0.0005, 0.1};
    case FadingPreset::Moderate: return {0.001, 0.5};
    case FadingPreset::Poor: return {0.002, 1.0};
    case FadingPreset::Flutter: return {0.0005, 10.0};
    case FadingPreset::None: break;
  }
  return {0, 0};
}

bool fading_preset_from_text(const std::string& text, FadingPreset* out) {
  static constexpr struct {
    const char* name;
    FadingPreset preset;
  } kNames[] = {{"none", FadingPreset::None}, {"good", FadingPreset::Good},
                {"moderate", FadingPreset::Moderate}, {"poor", FadingPreset::Poor},
                {"flutter", FadingPreset::Flutter}};
  for (const auto& n : kNames) {
    if (text == n.name) {
      *out = n.preset;
      return true;
    }
  }
  return false;
}

void SimRandom::seed(uint64_t s) {
  state = s * 0x9E3779B97F4A7C15ULL + 0x2545F4914F6CDD1DULL;
  if (state == 0) state = 1;
  have_spare = false;
  for (int i = 0; i < 8; ++i) next();
}

uint64_t SimRandom::next() {
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * kXorshiftMultiplier;
}

double SimRandom::uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

double SimRandom::gaussian() {
  if (have_spare) {
    have_spare = false;
    return spare;
  }
  double u1 = uniform();
  while (u1 <= 0) u1 = uniform();
  const double u2 = uniform();
  const double r = std::sqrt(-2 * std::log(u1));
  spare = r * std::sin(2 * kPi * u2);
  have_spare = true;
  return r * std::cos(2 * kPi * u2);
}

namespace {

// The ziggurat of the normal density f(x) = exp(-x^2 / 2): 256 layers of equal area kZigArea,
// the lowest one the rectangle under f(kZigTail) plus the tail beyond it. x[i] is the width of
// layer i (x[1] = kZigTail, falling to x[256] = 0) and ratio[i] = x[i + 1] / x[i] the part of
// layer i that lies wholly under the curve; height[i] = f(x[i]), where layer i starts.
constexpr int kZigLayers = 256;
constexpr double kZigTail = 3.6541528853610088;
constexpr double kZigArea = 0.00492867323399;

struct Ziggurat {
  double x[kZigLayers + 1];
  double ratio[kZigLayers];
  double height[kZigLayers + 1];
  // ratio[i] and x[i] side by side, for one load each.
  alignas(16) double ratio_x[kZigLayers][2];
  Ziggurat() {
    double f = std::exp(-0.5 * kZigTail * kZigTail);
    x[0] = kZigArea / f;
    x[1] = kZigTail;
    x[kZigLayers] = 0;
    for (int i = 2; i < kZigLayers; ++i) {
      x[i] = std::sqrt(-2 * std::log(kZigArea / x[i - 1] + f));
      f = std::exp(-0.5 * x[i] * x[i]);
    }
    for (int i = 0; i < kZigLayers; ++i) ratio[i] = x[i + 1] / x[i];
    for (int i = 0; i <= kZigLayers; ++i) height[i] = std::exp(-0.5 * x[i] * x[i]);
    for (int i = 0; i < kZigLayers; ++i) {
      ratio_x[i][0] = ratio[i];
      ratio_x[i][1] = x[i];
    }
  }
};

const Ziggurat& ziggurat() {
  static const Ziggurat z;
  return z;
}

// Where a draw's point fell beyond the part of layer `i` wholly under the curve (about one
// draw in a hundred): the value, or false to draw again.
bool ziggurat_edge(SimRandom& rng, const Ziggurat& z, int i, double u, double* out) {
  if (i == 0) {
    // Beyond the tail's start: Marsaglia's exponential method.
    double a, b;
    do {
      double u1 = rng.uniform();
      while (u1 <= 0) u1 = rng.uniform();
      double u2 = rng.uniform();
      while (u2 <= 0) u2 = rng.uniform();
      a = std::log(u1) / kZigTail;
      b = std::log(u2);
    } while (-2 * b < a * a);
    *out = u < 0 ? a - kZigTail : kZigTail - a;
    return true;
  }
  // In the layer's wedge: a height across the layer, under the curve or not.
  const double v = u * z.x[i];
  *out = v;
  return z.height[i] + rng.uniform() * (z.height[i + 1] - z.height[i]) < std::exp(-0.5 * v * v);
}

}  // namespace

double SimRandom::gaussian_ziggurat() {
  double x;
  gaussian_ziggurat(&x, 1);
  return x;
}

void SimRandom::gaussian_ziggurat(double* out, int count) {
  const Ziggurat& z = ziggurat();
  uint64_t st = state;  // in a register over the block; stored around the rare edge cases
  for (int k = 0; k < count; ++k) {
    for (;;) {
      // As next(). The top eight bits choose the layer, the 53 below them a point across it
      // (-1 to 1).
      st ^= st >> 12;
      st ^= st << 25;
      st ^= st >> 27;
      const uint64_t bits = st * kXorshiftMultiplier;
      const int i = static_cast<int>(bits >> 56);
      const double u = static_cast<double>((bits >> 3) & ((uint64_t{1} << 53) - 1)) * (2.0 / 9007199254740992.0) - 1;
      if (std::fabs(u) < z.ratio[i]) {
        out[k] = u * z.x[i];
        break;
      }
      state = st;
      const bool drawn = ziggurat_edge(*this, z, i, u, &out[k]);
      st = state;
      if (drawn) break;
    }
  }
  state = st;
}

namespace {

// The inverse of the generator's multiplier modulo 2^64 (it is odd): a draw times it is the
// generator's state just after that draw.
constexpr uint64_t inverse_multiplier() {
  uint64_t inv = kXorshiftMultiplier;  // right in the lowest 3 bits; each step doubles them
  for (int i = 0; i < 5; ++i) inv *= 2 - kXorshiftMultiplier * inv;
  return inv;
}
constexpr uint64_t kXorshiftInverse = inverse_multiplier();
static_assert(kXorshiftInverse * kXorshiftMultiplier == 1);

}  // namespace

void SimDraws::seed(uint64_t s) {
  rng.seed(s);
  taken = filled = 0;
}

uint64_t* SimDraws::append_room(int count) {
  if (taken > 0) {
    std::copy(made.begin() + static_cast<std::ptrdiff_t>(taken), made.begin() + static_cast<std::ptrdiff_t>(filled),
              made.begin());
    filled -= taken;
    taken = 0;
  }
  const std::size_t at = filled;
  filled += static_cast<std::size_t>(count);
  if (made.size() < filled) made.resize(filled);
  return made.data() + at;
}

void SimDraws::make(int count) {
  uint64_t* to = append_room(count);
  uint64_t st = rng.state;
  for (int k = 0; k < count; ++k) to[k] = sim_random_step(st);
  rng.state = st;
}

namespace {

// The ziggurat's common case over draws (next()'s results) in order, one Gaussian each, into
// `out`: how many of the first `count` fell wholly under the curve before the first that did
// not (the edge case, left to the caller). Lanes beyond that one may be written too.
int ziggurat_run(const Ziggurat& z, const uint64_t* draws, int count, double* out) {
  for (int k = 0; k < count; ++k) {
    const uint64_t bits = draws[k];
    const int i = static_cast<int>(bits >> 56);
    const double u = static_cast<double>((bits >> 3) & ((uint64_t{1} << 53) - 1)) * (2.0 / 9007199254740992.0) - 1;
    if (!(std::fabs(u) < z.ratio[i])) return k;
    out[k] = u * z.x[i];
  }
  return count;
}

// The same eight draws at a time. The 53-bit integer goes to a double exactly (its high and
// low halves through the exponent trick, then added: the sum is an integer below 2^53), and
// then through the same multiply and subtract as above, so every lane has the same bits.
__attribute__((target("avx512f"))) int ziggurat_run_avx512(const Ziggurat& z, const uint64_t* draws, int count,
                                                           double* out) {
  using U8 = uint64_t __attribute__((vector_size(64)));
  using D8 = double __attribute__((vector_size(64)));
  using D4 = double __attribute__((vector_size(32)));
  using D2 = double __attribute__((vector_size(16)));
  const U8 low53 = U8{} + ((uint64_t{1} << 53) - 1), low32 = U8{} + 0xffffffffULL;
  const U8 exp52 = U8{} + 0x4330000000000000ULL, exp84 = U8{} + 0x4530000000000000ULL;
  const U8 magnitude = U8{} + 0x7fffffffffffffffULL;
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    U8 bits;
    __builtin_memcpy(&bits, draws + k, sizeof bits);
    const U8 v = (bits >> 3) & low53;
    const D8 lo = reinterpret_cast<D8>((v & low32) | exp52) - 4503599627370496.0;
    const D8 hi = reinterpret_cast<D8>((v >> 32) | exp84) - 19342813113834066795298816.0;
    const D8 u = (hi + lo) * (2.0 / 9007199254740992.0) - 1.0;
    // Each lane's layer: its ratio and width in one load (quicker than two gathers), then
    // the ratios and the widths apart.
    // (The layer is a draw's top byte, read from memory: a load, where taking it out of the
    // vector register would be two instructions.)
    const unsigned char* top = reinterpret_cast<const unsigned char*>(draws + k) + 7;
    D2 p[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) __builtin_memcpy(&p[j], z.ratio_x[top[8 * j]], sizeof p[j]);
    const D4 p01 = __builtin_shufflevector(p[0], p[1], 0, 1, 2, 3), p23 = __builtin_shufflevector(p[2], p[3], 0, 1, 2, 3);
    const D4 p45 = __builtin_shufflevector(p[4], p[5], 0, 1, 2, 3), p67 = __builtin_shufflevector(p[6], p[7], 0, 1, 2, 3);
    const D8 lo4 = __builtin_shufflevector(p01, p23, 0, 1, 2, 3, 4, 5, 6, 7);
    const D8 hi4 = __builtin_shufflevector(p45, p67, 0, 1, 2, 3, 4, 5, 6, 7);
    const D8 ratio = __builtin_shufflevector(lo4, hi4, 0, 2, 4, 6, 8, 10, 12, 14);
    const D8 x = __builtin_shufflevector(lo4, hi4, 1, 3, 5, 7, 9, 11, 13, 15);
    const D8 size = reinterpret_cast<D8>(reinterpret_cast<U8>(u) & magnitude);
    const __mmask8 under = _mm512_cmp_pd_mask(reinterpret_cast<__m512d>(size), reinterpret_cast<__m512d>(ratio),
                                              _CMP_LT_OQ);
    const D8 value = u * x;
    __builtin_memcpy(out + k, &value, sizeof value);
    if (under != 0xff) return k + __builtin_ctz(~static_cast<unsigned>(under));
  }
  return k + ziggurat_run(z, draws + k, count - k, out + k);
}

int ziggurat_run_best(const Ziggurat& z, const uint64_t* draws, int count, double* out) {
  static const auto run = by_vector_isa(ziggurat_run_avx512, ziggurat_run, ziggurat_run);
  return run(z, draws, count, out);
}

}  // namespace

void SimDraws::gaussian_ziggurat(double* out, int count) {
  const Ziggurat& z = ziggurat();
  int k = 0;
  while (k < count) {
    // Each Gaussian takes one draw or more.
    if (taken == filled) make(count - k);
    const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(count - k), filled - taken));
    const int under = ziggurat_run_best(z, made.data() + taken, n, out + k);
    taken += static_cast<std::size_t>(under);
    k += under;
    if (under == n) continue;
    // The edge case draws on from a generator at this draw; the draws it takes are skipped
    // (the chain's states do not repeat within its period, so its last one is found among
    // those made, or it went past them all).
    const uint64_t bits = made[taken++];
    const double u = static_cast<double>((bits >> 3) & ((uint64_t{1} << 53) - 1)) * (2.0 / 9007199254740992.0) - 1;
    SimRandom at;
    at.state = bits * kXorshiftInverse;
    if (ziggurat_edge(at, z, static_cast<int>(bits >> 56), u, &out[k])) ++k;
    const uint64_t last = at.state * kXorshiftMultiplier;
    std::size_t j = taken;
    while (j < filled && made[j] != last) ++j;
    if (j < filled) {
      taken = j + 1;
    } else {
      taken = filled = 0;
      rng.state = at.state;
    }
  }
}

int channel_sim_init(ChannelSim& s, const ChannelSimConfig& config) {
  if (!(config.sample_rate >= 8000) || !(config.signal_power >= 0) ||
      std::fabs(config.clock_offset_ppm) > 100000 ||
      std::fabs(config.freq_offset_hz) > config.sample_rate / 4)
    return 0;
  s = ChannelSim{};
  s.config = config;
  s.rng.seed(config.seed);

  s.hilbert = make_hilbert(config.sample_rate);
  const int len = static_cast<int>(s.hilbert.size());
  s.line.assign(static_cast<std::size_t>(len - 1 + kLineBlock + kLineSlack), 0.0);
  s.line_end = len - 1;
  for (int k = 0; k < len; ++k) {
    const double h = s.hilbert[static_cast<std::size_t>(len - 1 - k)];
    if (h == 0) continue;
    s.hilbert_at.push_back(k);
    s.hilbert_coef.push_back(h);
  }
  FadingFigures f = fading_figures(config.fading);
  if (config.delay_s >= 0) f.delay_s = config.delay_s;
  if (config.spread_hz >= 0) f.spread_hz = config.spread_hz;
  s.path_delay = static_cast<int>(std::lround(f.delay_s * config.sample_rate));
  s.path_re.assign(static_cast<std::size_t>(s.path_delay) + 1, 0.0);
  s.path_im.assign(static_cast<std::size_t>(s.path_delay) + 1, 0.0);
  // Each path carries half the power on average; the spread is two standard deviations of
  // the Doppler spectrum.
  s.fade_scale = std::sqrt(0.5 / ChannelSim::kRays);
  s.fade_step = std::max(1, static_cast<int>(config.sample_rate / 1000));
  for (int p = 0; p < 2; ++p) {
    for (int r = 0; r < ChannelSim::kRays; ++r) {
      s.fade_freq[p][r] = s.rng.gaussian() * f.spread_hz / 2;
      s.fade_phase[p][r] = s.rng.uniform() * 2 * kPi;
      const double turn = 2 * kPi * s.fade_freq[p][r] * s.fade_step / config.sample_rate;
      s.turn_re[p][r] = std::cos(turn);
      s.turn_im[p][r] = std::sin(turn);
    }
  }

  s.noise_fir = make_bandpass(config.sample_rate, kNoiseLowHz, kNoiseHighHz);
  s.noise_line.assign(2 * s.noise_fir.size(), 0.0);
  double gain = 0;
  for (double h : s.noise_fir) gain += h * h;
  const double noise_power = config.signal_power / std::pow(10.0, config.snr_db / 10.0);
  s.noise_sigma = config.noise && gain > 0 ? std::sqrt(noise_power / gain) : 0.0;
  // Prime the noise filter so the first samples already carry full noise.
  if (config.noise)
    for (std::size_t i = 0; i < s.noise_fir.size(); ++i) band_noise(s);

  s.ratio = 1.0 / (1.0 + config.clock_offset_ppm * 1e-6);
  s.tail.assign(1, 0.0);
  s.read_pos = 1;
  return 1;
}

void channel_sim_process(ChannelSim& s, const float* in, int count, std::vector<float>& out) {
  const bool resample = s.config.clock_offset_ppm != 0;
  s.block_out.resize(static_cast<std::size_t>(count));
  double* y = s.block_out.data();
  if (needs_analytic(s.config)) {
    const int start = line_append(s, in, count);
    hilbert_sums(s, start, count);
    fade_and_shift(s, start, count, y);
  } else {
    std::copy_n(in, count, y);
  }
  s.n += count;
  if (s.config.noise)
    for (int i = 0; i < count; ++i) y[i] += band_noise(s);
  if (!resample) {
    out.insert(out.end(), y, y + count);
    return;
  }
  for (int i = 0; i < count; ++i) {
    s.tail.push_back(y[i]);
    // Cubic (Catmull-Rom) interpolation between the two samples around read_pos.
    while (s.read_pos + 2 < static_cast<double>(s.tail.size())) {
      const int k = static_cast<int>(s.read_pos);
      const double t = s.read_pos - k;
      const double p0 = s.tail[k - 1], p1 = s.tail[k], p2 = s.tail[k + 1], p3 = s.tail[k + 2];
      const double v = p1 + 0.5 * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 +
                                                       t * (3 * (p1 - p2) + p3 - p0)));
      out.push_back(static_cast<float>(v));
      s.read_pos += s.ratio;
    }
    if (s.tail.size() > 4096) {
      const int drop = static_cast<int>(s.read_pos) - 1;
      s.tail.erase(s.tail.begin(), s.tail.begin() + drop);
      s.read_pos -= drop;
    }
  }
}

namespace {

// 16-bit samples as the channel takes them (input scale 32768), into s.block_in.
void to_float(ChannelSim& s, const int16_t* in, int count) {
  s.block_in.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) s.block_in[static_cast<std::size_t>(i)] = static_cast<float>(in[i]) / 32768.0f;
}

}  // namespace

void channel_sim_process16(ChannelSim& s, const int16_t* in, int count, std::vector<int16_t>& out) {
  to_float(s, in, count);
  s.block_float.clear();
  channel_sim_process(s, s.block_in.data(), count, s.block_float);
  for (float v : s.block_float) out.push_back(sim_round_pcm16(static_cast<double>(v) * 32768.0));
}

void channel_sim_process16_inplace(ChannelSim& s, int16_t* samples, int count) {
  channel_sim_process16(s, samples, count, s.fifo);
  const int have = static_cast<int>(s.fifo.size());
  const int gap = count > have ? count - have : 0;
  std::fill(samples, samples + gap, 0);
  std::copy(s.fifo.begin(), s.fifo.begin() + (count - gap), samples + gap);
  s.fifo.erase(s.fifo.begin(), s.fifo.begin() + (count - gap));
}

void channel_sim_pass_unheard(ChannelSim& s, const int16_t* samples, int count) {
  if (s.config.noise || s.config.clock_offset_ppm != 0) {
    // The noise draws and the resampler's FIFO depend on every sample: run them.
    s.block_unheard.assign(samples, samples + count);
    channel_sim_process16_inplace(s, s.block_unheard.data(), count);
    return;
  }
  if (!needs_analytic(s.config)) {
    s.n += count;
    return;
  }
  // The line takes every sample, as channel_sim_process16 hands it on; the gains are worked
  // out when next heard.
  to_float(s, samples, count);
  const int start = line_append(s, s.block_in.data(), count);
  if (s.config.fading != FadingPreset::None) {
    // The delayed path's history keeps only the block's last plen samples' analytic values.
    const int plen = static_cast<int>(s.path_re.size());
    const int first = std::max(0, count - plen);
    hilbert_sums(s, start + first, count - first);
    s.path_pos = static_cast<int>((s.path_pos + static_cast<int64_t>(first)) % plen);
    const double* re = &s.line[static_cast<std::size_t>(start + first) + s.hilbert.size() / 2];
    for (int i = 0; i < count - first; ++i) {
      s.path_re[static_cast<std::size_t>(s.path_pos)] = re[i];
      s.path_im[static_cast<std::size_t>(s.path_pos)] = s.block_im[static_cast<std::size_t>(i)];
      s.path_pos = s.path_pos + 1 == plen ? 0 : s.path_pos + 1;
    }
  }
  if (s.config.freq_offset_hz != 0)
    for (int i = 0; i < count; ++i) advance_freq_phase(s);
  s.n += count;
}

double channel_measure_power(const float* x, int count, double sample_rate) {
  const int block = std::max(1, static_cast<int>(sample_rate / 100));
  std::vector<double> powers;
  for (int i = 0; i + block <= count; i += block) {
    double p = 0;
    for (int k = 0; k < block; ++k) p += static_cast<double>(x[i + k]) * x[i + k];
    powers.push_back(p / block);
  }
  if (powers.empty()) return 0;
  const double peak = *std::max_element(powers.begin(), powers.end());
  double sum = 0;
  int n = 0;
  for (double p : powers) {
    if (p >= peak / 100) {
      sum += p;
      ++n;
    }
  }
  return n > 0 ? sum / n : 0;
}

}  // namespace vesk
