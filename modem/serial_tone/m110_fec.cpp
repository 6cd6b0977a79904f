// Soft-decision Viterbi decoder of the serial-tone modem's K=7 rate-1/2 code.
#include "modem/serial_tone/m110_fec.h"

#include <algorithm>

namespace vesk {

namespace {

// Expected pair (c1 << 1 | c2) of the transition into new state s from predecessor p.
struct Branches {
  // Indexed out[s][k], where k is the predecessor's low bit.
  uint8_t out[64][2];
};
const Branches& branches() {
  // Built once, on the first call. The top bit of s is the input bit of the transition into s; the
  // predecessor p holds s's low five bits moved up one, and the coder is given the new bit above
  // p.
  static const Branches b = [] {
    Branches t{};
    for (int s = 0; s < 64; ++s) {
      const int bit = (s >> 5) & 1;
      for (int k = 0; k < 2; ++k) {
        const int p = 2 * (s % 32) + k;
        t.out[s][k] = static_cast<uint8_t>(m110_coder_output(bit << 6 | p));
      }
    }
    return t;
  }();
  return b;
}

}  // namespace

void m110_load_coded(M110Coder& coder, int bit, int expansion, M110Interleaver<uint8_t>& il) {
  const int pair = coder.encode(bit);
  // Each coded pair is loaded expansion / 2 times, first bit first: expansion 4 loads c1 c2 c1 c2.
  for (int r = 0; r < expansion / 2; ++r) {
    il.load(static_cast<uint8_t>(pair >> 1));
    il.load(static_cast<uint8_t>(pair & 1));
  }
}

int m110_next_data_tribit(M110Symbols kind, bool uncoded, M110Interleaver<uint8_t>& il) {
  const int b1 = il.fetch();
  // One, two or three interleaved bits are taken per symbol, by modulation; for BPSK a 1 maps to
  // point 4 and a 0 to point 0.
  if (kind == M110Symbols::Bpsk) return b1 ? 4 : 0;
  const int b2 = il.fetch();
  if (kind == M110Symbols::Qpsk) return kM110QpskOfDibit[2 * b1 + b2];
  const int b3 = il.fetch();
  return (uncoded ? kM110Psk8OfTribit4800 : kM110Psk8OfTribit)[4 * b1 + 2 * b2 + b3];
}

M110Viterbi::M110Viterbi() { reset(); }

void M110Viterbi::reset() {
  metric_.fill(0);
  // Only state 0 starts ahead, so at first the surviving paths lead back to it.
  metric_[0] = 0.1f;
  for (auto& row : survivor_) row.fill(0);
}

int M110Viterbi::step(float a, float b) {
  // Each soft value is split into its positive and negative parts, and value[pair] adds the part
  // that agrees with each coded bit, so a higher metric is better: a = 0.5, b = -0.3 gives pair 01
  // the value 0.8.
  const float a0 = a >= 0 ? a : 0, a1 = a < 0 ? -a : 0;
  const float b0 = b >= 0 ? b : 0, b1 = b < 0 ? -b : 0;
  const float value[4] = {a0 + b0, a0 + b1, a1 + b0, a1 + b1};  // by pair c1 << 1 | c2
  const Branches& br = branches();
  std::array<float, 64> next{};
  int best = 0;
  float best_metric = 0;
  for (int s = 0; s < 64; ++s) {
    const int p = 2 * (s % 32);
    // A leaky average (0.999 old, 0.001 new) keeps the metrics bounded without renormalising.
    const float m0 = 0.999f * metric_[p] + 0.001f * value[br.out[s][0]];
    const float m1 = 0.999f * metric_[p + 1] + 0.001f * value[br.out[s][1]];
    // On equality the odd predecessor wins.
    const bool odd = m1 >= m0;
    next[s] = odd ? m1 : m0;
    survivor_[s][time_] = static_cast<uint8_t>(odd ? p + 1 : p);
    // The strict > keeps the lowest-numbered state on ties.
    if (next[s] > best_metric) {
      best_metric = next[s];
      best = s;
    }
  }
  metric_ = next;
  int state = best, t = time_;
  // Walks kDelay predecessors back from the best state, so the returned bit is the decision from
  // kDelay symbols earlier.
  for (int i = 0; i < kDelay; ++i) {
    state = survivor_[state][t];
    t = t == 0 ? kDepth - 1 : t - 1;
  }
  time_ = (time_ + 1) % kDepth;
  return (state >> 5) & 1;
}

void M110Viterbi::trace(uint8_t* bits, int n) const {
  // Starts from the state with the highest metric (the first on ties) and writes the last n
  // decisions, the newest at bits[n-1], without moving time_.
  int state = static_cast<int>(std::max_element(metric_.begin(), metric_.end()) - metric_.begin());
  int t = time_ == 0 ? kDepth - 1 : time_ - 1;
  for (int i = n - 1; i >= 0; --i) {
    bits[i] = static_cast<uint8_t>((state >> 5) & 1);
    state = survivor_[static_cast<std::size_t>(state)][static_cast<std::size_t>(t)];
    t = t == 0 ? kDepth - 1 : t - 1;
  }
}

}  // namespace vesk
