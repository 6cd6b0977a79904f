// 8-FSK tones and demodulator: see fsk8.h.
#include "modem/fsk8.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

#include "modem/lanes.h"
#include "platform/cpu.h"
#include "platform/station.h"

namespace vesk {

namespace {

constexpr unsigned FSK_REQ_INIT_DFT = 1;     // sliding DFT reset
constexpr unsigned FSK_REQ_CLEAR_E = 2;      // decision energies to zero
constexpr unsigned FSK_REQ_CLEAR_BINS = 4;   // display magnitudes to zero
constexpr unsigned FSK_REQ_INIT_TIMING = 8;  // early/late vote and pending step to zero
constexpr unsigned FSK_REQ_CLEAR_QUALITY = 16;  // signal-quality ring and per-phase peaks emptied

constexpr float kPcmScale = 3.0518e-05f;
constexpr double kPi = 3.14159265358979323846;
// The sliding DFT keeps bins 0-27 up to date (1-27 are looked at: the tones, the out-of-band
// references and the display), a lane per bin.
constexpr int kUsedBins = 28;
static_assert(kUsedBins % kLanes == 0 && kUsedBins <= FSK_BINS);

// Tone-to-noise ratio of the in-band bins over the two out-of-band reference bins above
// which the channel counts as busy with tones.
constexpr float kActivityRatio = 8.0f;

// A float sample in [-1, 1] as the sound card's 16-bit value: the negative side is the
// one's complement of the scaled magnitude, so -1.0 reaches -32768.
int16_t tone_to_pcm16(float x) {
  if (x >= 0) return static_cast<int16_t>(static_cast<int>(x * 32767.0f));
  return static_cast<int16_t>(-static_cast<int>(-x * 32767.0f) - 1);
}

void reset_dft(FskState& s) {
  s.history.fill(0);
  s.bin_re.fill(0);
  s.bin_im.fill(0);
  s.smoothed.fill(0);
  s.write_index = 0;
  s.dft_empty = true;
  s.symbol_count = 0;
}

void build_twiddles(FskState& s) {
  for (int k = 0; k < FSK_BINS; ++k) {
    s.twiddle_cos[k] = static_cast<float>(std::cos(-2.0 * kPi * k / FSK_SYMBOL_SAMPLES));
    s.twiddle_sin[k] = static_cast<float>(std::sin(-2.0 * kPi * k / FSK_SYMBOL_SAMPLES));
  }
}

void apply_requests(FskState& s) {
  const unsigned req = s.requests.exchange(0, std::memory_order_acq_rel);
  if (req & FSK_REQ_INIT_DFT) {
    build_twiddles(s);
    reset_dft(s);
  }
  if (req & FSK_REQ_INIT_TIMING) {
    s.early_late = 0;
    s.pending_step = 0;
  }
  if (req & FSK_REQ_CLEAR_E) std::fill_n(s.energy(), FSK_SYMBOL_SAMPLES, 0.0f);
  if (req & FSK_REQ_CLEAR_QUALITY) {
    // The per-phase peaks of the last symbol time go with it: the next symbol's quality picks
    // the strongest of them.
    s.best_peak.fill(0);
    s.in_band_total.fill(0);
    s.quality.fill(0);
    s.quality_index = 0;
    s.quality_count = 0;
  }
  if (req & FSK_REQ_CLEAR_BINS) {
    s.smoothed.fill(0);
    std::lock_guard<std::mutex> g(s.display_lock);
    s.display_bins.fill(0);
  }
}

// The symbol boundary's work before the symbol goes up: the timing vote and the timing
// display's snapshot.
void boundary_vote(FskState& s) {
  const int p = s.symbol_phase.load(std::memory_order_relaxed);
  const float* energy = s.energy();
  float early = 0, late = 0;
  for (int j = 0; j < 32; ++j) early += energy[(p + j) & 63];
  for (int j = 32; j < 64; ++j) late += energy[(p + j) & 63];
  s.early_late += early < late ? 1 : -1;
  if (s.early_late > 16) {
    s.early_late = 0;
    s.pending_step = 1;
  } else if (s.early_late < -16) {
    s.early_late = 0;
    s.pending_step = -1;
  }
  std::lock_guard<std::mutex> g(s.display_lock);
  std::copy_n(energy, FSK_SYMBOL_SAMPLES, s.energy_snapshot.begin());
}

// A group of W bins of the sliding DFT in registers of `V`, each lane doing the one-bin loop's
// operations in its order (so the same bits however many bins go at once, and whichever bins).
// `Root` takes the square roots; `Smooth`: the display's smoothed magnitudes are kept too.
template <class V, class Root, bool Smooth>
struct BinGroup {
  V re, im, c, sn, smoothed;

  // From and to arrays in the lanes' order (the bins' own, or the tone bins' packed).
  [[gnu::always_inline]] void load(const float* re_in, const float* im_in, const float* c_in, const float* sn_in,
                                   const float* smoothed_in) {
    std::memcpy(&re, re_in, sizeof re);
    std::memcpy(&im, im_in, sizeof im);
    std::memcpy(&c, c_in, sizeof c);
    std::memcpy(&sn, sn_in, sizeof sn);
    if (Smooth) std::memcpy(&smoothed, smoothed_in, sizeof smoothed);
  }
  [[gnu::always_inline]] void store(float* re_out, float* im_out, float* smoothed_out) const {
    std::memcpy(re_out, &re, sizeof re);
    std::memcpy(im_out, &im, sizeof im);
    if (Smooth) std::memcpy(smoothed_out, &smoothed, sizeof smoothed);
  }
  // One sample on (`delta` the sample in less the one out); the magnitudes into m[0, W).
  [[gnu::always_inline]] void step(float delta, float* m) {
    re = re + delta;
    const V rotated_re = re * c - im * sn;
    const V rotated_im = re * sn + im * c;
    re = rotated_re;
    im = rotated_im;
    V magnitude = rotated_re * rotated_re + rotated_im * rotated_im;
    Root::sqrt(magnitude);
    std::memcpy(m, &magnitude, sizeof magnitude);
    if (Smooth) smooth(magnitude);
  }
  // Silence into a DFT that holds none: the bins stay zero, their magnitudes are zero.
  [[gnu::always_inline]] void silent(float* m) {
    const V magnitude{};
    std::memcpy(m, &magnitude, sizeof magnitude);
    if (Smooth) smooth(magnitude);
  }
  [[gnu::always_inline]] void smooth(V magnitude) {
    smoothed = magnitude > smoothed ? magnitude : 0.999f * smoothed + 0.001f * magnitude;
  }
};

using Lanes8 = float __attribute__((vector_size(32)));
using Lanes16 = float __attribute__((vector_size(64)));

// In place (a vector passed by reference: no wide vector crosses a call of the default target).
struct Root4 {
  [[gnu::always_inline]] static void sqrt(Lanes& v) { v = sqrt_lanes(v); }
};
struct Root8 {
  __attribute__((target("avx2"))) static void sqrt(Lanes8& v) { v = _mm256_sqrt_ps(v); }
};
struct Root16 {
  __attribute__((target("avx512f"))) static void sqrt(Lanes16& v) {
    v = _mm512_mask_sqrt_ps(v, 0xFFFF, v);
  }
};

template <bool All>
using G4 = BinGroup<Lanes, Root4, All>;
template <bool All>
using G8 = BinGroup<Lanes8, Root8, All>;
template <bool All>
using G16 = BinGroup<Lanes16, Root16, All>;

// The tone bins 4, 6, ..., 24 (the in-band bins and the two out-of-band references), which
// are all the decisions and figures read; packed, a lane each, bin 4 + 2 j in lane j.
constexpr int kToneBins = 11;
constexpr int tone_bin_lane(int k) { return (k - 4) / 2; }

// The bins in groups of the given kinds, lowest lanes first: with All, bins 0-27 in their own
// places and the display's smoothed magnitudes; otherwise the tone bins packed (the other
// bins and the smoothed magnitudes are then left as they are).
template <bool All, class... Groups>
struct Bins {
  static constexpr bool kAll = All;
  std::tuple<Groups...> groups;
  static constexpr int kWidths[] = {static_cast<int>(sizeof(Groups::re) / sizeof(float))...};
  static constexpr int kTotal = (0 + ... + static_cast<int>(sizeof(Groups::re) / sizeof(float)));
  static_assert(All ? kTotal == kUsedBins : kTotal >= kToneBins);

  template <class F, std::size_t... I>
  [[gnu::always_inline]] void each(F&& f, std::index_sequence<I...>) {
    int k = 0;
    ((f(std::get<I>(groups), k), k += kWidths[I]), ...);
  }
  template <class F>
  [[gnu::always_inline]] void each(F&& f) {
    each(f, std::index_sequence_for<Groups...>{});
  }
  [[gnu::always_inline]] void load(const FskState& s) {
    if (All) {
      each([&](auto& g, int k) {
        g.load(&s.bin_re[k], &s.bin_im[k], &s.twiddle_cos[k], &s.twiddle_sin[k], &s.smoothed[k]);
      });
      return;
    }
    float re[kTotal] = {}, im[kTotal] = {}, c[kTotal] = {}, sn[kTotal] = {};
    for (int j = 0; j < kToneBins; ++j) {
      const std::size_t k = static_cast<std::size_t>(4 + 2 * j);
      re[j] = s.bin_re[k];
      im[j] = s.bin_im[k];
      c[j] = s.twiddle_cos[k];
      sn[j] = s.twiddle_sin[k];
    }
    each([&](auto& g, int j) { g.load(re + j, im + j, c + j, sn + j, nullptr); });
  }
  [[gnu::always_inline]] void store(FskState& s) {
    if (All) {
      each([&](auto& g, int k) { g.store(&s.bin_re[k], &s.bin_im[k], &s.smoothed[k]); });
      return;
    }
    float re[kTotal], im[kTotal];
    each([&](auto& g, int j) { g.store(re + j, im + j, nullptr); });
    for (int j = 0; j < kToneBins; ++j) {
      const std::size_t k = static_cast<std::size_t>(4 + 2 * j);
      s.bin_re[k] = re[j];
      s.bin_im[k] = im[j];
    }
  }
  [[gnu::always_inline]] void step(float delta, float* m) {
    each([&](auto& g, int k) { g.step(delta, m + k); });
  }
  [[gnu::always_inline]] void silent(float* m) {
    each([&](auto& g, int k) { g.silent(m + k); });
  }
  float dc_smoothed() const { return All ? std::get<0>(groups).smoothed[0] : 0.0f; }
  void set_dc_smoothed(float v) {
    if (All) std::get<0>(groups).smoothed[0] = v;
  }
  // The magnitude of bin k (a tone bin) among m's lanes.
  static constexpr int lane(int k) { return All ? k : tone_bin_lane(k); }
};

// Samples through the sliding DFT from b.next on, with the bins in registers: each sample's
// decision and energy go into the histories, its in-band total and the block's sums into `b`.
// Stops after the symbol boundary's sample (true), at the block's end, or before a sample when
// a request waits (false), so requests are carried out before the sample they precede as ever.
template <class B>
[[gnu::always_inline]] inline bool demodulate_run(FskState& s, FskBlock& b) {
  // First the sliding DFT over the run's samples, their magnitudes kept a row each; then each
  // sample's decision from its row. (Apart, the processor overlaps the samples' decisions,
  // which only the two block sums chain.)
  alignas(64) float rows[FSK_SYMBOL_SAMPLES][B::kTotal];
  B bins;
  bins.load(s);
  bool dft_empty = s.dft_empty;
  int write_index = s.write_index;
  const int first = b.next;
  int n = 0;
  bool boundary;
  {
    int phase = s.sample_phase;
    do {
      const float x = b.samples[static_cast<std::size_t>(first + n)];
      const float old = s.history[static_cast<std::size_t>(write_index)];
      s.history[static_cast<std::size_t>(write_index)] = x;
      write_index = (write_index + 1) & 63;
      const float delta = x - old;
      float* m = rows[n];  // every place written below
      const float dc_smoothed = bins.dc_smoothed();
      if (dft_empty && delta == 0.0f) {
        // An idle receiver on a quiet channel spends its time here.
        bins.silent(m);
      } else {
        dft_empty = false;
        bins.step(delta, m);
      }
      bins.set_dc_smoothed(dc_smoothed);  // DC is not a bin the display shows
      ++n;
      boundary = phase == 0;
      phase = (phase + 1) & 63;
    } while (!boundary && first + n < b.count && s.requests.load(std::memory_order_relaxed) == 0);
  }
  bins.store(s);
  s.dft_empty = dft_empty;
  s.write_index = write_index;

  int phase = s.sample_phase;
  int line_at = s.line_at;
  float in_band_sum = b.in_band_sum, out_band_sum = b.out_band_sum;
  for (int j = 0; j < n; ++j) {
    const float* m = rows[j];
    // The in-band total in the bins' order; the winner the first strongest tone bin.
    float total = 0, value = 0;
    int winner = -1;
#pragma GCC unroll 9
    for (int k = 6; k <= 22; k += 2) {
      total += m[B::lane(k)];
      if (k <= 20) {
        const bool stronger = m[B::lane(k)] > value;
        value = stronger ? m[B::lane(k)] : value;
        winner = stronger ? k : winner;
      }
    }
    in_band_sum += total;
    out_band_sum += m[B::lane(4)] + m[B::lane(24)];
    const uint8_t symbol = winner < 0 ? FSK_NO_SYMBOL : kFskBinSymbol[static_cast<std::size_t>(winner)];

    s.best_peak[static_cast<std::size_t>(phase)] = value;
    s.in_band_total[static_cast<std::size_t>(phase)] = total;
    b.in_band_totals[static_cast<std::size_t>(first + j)] = total;

    const std::size_t at = static_cast<std::size_t>(line_at);
    const float leaving = s.energy_line[at];
    s.energy_line[at + FSK_SYMBOL_SAMPLES] = 0.98f * leaving + 0.02f * value;
    s.decision_line[at + FSK_SYMBOL_SAMPLES] = symbol;
    if (++line_at == FSK_SYMBOL_SAMPLES) {
      std::copy_n(s.energy_line.begin() + FSK_SYMBOL_SAMPLES, FSK_SYMBOL_SAMPLES, s.energy_line.begin());
      std::copy_n(s.decision_line.begin() + FSK_SYMBOL_SAMPLES, FSK_SYMBOL_SAMPLES, s.decision_line.begin());
      line_at = 0;
    }
    phase = (phase + 1) & 63;
  }
  s.sample_phase = phase;
  s.line_at = line_at;
  b.next = first + n;
  b.in_band_sum = in_band_sum;
  b.out_band_sum = out_band_sum;
  return boundary;
}

using DemodulateRun = bool (*)(FskState&, FskBlock&);

static_assert(kUsedBins == 28);

bool demodulate_run_sse2(FskState& s, FskBlock& b) {
  return demodulate_run<Bins<true, G4<true>, G4<true>, G4<true>, G4<true>, G4<true>, G4<true>, G4<true>>>(s, b);
}

bool demodulate_tones_sse2(FskState& s, FskBlock& b) {
  return demodulate_run<Bins<false, G4<false>, G4<false>, G4<false>>>(s, b);
}

// The same bins in wider registers where the processor has them (the same bits).
// (flatten: the square roots of the wider registers are built for their instruction sets and
// go inline only here.)
__attribute__((target("avx2"), flatten)) bool demodulate_run_avx2(FskState& s, FskBlock& b) {
  return demodulate_run<Bins<true, G8<true>, G8<true>, G8<true>, G4<true>>>(s, b);
}

__attribute__((target("avx2"), flatten)) bool demodulate_tones_avx2(FskState& s, FskBlock& b) {
  return demodulate_run<Bins<false, G8<false>, G4<false>>>(s, b);
}

__attribute__((target("avx512f"), flatten)) bool demodulate_run_avx512(FskState& s, FskBlock& b) {
  return demodulate_run<Bins<true, G16<true>, G8<true>, G4<true>>>(s, b);
}

// The demodulator for `s`: all the bins while the tuning display may read them, the tone
// bins alone otherwise.
DemodulateRun demodulate_run_for(const FskState& s) {
  static const DemodulateRun all =
      by_vector_isa<DemodulateRun>(demodulate_run_avx512, demodulate_run_avx2, demodulate_run_sse2);
  // (Eleven lanes fill an eight and a four as well as a sixteen.)
  static const DemodulateRun tones =
      by_vector_isa<DemodulateRun>(demodulate_tones_avx2, demodulate_tones_avx2, demodulate_tones_sse2);
  return s.tuning_display ? all : tones;
}

}  // namespace

FskState& fsk_state() { return station().state<FskState>(); }

void fsk_build_tone_tables(FskState& s) {
  for (int v = 0; v < FSK_TONE_TABLE_COUNT; ++v) {
    int16_t* t = &s.tone_tables[v * FSK_TX_SYMBOL_SAMPLES];
    if (v == FSK_SILENCE_SYMBOL) {
      std::fill(t, t + FSK_TX_SYMBOL_SAMPLES, 0);
      continue;
    }
    const float f = static_cast<float>(v == FSK_TUNE_SYMBOL ? 750 : kFskToneHz[v]);
    const float a = v == FSK_TUNE_SYMBOL ? kFskTuneAmplitude : kFskToneAmplitude;
    for (int n = 0; n < FSK_TX_SYMBOL_SAMPLES; ++n) {
      const float phase = 2.0f * static_cast<float>(kPi) * f * static_cast<float>(n) / 48000.0f;
      t[n] = tone_to_pcm16(a * std::cos(phase));
    }
  }
}

const int16_t* fsk_tone_table(const FskState& s, int symbol) {
  if (symbol < 0 || symbol >= FSK_TONE_TABLE_COUNT) return nullptr;
  return &s.tone_tables[symbol * FSK_TX_SYMBOL_SAMPLES];
}

void fsk_init_dft(FskState& s) { s.requests.fetch_or(FSK_REQ_INIT_DFT, std::memory_order_acq_rel); }

void fsk_init(FskState& s) {
  s.requests.fetch_or(FSK_REQ_INIT_DFT | FSK_REQ_INIT_TIMING, std::memory_order_acq_rel);
  s.symbol_phase.store(0, std::memory_order_relaxed);
}

float fsk_sample_to_float(int16_t v) {
  // The magnitude is v, or ~v for a negative v (its low 15 bits); no branch, so that a loop
  // of these is done in vector registers.
  const int s = v;
  const float magnitude = static_cast<float>(s ^ (s >> 15)) * kPcmScale;
  return s < 0 ? -magnitude : magnitude;
}

void fsk_block_start(FskState& s, FskBlock& b, const int16_t* samples, int count) {
  count = std::clamp(count, 0, FSK_RX_BLOCK_SAMPLES + 1);
  if (s.requests.load(std::memory_order_relaxed) != 0) apply_requests(s);
  b.samples.fill(0);
  // Sixteen at a time in a loop of a fixed count (which the compiler does in vector
  // registers), the rest one by one.
  int i = 0;
  for (; i + 16 <= count; i += 16)
    for (int j = 0; j < 16; ++j) b.samples[i + j] = fsk_sample_to_float(samples[i + j]);
  for (; i < count; ++i) b.samples[i] = fsk_sample_to_float(samples[i]);
  // A one-sample timing correction: repeat the last sample (+1) or drop it (-1).
  if (s.pending_step != 0 && count > 0) {
    b.samples[count] = b.samples[count - 1];
    count += s.pending_step;
    s.pending_step = 0;
  }
  b.count = count;
  b.next = 0;
  b.in_band_sum = 0;
  b.out_band_sum = 0;
}

bool fsk_block_to_symbol(FskState& s, FskBlock& b, FskSymbol* symbol) {
  const DemodulateRun run = demodulate_run_for(s);
  while (b.next < b.count) {
    if (s.requests.load(std::memory_order_relaxed) != 0) apply_requests(s);
    if (!run(s, b)) continue;
    boundary_vote(s);
    if (symbol != nullptr) {
      std::copy_n(s.decision(), FSK_SYMBOL_SAMPLES, symbol->decision.begin());
      std::copy_n(s.energy(), FSK_SYMBOL_SAMPLES, symbol->energy.begin());
      symbol->word_synced = s.word_sync.load();
      symbol->demodulator = &s;
    }
    return true;
  }
  return false;
}

// The symbol boundary's work after the symbol went up: the symbol's signal quality, and the
// DFT's periodic rebuild (not while a word is being followed).
void fsk_symbol_done(FskState& s) {
  int best_phase = 0;
  float best = 0;
  for (int i = 0; i < FSK_SYMBOL_SAMPLES; ++i) {
    if (s.best_peak[i] > best) {
      best = s.best_peak[i];
      best_phase = i;
    }
  }
  const float noise = s.in_band_total[best_phase] - s.best_peak[best_phase];
  s.quality[s.quality_index] = noise > 0 ? s.in_band_total[best_phase] / noise : 0.0f;
  s.quality_index = (s.quality_index + 1) % FSK_QUALITY_RING;
  if (s.quality_count < FSK_QUALITY_RING) ++s.quality_count;

  ++s.symbol_count;
  if (s.symbol_count > FSK_DFT_RESET_SYMBOLS && !s.word_sync.load(std::memory_order_relaxed))
    reset_dft(s);
}

namespace {

// Digital silence (a muted, stalled or null input) after a signal: a window of zeros transforms
// to zeros, but the sliding transform, stepped by differences, keeps the rounding the signal
// left behind, in proportions the activity test took for tones for as long as the silence
// lasted (an hour, to the next rebuild): the channel never fell quiet. A window of zeros is
// given its exact transform, and a block of zeros carries no energy. True for such a block.
bool settle_silence(FskState& s, const FskBlock& b) {
  const auto zero = [](float x) { return x == 0.0f; };
  if (!std::all_of(s.history.begin(), s.history.end(), zero)) return false;
  if (!s.dft_empty) {
    s.bin_re.fill(0);
    s.bin_im.fill(0);
    s.dft_empty = true;
  }
  return std::all_of(b.samples.begin(), b.samples.begin() + std::clamp(b.count, 0, static_cast<int>(b.samples.size())), zero);
}

}  // namespace

void fsk_block_done(FskState& s, const FskBlock& b) {
  const bool silent = settle_silence(s, b);
  const float in_band = silent ? 0.0f : b.in_band_sum, out_band = silent ? 0.0f : b.out_band_sum;
  {
    std::lock_guard<std::mutex> g(s.activity_lock);
    s.in_band_sum += in_band;
    s.out_band_sum += out_band;
    s.recent_in_band[static_cast<std::size_t>(s.recent_index)] = in_band;
    s.recent_out_band[static_cast<std::size_t>(s.recent_index)] = out_band;
    s.recent_index = (s.recent_index + 1) % FSK_RECENT_BLOCKS;
  }
  std::lock_guard<std::mutex> g(s.display_lock);
  s.display_bins = s.smoothed;
}

void fsk_demodulate_block(FskState& s, const int16_t* samples, int count) {
  FskBlock b;
  fsk_block_start(s, b, samples, count);
  while (fsk_block_to_symbol(s, b, nullptr)) fsk_symbol_done(s);
  fsk_block_done(s, b);
}

void fsk_get_symbol_at(const FskState& s, int place, int* symbol, float* energy) {
  place &= 63;
  *symbol = s.decision()[place];
  *energy = s.energy()[place];
}

void fsk_set_symbol_phase(FskState& s, int phase) { s.symbol_phase.store(phase & 63); }
int fsk_get_symbol_phase(const FskState& s) { return s.symbol_phase.load(); }

void fsk_get_timing_energy(FskState& s, float* out) {
  std::lock_guard<std::mutex> g(s.display_lock);
  std::copy(s.energy_snapshot.begin(), s.energy_snapshot.end(), out);
}

void fsk_get_display_bins(FskState& s, float* out) {
  std::lock_guard<std::mutex> g(s.display_lock);
  std::copy(s.display_bins.begin(), s.display_bins.end(), out);
}

void fsk_set_word_sync(FskState& s) { s.word_sync.store(true); }

void fsk_clear_word_sync(FskState& s) {
  s.word_sync.store(false);
  s.requests.fetch_or(FSK_REQ_INIT_DFT);
}

bool fsk_is_word_synced(const FskState& s) { return s.word_sync.load(); }

void fsk_reset(FskState& s) {
  // The quality ring goes too: its values were measured before the reset, on the channel the
  // station has just left, and would otherwise count in the next channel's first words.
  s.requests.fetch_or(FSK_REQ_INIT_DFT | FSK_REQ_CLEAR_E | FSK_REQ_CLEAR_QUALITY);
  // So do the recent blocks: they were heard on the channel left.
  std::lock_guard<std::mutex> g(s.activity_lock);
  s.recent_in_band.fill(0);
  s.recent_out_band.fill(0);
}

int fsk_channel_activity(FskState& s) {
  float in_band, out_band;
  {
    // One read-and-clear under the lock the audio thread adds under: every call judges
    // exactly the samples received since the previous call.
    std::lock_guard<std::mutex> g(s.activity_lock);
    in_band = s.in_band_sum;
    out_band = s.out_band_sum;
    s.in_band_sum = 0;
    s.out_band_sum = 0;
  }
  if (fsk_is_word_synced(s)) return 3;
  if (out_band > 0 && in_band / out_band > kActivityRatio) return 1;
  return 0;
}

bool fsk_tones_now(FskState& s) {
  float in_band = 0, out_band = 0;
  {
    std::lock_guard<std::mutex> g(s.activity_lock);
    for (int i = 0; i < FSK_RECENT_BLOCKS; ++i) {
      in_band += s.recent_in_band[static_cast<std::size_t>(i)];
      out_band += s.recent_out_band[static_cast<std::size_t>(i)];
    }
  }
  return out_band > 0 && in_band / out_band > kActivityRatio;
}

double FskSymbol::average_snr() const { return demodulator != nullptr ? fsk_average_snr(*demodulator) : 0.0; }

double fsk_average_snr(const FskState& s) {
  // Read on the audio thread, where the ring is written.
  // Until the ring has filled since it was cleared, the mean is over the values it holds.
  if (s.quality_count == 0) return 0.0;
  float sum = 0;
  for (float q : s.quality) sum += q;
  return static_cast<double>(sum) * 0.0068 * FSK_QUALITY_RING / s.quality_count;
}

void fsk_clear_display_bins(FskState& s) {
  s.requests.fetch_or(FSK_REQ_CLEAR_BINS);
  {
    std::lock_guard<std::mutex> g(s.display_lock);
    s.display_bins.fill(0);
  }
}

void fsk_scan_resume_hook() {}

}  // namespace vesk
