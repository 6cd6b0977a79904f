// Serial-tone receiver: a preamble followed from its first two agreeing segments to its data.
#include "modem/serial_tone/m110_rx.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "modem/serial_tone/m110_rx_parts.h"

namespace vesk {

using namespace m110_rx;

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
  search_.start_sum(f.branch);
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

void M110Receiver::preamble_block() {
  --expected_count_;
  const Found f = search_.find(window_.data());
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
    search_.add_to_sum(f.branch);
  }
  // The count-down of two agreeing segments decides when the data start; a count read
  // alone may be wrong at a low SNR (counted as a mismatch above).
  if (expected_count_ <= 0) start_data();
  return;
}

// While data are received, the window before the frequency correction is searched for a
// preamble as well: two segments that agree where the last 200 ms showed no signal mean the
// transmission was cut off and a new one has begun. That one is received instead (what the
// broken one left undecided is dropped, as when its probes are lost), without waiting for the
// probes or the timing weights to give the broken one up.
bool M110Receiver::next_preamble() {
  const Found f = search_.find(raw_.data());
  const bool agree = f.found && f.mode == next_mode_ && f.count == next_count_ - 1;
  next_mode_ = f.found ? f.mode : -1;
  next_count_ = f.found ? f.count : -1;
  if (!agree || signal_share(chunk_hits_, chunk_count_, false)) return false;
  do_reset(M110RxEnd::Lost);
  window_ = raw_;
  acquire(f);
  return true;
}

void M110Receiver::start_data() {
  // A channel centred at the window's front would put the 75 bit/s search's first offsets
  // before the window: start at its front, the centre still inside the offsets searched.
  data_start_ = std::max(0, search_.channel_centre() - (info_->symbols == M110Symbols::Walsh ? kWalshCentre : 16));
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
          idx >= 0 && idx < kPositions ? search_.summed(idx) * 2 / static_cast<float>(agreed_) : 0;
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

}  // namespace vesk
