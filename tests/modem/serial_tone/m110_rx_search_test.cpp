// The serial-tone receiver's preamble search: the sync metric it finds a segment by is, bit for
// bit, the plain sum over the nine sync symbols of each symbol's correlation power, however the
// search shares work between positions, values and blocks.
#include "modem/serial_tone/m110_rx_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace vesk {
namespace {

constexpr int kWindow = 2880;
constexpr int kFirst = M110PreambleSearch::kFirstPosition;
constexpr int kPositions = M110PreambleSearch::kPositions;

// Preamble segments of 2400L counting down from 23, two samples a symbol, with noise and a
// frequency offset: 480 symbols (960 samples, one block) a segment.
std::vector<M110Complex> segments(int count, double offset_hz, unsigned seed) {
  std::vector<M110Complex> out;
  std::mt19937 rng(seed);
  std::normal_distribution<float> noise(0.0f, 0.4f);
  const auto put = [&](int symbol) {
    for (const uint8_t t : m110_preamble_symbol_tribits(symbol))
      for (int twice = 0; twice < 2; ++twice) out.push_back(kM110Constellation[t] + M110Complex(noise(rng), noise(rng)));
  };
  const M110ModeInfo& mode = m110_mode_info(m110_mode_from_name("2400L"));
  for (int c = 23; c > 23 - count; --c) {
    for (const uint8_t s : kM110SyncSymbols) put(s);
    put(mode.d1);
    put(mode.d2);
    for (const int s : m110_count_symbols(c)) put(s);
    put(0);
  }
  for (std::size_t n = 0; n < out.size(); ++n)
    out[n] *= std::polar(1.0f, static_cast<float>(std::fmod(2 * M_PI * offset_hz * static_cast<double>(n) / 4800, 2 * M_PI)));
  return out;
}

// The window's sample n in a frequency branch (1: turned up by 50 Hz, 2: down).
M110Complex turned(const std::vector<M110Complex>& w, int n, int branch) {
  const M110Complex t = std::polar(1.0f, static_cast<float>(std::fmod(n * static_cast<double>(M_PI) / 48, 2 * M_PI)));
  const float a = w[static_cast<std::size_t>(n)].real(), b = w[static_cast<std::size_t>(n)].imag();
  const float c = t.real(), d = branch == 2 ? -t.imag() : t.imag();
  return branch == 0 ? w[static_cast<std::size_t>(n)] : M110Complex(a * c - b * d, a * d + b * c);
}

// The sync metric at position p: each sync symbol's |sum of x conj(r)|^2, added in turn.
float plain_metric(const std::vector<M110Complex>& w, int p, int branch) {
  float metric = 0;
  for (int s = 0; s < 9; ++s) {
    const auto tribits = m110_preamble_symbol_tribits(kM110SyncSymbols[s]);
    float re = 0, im = 0;
    for (int k = 0; k < 32; ++k) {
      const M110Complex x = turned(w, p + 64 * s + 2 * k, branch), r = kM110Constellation[tribits[static_cast<std::size_t>(k)]];
      re += x.real() * r.real() + x.imag() * r.imag();
      im += x.imag() * r.real() - x.real() * r.imag();
    }
    metric += re * re + im * im;
  }
  return metric;
}

TEST(M110Search, TheSyncMetricIsThePlainCorrelationSum) {
  struct Case {
    double offset_hz;
    int branch;
    int lead;  // samples before the first segment
  };
  const Case cases[] = {{0, 0, 303}, {-50, 1, 77}, {50, 2, 901}, {-12, 0, 530}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset_hz);
    std::vector<M110Complex> stream(static_cast<std::size_t>(c.lead), M110Complex(0.01f, -0.02f));
    const auto s = segments(9, c.offset_hz, 5);
    stream.insert(stream.end(), s.begin(), s.end());
    M110PreambleSearch search;
    std::vector<M110Complex> prev(kWindow, M110Complex(0, 0));
    for (int block = 0; block + 3 <= 9; ++block) {
      std::vector<M110Complex> w(stream.begin() + 960 * block, stream.begin() + 960 * block + kWindow);
      // Once, one older sample changed (as a frequency correction changes them), the last one
      // the sync's fourth symbol reads: the work shared with the last block must not reach
      // past it, in this block or the next (with the sync at 303, that symbol's correlation
      // ends a run of 16 positions).
      if (block == 4) w[static_cast<std::size_t>(c.lead + 64 * 3 + 62)] *= M110Complex(0.6f, 0.8f);
      const M110SegmentFound f = search.find(w.data());
      ASSERT_TRUE(f.found) << block;
      EXPECT_EQ(f.branch, c.branch);
      float best = 0;
      int best_at = 0;
      for (int i = 0; i < kPositions; ++i) {
        const float total = plain_metric(w, kFirst + i, f.branch) + plain_metric(prev, kFirst + i, f.branch);
        if (total > best) {
          best = total;
          best_at = kFirst + i;
        }
      }
      EXPECT_EQ(f.position, best_at) << block;
      EXPECT_EQ(f.peak, best) << block;
      prev = w;
    }
  }
}

}  // namespace
}  // namespace vesk
