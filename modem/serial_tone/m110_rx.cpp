// Serial-tone receiver.
#include "modem/serial_tone/m110_rx.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kBranchStep = kPi / 48;  // 50 Hz at 4,800 samples per second
constexpr int kFirstPosition = 16;
constexpr int kPositions = 960;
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

void put_symbol(M110Complex* out, int s) {
  const auto t = m110_preamble_symbol_tribits(s);
  for (int j = 0; j < 32; ++j) out[j] = kM110Constellation[t[static_cast<std::size_t>(j)]];
}

const References& refs() {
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
float corr(const M110Complex* x, const M110Complex* r, int n) {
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
const Demap& demap_of(M110Symbols kind) {
  return kind == M110Symbols::Bpsk ? kBpsk : kind == M110Symbols::Qpsk ? kQpsk : kPsk8;
}
// Bits of a tribit per kind, most significant first (the inverses of the transmit maps).
int bits_of(M110Symbols kind, bool uncoded, int tribit) {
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

float default_step() { return static_cast<float>(2.0 * M_PI * 1800.0 / kM110SampleRate); }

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
  float buf[256];
  while (count > 0) {
    const int n = std::min(count, 256);
    for (int i = 0; i < n; ++i) {
      const int s = samples[i];
      buf[i] = (s >= 0 ? s : s + 1) / 32768.0f;
    }
    rx_samples(buf, n);
    samples += n;
    count -= n;
  }
}

void M110Receiver::reset() { reset_request_.store(true); }

// RxEnd with the reason last_end() gives while it is reported.
void M110Receiver::end_reception(M110RxEnd why) {
  last_end_ = why;
  if (why == M110RxEnd::Pattern) ++stats_.ends_at_pattern;
  if (why == M110RxEnd::Lost) ++stats_.ends_lost;
  report(M110Status::RxEnd);
}

void M110Receiver::do_reset(M110RxEnd why) {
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

  // Mix down and level.
  const float step = config_.carrier_step ? config_.carrier_step() : default_step();
  std::copy(mixed_.begin() + kBlock, mixed_.end(), mixed_.begin());
  for (int n = 0; n < kBlock; ++n) {
    const float x = gather_[static_cast<std::size_t>(n)];
    const M110Complex c(x * std::cos(mixer_phase_), -x * std::sin(mixer_phase_));
    mixer_phase_ += step;
    if (mixer_phase_ >= kTwoPi) mixer_phase_ -= kTwoPi;
    level_ = kLevelAverage * std::norm(c) + (1 - kLevelAverage) * level_;
    // Digital silence would take the average to 0 (and the samples to 0 / 0).
    if (level_ < 1e-20) level_ = 1e-20;
    mixed_[static_cast<std::size_t>(kBlock + n)] = c / static_cast<float>(std::sqrt(level_));
  }
  // Filter and halve the rate into the newest third of the window.
  std::copy(window_.begin() + 960, window_.end(), window_.begin());
  for (int m = 0; m < 960; ++m) {
    M110Complex acc(0, 0);
    for (int k = 0; k < 19; ++k) acc += mixed_[static_cast<std::size_t>(2 * m + k)] * kLowpass[k];
    window_[static_cast<std::size_t>(1920 + m)] = acc;
  }
  std::copy(raw_.begin() + 960, raw_.end(), raw_.begin());
  std::copy(window_.begin() + 1920, window_.end(), raw_.begin() + 1920);

  switch (state_) {
    case State::Search: {
      freq_estimate_ = 0;
      expected_count_ = -1;
      const Found f = find_preamble();
      if (!f.found) return;
      const bool agree = f.mode == prev_mode_ && f.count == prev_count_ - 1;
      prev_mode_ = f.mode;
      prev_count_ = f.count;
      if (agree) acquire(f);
      return;
    }
    case State::Preamble: {
      --expected_count_;
      const Found f = find_preamble();
      // Two segments in a row that count down on their own, not as this preamble does: the
      // transmission was cut off and a new one has begun. A segment lasts one block, so this
      // preamble's segments sit at the same place in every block: there, a different mode
      // with the count in step is this preamble's D1 or D2 misread (75NL and 1200L differ in
      // D1 alone; twice misread at -7 dB, the data of 75NL were read as 1200L and lost), and
      // once a third segment has confirmed the count-down, so is a count out of step in the
      // same mode (on two paths with 5 Hz Doppler at -4 dB, counts 13 and 12 were read for 9
      // and 8, and the message was lost). That holds while this preamble was heard in the
      // last segments (no more than four disagreements since); elsewhere in the block, both
      // out of step, or after a longer silence, they are a new transmission.
      const bool same_place = f.found && mismatches_ <= 4 && std::abs(f.position - position_) <= kSamePlace;
      const bool misread = same_place && (f.count == expected_count_ || (agreed_ >= 3 && f.mode == prev_mode_));
      const bool fresh = f.found && f.mode == next_mode_ && f.count == next_count_ - 1 &&
                         (f.mode != prev_mode_ || f.count != expected_count_) && !misread;
      next_mode_ = f.found ? f.mode : -1;
      next_count_ = f.found ? f.count : -1;
      if (fresh) {
        end_reception(M110RxEnd::Preamble);
        acquire(f);
        return;
      }
      if (!f.found) {
        mismatches_ += 2;
      } else {
        const int d = (f.mode != prev_mode_ ? 1 : 0) + (f.count != expected_count_ ? 1 : 0);
        mismatches_ = d == 0 ? 0 : mismatches_ + d;
      }
      // More than four disagreements in a row end it while only the two segments that started
      // it agree; a count-down that a third segment has confirmed is a transmission, and runs
      // to its data through any fade (the data's own tests end it where the signal has gone).
      // With the limit at four, a 75NL preamble followed from count 23 to 9 was dropped in a
      // fade one second before its data, and the whole message with it; with the limit raised
      // by the segments confirmed beyond two, 75NL on two paths 5 ms apart with 5 Hz Doppler
      // still lost whole messages at -4 to -2 dB, one of them at its very last segment.
      if (agreed_ < 3 && mismatches_ > 4) {
        end_reception(M110RxEnd::Preamble);
        state_ = State::Search;
        prev_mode_ = -1;
        prev_count_ = -1;
        return;
      }
      if (f.found && f.mode == prev_mode_ && f.count == expected_count_) {
        ++agreed_;
        position_ = f.position;
        // Every segment that agrees adds its estimate, weighted by its sync energy.
        freq_weighted_ += f.peak * f.frequency;
        freq_weight_ += f.peak;
        freq_estimate_ = freq_weighted_ / freq_weight_;
        for (int i = 0; i < kPositions; ++i)
          metric_sum_[static_cast<std::size_t>(i)] += metric_now_[static_cast<std::size_t>(f.branch)][static_cast<std::size_t>(i)];
      }
      // The count-down of two agreeing segments decides when the data start; a count read
      // alone may be wrong at a low SNR (counted as a mismatch above).
      if (expected_count_ <= 0) start_data();
      return;
    }
    case State::Data:
      if (next_preamble()) return;
      window_at_ += 960;
      // The 200 ms after an end pattern only show whether the signal goes on: the level's
      // fall at a message's end is no fade.
      if (!eom_at_end_) follow_fading();
      correct_frequency(1920, 960);
      if (second_pass_on()) history_.insert(history_.end(), window_.begin() + 1920, window_.end());
      demod_block();
      return;
  }
}

// Two agreeing segments: a reception starts, its count-down followed from `f` on.
void M110Receiver::acquire(const Found& f) {
  position_ = f.position;
  prev_mode_ = f.mode;
  prev_count_ = f.count;
  next_mode_ = next_count_ = -1;
  freq_estimate_ = f.frequency;
  freq_weighted_ = f.peak * f.frequency;
  freq_weight_ = f.peak;
  expected_count_ = f.count;
  for (int i = 0; i < kPositions; ++i)
    metric_sum_[static_cast<std::size_t>(i)] = metric_now_[static_cast<std::size_t>(f.branch)][static_cast<std::size_t>(i)] +
                                               metric_prev_[static_cast<std::size_t>(f.branch)][static_cast<std::size_t>(i)];
  set_rx_mode(f.mode);
  ++stats_.receptions;
  reception_bytes_ = 0;
  stats_.freq_offset_hz = -freq_estimate_ * 2400 / kPi;
  report(M110Status::FreqOffset, stats_.freq_offset_hz);
  report(M110Status::RxMode);
  mismatches_ = 0;
  agreed_ = 2;
  state_ = State::Preamble;
  // Two segments that agree on count 0: the data follow this segment.
  if (f.count == 0) start_data();
}

// While data are received, the window before the frequency correction is searched for a
// preamble as well: two segments that agree where the last 200 ms showed no signal mean the
// transmission was cut off and a new one has begun. That one is received instead (what the
// broken one left undecided is dropped, as when its probes are lost), without waiting for the
// probes or the timing weights to give the broken one up.
bool M110Receiver::next_preamble() {
  std::swap(window_, raw_);
  const Found f = find_preamble();
  std::swap(window_, raw_);
  const bool agree = f.found && f.mode == next_mode_ && f.count == next_count_ - 1;
  next_mode_ = f.found ? f.mode : -1;
  next_count_ = f.found ? f.count : -1;
  if (!agree || signal_share(chunk_hits_, chunk_count_, false)) return false;
  do_reset(M110RxEnd::Lost);
  window_ = raw_;
  acquire(f);
  return true;
}

M110Receiver::Found M110Receiver::find_preamble() {
  const References& r = refs();
  float largest[3] = {0, 0, 0}, smallest[3] = {100000, 100000, 100000};
  int where[3] = {0, 0, 0};
  std::swap(metric_prev_, metric_now_);
  for (int b = 0; b < 3; ++b) {
    const M110Complex* z = window_.data();
    if (b > 0) {
      for (int n = 0; n < 1920; ++n) {
        const M110Complex rot = b == 1 ? r.raise[static_cast<std::size_t>(n)] : std::conj(r.raise[static_cast<std::size_t>(n)]);
        rotated_[static_cast<std::size_t>(n)] = window_[static_cast<std::size_t>(n)] * rot;
      }
      z = rotated_.data();
    }
    for (int i = 0; i < kPositions; ++i) {
      const int p = kFirstPosition + i;
      float metric = 0;
      for (int s = 0; s < 9; ++s) metric += corr(z + p + 64 * s, &r.sync[static_cast<std::size_t>(32 * s)], 32);
      const float total = metric + metric_prev_[static_cast<std::size_t>(b)][static_cast<std::size_t>(i)];
      metric_now_[static_cast<std::size_t>(b)][static_cast<std::size_t>(i)] = metric;
      if (total > largest[b]) {
        largest[b] = total;
        where[b] = p;
      }
      if (total < smallest[b]) smallest[b] = total;
    }
  }
  int b = 2;
  if (largest[0] > largest[1] && largest[0] > largest[2]) b = 0;
  else if (largest[1] > largest[0] && largest[1] > largest[2]) b = 1;
  Found f;
  f.branch = b;
  f.peak = largest[b];
  f.position = where[b];
  if (!(f.peak > 10 * smallest[b])) return Found{};
  // The sync symbols taken back by the frequency found must add up coherently: where the
  // offset is beyond what the branches and the estimate reach (-100 Hz), the estimate wraps
  // round to a wrong frequency, and what follows would be decoded into garbage.
  float coherence = 0;
  f.frequency = sync_frequency(f.position, b, &coherence);
  if (coherence < kMinCoherence) return Found{};
  read_mode_and_count(b, &f);
  if (f.count > 2 && !m110_mode_info(f.mode).is_long()) return Found{};
  f.found = true;
  return f;
}

// The mode (D1, D2) and the count of the segment whose sync was found: each candidate's
// correlation power summed over the delays within 26 samples of the sync's peak where this
// segment's sync metric is above a fifth of its peak, weighted by that metric over the floor.
// Read at the peak's delay alone, two paths 5 ms apart fading at 5 Hz misread the mode or the
// count in most segments at -4 dB (the stronger path changes from segment to segment), and
// 75NL lost whole messages there: its preamble was given up and never taken again.
void M110Receiver::read_mode_and_count(int branch, Found* f) const {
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
    for (int n = 0; n < 320; ++n) seg[n] = window_[static_cast<std::size_t>(at + n)] * turn[static_cast<std::size_t>(n)];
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
float M110Receiver::sync_frequency(int position, int branch, float* coherence) const {
  const References& r = refs();
  const M110Complex* z = window_.data() + position;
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
int M110Receiver::channel_centre() const {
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

void M110Receiver::start_data() {
  // A channel centred at the window's front would put the 75 bit/s search's first offsets
  // before the window: start at its front, the centre still inside the offsets searched.
  data_start_ = std::max(0, channel_centre() - (info_->symbols == M110Symbols::Walsh ? kWalshCentre : 16));
  loop_phase_ = 0;
  loop_freq_ = 0;
  phase_gain_ = kLoopPhaseGain;
  freq_gain_ = kLoopFreqGain;
  turn_ = M110Complex(1, 0);
  eq_.start(kGrowth);
  fade_mean_ = 0;
  fade_square_ = 0;
  fade_pieces_ = 0;
  fade_x_ = 0;
  // The block just gathered carries the preamble: the first data take its spread.
  add_fade_pieces();
  fade_spreads_.fill(std::sqrt(std::max(0.0f, fade_square_ - fade_mean_ * fade_mean_)));
  correct_frequency(0, kWindow);
  window_at_ = 0;
  history_.clear();
  if (second_pass_on()) history_.assign(window_.begin(), window_.end());
  history_at_ = 0;
  tracking_ = {kGrowth, M110Equalizer::kNoiseAverage, kLoopPhaseGain, kLoopFreqGain};
  timing_shift_ = 0;
  if (info_->symbols == M110Symbols::Walsh) {
    walsh_noise_ = 0;
    // The timing weights start from the sync metric summed over the preamble's agreeing segments
    // (scaled to two segments' worth): every path the preamble showed. From the last two segments
    // alone, a path faded there at 5 Hz Doppler was missing, the first interleaver block's
    // sequences peaked on it often enough to read as noise, and a message of one block was lost.
    for (int i = 0; i < kWalshOffsets; ++i) {
      const int idx = data_start_ + i - kFirstPosition;
      timing_weights_[static_cast<std::size_t>(i)] =
          idx >= 0 && idx < kPositions ? metric_sum_[static_cast<std::size_t>(idx)] * 2 / static_cast<float>(agreed_) : 0;
    }
  } else {
    train_preamble(data_start_);
    begin_block();
  }
  frame_counter_ = 0;
  probe_hits_.fill(0);
  probe_count_.fill(0);
  probe_window_ = std::max(kProbeWindowMin, info_->chunks_per_block());
  probe_chunk_ = 0;
  probe_chunks_seen_ = 0;
  flat_blocks_ = 0;
  timing_power_.fill(0);
  timing_smooth_.fill(0);
  timing_blocks_ = 0;
  ++stats_.data_starts;
  stats_.freq_offset_hz = -freq_estimate_ * 2400 / kPi;
  report(M110Status::FreqOffset, stats_.freq_offset_hz);
  state_ = State::Data;
}

// Adds the 20 ms pieces of the block just gathered to the level spread.
void M110Receiver::add_fade_pieces() {
  constexpr int kPiece = 96;
  const float mean_before = fade_mean_;
  float block_db = 0;
  for (int k = 0; k < kBlock / kPiece; ++k) {
    double p = 0;
    for (int n = kPiece * k; n < kPiece * (k + 1); ++n)
      p += static_cast<double>(gather_[static_cast<std::size_t>(n)]) * gather_[static_cast<std::size_t>(n)];
    const float db = static_cast<float>(10 * std::log10(p / kPiece + 1e-20));
    block_db += db / (kBlock / kPiece);
    // A plain mean over the first 2 s, then an exponential one over about as long.
    const float a = fade_pieces_ < 100 ? 1.0f / static_cast<float>(++fade_pieces_) : 0.01f;
    fade_mean_ += a * (db - fade_mean_);
    fade_square_ += a * (db * db - fade_square_);
  }
  // This block's mean more than 3 dB under the running mean.
  level_dropped_ = fade_pieces_ > 10 && block_db < mean_before - 3;
}

// The received level's spread over 20 ms pieces of the block sets the equaliser's tracking and
// the phase loop's gains.
void M110Receiver::follow_fading() {
  add_fade_pieces();
  // The window's newest third holds the block gathered one call ago (the filter reads the
  // previous block of the mixer): the symbols demodulated now, from the middle or the oldest
  // third on, were gathered two or three calls ago. The spread up to the block before this one
  // lets the settings follow a fade as it begins; but once the level has fallen far below its
  // mean at once (the signal has most likely ended), the symbols take the spread as it was when
  // the first of them was gathered, so that the end does not count as a fade under the last
  // symbols. Without that, the last 400 ms of a 2400S message were read as fading, and 200-byte
  // messages at 8 dB failed 16 times in 96 where they now fail 9.
  std::rotate(fade_spreads_.rbegin(), fade_spreads_.rbegin() + 1, fade_spreads_.rend());
  fade_spreads_[0] = std::sqrt(std::max(0.0f, fade_square_ - fade_mean_ * fade_mean_));
  const float spread = level_dropped_ ? fade_spreads_[data_start_ < 960 ? 3 : 2] : fade_spreads_[1];
  const float x = std::clamp((spread - kSpreadSteady) / (kSpreadFading - kSpreadSteady), 0.0f, 1.0f);
  const float fading = info_->symbols == M110Symbols::Psk8 ? kGrowthFading8Psk : kGrowthFading;
  fade_x_ = x;
  if (x >= 0.5f) ++stats_.fading_blocks;
  phase_gain_ = kLoopPhaseGain + x * (kLoopPhaseGainFading - kLoopPhaseGain);
  freq_gain_ = kLoopFreqGain + x * (kLoopFreqGainFading - kLoopFreqGain);
  tracking_ = {kGrowthSteady + x * (fading - kGrowthSteady), kNoiseSteady + x * (kNoiseFading - kNoiseSteady), phase_gain_,
               freq_gain_};
  eq_.set_tracking(tracking_.growth, tracking_.noise_average);
  if (second_pass_on()) block_chunks_.push_back(tracking_);
}

void M110Receiver::correct_frequency(int from, int count) {
  for (int n = from; n < from + count; ++n) {
    window_[static_cast<std::size_t>(n)] *= std::polar(1.0f, -correction_phase_);
    correction_phase_ -= freq_estimate_;
    if (correction_phase_ > kTwoPi) correction_phase_ -= kTwoPi;
    if (correction_phase_ < -kTwoPi) correction_phase_ += kTwoPi;
  }
}

void M110Receiver::train_preamble(int pointer) {
  const References& r = refs();
  auto train = [&](const M110Complex* points, int n) {
    for (int k = 0; k < n; ++k, pointer += 2) eq_.train(&window_[static_cast<std::size_t>(pointer)], points[k]);
  };
  train(r.sync.data(), 288);
  train(r.mode[static_cast<std::size_t>(rx_mode_)].data(), 64);
  train(r.count[0].data(), 96);
  train(r.zero.data(), 32);
}

void M110Receiver::demod_block() {
  // The timing tracker may have moved the chunk to the edge of the window: a chunk starting
  // past the window's room waits for the next block; one about to fall off the front is
  // taken now, together with the one after it.
  if (data_start_ + 2 * kM110ChunkSymbols + std::max(M110Equalizer::kFeedForward, kWalshOffsets) > kWindow) {
    data_start_ -= 960;
    return;
  }
  chunk_hits_ = chunk_count_ = 0;
  if (info_->symbols == M110Symbols::Walsh) demod_walsh_block(); else demod_psk_block();
  if (ended_in_block_) return;
  block_hits_ += chunk_hits_;
  block_count_ += chunk_count_;
  // The block before ended in the end pattern and zeros: where the signal stops here, the
  // message has ended; where it goes on, they were data.
  if (eom_at_end_) {
    if (!signal_share(chunk_hits_, chunk_count_, true)) {
      end_at_eom();
      return;
    }
    release_eom();
    if (ended_in_block_) return;
  }
  // A full interleaver block is decoded at once, so the last block of a message is read as
  // soon as it has been heard.
  if (info_->expansion != 1 && deinterleaver_[0].full()) {
    decode_block();
    if (ended_in_block_) return;
  } else if (info_->expansion == 1 && ++chunks_in_block_ == info_->chunks_per_block()) {
    chunks_in_block_ = 0;
    block_decoded();
    if (ended_in_block_) return;
  }
  if (probe_per_frame_ > 0 && probes_lost()) {
    do_reset(M110RxEnd::Lost);
    return;
  }
  if (info_->symbols == M110Symbols::Walsh) {
    // At 75 bit/s the timing weights flatten when the signal has gone; as with the probes,
    // a reception without its end-of-message pattern ends after three seconds of that.
    const auto [lo, hi] = std::minmax_element(timing_weights_.begin(), timing_weights_.end());
    flat_blocks_ = *hi < 2 * *lo || *hi <= 0 ? flat_blocks_ + 1 : 0;
    if (flat_blocks_ >= kProbeWindowMin) {
      do_reset(M110RxEnd::Lost);
      return;
    }
  }
  if (config_.track_timing) track_timing();
  if (data_start_ < 4) {
    data_start_ += 960;
    demod_block();
  }
}

// Modes 2-13 end a reception without its end-of-message pattern when, over the last three
// seconds (or the last interleaver block, when that is longer), fewer than a third of the probe
// symbols came out of the equaliser within 45 degrees of their known points: noise alone gives
// a quarter, a signal that still decodes clearly more. Three seconds outlast the fades of slow
// fading channels, so a reception is not cut inside one while the signal is still there.
bool M110Receiver::probes_lost() {
  ++probe_chunks_seen_;
  probe_chunk_ = (probe_chunk_ + 1) % probe_window_;
  int hits = 0, count = 0;
  for (int i = 0; i < probe_window_; ++i) {
    hits += probe_hits_[static_cast<std::size_t>(i)];
    count += probe_count_[static_cast<std::size_t>(i)];
  }
  probe_hits_[static_cast<std::size_t>(probe_chunk_)] = 0;
  probe_count_[static_cast<std::size_t>(probe_chunk_)] = 0;
  return probe_chunks_seen_ >= probe_window_ && 3 * hits < count;
}

void M110Receiver::demod_psk_block() {
  int pointer = data_start_;
  const int frames = kM110ChunkSymbols / (info_->data_per_frame + probe_per_frame_);
  const M110Complex zero_point = kM110Constellation[0];
  const bool uncoded = info_->expansion == 1;
  for (int f = 0; f < frames; ++f) {
    if (uncoded) sequence_.start(eq_.feedback());
    for (int d = 0; d < info_->data_per_frame; ++d, pointer += 2) {
      decide(pointer, deinterleaver_[0]);
      if (ended_in_block_) return;
    }
    ++frame_counter_;
    const M110Complex* probe = nullptr;
    if (frame_counter_ + 1 == info_->frames_per_block) {
      probe = &probes_[0];
    } else if (frame_counter_ == info_->frames_per_block) {
      probe = &probes_[20];
      frame_counter_ = 0;
    }
    int hits = 0;
    probe_corr_.fill(M110Complex(0, 0));
    for (int k = 0; k < probe_per_frame_; ++k, pointer += 2)
      train_probe(pointer, probe != nullptr ? probe[k] : zero_point, &hits, uncoded && k < M110SequenceDetector::kMemory);
    if (uncoded) deliver_sequence();
    for (std::size_t t = 0; t < probe_corr_.size(); ++t) timing_power_[t] += std::norm(probe_corr_[t]);
    probe_hits_[static_cast<std::size_t>(probe_chunk_)] += hits;
    probe_count_[static_cast<std::size_t>(probe_chunk_)] += probe_per_frame_;
    chunk_hits_ += hits;
    chunk_count_ += probe_per_frame_;
  }
  // The equaliser's factors carry on from block to block: restarting them gives the next
  // symbols steps of the full error and costs several decibels at 2400 bit/s.
}

void M110Receiver::decide(int pointer, M110Interleaver<float>& il) {
  const M110Complex s = m110_scrambler_points()[static_cast<std::size_t>(scrambler_pos_)];
  scrambler_pos_ = (scrambler_pos_ + 1) % kM110ScramblerLength;
  const M110Complex y = eq_.output(&window_[static_cast<std::size_t>(pointer)]);
  const M110Complex z = y * std::conj(turn_) * std::conj(s);
  const int tribit = nearest(z);
  record(pointer, s, false, tribit);
  if (info_->expansion != 1) {
    load_soft(z, eq_.noise_power(), il);
  } else {
    // The points the symbol may be, as references; the decision is the sequence's.
    std::array<M110Complex, 8> points;
    for (int t = 0; t < 8; ++t)
      points[static_cast<std::size_t>(t)] = M110Equalizer::kScale * s * kM110Constellation[static_cast<std::size_t>(t)] * turn_;
    sequence_.add(y, &eq_.weights()[M110Equalizer::kFeedForward], eq_.feedback(), points.data(), 8);
  }
  const M110Complex reference = M110Equalizer::kScale * s * kM110Constellation[static_cast<std::size_t>(tribit)] * turn_;
  eq_.adapt(reference - y, reference);
  follow_phase(y * std::conj(reference));
}

int M110Receiver::nearest(M110Complex z) const {
  const Demap& dm = demap_of(info_->symbols);
  int tribit = dm.tribits[0];
  float best = (z * std::conj(kM110Constellation[static_cast<std::size_t>(tribit)])).real();
  for (int i = 1; i < dm.count; ++i) {
    const float v = (z * std::conj(kM110Constellation[static_cast<std::size_t>(dm.tribits[i])])).real();
    if (v > best) {
      best = v;
      tribit = dm.tribits[i];
    }
  }
  return tribit;
}

// Max-log likelihood of each bit of a coded symbol: the nearest point with the bit 1 against
// the nearest with it 0, over the noise power of the equaliser's recent errors.
void M110Receiver::load_soft(M110Complex z, float noise, M110Interleaver<float>& il) const {
  const Demap& dm = demap_of(info_->symbols);
  const M110Complex u = z / M110Equalizer::kScale;
  const float inv = 1.0f / (noise + 1e-6f);
  float near0[3] = {1e30f, 1e30f, 1e30f}, near1[3] = {1e30f, 1e30f, 1e30f};
  for (int i = 0; i < dm.count; ++i) {
    const int t = dm.tribits[i];
    const float d = std::norm(u - kM110Constellation[static_cast<std::size_t>(t)]);
    const int tb = bits_of(info_->symbols, false, t);
    for (int b = 0; b < dm.bits; ++b) {
      float& slot = ((tb >> (dm.bits - 1 - b)) & 1) ? near1[b] : near0[b];
      if (d < slot) slot = d;
    }
  }
  for (int b = 0; b < dm.bits; ++b) il.load((near1[b] - near0[b]) * inv);
}

// Second-order phase loop on the equaliser's output: the output is turned back by the loop's
// phase before each decision, and the equaliser is trained on references turned by it, so a
// carrier offset left after the preamble's estimate is followed by the loop, not by the weights.
void M110Receiver::follow_phase(M110Complex v) {
  if (std::norm(v) <= 0) return;
  const float err = std::arg(v);
  // Within 3 Hz of the preamble's estimate: in a fade the loop sees only noise and must not
  // wander off.
  loop_freq_ = std::clamp(loop_freq_ + freq_gain_ * err, -kLoopFreqMax, kLoopFreqMax);
  loop_phase_ += phase_gain_ * err + loop_freq_;
  if (loop_phase_ > kPi) loop_phase_ -= kTwoPi;
  if (loop_phase_ < -kPi) loop_phase_ += kTwoPi;
  turn_ = std::polar(1.0f, loop_phase_);
}

// The data symbols of the frame as the sequence gives them, once the known symbols after them
// have shown their echo.
void M110Receiver::deliver_sequence() {
  const int bits = demap_of(info_->symbols).bits;
  for (const uint8_t tribit : sequence_.decide()) {
    const int value = bits_of(info_->symbols, true, tribit);
    for (int b = bits - 1; b >= 0; --b) deliver((value >> b) & 1);
  }
}

void M110Receiver::train_probe(int pointer, M110Complex point, int* hits, bool to_sequence) {
  const M110Complex s = m110_scrambler_points()[static_cast<std::size_t>(scrambler_pos_)];
  scrambler_pos_ = (scrambler_pos_ + 1) % kM110ScramblerLength;
  const M110Complex known = s * point;
  const M110Complex y = eq_.output(&window_[static_cast<std::size_t>(pointer)]);
  record(pointer, known, true, 0);
  const M110Complex reference = M110Equalizer::kScale * known;
  const M110Complex turned = reference * turn_;
  if (to_sequence) sequence_.add(y, &eq_.weights()[M110Equalizer::kFeedForward], eq_.feedback(), &turned, 1);
  eq_.adapt(turned - y, turned);
  const M110Complex v = y * std::conj(turned);
  follow_phase(v);
  if (v.real() > std::abs(v.imag())) ++*hits;
  // Timing: the received samples around the symbol against the known symbol.
  for (int t = -kTimingSpan; t <= kTimingSpan; ++t)
    probe_corr_[static_cast<std::size_t>(t + kTimingSpan)] += window_[static_cast<std::size_t>(pointer + 16 + t)] * std::conj(known);
}

void M110Receiver::demod_walsh_block() {
  const References& r = refs();
  const auto& scr = m110_scrambler_points();
  int pointer = data_start_;
  for (int seq = 0; seq < 15; ++seq, pointer += 64) {
    ++frame_counter_;
    const auto* set = &r.walsh_normal;
    if (frame_counter_ == info_->frames_per_block) {
      set = &r.walsh_exceptional;
      frame_counter_ = 0;
    }
    float v[4][kWalshOffsets];
    float score[4] = {0, 0, 0, 0};
    for (int q = 0; q < 4; ++q) {
      M110Complex ref[32];
      for (int k = 0; k < 32; ++k)
        ref[k] = (*set)[static_cast<std::size_t>(q)][static_cast<std::size_t>(k)] * scr[static_cast<std::size_t>((scrambler_pos_ + k) % kM110ScramblerLength)];
      for (int i = 0; i < kWalshOffsets; ++i) {
        v[q][i] = corr(&window_[static_cast<std::size_t>(pointer + i)], ref, 32);
        score[q] += v[q][i] * timing_weights_[static_cast<std::size_t>(i)];
      }
    }
    int best = 0;
    for (int q = 1; q < 4; ++q)
      if (score[q] > score[best]) best = q;
    const float total = score[0] + score[1] + score[2] + score[3];
    // The signal shows where the winning sequence's correlation peaks at an offset the timing
    // weights hold strong; noise peaks anywhere.
    const int peak = static_cast<int>(std::max_element(v[best], v[best] + kWalshOffsets) - v[best]);
    const float strongest = *std::max_element(timing_weights_.begin(), timing_weights_.end());
    chunk_hits_ += timing_weights_[static_cast<std::size_t>(peak)] >= 0.5f * strongest ? 1 : 0;
    ++chunk_count_;
    for (int i = 0; i < kWalshOffsets; ++i)
      timing_weights_[static_cast<std::size_t>(i)] = 0.99f * timing_weights_[static_cast<std::size_t>(i)] + 0.01f * v[best][i];
    // Each bit's soft value: the strongest sequence with the bit 0 against the strongest with
    // it 1, over the energy that noise alone gives a sequence (the mean of the three losing
    // scores, averaged over about 50 sequences).
    const float losing = (total - score[best]) / 3;
    walsh_noise_ = walsh_noise_ > 0 ? walsh_noise_ + 0.02f * (losing - walsh_noise_) : losing;
    const float inv = 1.0f / (walsh_noise_ + 1e-20f);
    deinterleaver_[0].load((std::max(score[0], score[1]) - std::max(score[2], score[3])) * inv);  // dibits 0x against 1x
    deinterleaver_[0].load((std::max(score[0], score[2]) - std::max(score[1], score[3])) * inv);  // x0 against x1
    scrambler_pos_ = (scrambler_pos_ + 32) % kM110ScramblerLength;
  }
}

void M110Receiver::decode_block() {
  if (second_pass_on()) second_pass();
  decode_and_deliver();
  if (!ended_in_block_) block_decoded();
  if (!ended_in_block_) begin_block();
}

// Whether the figures of a stretch show the signal. Noise alone puts a quarter of the probe
// symbols within 45 degrees of their points (up to a third once the equaliser has adapted to
// it after a message), and peaks a 75 bit/s sequence at an offset the timing weights hold strong
// only now and then; an interleaver block and the single 200 ms block after an end pattern
// count as signal from two fifths of their probes on (a signal at -6 dB puts half there), a
// 200 ms block that may hold a new preamble from a third, and at 75 bit/s from half the sequences.
bool M110Receiver::signal_share(int hits, int count, bool strict) const {
  if (count == 0) return true;
  if (info_->symbols == M110Symbols::Walsh) return 2 * hits >= count;
  return strict ? 5 * hits >= 2 * count : 3 * hits >= count;
}

// An interleaver block has been decoded: its bits (and those of blocks held before it) are
// handed over when it shows the signal. An end pattern followed by nothing but zeros to the
// block's end (the decoder's last steps included) is where a message can end.
void M110Receiver::block_decoded() {
  const bool signal = signal_share(block_hits_, block_count_, true);
  block_hits_ = block_count_ = 0;
  if (!signal) {
    // Held no longer than the probe window and a block: the signal has gone.
    if (static_cast<int>(pending_.size()) > (kProbeWindowMin + info_->chunks_per_block()) * info_->bits_per_chunk) do_reset(M110RxEnd::Lost);
    return;
  }
  settling_.swap(pending_);
  for (std::size_t i = 0; i < settling_.size() && !ended_in_block_; ++i) feed(settling_[i]);
  settling_.clear();
  if (ended_in_block_ || !eom_seen_) return;
  std::size_t flush = after_eom_.size();
  if (info_->expansion != 1) {
    // The decoder's last steps, as its best path gives them, must look like the flush too.
    uint8_t tail[M110Viterbi::kDelay];
    viterbi_.trace(tail, M110Viterbi::kDelay);
    const std::size_t ones = after_ones_ + static_cast<std::size_t>(std::count(tail, tail + M110Viterbi::kDelay, 1));
    flush += M110Viterbi::kDelay;
    if (!flush_like(ones, flush)) return;
  }
  eom_at_end_ = flush >= static_cast<std::size_t>(kM110FlushBits);
}

// The soft values of the next step of the decoder: each coded bit summed over its repeats.
void M110Receiver::fetch_pair(float* a, float* b) {
  M110Interleaver<float>& il = deinterleaver_[0];
  *a = 0;
  *b = 0;
  for (int r = 0; r < info_->expansion / 2; ++r) {
    *a += il.fetch();
    *b += il.fetch();
  }
}

void M110Receiver::decode_and_deliver() {
  for (int i = 0; i < info_->bits_per_block; ++i) {
    float a, b;
    fetch_pair(&a, &b);
    deliver(viterbi_.step(a, b));
    if (ended_in_block_) return;
  }
  first_block_ = false;
}

bool M110Receiver::second_pass_on() const {
  return config_.second_pass && info_->symbols != M110Symbols::Walsh && info_->expansion != 1;
}

void M110Receiver::record(int pointer, M110Complex known, bool probe, int decided) {
  if (!second_pass_on()) return;
  block_symbols_.push_back({window_at_ + pointer, known, probe, static_cast<uint8_t>(decided), timing_shift_,
                            static_cast<uint16_t>(block_chunks_.size() - 1)});
  timing_shift_ = 0;
}

// Where the next interleaver block starts: the state a second pass starts from.
void M110Receiver::begin_block() {
  if (!second_pass_on()) return;
  block_start_.eq = eq_;
  block_start_.loop_phase = loop_phase_;
  block_start_.loop_freq = loop_freq_;
  block_start_.turn = turn_;
  block_symbols_.clear();
  block_chunks_.assign(1, tracking_);
  // Nothing before the window is read again.
  history_.erase(history_.begin(), history_.begin() + (window_at_ - history_at_));
  history_at_ = window_at_;
}

void M110Receiver::second_pass() {
  M110Interleaver<float>& il = deinterleaver_[0];
  const int n = info_->bits_per_block;
  first_soft_ = il;
  // The first reading: the decoder's outputs give the bits from kDelay steps before the block
  // on, its best path the last kDelay bits of the block.
  M110Viterbi reader = viterbi_;
  first_reading_.assign(static_cast<std::size_t>(n + M110Viterbi::kDelay), 0);
  for (int i = 0; i < n; ++i) {
    float a, b;
    fetch_pair(&a, &b);
    first_reading_[static_cast<std::size_t>(i)] = static_cast<uint8_t>(reader.step(a, b));
  }
  reader.trace(&first_reading_[static_cast<std::size_t>(n)], M110Viterbi::kDelay);
  // Coded again from the coder's state at the start of the block (from 0 at the start of the
  // message), interleaved, and mapped onto the data symbols.
  M110Coder coder;
  if (!first_block_)
    for (int i = M110Viterbi::kDelay - 6; i < M110Viterbi::kDelay; ++i) coder.encode(first_reading_[static_cast<std::size_t>(i)]);
  reinterleaver_.set(rx_mode_, M110Interleaver<uint8_t>::Side::Transmit);
  for (int i = 0; i < n; ++i)
    m110_load_coded(coder, first_reading_[static_cast<std::size_t>(M110Viterbi::kDelay + i)], info_->expansion, reinterleaver_);
  data_tribits_.clear();
  while (!reinterleaver_.empty()) data_tribits_.push_back(static_cast<uint8_t>(m110_next_data_tribit(info_->symbols, false, reinterleaver_)));
  // Where the equaliser decided every data symbol as the reading gives it, a second pass would
  // repeat the first exactly: its soft decisions stand (on a clean or steady channel, most
  // blocks).
  std::size_t data = 0;
  bool differs = false;
  for (const BlockSymbol& sym : block_symbols_)
    if (!sym.probe && (data >= data_tribits_.size() || data_tribits_[data++] != sym.decided)) differs = true;
  if (!differs) {
    il = first_soft_;
    return;
  }
  // The block again from its start, learning from those symbols.
  eq_ = block_start_.eq;
  loop_phase_ = block_start_.loop_phase;
  loop_freq_ = block_start_.loop_freq;
  turn_ = block_start_.turn;
  data = 0;
  int chunk = -1;
  for (const BlockSymbol& sym : block_symbols_) {
    if (sym.chunk != chunk) {
      chunk = sym.chunk;
      const Tracking& t = block_chunks_[static_cast<std::size_t>(chunk)];
      eq_.set_tracking(t.growth, t.noise_average);
      phase_gain_ = t.phase_gain;
      freq_gain_ = t.freq_gain;
    }
    if (sym.shift != 0) eq_.shift_feed_forward(sym.shift);
    const M110Complex y = eq_.output(&history_[static_cast<std::size_t>(sym.at - history_at_)]);
    M110Complex known = sym.known;
    if (!sym.probe) {
      load_soft(y * std::conj(turn_) * std::conj(sym.known), eq_.noise_power(), il);
      if (data < data_tribits_.size()) known *= kM110Constellation[data_tribits_[data]];
      ++data;
    }
    const M110Complex reference = M110Equalizer::kScale * known * turn_;
    eq_.adapt(reference - y, reference);
    follow_phase(y * std::conj(reference));
  }
}

void M110Receiver::deliver(int bit) {
  if (skip_ > 0) {
    --skip_;
    return;
  }
  pending_.push_back(static_cast<uint8_t>(bit));
}

// With the end-of-message pattern switched on, the last 32 bits are held back until the next
// bit shows they are not the pattern, so no bit of the pattern reaches the bytes. The pattern
// is taken with up to three bits wrong, and the bits after it are held while they look like
// the flush: zeros, with 1 bits in at most a quarter of them beyond the first eight (a fade or
// a poor channel puts bursts of wrong bits into the flush, and a single one used to turn the
// whole end into data), and no second pattern, overlapping it or after it. Data shows itself
// within a few dozen bits: the held bits then go on as data. (The pattern's first 15 bits are its
// last 15: data ending in 17 bits that match its first 17 within the errors taken read as the
// pattern there, one message in 160, and without the overlapping pattern counted as a second one
// the message lost its last 17 bits.)
void M110Receiver::feed(int bit) {
  if (!config_.end_on_eom) {
    put_bit(bit);
    return;
  }
  if (eom_seen_) {
    after_eom_.push_back(static_cast<uint8_t>(bit));
    after_ones_ += bit;
    after_window_ = after_window_ << 1 | static_cast<uint32_t>(bit);
    const bool pattern_again = is_pattern(after_window_);
    if (!pattern_again && flush_like(after_ones_, after_eom_.size())) return;
    release_eom();
    return;
  }
  const bool full = held_bits_ == 32;
  const int oldest = static_cast<int>(held_ >> 31);
  held_ = held_ << 1 | static_cast<uint32_t>(bit);
  if (!full) ++held_bits_;
  if (full) {
    flush_stash();
    if (!ended_in_block_) put_bit(oldest);
  }
  if (!ended_in_block_ && held_bits_ == 32 && is_pattern(held_)) {
    eom_seen_ = true;
    after_eom_.clear();
    after_ones_ = 0;
    after_window_ = held_;
  }
}

bool M110Receiver::is_pattern(uint32_t bits) { return __builtin_popcount(bits ^ kM110EndOfMessage) <= kPatternErrors; }

bool M110Receiver::flush_like(std::size_t ones, std::size_t bits) { return 4 * ones <= bits + 32; }

// The pattern and the bits after it were data: they go on as bits (the pattern's first bit
// straight out, so the rest cannot match it again). A pattern with 2 to 8 zeros and then a 1
// after it waits aside: an asynchronous text closes with a pattern of its own, padded with
// zeros to its byte's end (or a zero byte), just before the one that ends every message, and
// the two end it together. (Data that ends with the pattern meets the closing one with no zero
// between.)
void M110Receiver::release_eom() {
  const uint32_t pattern = held_;
  const std::vector<uint8_t> after = take_held();
  if (ended_in_block_) return;
  const std::size_t zeros = static_cast<std::size_t>(std::find(after.begin(), after.end(), 1) - after.begin());
  std::size_t from = 0;
  if (zeros >= 3 && zeros <= 9 && zeros < after.size()) {
    // The last zero may be the next pattern's first bit.
    stashed_ = true;
    stash_pattern_ = pattern;
    stash_zeros_ = static_cast<int>(zeros) - 1;
    from = zeros - 1;
  } else {
    put_bit(static_cast<int>(pattern >> 31));
    for (int i = 30; i >= 0 && !ended_in_block_; --i) feed(static_cast<int>(pattern >> i) & 1);
  }
  for (std::size_t i = from; i < after.size() && !ended_in_block_; ++i) feed(after[i]);
}

// Empties what is held back (the pattern's bits and the bits after it, which are returned) and
// lets a stashed pattern go out first.
std::vector<uint8_t> M110Receiver::take_held() {
  std::vector<uint8_t> after;
  after.swap(after_eom_);
  eom_seen_ = eom_at_end_ = false;
  held_ = 0;
  held_bits_ = 0;
  flush_stash();
  return after;
}

// The stashed pattern was data after all: its bits go out.
void M110Receiver::flush_stash() {
  if (!stashed_) return;
  stashed_ = false;
  for (int i = 31; i >= 0 && !ended_in_block_; --i) put_bit(static_cast<int>(stash_pattern_ >> i) & 1);
  for (int i = 0; i < stash_zeros_ && !ended_in_block_; ++i) put_bit(0);
}

// A reception lost before its pattern: the bits held back from blocks that showed the signal
// are data (a byte under way, short of bits, is not handed over).
void M110Receiver::hand_over_held() {
  const uint32_t held = held_;
  const int count = held_bits_;
  const std::vector<uint8_t> after = take_held();
  for (int i = count - 1; i >= 0 && !ended_in_block_; --i) put_bit(static_cast<int>(held >> i) & 1);
  for (std::size_t i = 0; i < after.size() && !ended_in_block_; ++i) put_bit(after[i]);
}

// The message ended at the pattern: the byte under way is completed with 1 bits (an idle
// line) and the reception ends.
void M110Receiver::end_at_eom() {
  eom_seen_ = eom_at_end_ = stashed_ = false;
  after_eom_.clear();
  held_ = 0;
  held_bits_ = 0;
  while (bit_count_ > 0 && !ended_in_block_) put_bit(1);
  if (!ended_in_block_) do_reset(M110RxEnd::Pattern);
}

void M110Receiver::put_bit(int bit) {
  byte_ = byte_ << 1 | bit;
  if (++bit_count_ == 8) {
    const int value = byte_;
    byte_ = 0;
    bit_count_ = 0;
    ++stats_.bytes;
    ++reception_bytes_;
    if (config_.on_byte) config_.on_byte(value);
    if (reset_request_.exchange(false)) do_reset(M110RxEnd::Reset);
  }
}

// Keeps the symbol timing: at 75 bit/s the largest timing weight, at the other modes the
// probes' power half a symbol early, on time and late (smoothed over blocks, the peak placed on
// a parabola) tell where the symbols sit. When they have moved more than half a sample (a
// quarter symbol) the sample pointer follows by one sample, and the equaliser's feed-forward
// weights move back by one tap so that its output does not change.
void M110Receiver::track_timing() {
  int move = 0;
  if (info_->symbols == M110Symbols::Walsh) {
    const int peak = static_cast<int>(std::max_element(timing_weights_.begin(), timing_weights_.end()) - timing_weights_.begin());
    move = peak > kWalshCentre + 1 ? 1 : peak < kWalshCentre - 1 ? -1 : 0;
    if (move > 0) std::rotate(timing_weights_.begin(), timing_weights_.begin() + 1, timing_weights_.end());
    if (move < 0) std::rotate(timing_weights_.rbegin(), timing_weights_.rbegin() + 1, timing_weights_.rend());
  } else {
    for (std::size_t t = 0; t < timing_smooth_.size(); ++t) timing_smooth_[t] = 0.8f * timing_smooth_[t] + timing_power_[t];
    timing_power_.fill(0);
    if (++timing_blocks_ < 3) return;
    // The peak among the offsets, then a parabola through it and its neighbours.
    const int n = static_cast<int>(timing_smooth_.size());
    int peak = 1;
    for (int t = 2; t < n - 1; ++t)
      if (timing_smooth_[static_cast<std::size_t>(t)] > timing_smooth_[static_cast<std::size_t>(peak)]) peak = t;
    const float early = timing_smooth_[static_cast<std::size_t>(peak - 1)], on = timing_smooth_[static_cast<std::size_t>(peak)],
                late = timing_smooth_[static_cast<std::size_t>(peak + 1)];
    const float curve = early - 2 * on + late;
    if (!(curve < 0)) return;
    const float offset = static_cast<float>(peak - kTimingSpan) + 0.5f * (early - late) / curve;
    const float limit = kTimingMoveSteady + fade_x_ * (kTimingMoveFading - kTimingMoveSteady);
    move = offset > limit ? 1 : offset < -limit ? -1 : 0;
    if (move == 0) return;
    eq_.shift_feed_forward(move);
    if (second_pass_on()) timing_shift_ = static_cast<int8_t>(timing_shift_ + move);
    // The smoothed powers move with the pointer; the new edge starts empty.
    if (move > 0) {
      std::rotate(timing_smooth_.begin(), timing_smooth_.begin() + 1, timing_smooth_.end());
      timing_smooth_.back() = 0;
    } else {
      std::rotate(timing_smooth_.rbegin(), timing_smooth_.rbegin() + 1, timing_smooth_.rend());
      timing_smooth_.front() = 0;
    }
    timing_blocks_ = 1;
  }
  if (move == 0) return;
  data_start_ += move;
  ++stats_.timing_moves;
}

}  // namespace vesk
