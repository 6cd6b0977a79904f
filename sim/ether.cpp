#include "sim/ether.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/clock.h"
#include "platform/cpu.h"

namespace vesk {

namespace {

constexpr std::size_t kMaxBacklogSamples = 60 * kAudioRate;

ChannelSimConfig path_config(FadingPreset fading, uint64_t seed) {
  ChannelSimConfig c;
  c.sample_rate = kAudioRate;
  c.noise = false;
  c.fading = fading;
  c.seed = seed;
  return c;
}

// A second-order Butterworth section.
SimBiquad make_section(bool highpass, double fc, double q) {
  const double w = 2 * M_PI * fc / kAudioRate;
  const double alpha = std::sin(w) / (2 * q), c = std::cos(w);
  const double a0 = 1 + alpha;
  const double b1 = highpass ? -(1 + c) : 1 - c;
  const double b0 = highpass ? (1 + c) / 2 : (1 - c) / 2;
  return {b0 / a0, b1 / a0, b0 / a0, -2 * c / a0, (1 - alpha) / a0};
}

// The hot loops over a block below go sixteen samples at a time, in loops of a fixed count
// that the compiler does in vector registers; the rest one by one.
constexpr int kRun = 16;

// sim_round_pcm16 of `n` sums into `out`: clipped, truncated, then a step away from zero for a
// rest of a half or more. Sixteen at a time in vector types (the compiler does not vectorise
// the selects of a plain loop); a comparison that holds is -1 in its lane.
[[gnu::always_inline]] inline void round_block_lanes(const float* in, int16_t* out, int n) {
  using Floats = float __attribute__((vector_size(4 * kRun)));
  using Ints = int32_t __attribute__((vector_size(4 * kRun)));
  using Shorts = int16_t __attribute__((vector_size(2 * kRun)));
  int k = 0;
  for (; k + kRun <= n; k += kRun) {
    Floats v;
    std::memcpy(&v, in + k, sizeof v);
    v = v > -32768.0f ? v : -32768.0f;
    v = v < 32767.0f ? v : 32767.0f;
    const Ints r = __builtin_convertvector(v, Ints);
    const Floats rest = v - __builtin_convertvector(r, Floats);
    const Shorts rounded = __builtin_convertvector(r - (rest >= 0.5f) + (rest <= -0.5f), Shorts);
    std::memcpy(out + k, &rounded, sizeof rounded);
  }
  for (; k < n; ++k) out[k] = sim_round_pcm16(in[k]);
}

__attribute__((target("avx512f"))) void round_block_avx512(const float* in, int16_t* out, int n) {
  round_block_lanes(in, out, n);
}
__attribute__((target("avx2"))) void round_block_avx2(const float* in, int16_t* out, int n) {
  round_block_lanes(in, out, n);
}

void round_block_base(const float* in, int16_t* out, int n) { round_block_lanes(in, out, n); }

// Built for AVX-512, AVX2 and the base set; the widest the processor has is taken.
void round_block(const float* in, int16_t* out, int n) {
  static const auto round = by_vector_isa(round_block_avx512, round_block_avx2, round_block_base);
  round(in, out, n);
}

// Whether all `n` samples are 0: their bits ORed, sixteen at a time (no stop at the first
// that is not, which a vector loop does not have; a block is short).
double mean_power(const int16_t* samples, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return n > 0 ? sum / n : 0.0;
}

bool all_zero(const int16_t* samples, int n) {
  int16_t any = 0;
  int k = 0;
  for (; k + kRun <= n; k += kRun)
    for (int j = 0; j < kRun; ++j) any |= samples[k + j];
  for (; k < n; ++k) any |= samples[k];
  return any == 0;
}

int16_t clip16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// `n` played sums clipped to 16 bits into `out`; whether any was not 0.
bool clip_played(const int32_t* played, int n, int16_t* out) {
  int32_t any = 0;  // the bits of every sample, ORed
  int k = 0;
  for (; k + kRun <= n; k += kRun) {
    for (int j = 0; j < kRun; ++j) {
      any |= played[k + j];
      out[k + j] = clip16(played[k + j]);
    }
  }
  for (; k < n; ++k) {
    any |= played[k];
    out[k] = clip16(played[k]);
  }
  return any != 0;
}

// The same added to `sum`.
bool add_played(const int32_t* played, int n, float* sum) {
  int32_t any = 0;
  int k = 0;
  for (; k + kRun <= n; k += kRun) {
    for (int j = 0; j < kRun; ++j) {
      any |= played[k + j];
      sum[k + j] += clip16(played[k + j]);
    }
  }
  for (; k < n; ++k) {
    any |= played[k];
    sum[k] += clip16(played[k]);
  }
  return any != 0;
}

// `n` noise samples times `scale`, as floats, added to `sum`.
[[gnu::always_inline]] inline void add_noise_lanes(const double* noise, int n, double scale, float* sum) {
  int k = 0;
  for (; k + kRun <= n; k += kRun)
    for (int j = 0; j < kRun; ++j) sum[k + j] += static_cast<float>(noise[k + j] * scale);
  for (; k < n; ++k) sum[k] += static_cast<float>(noise[k] * scale);
}

__attribute__((target("avx512f"))) void add_noise_avx512(const double* noise, int n, double scale, float* sum) {
  add_noise_lanes(noise, n, scale, sum);
}
__attribute__((target("avx2"))) void add_noise_avx2(const double* noise, int n, double scale, float* sum) {
  add_noise_lanes(noise, n, scale, sum);
}
void add_noise_base(const double* noise, int n, double scale, float* sum) { add_noise_lanes(noise, n, scale, sum); }

// Built for AVX-512, AVX2 and the base set; the widest the processor has is taken.
void add_noise(const double* noise, int n, double scale, float* sum) {
  static const auto add = by_vector_isa(add_noise_avx512, add_noise_avx2, add_noise_base);
  add(noise, n, scale, sum);
}

void add_heard(const int16_t* heard, int n, float* sum) {
  int k = 0;
  for (; k + kRun <= n; k += kRun)
    for (int j = 0; j < kRun; ++j) sum[k + j] += heard[k + j];
  for (; k < n; ++k) sum[k] += heard[k];
}

}  // namespace

SimEther::SimEther(SimEtherConfig config) : config_(std::move(config)) {}

// Butterworth sections (high-pass 4th order at 300 Hz, low-pass 8th order at 3,300 Hz).
const SimEther::Band& SimEther::noise_band() {
  static const Band band = {make_section(true, 300, 0.5412),  make_section(true, 300, 1.3066),
                            make_section(false, 3300, 0.5098), make_section(false, 3300, 0.6013),
                            make_section(false, 3300, 0.9000), make_section(false, 3300, 2.5629)};
  return band;
}

namespace {

using Sections = std::array<SimBiquad, 6>;
using SectionStates = std::array<std::array<double, 2>, 6>;

// The six sections in the lanes of one vector, as a pipeline: at step k section i filters
// sample k - i, taking section i - 1's output of the step before, so that all six move at
// once. Each lane does the scalar section's operations in the same order (no fused
// multiply-adds), so the output is the same to the bit as sample-by-sample filtering; the
// first and last steps of a block leave the lanes that have no sample yet (or any more) as
// they were. Lanes 6 and 7 have no section (their coefficients are 0). kRuns runs of samples,
// each with its own section states, go through at once, step by step: each run's operations
// are those it has alone. With `draws`, each run's generator also makes one draw a step
// (count + 5 in all) for the noise to come: its chain of steps fills the time the filter's
// steps leave idle while they wait on one another.
template <int kRuns, bool kDraw>
[[gnu::always_inline]] inline void filter_runs(const Sections& band, SectionStates* const* state, double* const* out,
                                               int count, SimDraws* const* draws) {
  using V8 = double __attribute__((vector_size(64)));
  using M8 = long long __attribute__((vector_size(64)));
  constexpr int kSections = 6;
  constexpr int kLag = kSections - 1;
  V8 b0{}, b1{}, b2{}, a1{}, a2{}, z0[kRuns] = {}, z1[kRuns] = {}, y[kRuns] = {};
  for (int i = 0; i < kSections; ++i) {
    const SimBiquad& b = band[static_cast<std::size_t>(i)];
    b0[i] = b.b0;
    b1[i] = b.b1;
    b2[i] = b.b2;
    a1[i] = b.a1;
    a2[i] = b.a2;
#pragma GCC unroll 4
    for (int r = 0; r < kRuns; ++r) {
      z0[r][i] = (*state[r])[static_cast<std::size_t>(i)][0];
      z1[r][i] = (*state[r])[static_cast<std::size_t>(i)][1];
    }
  }
  uint64_t* made[kRuns] = {};
  uint64_t chain[kRuns] = {};
  if constexpr (kDraw)
    for (int r = 0; r < kRuns; ++r) {
      made[r] = draws[r]->append_room(count + kLag);
      chain[r] = draws[r]->rng.state;
    }
  const M8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
  const auto step = [&](int k, bool edge) __attribute__((always_inline)) {
#pragma GCC unroll 4
    for (int r = 0; r < kRuns; ++r) {
      if constexpr (kDraw) made[r][k] = sim_random_step(chain[r]);
      V8 in{};
      in[0] = k < count ? out[r][k] : 0.0;
      // Lane 0 from the new sample, lane i from y[i - 1].
      const V8 x = __builtin_shufflevector(y[r], in, 8, 0, 1, 2, 3, 4, 5, 6);
      y[r] = b0 * x + z0[r];
      const V8 next_z0 = b1 * x - a1 * y[r] + z1[r];
      const V8 next_z1 = b2 * x - a2 * y[r];
      if (edge) {
        const M8 has_sample = (lane <= M8{} + k) & (lane > M8{} + (k - count));
        z0[r] = has_sample ? next_z0 : z0[r];
        z1[r] = has_sample ? next_z1 : z1[r];
      } else {
        z0[r] = next_z0;
        z1[r] = next_z1;
      }
      if (k >= kLag) out[r][k - kLag] = y[r][kLag];
    }
  };
  int k = 0;
  for (; k < kLag; ++k) step(k, true);
  for (; k < count; ++k) step(k, false);
  for (; k < count + kLag; ++k) step(k, true);
#pragma GCC unroll 4
  for (int r = 0; r < kRuns; ++r)
    for (int i = 0; i < kSections; ++i) {
      (*state[r])[static_cast<std::size_t>(i)][0] = z0[r][i];
      (*state[r])[static_cast<std::size_t>(i)][1] = z1[r][i];
    }
  if constexpr (kDraw)
    for (int r = 0; r < kRuns; ++r) draws[r]->rng.state = chain[r];
}

// One run, or up to four side by side with draws, in the widest instruction set.
[[gnu::always_inline]] inline void filter_lanes(const Sections& band, SectionStates* const* state,
                                                double* const* out, int count, int runs, SimDraws* const* draws) {
  if (!draws)
    filter_runs<1, false>(band, state, out, count, draws);
  else if (runs == 4)
    filter_runs<4, true>(band, state, out, count, draws);
  else if (runs == 3)
    filter_runs<3, true>(band, state, out, count, draws);
  else if (runs == 2)
    filter_runs<2, true>(band, state, out, count, draws);
  else
    filter_runs<1, true>(band, state, out, count, draws);
}
__attribute__((target("avx512f"))) void filter_avx512(const Sections& band, SectionStates* const* state,
                                                      double* const* out, int count, int runs, SimDraws* const* draws) {
  filter_lanes(band, state, out, count, runs, draws);
}
__attribute__((target("avx2"))) void filter_avx2(const Sections& band, SectionStates* const* state,
                                                 double* const* out, int count, int runs, SimDraws* const* draws) {
  filter_lanes(band, state, out, count, runs, draws);
}

void filter_base(const Sections& band, SectionStates* const* state, double* const* out, int count, int runs,
                 SimDraws* const* draws) {
  filter_lanes(band, state, out, count, runs, draws);
}

void filter(const Sections& band, SectionStates* const* state, double* const* out, int count, int runs,
            SimDraws* const* draws) {
  static const auto run = by_vector_isa(filter_avx512, filter_avx2, filter_base);
  run(band, state, out, count, runs, draws);
}

}  // namespace

void SimEther::filter_noise(BandState& state, double* out, int count, SimDraws* draws) {
  static_assert(kBandSections == 6);
  SectionStates* states[1] = {&state};
  double* outs[1] = {out};
  SimDraws* makers[1] = {draws};
  filter(noise_band(), states, outs, count, 1, draws ? makers : nullptr);
}

void SimEther::filter_noise_runs(BandState* const* z, double* const* out, SimDraws* const* draws, int runs,
                                 int count) {
  filter(noise_band(), z, out, count, runs, draws);
}

// With AVX-512 four runs' states fit in the registers; with less, two.
int SimEther::noise_runs_at_once() { return widest_vector_isa() == VectorIsa::Avx512 ? 4 : 2; }

// White noise of unit power comes out of the band with the power of the band's impulse
// response (the sum of its squares; two seconds of it hold all but a vanishing rest).
double SimEther::noise_gain() {
  static const double gain = [] {
    BandState z{};
    std::vector<double> response(2 * kAudioRate, 0.0);
    response[0] = 1;
    filter_noise(z, response.data(), static_cast<int>(response.size()));
    double power = 0;
    for (double v : response) power += v * v;
    return std::sqrt(0.5 / power);
  }();
  return gain;
}

SimEther::NoiseFeeds::NoiseFeeds() : thread_([this] { run(); }) {}

SimEther::NoiseFeeds::~NoiseFeeds() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

int SimEther::NoiseFeeds::add(uint64_t seed) {
  auto feed = std::make_unique<Feed>();
  feed->draws.seed(seed);
  std::lock_guard<std::mutex> lock(mutex_);
  feeds_.push_back(std::move(feed));
  cv_.notify_all();
  return static_cast<int>(feeds_.size()) - 1;
}

void SimEther::NoiseFeeds::run() {
  std::vector<Feed*> due;
  std::vector<std::vector<double>> chunks;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      cv_.wait(lock, [this] {
        return stop_ || std::any_of(feeds_.begin(), feeds_.end(), [](const auto& f) { return f->filling; });
      });
      if (stop_) return;
      due.clear();
      chunks.clear();
      // Once one feed is low, every feed with room is drawn into: so feeds taken from at the
      // same pace are drawn together, and their filters run side by side.
      for (const auto& f : feeds_) {
        if (!f->filling && f->ready.size() >= kChunksAhead) continue;
        due.push_back(f.get());
        // A chunk taken whole is drawn into again (every sample is written).
        chunks.emplace_back();
        if (!f->spent.empty()) {
          chunks.back() = std::move(f->spent.back());
          f->spent.pop_back();
        }
      }
    }
    for (std::size_t i = 0; i < due.size(); ++i) {
      chunks[i].resize(kChunkSamples);
      due[i]->draws.gaussian_ziggurat(chunks[i].data(), kChunkSamples);
    }
    // The filters run as many side by side as they can, and make the draws of the next chunks
    // as they go.
    const std::size_t at_once = static_cast<std::size_t>(noise_runs_at_once());
    for (std::size_t i = 0; i < due.size(); i += at_once) {
      const std::size_t runs = std::min(at_once, due.size() - i);
      BandState* states[4];
      double* outs[4];
      SimDraws* draws[4];
      for (std::size_t r = 0; r < runs; ++r) {
        states[r] = &due[i + r]->state;
        outs[r] = chunks[i + r].data();
        draws[r] = &due[i + r]->draws;
      }
      filter_noise_runs(states, outs, draws, static_cast<int>(runs), kChunkSamples);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (std::size_t k = 0; k < due.size(); ++k) {
        due[k]->ready.push_back(std::move(chunks[k]));
        if (due[k]->ready.size() >= kChunksAhead) due[k]->filling = false;
      }
    }
    cv_.notify_all();
  }
}

void SimEther::NoiseFeeds::add_scaled(int feed, float* sum, int count, double scale) {
  Feed& f = *feeds_[static_cast<std::size_t>(feed)];
  while (count > 0) {
    if (f.used == f.current.size()) {
      std::unique_lock<std::mutex> lock(mutex_);
      cv_.wait(lock, [&] { return stop_ || !f.ready.empty(); });
      if (f.ready.empty()) {  // stopped: no more is drawn (a sample of 0 adds +0 to the sum)
        for (int k = 0; k < count; ++k) sum[k] += static_cast<float>(0.0 * scale);
        return;
      }
      if (!f.current.empty()) f.spent.push_back(std::move(f.current));
      f.current = std::move(f.ready.front());
      f.ready.pop_front();
      f.used = 0;
      if (!f.filling && f.ready.size() <= kChunksResume) {
        f.filling = true;
        cv_.notify_all();
      }
    }
    const std::size_t n = std::min(static_cast<std::size_t>(count), f.current.size() - f.used);
    add_noise(f.current.data() + f.used, static_cast<int>(n), scale, sum);
    f.used += n;
    sum += n;
    count -= static_cast<int>(n);
  }
}

void SimEther::Node::drop_front(std::size_t n) {
  n = std::min(n, held());
  head += n;
  base += static_cast<int64_t>(n);
  if (head == played.size()) {
    played.clear();
    head = 0;
  } else if (head >= static_cast<std::size_t>(kAudioRate) && 2 * head >= played.size()) {
    played.erase(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(head));
    head = 0;
  }
}

SimEther::~SimEther() = default;

int SimEther::Node::sound_hz_at(int64_t t, int fallback, int64_t* next) const {
  // The entries are few (one per retune between transmissions still held): looked at from the
  // newest.
  std::size_t k = sound_hz.size();
  while (k > 0 && sound_hz[k - 1].first > t) --k;
  if (next) *next = k < sound_hz.size() ? sound_hz[k].first : INT64_MAX;
  return k > 0 ? sound_hz[k - 1].second : fallback;
}

int SimEther::add_station(std::function<int()> rx_freq_hz, std::function<int()> tx_freq_hz) {
  auto node = std::make_unique<Node>();
  node->rx_freq = std::move(rx_freq_hz);
  node->tx_freq = std::move(tx_freq_hz);
  const int index = static_cast<int>(nodes_.size());
  if (config_.noise) {
    if (!noise_) noise_ = std::make_unique<NoiseFeeds>();
    node->noise = noise_->add(config_.seed * 1000003 + 17 + static_cast<uint64_t>(index));
  }
  nodes_.push_back(std::move(node));
  return index;
}

std::unique_ptr<AudioDevice> SimEther::device(int index, AudioDirection dir, Clock& clock) {
  PacedSamples samples;
  samples.name = "ether";
  samples.play = [this, index](int64_t at, const int16_t* s, int n) { play(index, at, s, n); };
  samples.capture = [this, index](int64_t at, int16_t* s, int n) { capture(index, at, s, n); };
  samples.take_back = [this, index](int64_t from) { take_back(index, from); };
  return audio_paced_device(std::move(samples), dir, clock);
}

SimEther::Link& SimEther::link(int from, int to) {
  std::unique_ptr<Link>& l = links_[{from, to}];
  if (!l) {
    l = std::make_unique<Link>();
    const uint64_t seed = config_.seed * 7919 + static_cast<uint64_t>(from) * 131 + static_cast<uint64_t>(to);
    channel_sim_init(l->sim, path_config(config_.fading, seed));
    l->silent = INT64_MAX / 2;
  }
  return *l;
}

void SimEther::play(int index, int64_t at, const int16_t* samples, int count) {
  Node& n = *nodes_[static_cast<std::size_t>(index)];
  if (n.held() == 0 && at > n.base) n.base = at;
  const int64_t end = at + count;
  const int first = static_cast<int>(std::clamp<int64_t>(n.base - at, 0, count));  // before: heard by everyone
  // Silence adds nothing and has no power; it only matters to a transmission being followed.
  // Nor is it held: what is not held is heard as silence (a station that does not transmit
  // holds nothing).
  const bool silent = all_zero(samples + first, count - first);
  const bool sound = !silent || !all_zero(samples, first);
  const int hz = sound ? n.tx_freq() : 0;
  if (sound_report_ && sound) {
    int a = 0, b = count - 1;
    while (samples[a] == 0) ++a;
    while (samples[b] == 0) --b;
    sound_report_(index, at + a, at + b, hz);
  }
  if (!silent && (n.sound_hz.empty() || n.sound_hz.back().second != hz)) n.sound_hz.emplace_back(at + first, hz);
  if (!silent && end > n.base && static_cast<std::size_t>(end - n.base) > n.held())
    n.played.resize(n.head + static_cast<std::size_t>(end - n.base), 0);
  if (first < count && !silent) {
    int32_t* sums = n.played.data() + n.head + (at + first - n.base);
    for (int i = first; i < count; ++i) sums[i - first] += samples[i];
    if (config_.noise) {
      for (int i = first; i < count; ++i) measure_power(n, at + i, samples[i]);
    } else {
      // Without noise the power sets nothing: only the last sound's time is kept.
      int last = count - 1;
      while (samples[last] == 0) --last;
      n.tx_last = at + last;
    }
  }
  if (first < count && report_ && (!silent || n.sending))
    for (int i = first; i < count; ++i) follow_transmission(index, n, at + i, samples[i]);
  // A station that no longer listens must not make the others' backlog grow without end.
  if (n.held() > kMaxBacklogSamples) n.drop_front(n.held() - kMaxBacklogSamples);
}

void SimEther::take_back(int index, int64_t from) {
  Node& n = *nodes_[static_cast<std::size_t>(index)];
  // What another station has heard already stays heard.
  const int64_t cut = std::max(from, n.base);
  if (cut < n.base + static_cast<int64_t>(n.held())) n.played.resize(n.head + static_cast<std::size_t>(cut - n.base));
  if (n.tx_last >= cut) n.tx_last = cut - 1;
  if (n.sending && n.sent_to >= cut) n.sent_to = cut - 1;
  if (taken_back_) taken_back_(index, cut);
}

// A transmission starts after 0.1 s of silence; samples that are 0 are left out of its power.
void SimEther::measure_power(Node& n, int64_t t, int16_t sample) {
  if (sample == 0) return;
  if (t - n.tx_last > kAudioRate / 10) n.tx_samples = 0;
  n.tx_last = t;
  n.tx_samples = std::min<int64_t>(n.tx_samples + 1, kAudioRate);
  n.tx_power += (static_cast<double>(sample) * sample - n.tx_power) / static_cast<double>(n.tx_samples);
}

// Spectrum of a transmission: Hann-windowed frames of 96 samples at 9,600 Hz (100 Hz bins
// from 0 to 4,700 Hz), their powers summed.
void SimEther::follow_transmission(int index, Node& n, int64_t t, int16_t sample) {
  constexpr int kFrame = 96, kBins = kFrame / 2;
  constexpr int64_t kGap = kAudioRate / 10;
  if (sample != 0) {
    if (!n.sending) {
      n.sending = true;
      n.sent_from = t;
      n.sent_hz = n.tx_freq();
      n.frame.clear();
      n.spectrum.assign(kBins, 0.0);
    }
    n.sent_to = t;
  }
  if (!n.sending) return;
  if (t % (kAudioRate / 9600) == 0) {
    n.frame.push_back(sample / 32768.0f);
    if (static_cast<int>(n.frame.size()) == kFrame) {
      for (int f = 0; f < kBins; ++f) {
        double re = 0, im = 0;
        for (int k = 0; k < kFrame; ++k) {
          const double x = n.frame[static_cast<std::size_t>(k)] * (0.5 - 0.5 * std::cos(2 * M_PI * k / kFrame));
          re += x * std::cos(2 * M_PI * f * k / kFrame);
          im -= x * std::sin(2 * M_PI * f * k / kFrame);
        }
        n.spectrum[static_cast<std::size_t>(f)] += re * re + im * im;
      }
      n.frame.clear();
    }
  }
  if (t - n.sent_to < kGap) return;
  n.sending = false;
  const double top = *std::max_element(n.spectrum.begin(), n.spectrum.end());
  double power = 0, moment = 0;
  for (int f = 0; f < kBins; ++f) {
    const double p = n.spectrum[static_cast<std::size_t>(f)];
    if (top > 0 && p >= top / 10) {
      power += p;
      moment += p * f;
    }
  }
  report_(index, n.sent_from, n.sent_to, power > 0 ? moment / power * 9600.0 / kFrame : 0, n.sent_hz);
}

// Notes the samples of `sender` in `played_run` (from block offset `a`, `n` of them) that are
// not 0, with their mean power as played (through a fading path, measured again after it).
void SimEther::note_heard(int sender, int64_t a, const int32_t* played_run, int n) {
  if (!heard_report_) return;
  int first = 0, last = n - 1;
  while (first < n && played_run[first] == 0) ++first;
  while (last > first && played_run[last] == 0) --last;
  if (first == n) return;
  double power = 0;
  for (int k = first; k <= last; ++k) power += static_cast<double>(played_run[k]) * played_run[k];
  power /= last - first + 1;
  heard_spans_.push_back({sender, a + first, a + last, power});
}

// Its sound is heard on the frequency it was played on (not the one it has retuned to since):
// the block offsets [from, to) of `tx`'s samples in the block at `at`, in runs of one frequency
// each (into runs_), marked heard where that is `rx_hz`. Whether some run is.
bool SimEther::runs_played(const Node& tx, int64_t at, int64_t from, int64_t to, int rx_hz) {
  runs_.clear();
  bool on_frequency = false;
  for (int64_t a = from; a < to;) {
    int64_t next = INT64_MAX;
    const int hz = tx.sound_hz_at(at + a, 0, &next);
    const int64_t b = std::min<int64_t>(to, next == INT64_MAX ? to : next - at);
    on_frequency = on_frequency || hz == rx_hz;
    runs_.push_back({a, b, hz == rx_hz});
    a = b;
  }
  return on_frequency;
}

// Without fading paths to move on, what this receiver does not hear is not looked at: the runs
// of `sender`'s samples it hears are added as played.
void SimEther::hear_directly(int sender, int64_t at, int64_t from, int64_t to, int rx_hz, Hearing& h) {
  const Node& tx = *nodes_[static_cast<std::size_t>(sender)];
  const int32_t* played = tx.played.data() + tx.head + static_cast<std::size_t>(at + from - tx.base);
  runs_played(tx, at, from, to, rx_hz);
  for (const Run& r : runs_) {
    if (!r.heard) continue;
    const int32_t* run = played + (r.a - from);
    if (!add_played(run, static_cast<int>(r.b - r.a), sum_.data() + r.a)) continue;
    h.power = std::max(h.power, tx.tx_power);
    h.anything = true;
    note_heard(sender, r.a, run, static_cast<int>(r.b - r.a));
  }
}

// Each path fades on its own time, heard or not, so a run does not depend on when frequencies
// happened to match. Silence through a path that holds only silence stays silence: only its time
// moves on. What this receiver does not hear only moves the path on.
void SimEther::hear_through_path(int index, int sender, int64_t at, int count, int64_t from, int64_t to, bool quiet,
                                 int rx_hz, Hearing& h) {
  const Node& tx = *nodes_[static_cast<std::size_t>(sender)];
  const int32_t* played = quiet ? nullptr : tx.played.data() + tx.head + static_cast<std::size_t>(at + from - tx.base);
  std::fill(heard_.begin(), heard_.begin() + from, int16_t{0});
  std::fill(heard_.begin() + to, heard_.end(), int16_t{0});
  const bool sounding = !quiet && clip_played(played, static_cast<int>(to - from), heard_.data() + from);
  if (quiet) std::fill(heard_.begin() + from, heard_.begin() + to, int16_t{0});
  Link& l = link(sender, index);
  const int64_t memory = static_cast<int64_t>(l.sim.hilbert.size() + l.sim.path_re.size());
  if (!sounding && l.silent >= memory) {
    l.sim.n += count;
    return;
  }
  // What the path still holds (its echoes) is of the frequency the last sound went out on.
  const std::size_t noted = heard_spans_.size();
  bool on_frequency = false;
  if (sounding) {
    on_frequency = runs_played(tx, at, from, to, rx_hz);
    for (const Run& r : runs_) {
      if (r.heard && !all_zero(heard_.data() + r.a, static_cast<int>(r.b - r.a))) {
        h.power = std::max(h.power, tx.tx_power);
        note_heard(sender, r.a, played + (r.a - from), static_cast<int>(r.b - r.a));
      }
    }
    // Sound played on another frequency goes through the path as silence.
    if (on_frequency)
      for (const Run& r : runs_)
        if (!r.heard) std::fill(heard_.begin() + r.a, heard_.begin() + r.b, int16_t{0});
  } else {
    on_frequency = tx.sound_hz_at(at + count, tx.tx_freq()) == rx_hz;
  }
  if (on_frequency)
    channel_sim_process16_inplace(l.sim, heard_.data(), count);
  else
    channel_sim_pass_unheard(l.sim, heard_.data(), count);
  // Its level here is what the path let through over the samples it played.
  for (std::size_t k = noted; k < heard_spans_.size(); ++k) {
    HeardSpan& hs = heard_spans_[k];
    hs.power = on_frequency ? mean_power(heard_.data() + hs.from, static_cast<int>(hs.to - hs.from + 1)) : 0.0;
  }
  l.silent = sounding ? 0 : l.silent + count;
  if (!on_frequency) return;
  add_heard(heard_.data(), count, sum_.data());
  h.anything = true;
}

// The receiver's noise added to sum_ at the SNR of `rx_hz` at sample time `at`; its power in the
// noise band, in int16 units (0 without noise).
double SimEther::add_receiver_noise(const Node& me, int64_t at, int count, int rx_hz) {
  if (!config_.noise) return 0;
  const auto at_freq = config_.snr_at_hz.find(rx_hz);
  double snr = config_.snr_db;
  const auto from = config_.snr_from_ms.upper_bound(at * 1000 / kAudioRate);
  if (from != config_.snr_from_ms.begin()) snr = std::prev(from)->second;
  if (at_freq != config_.snr_at_hz.end()) snr = at_freq->second;
  const double scale = std::sqrt(me.noise_ref / 0.5) * noise_gain() * std::pow(10.0, -snr / 20.0);
  noise_->add_scaled(me.noise, sum_.data(), count, scale);
  return me.noise_ref * std::pow(10.0, -snr / 10.0);
}

void SimEther::capture(int index, int64_t at, int16_t* samples, int count) {
  Node& me = *nodes_[static_cast<std::size_t>(index)];
  const int rx_hz = me.rx_freq();
  const std::size_t size = static_cast<std::size_t>(count);
  sum_.assign(size, 0.0f);
  heard_.resize(size);
  heard_spans_.clear();
  Hearing h;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (static_cast<int>(i) == index) continue;
    const Node& tx = *nodes_[i];
    // What it played in [at, at + count): its held samples there, silence around them. None
    // of it is sound when its last sound came before.
    const int64_t from = std::clamp<int64_t>(tx.base - at, 0, count);
    const int64_t to = std::clamp<int64_t>(tx.base + static_cast<int64_t>(tx.held()) - at, from, count);
    const bool quiet = from == to || tx.tx_last < at;
    if (config_.fading == FadingPreset::None) {
      if (!quiet) hear_directly(static_cast<int>(i), at, from, to, rx_hz, h);
    } else {
      hear_through_path(index, static_cast<int>(i), at, count, from, to, quiet, rx_hz, h);
    }
  }
  if (h.power > 0) me.noise_ref = h.power;
  const double noise_power = add_receiver_noise(me, at, count, rx_hz);
  for (const HeardSpan& hs : heard_spans_)
    heard_report_(index, hs.sender, at + hs.from, at + hs.to, rx_hz,
                  noise_power > 0 ? (hs.power > 0 ? 10.0 * std::log10(hs.power / noise_power) : -HUGE_VAL) : HUGE_VAL);
  if (h.anything || config_.noise) {
    round_block(sum_.data(), samples, count);
  } else {
    std::fill_n(samples, count, int16_t{0});
  }
  me.heard_to = std::max(me.heard_to, at + count);
  forget_heard();
}

// Drops what every station has heard.
void SimEther::forget_heard() {
  int64_t oldest = INT64_MAX;
  for (const auto& n : nodes_) oldest = std::min(oldest, n->heard_to);
  for (const auto& n : nodes_) {
    if (n->base < oldest) n->drop_front(static_cast<std::size_t>(oldest - n->base));
    if (n->held() == 0 && n->base < oldest) n->base = oldest;
    // The frequency of what is still held, and of the last sound before it.
    while (n->sound_hz.size() > 1 && n->sound_hz[1].first <= n->base) n->sound_hz.pop_front();
  }
}

}  // namespace vesk
