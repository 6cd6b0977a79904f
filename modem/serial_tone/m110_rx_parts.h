// The serial-tone receiver's shared pieces: the known symbols it correlates against, the
// demapping of data symbols to bits, and the settings of its filters, equaliser and loops.
// Included by the receiver's own files only.
#pragma once

#include <array>
#include <cmath>

#include "modem/serial_tone/m110_rx_search.h"
#include "modem/serial_tone/m110_tables.h"

namespace vesk::m110_rx {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kBranchStep = kPi / 48;  // 50 Hz at 4,800 samples per second
constexpr int kFirstPosition = M110PreambleSearch::kFirstPosition;
constexpr int kPositions = M110PreambleSearch::kPositions;
// The least share of the sync symbols' energy their coherent sum holds at the frequency found
// (noise alone: under 0.02 at its best; a sync at -10 dB: 0.1; at -100 Hz, wrapped: 0.04).
constexpr float kMinCoherence = 0.07f;
// How far (samples at 4,800 Hz, 5.4 ms) from the sync's peak the channel's paths are looked for.
constexpr int kPathSpread = 26;

constexpr float kLowpass[19] = {0.001572f, 0.004287f, 0.00474f,  -0.006294f, -0.028729f, -0.03488f, 0.015939f,
                                0.131216f, 0.257323f, 0.3125f,   0.257323f,  0.131216f,  0.015939f, -0.03488f,
                                -0.028729f, -0.006294f, 0.00474f, 0.004287f, 0.001572f};

struct References {
  std::array<M110Complex, 288> sync;
  std::array<std::array<M110Complex, 64>, kM110ModeCount> mode;
  std::array<std::array<M110Complex, 96>, 24> count;
  std::array<M110Complex, 32> zero;
  std::array<std::array<M110Complex, 32>, 4> walsh_normal, walsh_exceptional;
  std::array<M110Complex, 1920> raise;  // e^(+j n pi/48)
};

inline void put_symbol(M110Complex* out, int s) {
  const auto t = m110_preamble_symbol_tribits(s);
  for (int j = 0; j < 32; ++j) out[j] = kM110Constellation[t[static_cast<std::size_t>(j)]];
}

inline const References& refs() {
  static const References r = [] {
    References t{};
    for (int i = 0; i < 9; ++i) put_symbol(&t.sync[static_cast<std::size_t>(32 * i)], kM110SyncSymbols[i]);
    for (int m = 0; m < kM110ModeCount; ++m) {
      put_symbol(&t.mode[static_cast<std::size_t>(m)][0], m110_mode_info(m).d1);
      put_symbol(&t.mode[static_cast<std::size_t>(m)][32], m110_mode_info(m).d2);
    }
    for (int c = 0; c < 24; ++c) {
      const auto s = m110_count_symbols(c);
      for (int i = 0; i < 3; ++i) put_symbol(&t.count[static_cast<std::size_t>(c)][static_cast<std::size_t>(32 * i)], s[static_cast<std::size_t>(i)]);
    }
    put_symbol(t.zero.data(), 0);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 32; ++k) {
        t.walsh_normal[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] = kM110Constellation[kM110WalshNormal[r][k % 8]];
        t.walsh_exceptional[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] = kM110Constellation[kM110WalshExceptional[r][k % 8]];
      }
    for (int n = 0; n < 1920; ++n) t.raise[static_cast<std::size_t>(n)] = std::polar(1.0f, static_cast<float>(std::fmod(n * static_cast<double>(M_PI) / 48, 2 * M_PI)));
    return t;
  }();
  return r;
}

// |sum over k < n of x[2k] conj(r[k])|^2.
inline float corr(const M110Complex* x, const M110Complex* r, int n) {
  float re = 0, im = 0;
  for (int k = 0; k < n; ++k) {
    const M110Complex a = x[2 * k], b = r[k];
    re += a.real() * b.real() + a.imag() * b.imag();
    im += a.imag() * b.real() - a.real() * b.imag();
  }
  return re * re + im * im;
}

// Demapping: the candidates of each kind and the bits of each tribit (first bit first).
struct Demap {
  int count;
  int tribits[8];
  int bits;
};
constexpr Demap kBpsk = {2, {0, 4}, 1};
constexpr Demap kQpsk = {4, {0, 2, 4, 6}, 2};
constexpr Demap kPsk8 = {8, {0, 1, 2, 3, 4, 5, 6, 7}, 3};
inline const Demap& demap_of(M110Symbols kind) {
  return kind == M110Symbols::Bpsk ? kBpsk : kind == M110Symbols::Qpsk ? kQpsk : kPsk8;
}
// Bits of a tribit per kind, most significant first (the inverses of the transmit maps).
inline int bits_of(M110Symbols kind, bool uncoded, int tribit) {
  switch (kind) {
    case M110Symbols::Bpsk: return tribit == 4 ? 1 : 0;
    case M110Symbols::Qpsk: return tribit == 0 ? 0 : tribit == 2 ? 1 : tribit == 4 ? 3 : 2;
    default: {
      static const int k8[8] = {0, 1, 3, 2, 6, 7, 5, 4};
      static const int k4800[8] = {1, 0, 2, 3, 7, 6, 4, 5};
      return uncoded ? k4800[tribit] : k8[tribit];
    }
  }
}

// Level average per sample (about 50 ms), the equaliser's growth constant (forgetting over
// about 125 symbols) while it trains on the preamble, and the phase loop's two gains.
constexpr double kLevelAverage = 0.002;
constexpr float kGrowth = 0.008f;
// In the data the forgetting follows the channel: over about 670 symbols on a steady channel
// (less misadjustment noise), over about 100 (8-PSK) or 125 (the modes heard at lower SNRs,
// where the errors are noisier) where the level fades, fast enough for 1 Hz fading; in between
// for a level spread of 0.8 to 1.4 dB. The noise power behind the soft decisions is averaged
// over about 100 and 33 symbols likewise, and the phase loop's gains double where it fades.
constexpr float kGrowthSteady = 0.0015f, kGrowthFading8Psk = 0.010f, kGrowthFading = 0.008f;
constexpr float kNoiseSteady = 0.01f, kNoiseFading = 0.03f;
constexpr float kSpreadSteady = 0.8f, kSpreadFading = 1.4f;
// The timing tracker moves the sample pointer when the symbols sit more than this many
// samples off: 0.6 on a steady channel; where the level fades the probes' power profile
// follows whichever path is the stronger, and each move costs the equaliser a transient, so
// only a drift of 3 samples (inside the feed-forward span) is followed there.
constexpr float kTimingMoveSteady = 0.6f, kTimingMoveFading = 3.0f;
constexpr float kLoopPhaseGain = 0.02f;
constexpr float kLoopFreqGain = 0.00005f;
constexpr float kLoopPhaseGainFading = 0.04f;
constexpr float kLoopFreqGainFading = 0.0001f;
constexpr float kLoopFreqMax = 2 * kPi * 3 / kM110SymbolRate;

inline float default_step() { return static_cast<float>(2.0 * M_PI * 1800.0 / kM110SampleRate); }


}  // namespace vesk::m110_rx
