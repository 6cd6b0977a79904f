#include "modem/resample.h"

#include <algorithm>
#include <cmath>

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

// Sums of a decimating filter's outputs from `j` on, kAcc * W at a time (what is left over is
// returned as the next output to do): for tap k, the inputs of W outputs side by side are
// x[u], x[u + kStep], ... (u = first - (N - 1) + k + kStep * j), one contiguous run in the copy
// of x split into its kStep phases. Each output is summed tap by tap in order from 0, as fir()
// does, so each has the bits fir() gives it.
template <class V, int W, int kAcc, int kStep, std::size_t N>
inline int picked_groups(const std::array<float, N>& taps, const float* phases, int phase_length, int first, int j,
                         int count, float* sums) {
  for (; j + kAcc * W <= count; j += kAcc * W) {
    V a[kAcc] = {};
    const int u = first - static_cast<int>(N - 1) + kStep * j;
    int r = u % kStep, q = u / kStep;
    for (std::size_t k = 0; k < N; ++k) {
      const float* in = &phases[r * phase_length + q];
      const float t = taps[k];
      for (int g = 0; g < kAcc; ++g) {
        V v;
        __builtin_memcpy(&v, in + g * W, sizeof v);
        a[g] = a[g] + t * v;
      }
      if (++r == kStep) {
        r = 0;
        ++q;
      }
    }
    __builtin_memcpy(sums + j, a, sizeof a);
  }
  return j;
}

// All `count` sums: those left after the whole groups of four registers in one more group of
// as many registers as they need (one pass over the taps, not one per register), whose spare
// lanes in the last work out sums past the last, read from the places after the samples (in
// bounds, and thrown away), and leave `sums` written up to the next whole register.
template <class V, int W, int kStep, std::size_t N>
inline void picked_sums(const std::array<float, N>& taps, const float* phases, int phase_length, int first, int count,
                        float* sums) {
  const int j = picked_groups<V, W, 4, kStep>(taps, phases, phase_length, first, 0, count, sums);
  switch ((count - j + W - 1) / W) {
    case 1: picked_groups<V, W, 1, kStep>(taps, phases, phase_length, first, j, j + W, sums); break;
    case 2: picked_groups<V, W, 2, kStep>(taps, phases, phase_length, first, j, j + 2 * W, sums); break;
    case 3: picked_groups<V, W, 3, kStep>(taps, phases, phase_length, first, j, j + 3 * W, sums); break;
    case 4: picked_groups<V, W, 4, kStep>(taps, phases, phase_length, first, j, j + 4 * W, sums); break;
    default: break;  // none left
  }
}

using Lanes8 = float __attribute__((vector_size(32)));
using Lanes16 = float __attribute__((vector_size(64)));

template <int kStep, std::size_t N>
void picked_sums_sse2(const std::array<float, N>& taps, const float* phases, int phase_length, int first, int count,
                     float* sums) {
  picked_sums<Lanes, kLanes, kStep>(taps, phases, phase_length, first, count, sums);
}

// The same with more lanes to a register where the processor has them (the same bits).
template <int kStep, std::size_t N>
__attribute__((target("avx2"))) void picked_sums_avx2(const std::array<float, N>& taps, const float* phases,
                                                     int phase_length, int first, int count, float* sums) {
  picked_sums<Lanes8, 8, kStep>(taps, phases, phase_length, first, count, sums);
}
template <int kStep, std::size_t N>
__attribute__((target("avx512f"))) void picked_sums_avx512(const std::array<float, N>& taps, const float* phases,
                                                          int phase_length, int first, int count, float* sums) {
  picked_sums<Lanes16, 16, kStep>(taps, phases, phase_length, first, count, sums);
}

// Phase r of x[0, length) (x[r], x[r + kStep], ...) at phases + r * phase_length, zeros after
// it to phase_length.
template <int kStep>
void split_phases_one_by_one(const float* x, int length, int phase_length, float* phases) {
  for (int r = 0; r < kStep; ++r) {
    int m = 0;
    for (; r + kStep * m < length; ++m) phases[r * phase_length + m] = x[r + kStep * m];
    std::fill(phases + r * phase_length + m, phases + (r + 1) * phase_length, 0.0f);
  }
}

// The same, eight samples at a time gathered from their places (where the processor has
// the registers).
template <int kStep>
__attribute__((target("avx2"))) void split_phases_avx2(const float* x, int length, int phase_length, float* phases) {
  const __m256i step = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(kStep));
  for (int r = 0; r < kStep; ++r) {
    const int have = (length - r + kStep - 1) / kStep;  // x[r + kStep * m] for m < have
    float* to = phases + r * phase_length;
    int m = 0;
    for (; m + 8 <= have; m += 8)
      _mm256_storeu_ps(to + m, _mm256_i32gather_ps(x, _mm256_add_epi32(step, _mm256_set1_epi32(r + kStep * m)), 4));
    for (; m < have; ++m) to[m] = x[r + kStep * m];
    std::fill(to + have, to + phase_length, 0.0f);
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

int vector_width_here() {
  return by_vector_isa(16, 8, kLanes);
}

// The widest register's lanes: the room a last, partly used register reads and writes past
// the end of its run.
constexpr int kMaxWidth = 16;

// `count` outputs of a decimating filter over x[0, length): output j's newest sample is
// x[first + kStep * j]. Outputs go side by side in vector lanes (picked_sums).
template <int kStep, std::size_t N>
void fir_picked(const std::array<float, N>& taps, const float* x, int length, int first, int count, int16_t* dst) {
  static const int width = vector_width_here();
  const int phase_length = (length + kStep - 1) / kStep;
  // The phases, then room that a last register's spare lanes read past the last phase's end
  // (zeros; the other phases' spare lanes read the next phase's start).
  float phases[kStep * ((kDecimateHistory + kDecimateChunk + kStep - 1) / kStep) + kMaxWidth];
  if (width >= 8)
    split_phases_avx2<kStep>(x, length, phase_length, phases);
  else
    split_phases_one_by_one<kStep>(x, length, phase_length, phases);
  std::fill_n(phases + kStep * phase_length, kMaxWidth, 0.0f);
  float sums[kDecimateChunk / kStep + 1 + kMaxWidth];
  if (width == 16) {
    picked_sums_avx512<kStep>(taps, phases, phase_length, first, count, sums);
    to_pcm16_avx2(sums, count, dst);
  } else if (width == 8) {
    picked_sums_avx2<kStep>(taps, phases, phase_length, first, count, sums);
    to_pcm16_avx2(sums, count, dst);
  } else {
    picked_sums_sse2<kStep>(taps, phases, phase_length, first, count, sums);
    for (int j = 0; j < count; ++j) dst[j] = to_pcm16(sums[j]);
  }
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
  float x[kDecimateHistory + kDecimateChunk];
  for (int done = 0; done < count;) {
    const int n = std::min(count - done, kDecimateChunk);
    std::copy(st.history.begin(), st.history.end(), x);
    // Sixteen at a time in a loop of a fixed count (which the compiler does in vector
    // registers), the rest one by one.
    int i = 0;
    for (; i + 16 <= n; i += 16)
      for (int j = 0; j < 16; ++j) x[kDecimateHistory + i + j] = src[done + i + j];
    for (; i < n; ++i) x[kDecimateHistory + i] = src[done + i];
    const int length = kDecimateHistory + n;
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

