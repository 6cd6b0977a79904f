// Serial-tone receiver: tracking the channel in the data (the level's spread, the frequency
// correction, the phase loop and the symbol timing).
#include "modem/serial_tone/m110_rx.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "modem/serial_tone/m110_rx_parts.h"

namespace vesk {

using namespace m110_rx;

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
