#include "modem/resample.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <immintrin.h>

#include "modem/lanes.h"
#include "modem/resample_taps.h"
#include "platform/cpu.h"
#include "platform/station.h"
#include "platform/wav.h"

namespace vesk {

namespace {

static_assert(kDecimate8kTaps.size() <= kDecimateHistory && kDecimate9600Taps.size() <= kDecimateHistory);
static_assert(kInterpolateTaps.size() <= kInterpolateHistory);

constexpr float kInterpolateScale = 0.75f;

template <std::size_t N>
float fir(const std::array<float, N>& taps, const float* newest) {
  // taps are symmetric, so the order of the window does not matter.
  const float* x = newest - (N - 1);
  float acc = 0.0f;
  for (std::size_t k = 0; k < N; ++k) acc += taps[k] * x[k];
  return acc;
}

int16_t to_pcm16(float v) {
  const float r = std::nearbyint(v);
  if (r > 32767.0f) return 32767;
  if (r < -32768.0f) return -32768;
  return static_cast<int16_t>(r);
}

// The widest register's lanes (a last, partly used register reads and writes that far past
// its run).
constexpr int kMaxWidth = 16;

// Room for one phase of a block's samples (history and chunk), split kStep ways: the samples,
// then what the spare lanes of a last, partly used register read past them.
template <int kStep>
constexpr int kPhaseRoom = (kDecimateHistory + kDecimateChunk + kStep - 1) / kStep + kMaxWidth;

// kAcc * W sums of a decimating filter side by side, lane l of register g being the output whose
// oldest sample is phase 0's sample g * W + l at `in`: for tap k = kStep * m + s, its input is
// phase s's sample m after that (phase s at in + s * kPhaseRoom). Each output is summed tap by
// tap in order from 0, as fir() does, so each has the bits fir() gives it. The accumulators stay
// in registers, and each tap's weight is loaded once for all of them.
template <class V, int W, int kAcc, int kStep, std::size_t N>
inline void picked_group(const std::array<float, N>& taps, const float* in, float* sums) {
  constexpr int kRoom = kPhaseRoom<kStep>, kWhole = static_cast<int>(N) / kStep, kLeft = static_cast<int>(N) % kStep;
  V a[kAcc] = {};
  for (int m = 0; m < kWhole; ++m) {
#pragma GCC unroll 8
    for (int s = 0; s < kStep; ++s) {
      const float t = taps[kStep * m + s];
#pragma GCC unroll 16
      for (int g = 0; g < kAcc; ++g) {
        V v;
        __builtin_memcpy(&v, in + s * kRoom + m + g * W, sizeof v);
        a[g] = a[g] + t * v;
      }
    }
  }
#pragma GCC unroll 8
  for (int s = 0; s < kLeft; ++s) {
    const float t = taps[kStep * kWhole + s];
#pragma GCC unroll 16
    for (int g = 0; g < kAcc; ++g) {
      V v;
      __builtin_memcpy(&v, in + s * kRoom + kWhole + g * W, sizeof v);
      a[g] = a[g] + t * v;
    }
  }
  __builtin_memcpy(sums, a, sizeof a);
}

// All `count` sums, output j's oldest sample being phase 0's sample q0 + j: kG registers at a
// time, then the registers left in one more group (one pass over the taps, not one per
// register), whose spare lanes in the last work out sums past the last from the zeros after the
// samples (thrown away), and leave `sums` written up to the next whole register.
template <class V, int W, int kG, int kStep, std::size_t N>
inline void picked_sums(const std::array<float, N>& taps, const float* phases, int q0, int count, float* sums) {
  int j = 0;
  for (; j + kG * W <= count; j += kG * W) picked_group<V, W, kG, kStep>(taps, phases + q0 + j, sums + j);
  const int left = (count - j + W - 1) / W;
  [&]<int... kAcc>(std::integer_sequence<int, kAcc...>) {
    ((left == kAcc + 1 ? picked_group<V, W, kAcc + 1, kStep>(taps, phases + q0 + j, sums + j) : void()), ...);
  }(std::make_integer_sequence<int, kG>{});
}

using Lanes8 = float __attribute__((vector_size(32)));

template <int kStep, std::size_t N>
void picked_sums_sse2(const std::array<float, N>& taps, const float* phases, int q0, int count, float* sums) {
  picked_sums<Lanes, kLanes, 8, kStep>(taps, phases, q0, count, sums);
}

// The same with more lanes to a register where the processor has them (the same bits).
template <int kStep, std::size_t N>
__attribute__((target("avx2"))) void picked_sums_avx2(const std::array<float, N>& taps, const float* phases, int q0,
                                                     int count, float* sums) {
  picked_sums<Lanes8, 8, 8, kStep>(taps, phases, q0, count, sums);
}
// Phase s of x[0, length) from `base` on (x[base + s], x[base + s + kStep], ...) at
// phases + s * kPhaseRoom, zeros after it.
template <int kStep>
void split_phases_one_by_one(const float* x, int length, int base, float* phases) {
  for (int s = 0; s < kStep; ++s) {
    float* to = phases + s * kPhaseRoom<kStep>;
    int m = 0;
    for (; base + s + kStep * m < length; ++m) to[m] = x[base + s + kStep * m];
    std::fill(to + m, to + kPhaseRoom<kStep>, 0.0f);
  }
}

// The same, eight samples at a time gathered from their places (where the processor has
// the registers).
template <int kStep>
__attribute__((target("avx2"))) void split_phases_avx2(const float* x, int length, int base, float* phases) {
  const __m256i step = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(kStep));
  for (int s = 0; s < kStep; ++s) {
    const int r = base + s;
    const int have = (length - r + kStep - 1) / kStep;  // x[r + kStep * m] for m < have
    float* to = phases + s * kPhaseRoom<kStep>;
    int m = 0;
    for (; m + 8 <= have; m += 8)
      _mm256_storeu_ps(to + m, _mm256_i32gather_ps(x, _mm256_add_epi32(step, _mm256_set1_epi32(r + kStep * m)), 4));
    for (; m < have; ++m) to[m] = x[r + kStep * m];
    std::fill(to + have, to + kPhaseRoom<kStep>, 0.0f);
  }
}

// to_pcm16 of `count` sums, eight at a time where the processor has the registers: each
// rounded as nearbyint rounds (in the current rounding mode, without the inexact exception),
// held within 16 bits and narrowed.
__attribute__((target("avx2"))) void to_pcm16_avx2(const float* sums, int count, int16_t* dst) {
  int j = 0;
  for (; j + 8 <= count; j += 8) {
    __m256 r = _mm256_round_ps(_mm256_loadu_ps(sums + j), _MM_FROUND_CUR_DIRECTION | _MM_FROUND_NO_EXC);
    r = _mm256_min_ps(_mm256_max_ps(r, _mm256_set1_ps(-32768.0f)), _mm256_set1_ps(32767.0f));
    const __m256i w = _mm256_cvtps_epi32(r);
    const __m128i narrow = _mm_packs_epi32(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j), narrow);
  }
  for (; j < count; ++j) dst[j] = to_pcm16(sums[j]);
}

// Four 128-bit lanes of a and b, as chosen by kPick (two from a, two from b).
template <int kPick>
__attribute__((target("avx512f"), always_inline)) inline __m512 lanes128(__m512 a, __m512 b) {
  return _mm512_mask_shuffle_f32x4(a, 0xffff, a, b, kPick);
}

// Sixteen rows of sixteen floats transposed: lane i of out[j] is lane j of in[i]. (The masked
// forms with every lane set are the plain instructions; the plain intrinsics' undefined pass-
// through draws false warnings from this compiler.)
__attribute__((target("avx512f"), always_inline)) inline void transpose16(const __m512 in[16], __m512 out[16]) {
  constexpr __mmask16 kAll16 = 0xffff;
  constexpr __mmask8 kAll8 = 0xff;
  __m512 t[16], u[16];
#pragma GCC unroll 8
  for (int p = 0; p < 8; ++p) {
    t[2 * p] = _mm512_mask_unpacklo_ps(in[2 * p], kAll16, in[2 * p], in[2 * p + 1]);
    t[2 * p + 1] = _mm512_mask_unpackhi_ps(in[2 * p], kAll16, in[2 * p], in[2 * p + 1]);
  }
  // u[4q + c], 128-bit lane k: rows 4q .. 4q + 3 of column c + 4k.
#pragma GCC unroll 4
  for (int q = 0; q < 4; ++q) {
    const __m512d a = _mm512_castps_pd(t[4 * q]), b = _mm512_castps_pd(t[4 * q + 1]);
    const __m512d c = _mm512_castps_pd(t[4 * q + 2]), d = _mm512_castps_pd(t[4 * q + 3]);
    u[4 * q] = _mm512_castpd_ps(_mm512_mask_unpacklo_pd(a, kAll8, a, c));
    u[4 * q + 1] = _mm512_castpd_ps(_mm512_mask_unpackhi_pd(a, kAll8, a, c));
    u[4 * q + 2] = _mm512_castpd_ps(_mm512_mask_unpacklo_pd(b, kAll8, b, d));
    u[4 * q + 3] = _mm512_castpd_ps(_mm512_mask_unpackhi_pd(b, kAll8, b, d));
  }
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) {
    const __m512 x0 = lanes128<0x44>(u[c], u[4 + c]), x1 = lanes128<0xee>(u[c], u[4 + c]);
    const __m512 y0 = lanes128<0x44>(u[8 + c], u[12 + c]), y1 = lanes128<0xee>(u[8 + c], u[12 + c]);
    out[c] = lanes128<0x88>(x0, y0);
    out[c + 4] = lanes128<0xdd>(x0, y0);
    out[c + 8] = lanes128<0x88>(x1, y1);
    out[c + 12] = lanes128<0xdd>(x1, y1);
  }
}

// kAcc registers of sums, register g being the outputs of row g of `rows` on: for tap k, its
// inputs are row kStep * g + k, one aligned load. Summed tap by tap in order from 0, as fir()
// does.
template <int kAcc, int kStep, std::size_t N>
__attribute__((target("avx512f"))) inline void row_group(const std::array<float, N>& taps, const float* rows,
                                                         float* sums) {
  __m512 a[kAcc];
#pragma GCC unroll 16
  for (int g = 0; g < kAcc; ++g) a[g] = _mm512_setzero_ps();
  for (std::size_t k = 0; k < N; ++k) {
    const __m512 t = _mm512_set1_ps(taps[k]);
#pragma GCC unroll 16
    for (int g = 0; g < kAcc; ++g)
      a[g] = _mm512_add_ps(a[g], _mm512_mul_ps(t, _mm512_load_ps(rows + 16 * (kStep * g + static_cast<int>(k)))));
  }
#pragma GCC unroll 16
  for (int g = 0; g < kAcc; ++g) _mm512_store_ps(sums + 16 * g, a[g]);
}

// How far fir_rows_avx512 reads past the samples.
constexpr int kRowsOverread = 16 * 6 + 16;

// fir_picked's outputs with sixteen lanes to a register where the processor has them: lane l
// of register j0 is output j0 + rows * l (rows = count / 16, rounded up), so that for each tap
// a register's inputs are one row of the sixteen runs of x that the lanes start at, transposed
// side by side: one aligned load, where outputs side by side in a register need a load across
// two cache lines (twice the cost). Spare lanes of the last rows work out sums past the last
// (thrown away). Reads up to kRowsOverread samples past x's length, which must be there (zeros,
// so the spare lanes stay finite).
template <int kStep, std::size_t N>
__attribute__((target("avx512f"))) void fir_rows_avx512(const std::array<float, N>& taps, const float* x, int first,
                                                       int count, int16_t* dst) {
  constexpr int kMaxRows = (kDecimateChunk / kStep + 1 + 15) / 16;
  constexpr int kMaxSpan = (kStep * (kMaxRows - 1) + static_cast<int>(N) + 15) / 16 * 16;
  static_assert(16 * kStep + 16 <= kRowsOverread && kMaxRows <= 16);
  const int rows = (count + 15) / 16;
  const int span = kStep * (rows - 1) + static_cast<int>(N);  // inputs of one lane's run
  const float* from = x + (first - static_cast<int>(N - 1));
  alignas(64) float runs[kMaxSpan * 16];
  // Row n, lane l: from[apart * l + n]. The first `apart` rows transposed from the runs, sixteen
  // at a time; each later row is the one `apart` before it moved down a lane, with the next
  // run's sample in the last lane.
  const int apart = kStep * rows, transposed = (std::min(span, apart) + 15) / 16 * 16;
  for (int c = 0; 16 * c < transposed; ++c) {
    __m512 in[16], out[16];
#pragma GCC unroll 16
    for (int l = 0; l < 16; ++l) in[l] = _mm512_loadu_ps(from + apart * l + 16 * c);
    transpose16(in, out);
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) _mm512_store_ps(runs + 16 * (16 * c + i), out[i]);
  }
  for (int n = transposed; n < span; ++n) {
    const __m512i before = _mm512_load_si512(runs + 16 * (n - apart));
    const __m512i last = _mm512_castps_si512(_mm512_set1_ps(from[apart * 15 + n]));
    _mm512_store_si512(runs + 16 * n, _mm512_mask_alignr_epi32(before, 0xffff, last, before, 1));
  }
  alignas(64) float sums_by_row[16 * 16];
  int j0 = 0;
  for (; j0 + 8 <= rows; j0 += 8) row_group<8, kStep>(taps, runs + 16 * kStep * j0, sums_by_row + 16 * j0);
  const int left = rows - j0;
  [&]<int... kAcc>(std::integer_sequence<int, kAcc...>) {
    ((left == kAcc + 1 ? row_group<kAcc + 1, kStep>(taps, runs + 16 * kStep * j0, sums_by_row + 16 * j0) : void()),
     ...);
  }(std::make_integer_sequence<int, 7>{});
  // Back in order: transposed, lane l's outputs are one run.
  __m512 in[16], out[16];
#pragma GCC unroll 16
  for (int r = 0; r < 16; ++r) in[r] = r < rows ? _mm512_load_ps(sums_by_row + 16 * r) : _mm512_setzero_ps();
  transpose16(in, out);
  float sums[16 * kMaxRows + 16];
#pragma GCC unroll 16
  for (int l = 0; l < 16; ++l) _mm512_storeu_ps(sums + rows * l, out[l]);
  to_pcm16_avx2(sums, count, dst);
}

int vector_width_here() {
  return by_vector_isa(16, 8, kLanes);
}

// `count` outputs of a decimating filter over x[0, length): output j's newest sample is
// x[first + kStep * j]. With sixteen lanes, by fir_rows_avx512; else outputs go side by side in
// vector lanes (picked_sums), from x split into its kStep phases, phase 0 starting at the
// first output's oldest sample.
template <int kStep, std::size_t N>
void fir_picked(const std::array<float, N>& taps, const float* x, int length, int first, int count, int16_t* dst) {
  static const int width = vector_width_here();
  if (width == 16) {
    if (count > 0) fir_rows_avx512<kStep>(taps, x, first, count, dst);
    return;
  }
  // The last register's spare lanes and the last taps read no further than the room.
  static_assert((kDecimateHistory + kStep - 1 - static_cast<int>(N - 1)) / kStep +
                    (kDecimateChunk / kStep + kMaxWidth) + static_cast<int>(N) / kStep <=
                kPhaseRoom<kStep>);
  const int oldest = first - static_cast<int>(N - 1);
  const int base = oldest % kStep, q0 = oldest / kStep;
  float phases[kStep * kPhaseRoom<kStep>];
  if (width == 8)
    split_phases_avx2<kStep>(x, length, base, phases);
  else
    split_phases_one_by_one<kStep>(x, length, base, phases);
  float sums[kDecimateChunk / kStep + 1 + kMaxWidth];
  if (width == 8) {
    picked_sums_avx2<kStep>(taps, phases, q0, count, sums);
    to_pcm16_avx2(sums, count, dst);
  } else {
    picked_sums_sse2<kStep>(taps, phases, q0, count, sums);
    for (int j = 0; j < count; ++j) dst[j] = to_pcm16(sums[j]);
  }
}

// The samples as floats (exactly): sixteen at a time in a loop of a fixed count (which the
// compiler does in vector registers), the rest one by one.
void widen_base(const int16_t* src, int n, float* dst) {
  int i = 0;
  for (; i + 16 <= n; i += 16)
    for (int j = 0; j < 16; ++j) dst[i + j] = src[i + j];
  for (; i < n; ++i) dst[i] = src[i];
}
// The same in one register of sixteen where the processor has it (the zero-masked forms with
// every lane set are the plain instructions, without the plain intrinsics' false warnings).
__attribute__((target("avx512f"))) void widen_avx512(const int16_t* src, int n, float* dst) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    _mm512_storeu_ps(dst + i, _mm512_maskz_cvtepi32_ps(0xffff, _mm512_maskz_cvtepi16_epi32(0xffff, v)));
  }
  for (; i < n; ++i) dst[i] = src[i];
}

// How many of `n` samples are picked, the first being `first`, every `step`th.
int picked(int first, int n, int step) { return first < n ? (n - first + step - 1) / step : 0; }

}  // namespace

ResampleState& resample_state() { return station().state<ResampleState>(); }

void snd_decimate(DecimatorState& st, const int16_t* src, int count, int16_t* dst8k, int* count8k,
                  int16_t* dst9600, int* count9600) {
  int n8 = 0, n96 = 0;
  count = std::max(count, 0);
  // Silence after a whole history of silence filters to silence: only the positions move
  // on (an idle receiver spends most of its time here).
  if (st.zero_run >= kDecimateHistory && std::all_of(src, src + count, [](int16_t v) { return v == 0; })) {
    if (dst8k != nullptr) {
      n8 = picked((6 - st.phase8k) % 6, count, 6);
      std::fill_n(dst8k, n8, int16_t{0});
    }
    if (dst9600 != nullptr) {
      n96 = picked((5 - st.phase9600) % 5, count, 5);
      std::fill_n(dst9600, n96, int16_t{0});
    }
    st.phase8k = (st.phase8k + count) % 6;
    st.phase9600 = (st.phase9600 + count) % 5;
    if (count8k != nullptr) *count8k = n8;
    if (count9600 != nullptr) *count9600 = n96;
    return;
  }
  // The samples, then room that fir_rows_avx512 reads past them.
  float x[kDecimateHistory + kDecimateChunk + kRowsOverread];
  for (int done = 0; done < count;) {
    const int n = std::min(count - done, kDecimateChunk);
    std::copy(st.history.begin(), st.history.end(), x);
    static const auto widen = by_vector_isa(widen_avx512, widen_base, widen_base);
    widen(src + done, n, x + kDecimateHistory);
    const int length = kDecimateHistory + n;
    std::fill_n(x + length, kRowsOverread, 0.0f);
    if (dst8k != nullptr) {
      const int first = (6 - st.phase8k) % 6, outputs = picked(first, n, 6);
      fir_picked<6>(kDecimate8kTaps, x, length, kDecimateHistory + first, outputs, dst8k + n8);
      n8 += outputs;
    }
    if (dst9600 != nullptr) {
      const int first = (5 - st.phase9600) % 5, outputs = picked(first, n, 5);
      fir_picked<5>(kDecimate9600Taps, x, length, kDecimateHistory + first, outputs, dst9600 + n96);
      n96 += outputs;
    }
    st.phase8k = (st.phase8k + n) % 6;
    st.phase9600 = (st.phase9600 + n) % 5;
    std::copy(x + n, x + n + kDecimateHistory, st.history.begin());
    done += n;
  }
  int trailing = 0;
  while (trailing < count && trailing < kDecimateHistory && src[count - 1 - trailing] == 0) ++trailing;
  st.zero_run = trailing == count ? std::min(st.zero_run + count, kDecimateHistory) : trailing;
  if (count8k != nullptr) *count8k = n8;
  if (count9600 != nullptr) *count9600 = n96;
}

void snd_decimate(const int16_t* src, int count, int16_t* dst8k, int* count8k, int16_t* dst9600,
                  int* count9600) {
  snd_decimate(resample_state().decimator, src, count, dst8k, count8k, dst9600, count9600);
}

void snd_interpolate_by5(InterpolatorState& st, const float* src, float* dst, int count) {
  float* line = st.line.data();
  for (int i = 0; i < count; ++i) {
    for (int r = 0; r < 5; ++r) {
      line[st.pos] = src[i];
      line[st.pos + kInterpolateHistory] = src[i];
      const float* newest = line + st.pos + kInterpolateHistory;
      st.pos = (st.pos + 1) & (kInterpolateHistory - 1);
      *dst++ = fir(kInterpolateTaps, newest) * kInterpolateScale;
    }
  }
}

void snd_interpolate_by5(const float* src, float* dst, int count) {
  snd_interpolate_by5(resample_state().interpolator, src, dst, count);
}

int snd_convert_to_48k_mono(const int16_t* src, int64_t frames, int channels, int rate, std::vector<int16_t>& out) {
  out.clear();
  if (channels <= 0 || rate < kWavMinRate || rate > kWavMaxRate || frames < 0) return 0;
  std::vector<float> mono(static_cast<std::size_t>(frames));
  for (int64_t i = 0; i < frames; ++i) {
    int32_t sum = 0;
    for (int c = 0; c < channels; ++c) sum += src[i * channels + c];
    mono[static_cast<std::size_t>(i)] = static_cast<float>(sum) / static_cast<float>(channels);
  }
  if (rate == 48000) {
    out.reserve(mono.size());
    for (float v : mono) out.push_back(to_pcm16(v));
    return 1;
  }
  if (frames == 0) return 1;
  const int64_t n = frames * 48000 / rate;
  out.reserve(static_cast<std::size_t>(n));
  for (int64_t j = 0; j < n; ++j) {
    // Position of output sample j on the input's time axis, as a whole part and a fraction.
    const int64_t num = j * rate;
    const int64_t i = num / 48000;
    const float frac = static_cast<float>(num % 48000) / 48000.0f;
    const float a = mono[static_cast<std::size_t>(i)];
    const float b = i + 1 < frames ? mono[static_cast<std::size_t>(i + 1)] : a;
    out.push_back(to_pcm16(a + (b - a) * frac));
  }
  return 1;
}

}  // namespace vesk

