// Serial-tone receiver: the data, demodulated (equaliser and phase loop, or the 75 bit/s
// correlator), deinterleaved, decoded (twice where the first reading fed back wrong decisions).
#include "modem/serial_tone/m110_rx.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "modem/serial_tone/m110_rx_parts.h"

namespace vesk {

using namespace m110_rx;

void M110Receiver::data_block() {
  if (next_preamble()) return;
  window_at_ += 960;
  // The 200 ms after an end pattern only show whether the signal goes on: the level's
  // fall at a message's end is no fade.
  if (!eom_at_end_) follow_fading();
  correct_frequency(1920, 960);
  if (second_pass_on()) history_.insert(history_.end(), window_.begin() + 1920, window_.end());
  demod_block();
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

}  // namespace vesk
