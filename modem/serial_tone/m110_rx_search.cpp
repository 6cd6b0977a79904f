// Serial-tone receiver: the preamble search.
#include "modem/serial_tone/m110_rx_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "modem/lanes.h"
#include "modem/serial_tone/m110_rx_parts.h"
#include "platform/cpu.h"

namespace vesk {

using namespace m110_rx;

namespace {

// corr() of one preamble symbol at `count` positions from `first`, positions side by side,
// kWidth to a register, each adding its 32 terms in the order corr() does alone, so every
// power comes out to the same bits. The known symbols are 8-PSK points, so each term is worked
// out with no multiplication: a term a conj(r) has parts a.re r.re + a.im r.im and
// a.im r.re - a.re r.im; on an axis point one product in each is a by 1 (exact) and the other
// a by 0 (a zero, which leaves the sum as it is: the sums start at +0 and are never -0), and on
// a diagonal point (+-d, +-d) the parts are +-(a.re d + a.im d) and +-(a.im d - a.re d), the
// split window's `sum` and `diff` (a product by -d is the product by d negated, exactly). So
// each term adds or subtracts one of re, im, sum, diff to each part.
struct SplitParts {
  const float* re;
  const float* im;
  const float* sum;   // re d + im d
  const float* diff;  // im d - re d
};

enum class Part { Re, Im, Sum, Diff };
struct Term {
  Part part;
  bool minus;
};
struct Terms {
  Term re, im;
};
constexpr Terms terms_of(int tribit) {
  switch (tribit) {
    case 0: return {{Part::Re, false}, {Part::Im, false}};     // (1, 0)
    case 1: return {{Part::Sum, false}, {Part::Diff, false}};  // (d, d)
    case 2: return {{Part::Im, false}, {Part::Re, true}};      // (0, 1)
    case 3: return {{Part::Diff, false}, {Part::Sum, true}};   // (-d, d)
    case 4: return {{Part::Re, true}, {Part::Im, true}};       // (-1, 0)
    case 5: return {{Part::Sum, true}, {Part::Diff, true}};    // (-d, -d)
    case 6: return {{Part::Im, true}, {Part::Re, false}};      // (0, -1)
    default: return {{Part::Diff, true}, {Part::Sum, false}};  // (d, -d)
  }
}
constexpr bool constellation_as_assumed() {
  const float d = kM110Diagonal;
  const float re[8] = {1, d, 0, -d, -1, -d, 0, d}, im[8] = {0, d, 1, d, 0, -d, -1, -d};
  for (std::size_t t = 0; t < 8; ++t)
    if (kM110Constellation[t].real() != re[t] || kM110Constellation[t].imag() != im[t]) return false;
  return true;
}
static_assert(constellation_as_assumed(), "terms_of() follows the 8-PSK points");

constexpr const float* part_of(const SplitParts& x, Part p) {
  return p == Part::Re ? x.re : p == Part::Im ? x.im : p == Part::Sum ? x.sum : x.diff;
}

template <class Lanes, int kWidth, int kGroups, Term kTerm>
[[gnu::always_inline]] inline void add_term(const SplitParts& x, int at, Lanes* acc) {
  const float* from = part_of(x, kTerm.part) + at;
  for (int g = 0; g < kGroups; ++g) {
    Lanes v;
    __builtin_memcpy(&v, from + g * kWidth, sizeof v);
    acc[g] = kTerm.minus ? acc[g] - v : acc[g] + v;
  }
}

// kGroups registers of positions at once (independent sums, so that one addition need not
// wait for the last).
template <class Lanes, int kWidth, int kGroups, int kSymbol>
[[gnu::always_inline]] inline void symbol_groups(const SplitParts& x, int at, float* out) {
  static constexpr std::array<uint8_t, 32> kTribits = m110_preamble_symbol_tribits(kSymbol);
  Lanes sum_re[kGroups] = {}, sum_im[kGroups] = {};
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    ((add_term<Lanes, kWidth, kGroups, terms_of(kTribits[K]).re>(x, at + 2 * static_cast<int>(K), sum_re),
      add_term<Lanes, kWidth, kGroups, terms_of(kTribits[K]).im>(x, at + 2 * static_cast<int>(K), sum_im)),
     ...);
  }(std::make_index_sequence<32>{});
  for (int g = 0; g < kGroups; ++g) {
    const Lanes power = sum_re[g] * sum_re[g] + sum_im[g] * sum_im[g];
    __builtin_memcpy(out + g * kWidth, &power, sizeof power);
  }
}

template <class Lanes, int kWidth, int kSymbol>
[[gnu::always_inline]] inline void symbol_powers(const SplitParts& x, int first, int count, float* out) {
  constexpr int kGroups = 2;
  int i = 0;
  for (; i + kGroups * kWidth <= count; i += kGroups * kWidth)
    symbol_groups<Lanes, kWidth, kGroups, kSymbol>(x, first + i, out + i);
  for (; i < count; i += kWidth) symbol_groups<Lanes, kWidth, 1, kSymbol>(x, first + i, out + i);
}

using Lanes4 = float __attribute__((vector_size(16)));
using Lanes8 = float __attribute__((vector_size(32)));
using Lanes16 = float __attribute__((vector_size(64)));
static_assert(kPositions % 16 == 0, "whole registers of positions");
using SymbolPowers = void (*)(const SplitParts&, int, int, float*);

template <int kSymbol>
void symbol_powers_sse2(const SplitParts& x, int first, int count, float* out) {
  symbol_powers<Lanes4, 4, kSymbol>(x, first, count, out);
}

// The same with more lanes to a register where the processor has them (the same bits).
template <int kSymbol>
__attribute__((target("avx2"))) void symbol_powers_avx2(const SplitParts& x, int first, int count, float* out) {
  symbol_powers<Lanes8, 8, kSymbol>(x, first, count, out);
}
template <int kSymbol>
__attribute__((target("avx512f"))) void symbol_powers_avx512(const SplitParts& x, int first, int count, float* out) {
  symbol_powers<Lanes16, 16, kSymbol>(x, first, count, out);
}

template <int kSymbol>
SymbolPowers symbol_powers_here() {
  return by_vector_isa<SymbolPowers>(symbol_powers_avx512<kSymbol>, symbol_powers_avx2<kSymbol>,
                                     symbol_powers_sse2<kSymbol>);
}

// The sync's nine symbols take four values (a value recurs up to three times): each value's
// powers are worked out once over every position where one of its symbols falls, and each
// position's metric adds its nine symbols' powers in their order, as the sum of corr() over the
// nine symbols does, with the same bits.
struct SyncValues {
  std::array<int, 8> symbol{};  // the values in the order they first come
  int count = 0;
};
constexpr SyncValues kSyncValues = [] {
  SyncValues v;
  for (const uint8_t s : kM110SyncSymbols) {
    int i = 0;
    while (i < v.count && v.symbol[static_cast<std::size_t>(i)] != s) ++i;
    if (i == v.count) v.symbol[static_cast<std::size_t>(v.count++)] = s;
  }
  return v;
}();

struct SyncPlan {
  struct Value {
    int first = 0, count = 0;  // the positions its symbols fall on
    SymbolPowers powers = nullptr;
  };
  std::array<Value, kSyncValues.count> values{};
  std::array<int, 9> value_of{};  // per sync symbol
};

const SyncPlan& sync_plan() {
  static const SyncPlan plan = [] {
    SyncPlan p;
    [&]<std::size_t... V>(std::index_sequence<V...>) {
      ((p.values[V].powers = symbol_powers_here<kSyncValues.symbol[V]>()), ...);
    }(std::make_index_sequence<kSyncValues.count>{});
    for (int v = 0; v < kSyncValues.count; ++v) p.values[static_cast<std::size_t>(v)].first = -1;
    for (int s = 0; s < 9; ++s) {
      int v = 0;
      while (kSyncValues.symbol[static_cast<std::size_t>(v)] != kM110SyncSymbols[s]) ++v;
      p.value_of[static_cast<std::size_t>(s)] = v;
      SyncPlan::Value& value = p.values[static_cast<std::size_t>(v)];
      if (value.first < 0) value.first = kFirstPosition + 64 * s;
      value.count = kFirstPosition + 64 * s + kPositions - value.first;
    }
    return p;
  }();
  return plan;
}

// A frequency branch of the window (branch 1 turned by raise, branch 2 by its conjugate), real
// and imaginary parts apart. The product is written out as the complex product works it out
// for finite values (ac - bd, ad + bc): the window and the turns are always finite. Four
// samples at a time, each lane as one sample alone.
void split_branch(const M110Complex* window, int branch, const M110Complex* raise, float* re, float* im) {
  constexpr int kSearched = M110PreambleSearch::kSearched;
  const float sign = branch == 2 ? -1.0f : 1.0f;
  const auto one = [&](int n, float* r, float* i) {
    const float a = window[n].real(), b = window[n].imag();
    if (branch == 0) {
      *r = a;
      *i = b;
      return;
    }
    const float c = raise[n].real(), d = sign * raise[n].imag();
    *r = a * c - b * d;
    *i = a * d + b * c;
  };
  int n = 0;
  for (; n + kLanes <= kSearched; n += kLanes) {
    // Four complex values as eight floats, split into their real and imaginary parts.
    const auto parts = [](const M110Complex* z, Lanes* r, Lanes* i) {
      const Lanes lo = load_lanes(reinterpret_cast<const float*>(z));
      const Lanes hi = load_lanes(reinterpret_cast<const float*>(z) + kLanes);
      *r = __builtin_shufflevector(lo, hi, 0, 2, 4, 6);
      *i = __builtin_shufflevector(lo, hi, 1, 3, 5, 7);
    };
    Lanes a, b;
    parts(window + n, &a, &b);
    if (branch == 0) {
      store_lanes(re + n, a);
      store_lanes(im + n, b);
      continue;
    }
    Lanes c, d;
    parts(raise + n, &c, &d);
    d = sign * d;
    store_lanes(re + n, a * c - b * d);
    store_lanes(im + n, a * d + b * c);
  }
  for (; n < kSearched; ++n) one(n, re + n, im + n);
}

// The largest total of a branch's metric and the last block's (above `largest`, the first
// position that has it) and the smallest (below `smallest`), as a scan in position order
// finds them: each of four lanes keeps its own first largest, and the lanes' are joined by
// value, then by position. Totals that are no number are passed over, as the scan's
// comparisons pass them over.
void largest_and_smallest(const float* metric, const float* prev, float* largest, int* where, float* smallest) {
  using Ints = int32_t __attribute__((vector_size(kLanes * sizeof(int32_t))));
  constexpr int kPositions = M110PreambleSearch::kPositions;
  Lanes high = Lanes{} + *largest, low = Lanes{} + *smallest;
  Ints at = Ints{} - 1, index = {0, 1, 2, 3};
  for (int i = 0; i < kPositions; i += kLanes, index += kLanes) {
    const Lanes total = load_lanes(metric + i) + load_lanes(prev + i);
    const Ints higher = total > high;
    high = higher ? total : high;
    at = higher ? index : at;
    low = total < low ? total : low;
  }
  int best = -1;
  for (int l = 0; l < kLanes; ++l) {
    if (low[l] < *smallest) *smallest = low[l];
    if (at[l] < 0) continue;
    if (best < 0 || high[l] > high[best] || (high[l] == high[best] && at[l] < at[best])) best = l;
  }
  if (best >= 0) {
    *largest = high[best];
    *where = M110PreambleSearch::kFirstPosition + at[best];
  }
}

}  // namespace

// The corr() of a position reads the window's samples p, p + 2 ... p + 62: where each of them
// has the same bits (real and imaginary parts) as the last search's 960 samples on, so has
// the power. A sample that differs (new samples, another frequency correction, the branch's
// turn at a few places) rules out every position within 63 samples before it.
void M110PreambleSearch::mark_reusable(int branch) {
  const auto& last_re = last_re_[static_cast<std::size_t>(branch)];
  const auto& last_im = last_im_[static_cast<std::size_t>(branch)];
  std::fill(reusable_.begin(), reusable_.end() - 62, true);
  std::fill(reusable_.end() - 62, reusable_.end(), false);
  // The samples compared as bits, four at a time; the few that differ rule out their positions.
  using Bits = uint32_t __attribute__((vector_size(16)));
  static_assert(sizeof(Bits) == kLanes * sizeof(float));
  const auto bits = [](const float* p) {
    Bits b;
    std::memcpy(&b, p, sizeof b);
    return b;
  };
  const auto rule_out = [&](int n) {
    std::fill(reusable_.begin() + std::max(0, n - 62), reusable_.begin() + n + 1, false);
  };
  const std::size_t kShift = 960;
  int n = 0;
  for (; n + kLanes <= kReusable; n += kLanes) {
    const std::size_t at = static_cast<std::size_t>(n);
    const Bits differ = (bits(&split_re_[at]) != bits(&last_re[at + kShift])) |
                        (bits(&split_im_[at]) != bits(&last_im[at + kShift]));
    if ((differ[0] | differ[1] | differ[2] | differ[3]) == 0) continue;
    for (int l = 0; l < kLanes; ++l)
      if (differ[l] != 0) rule_out(n + l);
  }
  for (; n < kReusable; ++n) {
    const std::size_t at = static_cast<std::size_t>(n);
    if (std::memcmp(&split_re_[at], &last_re[at + kShift], sizeof(float)) != 0 ||
        std::memcmp(&split_im_[at], &last_im[at + kShift], sizeof(float)) != 0)
      rule_out(n);
  }
}

// The sync metric of every position in a branch: the sum over the nine sync symbols of corr().
// Each value's powers are worked out in runs of 16 positions; a run whose positions all had
// their powers worked out by the last search (960 places on, from the same samples) takes
// those instead. The powers are kept in place: a run reads from 960 places on, which no run
// before it has written.
void M110PreambleSearch::sync_metrics(int branch, float* out) {
  constexpr int kRun = 16;
  const SyncPlan& plan = sync_plan();
  mark_reusable(branch);
  // Each sample times the diagonal, added and subtracted (the terms of the diagonal points).
  for (int n = 0; n < kSearched; n += kLanes) {
    const Lanes re = load_lanes(&split_re_[static_cast<std::size_t>(n)]) * kM110Diagonal;
    const Lanes im = load_lanes(&split_im_[static_cast<std::size_t>(n)]) * kM110Diagonal;
    store_lanes(&split_sum_[static_cast<std::size_t>(n)], re + im);
    store_lanes(&split_diff_[static_cast<std::size_t>(n)], im - re);
  }
  const SplitParts parts{split_re_.data(), split_im_.data(), split_sum_.data(), split_diff_.data()};
  auto& powers = powers_[static_cast<std::size_t>(branch)];
  for (std::size_t v = 0; v < plan.values.size(); ++v) {
    const SyncPlan::Value& value = plan.values[v];
    float* power = powers[v].data();
    // The last search worked out positions first .. first + count - 1; position p is at
    // p - first in its powers.
    int todo = value.first;  // the first position of the runs not yet worked out
    const auto work_out = [&](int end) {
      if (end > todo)
        value.powers(parts, todo, end - todo, power + (todo - value.first));
    };
    for (int p = value.first; p < value.first + value.count; p += kRun) {
      const bool reuse = p + kRun - 1 + 960 < value.first + value.count && p + kRun <= kReusable &&
                         std::all_of(&reusable_[static_cast<std::size_t>(p)],
                                     &reusable_[static_cast<std::size_t>(p + kRun)], [](bool r) { return r; });
      if (!reuse) continue;
      work_out(p);
      std::copy_n(power + (p + 960 - value.first), kRun, power + (p - value.first));
      todo = p + kRun;
    }
    work_out(value.first + value.count);
  }
  last_re_[static_cast<std::size_t>(branch)] = split_re_;
  last_im_[static_cast<std::size_t>(branch)] = split_im_;
  const float* power[9];
  for (int s = 0; s < 9; ++s) {
    const int v = plan.value_of[static_cast<std::size_t>(s)];
    power[s] = powers[static_cast<std::size_t>(v)].data() + (kFirstPosition + 64 * s - plan.values[static_cast<std::size_t>(v)].first);
  }
  // Each position's nine powers added from +0 in the sync's order, four positions at a time.
  for (int i = 0; i < kPositions; i += kLanes) {
    Lanes sum = {};
    for (int s = 0; s < 9; ++s) sum = sum + load_lanes(power[s] + i);
    store_lanes(out + i, sum);
  }
}

M110SegmentFound M110PreambleSearch::find(const M110Complex* window) {
  const References& r = refs();
  float largest[3] = {0, 0, 0}, smallest[3] = {100000, 100000, 100000};
  int where[3] = {0, 0, 0};
  // This block's metrics become the last block's (a copy: every branch's are written anew).
  metric_prev_ = metric_now_;
  // A window of zeros (a receiver hearing digital silence) has every metric +0 in every
  // branch: each correlation sum starts at +0 and only zeros are added to it.
  const bool silent = std::all_of(window, window + kSearched,
                                  [](const M110Complex& v) { return v.real() == 0.0f && v.imag() == 0.0f; });
  for (int b = 0; b < 3; ++b) {
    auto& metrics = metric_now_[static_cast<std::size_t>(b)];
    if (silent) {
      metrics.fill(0.0f);
    } else {
      split_branch(window, b, r.raise.data(), split_re_.data(), split_im_.data());
      sync_metrics(b, metrics.data());
    }
    largest_and_smallest(metrics.data(), metric_prev_[static_cast<std::size_t>(b)].data(), &largest[b], &where[b],
                         &smallest[b]);
  }
  int b = 2;
  if (largest[0] > largest[1] && largest[0] > largest[2]) b = 0;
  else if (largest[1] > largest[0] && largest[1] > largest[2]) b = 1;
  M110SegmentFound f;
  f.branch = b;
  f.peak = largest[b];
  f.position = where[b];
  if (!(f.peak > 10 * smallest[b])) return M110SegmentFound{};
  // The sync symbols taken back by the frequency found must add up coherently: where the
  // offset is beyond what the branches and the estimate reach (-100 Hz), the estimate wraps
  // round to a wrong frequency, and what follows would be decoded into garbage.
  float coherence = 0;
  f.frequency = sync_frequency(window, f.position, b, &coherence);
  if (coherence < kMinCoherence) return M110SegmentFound{};
  read_mode_and_count(window, b, &f);
  if (f.count > 2 && !m110_mode_info(f.mode).is_long()) return M110SegmentFound{};
  f.found = true;
  return f;
}

// The mode (D1, D2) and the count of the segment whose sync was found: each candidate's
// correlation power summed over the delays within 26 samples of the sync's peak where this
// segment's sync metric is above a fifth of its peak, weighted by that metric over the floor.
// Read at the peak's delay alone, two paths 5 ms apart fading at 5 Hz misread the mode or the
// count in most segments at -4 dB (the stronger path changes from segment to segment), and
// 75NL lost whole messages there: its preamble was given up and never taken again.
void M110PreambleSearch::read_mode_and_count(const M110Complex* window, int branch, M110SegmentFound* f) const {
  const References& r = refs();
  const auto& metric = metric_now_[static_cast<std::size_t>(branch)];
  const int peak_index = f->position - kFirstPosition;
  const int lo = std::max(0, peak_index - kPathSpread), hi = std::min(kPositions - 1, peak_index + kPathSpread);
  float strongest = 0;
  for (int i = lo; i <= hi; ++i) strongest = std::max(strongest, metric[static_cast<std::size_t>(i)]);
  const float floor = 0.2f * strongest;
  std::array<M110Complex, 320> turn;
  for (int n = 0; n < 320; ++n) turn[static_cast<std::size_t>(n)] = std::polar(1.0f, static_cast<float>(n) * f->frequency);
  std::array<float, kM110ModeCount> mode_power{};
  std::array<float, 24> count_power{};
  M110Complex seg[320];
  for (int i = lo; i <= hi; ++i) {
    const float weight = metric[static_cast<std::size_t>(i)] - floor;
    if (!(weight > 0)) continue;
    const int at = kFirstPosition + i + 576;
    for (int n = 0; n < 320; ++n) seg[n] = window[at + n] * turn[static_cast<std::size_t>(n)];
    for (int m = 0; m < kM110ModeCount; ++m)
      mode_power[static_cast<std::size_t>(m)] += weight * corr(seg, r.mode[static_cast<std::size_t>(m)].data(), 64);
    for (int c = 0; c < 24; ++c)
      count_power[static_cast<std::size_t>(c)] += weight * corr(seg + 128, r.count[static_cast<std::size_t>(c)].data(), 96);
  }
  f->mode = static_cast<int>(std::max_element(mode_power.begin(), mode_power.end()) - mode_power.begin());
  f->count = static_cast<int>(std::max_element(count_power.begin(), count_power.end()) - count_power.begin());
}

// Fine frequency of a sync found at `position` in branch `branch`: first the phase turned over
// one 32-symbol preamble symbol (unambiguous over +-37 Hz, but off by several hertz at a low
// SNR), then the peak of the spectrum of all 288 known sync symbols within 12 Hz of that, found
// on a half-hertz grid and placed on a parabola (within half a hertz at -5 dB). Returns
// radians per sample at 4,800 Hz, the turn that takes the offset out; `coherence`: the power of
// the sum at that peak as a share of the 288 symbols' energy times their number (1 when clean).
float M110PreambleSearch::sync_frequency(const M110Complex* window, int position, int branch, float* coherence) const {
  const References& r = refs();
  const M110Complex* z = window + position;
  std::array<M110Complex, 288> u;
  for (int k = 0; k < 288; ++k) {
    M110Complex v = z[2 * k];
    if (branch > 0) {
      const M110Complex rot = r.raise[static_cast<std::size_t>(position + 2 * k)];
      v *= branch == 1 ? rot : std::conj(rot);
    }
    u[static_cast<std::size_t>(k)] = v * std::conj(r.sync[static_cast<std::size_t>(k)]);
  }
  float energy = 0;
  for (const M110Complex& v : u) energy += std::norm(v);
  M110Complex s(0, 0);
  for (int k = 0; k < 256; ++k) s += u[static_cast<std::size_t>(k)] * std::conj(u[static_cast<std::size_t>(k + 32)]);
  const float coarse = std::atan2(s.imag(), s.real()) / 64;
  constexpr int kSteps = 24;
  constexpr float kStep = kPi / 4800;  // half a hertz, in radians per sample at 4,800 Hz
  std::array<float, 2 * kSteps + 1> power{};
  for (int g = -kSteps; g <= kSteps; ++g) {
    const M110Complex turn = std::polar(1.0f, 2 * (coarse + static_cast<float>(g) * kStep));
    M110Complex acc(0, 0), rot(1, 0);
    for (int k = 0; k < 288; ++k) {
      acc += u[static_cast<std::size_t>(k)] * rot;
      rot *= turn;
    }
    power[static_cast<std::size_t>(g + kSteps)] = std::norm(acc);
  }
  const int peak = static_cast<int>(std::max_element(power.begin(), power.end()) - power.begin());
  *coherence = energy > 0 ? power[static_cast<std::size_t>(peak)] / (288 * energy) : 0;
  float offset = 0;
  if (peak > 0 && peak < 2 * kSteps) {
    const float e = power[static_cast<std::size_t>(peak - 1)], o = power[static_cast<std::size_t>(peak)],
                l = power[static_cast<std::size_t>(peak + 1)];
    const float curve = e - 2 * o + l;
    if (curve < 0) offset = 0.5f * (e - l) / curve;
  }
  return coarse + (static_cast<float>(peak - kSteps) + offset) * kStep + (branch == 1 ? kBranchStep : branch == 2 ? -kBranchStep : 0);
}

// Where the equaliser is centred: on the middle of the channel's paths, the centre of the sync
// energy summed over the preamble's segments within 26 samples (5.4 ms) of its peak. Centred on
// one of two equal paths 2 ms apart instead, 2400L on the CCIR poor channel at 17 dB read
// 1.1e-3 where it reads 1.7e-5 centred; with the centre looked for only within 2.5 ms, on two
// paths 5 ms apart 300L read 8.6e-3 at 20 dB (the other path outside the equaliser's span)
// where it now reads none.
int M110PreambleSearch::channel_centre() const {
  const int peak = static_cast<int>(std::max_element(metric_sum_.begin(), metric_sum_.end()) - metric_sum_.begin());
  const float floor = 0.2f * metric_sum_[static_cast<std::size_t>(peak)];
  double weight = 0, moment = 0;
  for (int i = std::max(0, peak - kPathSpread); i <= std::min(kPositions - 1, peak + kPathSpread); ++i) {
    const float above = metric_sum_[static_cast<std::size_t>(i)] - floor;
    if (above <= 0) continue;
    weight += above;
    moment += above * i;
  }
  const int centre = weight > 0 ? static_cast<int>(std::lround(moment / weight)) : peak;
  return kFirstPosition + centre;
}

void M110PreambleSearch::start_sum(int branch) {
  for (int i = 0; i < kPositions; ++i)
    metric_sum_[static_cast<std::size_t>(i)] = metric_now_[static_cast<std::size_t>(branch)][static_cast<std::size_t>(i)] +
                                               metric_prev_[static_cast<std::size_t>(branch)][static_cast<std::size_t>(i)];
}

void M110PreambleSearch::add_to_sum(int branch) {
  for (int i = 0; i < kPositions; ++i)
    metric_sum_[static_cast<std::size_t>(i)] += metric_now_[static_cast<std::size_t>(branch)][static_cast<std::size_t>(i)];
}

}  // namespace vesk
