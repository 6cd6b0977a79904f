// Serial-tone receiver: samples in, blocks out, the state each block is handled in, and the end of a reception.
#include "modem/serial_tone/m110_rx.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "modem/serial_tone/m110_rx_parts.h"
#include "platform/cpu.h"

namespace vesk {

using namespace m110_rx;

namespace {

// The share of a block's squared products that must keep one phase for a transmission heard
// without its preamble: a transmission gives 0.3 to 0.75 on a steady channel (a third to a
// half of its symbols known, all at 75 bit/s), noise alone about 0.05 and at most 0.12.
constexpr float kBurstMetric = 0.2f;

// The window's new third: output m is the low-pass filter over mixed[2m .. 2m + 18], summed
// tap by tap from 0 in each of its parts (as a complex sum of sample times real tap). The
// mixed samples are split by the parity of their place and into real and imaginary parts, so
// that tap k of W outputs side by side is one contiguous run (mixed[2(m + j) + k] is place
// m + j + k / 2 of parity k % 2); each lane adds its terms in the one-output order, so every
// output has the same bits.
constexpr int kHalved = 960;
constexpr int kPhaseRun = kHalved + 9;  // the places the outputs read in each parity

struct HalvingSplit {
  float re[2][kPhaseRun], im[2][kPhaseRun];
};

template <class V, int W>
[[gnu::always_inline]] inline void lowpass_halve_lanes(const HalvingSplit& x, M110Complex* out) {
  constexpr int kAcc = 4;
  static_assert(kHalved % (kAcc * W) == 0);
  for (int m = 0; m < kHalved; m += kAcc * W) {
    V acc_re[kAcc] = {}, acc_im[kAcc] = {};
    for (int k = 0; k < 19; ++k) {
      const float h = kLowpass[k];
      const float* re = &x.re[k % 2][m + k / 2];
      const float* im = &x.im[k % 2][m + k / 2];
      for (int g = 0; g < kAcc; ++g) {
        V a, b;
        __builtin_memcpy(&a, re + g * W, sizeof a);
        __builtin_memcpy(&b, im + g * W, sizeof b);
        acc_re[g] = acc_re[g] + a * h;
        acc_im[g] = acc_im[g] + b * h;
      }
    }
    for (int g = 0; g < kAcc; ++g)
      for (int j = 0; j < W; ++j) out[m + g * W + j] = M110Complex(acc_re[g][j], acc_im[g][j]);
  }
}

using Lanes4 = float __attribute__((vector_size(16)));
using Lanes8 = float __attribute__((vector_size(32)));
using Lanes16 = float __attribute__((vector_size(64)));

void lowpass_halve_sse2(const HalvingSplit& x, M110Complex* out) { lowpass_halve_lanes<Lanes4, 4>(x, out); }
__attribute__((target("avx2"))) void lowpass_halve_avx2(const HalvingSplit& x, M110Complex* out) {
  lowpass_halve_lanes<Lanes8, 8>(x, out);
}
__attribute__((target("avx512f"))) void lowpass_halve_avx512(const HalvingSplit& x, M110Complex* out) {
  lowpass_halve_lanes<Lanes16, 16>(x, out);
}

void lowpass_halve(const M110Complex* mixed, M110Complex* out) {
  using Halve = void (*)(const HalvingSplit&, M110Complex*);
  static const Halve halve = by_vector_isa<Halve>(lowpass_halve_avx512, lowpass_halve_avx2, lowpass_halve_sse2);
  HalvingSplit x;
  for (int p = 0; p < 2; ++p)
    for (int j = 0; j < kPhaseRun; ++j) {
      x.re[p][j] = mixed[2 * j + p].real();
      x.im[p][j] = mixed[2 * j + p].imag();
    }
  halve(x, out);
}

// Each of kBlock samples divided by the square root of its level (a double, at least 1e-20),
// rounded to a float: the real and the imaginary part each divided by it, as a complex value
// divided by a real one is. Square roots, roundings and divisions are exact operations, so
// doing more of them at once gives the same bits.
void divide_by_root_sse2(const double* level, M110Complex* samples) {
  static_assert(M110Receiver::kBlock % 8 == 0);
#if defined(__SSE2__)
  float* x = reinterpret_cast<float*>(samples);
  for (int n = 0; n < M110Receiver::kBlock; n += 2) {
    const __m128 root = _mm_cvtpd_ps(_mm_sqrt_pd(_mm_loadu_pd(level + n)));  // two roots, two zeros
    const __m128 divisor = _mm_unpacklo_ps(root, root);                        // each root twice
    _mm_storeu_ps(x + 2 * n, _mm_div_ps(_mm_loadu_ps(x + 2 * n), divisor));
  }
#else
  for (int n = 0; n < M110Receiver::kBlock; ++n) samples[n] /= static_cast<float>(std::sqrt(level[n]));
#endif
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void divide_by_root_avx2(const double* level, M110Complex* samples) {
  float* x = reinterpret_cast<float*>(samples);
  for (int n = 0; n < M110Receiver::kBlock; n += 4) {
    const __m128 root = _mm256_cvtpd_ps(_mm256_sqrt_pd(_mm256_loadu_pd(level + n)));  // four roots
    const __m256 divisor = _mm256_set_m128(_mm_unpackhi_ps(root, root), _mm_unpacklo_ps(root, root));
    _mm256_storeu_ps(x + 2 * n, _mm256_div_ps(_mm256_loadu_ps(x + 2 * n), divisor));
  }
}

__attribute__((target("avx512f"))) void divide_by_root_avx512(const double* level, M110Complex* samples) {
  // (The zero-masked forms with every lane on: the plain ones leave the compiler warning of
  // the undefined vector they start from.)
  using Eight = float __attribute__((vector_size(32)));
  float* x = reinterpret_cast<float*>(samples);
  for (int n = 0; n < M110Receiver::kBlock; n += 8) {
    const Eight root = _mm512_maskz_cvtpd_ps(0xff, _mm512_maskz_sqrt_pd(0xff, _mm512_loadu_pd(level + n)));
    const __m512 divisor = __builtin_shufflevector(root, root, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    _mm512_storeu_ps(x + 2 * n, _mm512_div_ps(_mm512_loadu_ps(x + 2 * n), divisor));
  }
}
#endif

void divide_by_root(const double* level, M110Complex* samples) {
#if defined(__x86_64__)
  using Divide = void (*)(const double*, M110Complex*);
  static const Divide divide = by_vector_isa<Divide>(divide_by_root_avx512, divide_by_root_avx2, divide_by_root_sse2);
  divide(level, samples);
#else
  divide_by_root_sse2(level, samples);
#endif
}

}  // namespace

M110Receiver::M110Receiver(M110RxConfig config) : config_(std::move(config)) {
  // Held bits: at most the probe window and one interleaver block of the fastest modes.
  pending_.reserve(2 * 11520);
  settling_.reserve(2 * 11520);
  refs();
  m110_scrambler_points();
  set_rx_mode(0);
}

void M110Receiver::rx_samples(const float* samples, int count) {
  for (int i = 0; i < count; ++i) {
    // A sample that is no number would stay in the level average for good.
    gather_[static_cast<std::size_t>(gathered_++)] = std::isfinite(samples[i]) ? samples[i] : 0.0f;
    if (gathered_ == kBlock) {
      gathered_ = 0;
      block();
    }
  }
}

void M110Receiver::rx_samples16(const int16_t* samples, int count) {
  // Straight into the block being gathered (a 16-bit sample is always a number), as many at a
  // time as it has room for.
  while (count > 0) {
    const int n = std::min(count, kBlock - gathered_);
    float* to = gather_.data() + gathered_;
    // Sixteen at a time in a loop of a fixed count (which the compiler does in vector
    // registers), the rest one by one.
    const auto convert = [](int s) { return static_cast<float>(s + static_cast<int>(s < 0)) / 32768.0f; };
    int i = 0;
    for (; i + 16 <= n; i += 16)
      for (int j = 0; j < 16; ++j) to[i + j] = convert(samples[i + j]);
    for (; i < n; ++i) to[i] = convert(samples[i]);
    gathered_ += n;
    samples += n;
    count -= n;
    if (gathered_ == kBlock) {
      gathered_ = 0;
      block();
    }
  }
}

void M110Receiver::reset() { reset_request_.store(true); }

void M110Receiver::retuned() {
  if (state_ != State::Search) return;
  listened_blocks_ = 0;
  burst_blocks_ = 0;
  prev_mode_ = -1;
  prev_count_ = -1;
}

void M110Receiver::end_lost() {
  if (state_ == State::Search) return;
  ended_in_block_ = false;
  do_reset(state_ == State::Data ? M110RxEnd::Lost : M110RxEnd::Preamble);
  ended_in_block_ = false;
}

// RxEnd with the reason last_end() gives while it is reported.
void M110Receiver::end_reception(M110RxEnd why) {
  last_end_ = why;
  if (why == M110RxEnd::Pattern) ++stats_.ends_at_pattern;
  if (why == M110RxEnd::Lost) ++stats_.ends_lost;
  report(M110Status::RxEnd);
}

void M110Receiver::do_reset(M110RxEnd why) {
  burst_blocks_ = 0;
  listened_blocks_ = 0;
  if (why == M110RxEnd::Lost) {
    hand_over_held();
    if (ended_in_block_) return;
  }
  end_reception(why);
  state_ = State::Search;
  viterbi_.reset();
  prev_mode_ = -1;
  prev_count_ = -1;
  pending_.clear();
  eom_seen_ = eom_at_end_ = stashed_ = false;
  after_eom_.clear();
  // The search reads the window as it came: the reception's frequency correction, applied to
  // the older part in place, would skew the next preamble's offset estimate.
  window_ = raw_;
  ended_in_block_ = true;
}

void M110Receiver::block() {
  ended_in_block_ = false;
  if (reset_request_.exchange(false)) do_reset(M110RxEnd::Reset);
  ended_in_block_ = false;
  if (!enabled_.load()) return;

  front_end();
  switch (state_) {
    case State::Search: search_block(); return;
    case State::Preamble: preamble_block(); return;
    case State::Data: data_block(); return;
  }
}

// Mixes the block gathered down to baseband, levels it, and filters and halves its rate into
// the newest third of the window (and of its copy as filtered).
void M110Receiver::front_end() {
  // Mix down and level.
  const float step = config_.carrier_step ? config_.carrier_step() : default_step();
  const bool silent = std::all_of(gather_.begin(), gather_.end(), [](float x) { return x == 0.0f; });
  std::copy(mixed_.begin() + kBlock, mixed_.end(), mixed_.begin());
  if (silent) {
    // Digital silence mixes to zeros: only the mixer's phase and the level average move on,
    // as below (the average's new term is 0).
    for (int n = 0; n < kBlock; ++n) {
      mixer_phase_ += step;
      if (mixer_phase_ >= kTwoPi) mixer_phase_ -= kTwoPi;
      level_ = (1 - kLevelAverage) * level_;
      if (level_ < 1e-20) level_ = 1e-20;
    }
    std::fill(mixed_.begin() + kBlock, mixed_.end(), M110Complex(0, 0));
  } else {
    // Each sample mixed down and the level average after it, in turn (each step follows the
    // last; the phase and the level in registers, not in the members the stores might touch);
    // then each sample divided by the root of its level, two at a time.
    float phase = mixer_phase_;
    double level = level_;
    for (int n = 0; n < kBlock; ++n) {
      const float x = gather_[static_cast<std::size_t>(n)];
      const M110Complex c(x * std::cos(phase), -x * std::sin(phase));
      phase += step;
      if (phase >= kTwoPi) phase -= kTwoPi;
      level = kLevelAverage * std::norm(c) + (1 - kLevelAverage) * level;
      // Digital silence would take the average to 0 (and the samples to 0 / 0).
      if (level < 1e-20) level = 1e-20;
      mixed_[static_cast<std::size_t>(kBlock + n)] = c;
      levels_[static_cast<std::size_t>(n)] = level;
    }
    mixer_phase_ = phase;
    level_ = level;
    divide_by_root(levels_.data(), mixed_.data() + kBlock);
  }
  silent_blocks_ = silent ? std::min(silent_blocks_ + 1, 2) : 0;
  // Filter and halve the rate into the newest third of the window. Two blocks of zeros filter
  // to zeros (each sum starts at +0, and adding a zero of either sign keeps it +0).
  std::copy(window_.begin() + 960, window_.end(), window_.begin());
  if (silent_blocks_ == 2) {
    std::fill(window_.begin() + 1920, window_.end(), M110Complex(0, 0));
  } else {
    lowpass_halve(mixed_.data(), window_.data() + 1920);
  }
  std::copy(raw_.begin() + 960, raw_.end(), raw_.begin());
  std::copy(window_.begin() + 1920, window_.end(), raw_.begin() + 1920);
}

// The window holds 600 ms at two samples a symbol: the last 400 ms are set against the same
// samples 200 ms (960 samples) before, and against those a few symbols before.
bool M110Receiver::burst_in_window() const {
  constexpr int kPeriod = 960, kShort = 74;  // 480 and 37 symbols
  auto metric = [this](int lag) {
    M110Complex sum(0, 0);
    float norm = 0;
    for (int n = kPeriod; n < kWindow; ++n) {
      const M110Complex p = window_[static_cast<std::size_t>(n)] * std::conj(window_[static_cast<std::size_t>(n - lag)]);
      sum += p * p;
      norm += std::norm(p);
    }
    return norm > 0 ? std::abs(sum) / norm : 0.0f;
  };
  const float periodic = metric(kPeriod);
  return periodic > kBurstMetric && metric(kShort) < periodic / 2 && !ale_tones_in_window();
}

// ALE's 8-FSK words pass the test above too: their tones are whole numbers of cycles in 200 ms,
// and a word's bits come three times. Their spectrum is told from the serial tone's by its
// shape: each tone's 8 ms symbols put their power within about 60 Hz of it and none half way
// between two tones (125 Hz off, the symbols' spectral null), where the serial tone's spectrum,
// spread over 2,400 Hz, is as strong as at the tones, as is noise. The power over the last
// 400 ms is measured in bands about 50 Hz wide (40 ms pieces, Hann-weighted, three frequencies
// 25 Hz apart in each band) at the tones and half way between them.
bool M110Receiver::ale_tones_in_window() const {
  constexpr int kPiece = 192;  // 40 ms at 4,800 samples/s
  constexpr float kRate = kM110SampleRate / 2.0f;
  constexpr float kOwnBand = 1200;  // beyond it the filter before the window takes the tone away
  constexpr float kShape = 3;       // tones over gaps: 8-FSK words 6 to 17, serial tone and noise about 1
  static const std::array<float, kPiece> hann = [] {
    std::array<float, kPiece> w{};
    for (int n = 0; n < kPiece; ++n) w[static_cast<std::size_t>(n)] = 0.5f - 0.5f * std::cos(kTwoPi * (n + 0.5f) / kPiece);
    return w;
  }();
  const float step = config_.carrier_step ? config_.carrier_step() : default_step();
  const float carrier_hz = step * kM110SampleRate / kTwoPi;
  float tones = 0, gaps = 0;
  int tone_bands = 0, gap_bands = 0;
  for (int k = 0; k < 15; ++k) {  // 750 Hz, 875 Hz, ... 2,500 Hz: tones at even k
    const float centre = 750.0f + 125.0f * static_cast<float>(k) - carrier_hz;
    if (std::abs(centre) + 25 > kOwnBand) continue;
    float power = 0;
    for (float hz : {centre - 25, centre, centre + 25}) {
      const M110Complex turn = std::polar(1.0f, -kTwoPi * hz / kRate);
      for (int from = 960; from < kWindow; from += kPiece) {
        M110Complex sum(0, 0), rotor(1, 0);
        for (int n = 0; n < kPiece; ++n) {
          sum += window_[static_cast<std::size_t>(from + n)] * rotor * hann[static_cast<std::size_t>(n)];
          rotor *= turn;
        }
        power += std::norm(sum);
      }
    }
    if (k % 2 == 0) {
      tones += power;
      ++tone_bands;
    } else {
      gaps += power;
      ++gap_bands;
    }
  }
  if (tone_bands < 4 || gap_bands < 3) return false;
  return tones / static_cast<float>(tone_bands) > kShape * gaps / static_cast<float>(gap_bands);
}

void M110Receiver::search_block() {
  freq_estimate_ = 0;
  expected_count_ = -1;
  // Two blocks in a row, then every block while it lasts.
  // Once the window holds only what came after the start (or the last reset).
  if (listened_blocks_ < 3) ++listened_blocks_;
  burst_blocks_ = listened_blocks_ == 3 && silent_blocks_ == 0 && burst_in_window() ? burst_blocks_ + 1 : 0;
  if (burst_blocks_ >= 2) {
    ++stats_.signal_blocks;
    report(M110Status::SignalHeard);
  }
  const Found f = search_.find(window_.data());
  if (!f.found) return;
  const bool agree = f.mode == prev_mode_ && f.count == prev_count_ - 1;
  prev_mode_ = f.mode;
  prev_count_ = f.count;
  if (agree) acquire(f);
  return;
}

void M110Receiver::set_rx_mode(int mode) {
  rx_mode_ = mode;
  info_ = &m110_mode_info(mode);
  for (auto& d : deinterleaver_) d.set(mode, M110Interleaver<float>::Side::Receive);
  viterbi_.reset();
  scrambler_pos_ = 0;
  skip_ = info_->expansion == 1 ? 0 : M110Viterbi::kDelay;
  first_block_ = true;
  bit_count_ = 0;
  byte_ = 0;
  held_ = 0;
  held_bits_ = 0;
  pending_.clear();
  eom_seen_ = eom_at_end_ = stashed_ = false;
  after_eom_.clear();
  block_hits_ = block_count_ = 0;
  chunks_in_block_ = 0;
  probe_per_frame_ = info_->probe_per_frame;
  if (probe_per_frame_ > 0) {
    const auto d1 = m110_probe_tribits(info_->d1), d2 = m110_probe_tribits(info_->d2);
    for (int k = 0; k < 20; ++k) {
      probes_[static_cast<std::size_t>(k)] = kM110Constellation[d1[static_cast<std::size_t>(k)]];
      probes_[static_cast<std::size_t>(20 + k)] = kM110Constellation[d2[static_cast<std::size_t>(k)]];
    }
  }
}

}  // namespace vesk
