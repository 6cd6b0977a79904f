// Serial-tone receiver: 9,600 Hz samples in, decoded bytes out.
//
// Works in blocks of 1,920 samples (200 ms): mixes each block down to complex baseband,
// normalises its level, filters and halves the rate to 4,800 Hz (two samples per symbol) into a
// window of three blocks, and then, by state:
// - search: looks for a preamble segment in three frequency branches (0 and +-50 Hz) with a
//   fine frequency estimate, reads the mode (D1, D2) and the count; two successive segments
//   that agree start a reception;
// - preamble: follows the count down to 0 (more than four disagreements in a row end it, more
//   on a long preamble whose count-down more segments have confirmed);
// - data: corrects the frequency, trains the equaliser on the last preamble segment, then
//   demodulates 480 symbols per block (equaliser decisions on data symbols, training on probes;
//   the Walsh correlator at 75 bit/s), deinterleaves, decodes each interleaver block as soon
//   as it is full and hands every byte over.
//   A timing tracker keeps the equaliser's taps centred by moving the sample pointer, so a
//   sample-clock offset between the two ends is followed.
//   Second pass (coded PSK modes): once an interleaver block is full, the decoder reads it
//   without handing anything over, its bits are coded and interleaved again into the data
//   symbols they stand for, and the block is equalised a second time from the state it started
//   in, with those symbols as the equaliser's references in place of its own decisions; the
//   soft decisions of that pass are decoded and handed over. Wrong decisions fed back and
//   learnt from in fades are what the first pass loses most by.
//
// While searching, each block is also checked for a transmission whose preamble went before
// the receiver listened (status SignalHeard): the data's known symbols, and the 75 bit/s
// sequences, come again with the scrambler 480 symbols (200 ms) later, so the square of the
// product of the signal and its copy 200 ms before keeps one phase over the block, as noise's
// and a voice's do not; a steady tone, which keeps its phase at every lag, is told apart by
// a lag of a few symbols, at which the scrambled symbols' does not; ALE's 8-FSK words, which
// keep their phase over 200 ms too, by their spectrum: power at the eight tones, none between.
//
// A reception ends (status RxEnd, back to search) on reset(), when the probes are lost (modes
// 2-13: under a third of the known symbols hit over the last 3 s, or the last interleaver
// block when that is longer), when the 75 bit/s timing weights
// stay flat for 3 s, or on the end-of-message pattern that closes every message (on by default; its bits
// never reach the bytes). last_end() tells which, while RxEnd is reported and after: a
// reception lost before its pattern may close with bytes that were not the message's (its
// pattern and flush misread as data), though never with bytes from after the signal.
//
// The search is an object of its own (m110_rx_search.h); the receiver's other steps are kept by
// concern: m110_rx_preamble.cpp (a preamble followed to its data), m110_rx_data.cpp
// (demodulation and decoding), m110_rx_end.cpp (bits to bytes, the end pattern) and
// m110_rx_tracking.cpp (level, frequency, phase and timing).
//
// Everything runs on the thread that feeds samples; reset() may be called from any thread
// (it is carried out before the next block) and from inside the byte callback (the rest of the
// block is dropped).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "modem/serial_tone/m110_equalizer.h"
#include "modem/serial_tone/m110_fec.h"
#include "modem/serial_tone/m110_rx_search.h"
#include "modem/serial_tone/m110_sequence.h"
#include "modem/serial_tone/m110_tables.h"
#include "modem/serial_tone/m110_status.h"

namespace vesk {

struct M110RxConfig {
  std::function<void(int byte)> on_byte;
  M110StatusFn status;                 // RxMode, RxEnd, FreqOffset
  std::function<float()> carrier_step;  // read every block; none: 1,800 Hz
  bool end_on_eom = true;              // end a reception on the end-of-message pattern
  bool track_timing = true;            // keep the equaliser centred (sample-clock offsets)
  bool second_pass = true;             // equalise each interleaver block again (see above)
};

// How a reception ended.
enum class M110RxEnd {
  Pattern,   // on its end-of-message pattern
  Reset,     // reset() (its owner ended it)
  Lost,      // in its data, without the pattern: the signal was lost or a new transmission began
  Preamble,  // before its data
};

// Figures a test or a benchmark may read.
struct M110RxStats {
  int receptions = 0;      // preambles accepted (two agreeing segments)
  int signal_blocks = 0;   // blocks reported as SignalHeard
  int data_starts = 0;     // receptions that reached the data
  int timing_moves = 0;    // one-sample moves of the timing tracker
  int fading_blocks = 0;   // 200 ms blocks demodulated with the settings for a fading channel
  int ends_at_pattern = 0;  // receptions ended on their end-of-message pattern
  int ends_lost = 0;        // ... lost in their data without it (M110RxEnd::Lost)
  int64_t bytes = 0;
  float freq_offset_hz = 0;  // of the last reception
};

class M110Receiver {
 public:
  enum class State { Search = 0, Preamble = 1, Data = 2 };
  static constexpr int kBlock = 1920;

  explicit M110Receiver(M110RxConfig config);
  void set_enabled(bool on) { enabled_.store(on); }
  void set_end_on_eom(bool on) { config_.end_on_eom = on; }
  // Samples at 9,600 Hz, full scale 1.0 (one that is not finite counts as 0).
  void rx_samples(const float* samples, int count);
  // 16-bit samples: s / 32768 (the magnitude of a negative sample is its ones' complement).
  void rx_samples16(const int16_t* samples, int count);
  // Ends the reception: RxEnd, back to search, decoder reset.
  void reset();
  // The station tuned to another channel: a search under way starts afresh, its window filled
  // anew before anything is reported heard, so that what the last channel carried is never
  // reported as heard on this one. On the thread that feeds the samples.
  void retuned();
  // The signal is gone (its input device lost): a reception under way ends now as lost, with
  // what it held handed over. On the thread that feeds the samples.
  void end_lost();
  State state() const { return state_; }
  int rx_mode() const { return rx_mode_; }
  M110RxEnd last_end() const { return last_end_; }
  // Bytes handed over by the reception under way, or by the last one once it has ended.
  int64_t reception_bytes() const { return reception_bytes_; }
  const M110RxStats& stats() const { return stats_; }

 private:
  using Found = M110SegmentFound;
  void block();
  void front_end();
  void search_block();
  bool burst_in_window() const;
  bool ale_tones_in_window() const;
  void preamble_block();
  void data_block();
  void do_reset(M110RxEnd why);
  void end_reception(M110RxEnd why);
  void acquire(const Found& f);
  bool next_preamble();
  void set_rx_mode(int mode);
  void start_data();
  void follow_fading();
  void add_fade_pieces();
  void correct_frequency(int from, int count);
  void train_preamble(int pointer);
  void demod_block();
  void demod_psk_block();
  void demod_walsh_block();
  void decide(int pointer, M110Interleaver<float>& il);
  void train_probe(int pointer, M110Complex point, int* hits, bool to_sequence);
  void deliver_sequence();
  void decode_block();
  void fetch_pair(float* a, float* b);
  void decode_and_deliver();
  void begin_block();
  bool second_pass_on() const;
  void record(int pointer, M110Complex known, bool probe, int decided);
  void second_pass();
  void load_soft(M110Complex z, float noise, M110Interleaver<float>& il) const;
  int nearest(M110Complex z) const;
  void follow_phase(M110Complex v);
  void deliver(int bit);
  void block_decoded();
  bool signal_share(int hits, int count, bool strict) const;
  void feed(int bit);
  void release_eom();
  void flush_stash();
  void hand_over_held();
  std::vector<uint8_t> take_held();
  static bool is_pattern(uint32_t bits);
  static bool flush_like(std::size_t ones, std::size_t bits);
  void end_at_eom();
  void put_bit(int bit);
  void track_timing();
  bool probes_lost();  // after each block: moves the probe window on
  void report(M110Status s, float hz = 0) {
    if (config_.status) config_.status(s, hz);
  }

  M110RxConfig config_;
  std::atomic<bool> enabled_{true};
  std::atomic<bool> reset_request_{false};
  bool ended_in_block_ = false;  // the byte callback or the end of the signal ended it
  State state_ = State::Search;
  int rx_mode_ = 0;
  const M110ModeInfo* info_ = nullptr;
  M110RxStats stats_;
  M110RxEnd last_end_ = M110RxEnd::Reset;
  int64_t reception_bytes_ = 0;

  std::array<float, kBlock> gather_{};
  int gathered_ = 0;
  float mixer_phase_ = 0;
  double level_ = 1.0;
  // The spread of the received level over 20 ms pieces (in dB, averaged over about 2 s of
  // data): small on a steady channel, large on a fading one; the spread after this block and
  // after each of the three blocks before it.
  float fade_mean_ = 0, fade_square_ = 0;
  std::array<float, 4> fade_spreads_{};
  bool level_dropped_ = false;
  int fade_pieces_ = 0;
  std::array<M110Complex, 2 * kBlock> mixed_{};  // previous block, then current
  std::array<double, kBlock> levels_{};            // scratch: the level after each sample mixed
  int silent_blocks_ = 0;  // the last blocks gathered that held only zeros, up to 2
  static constexpr int kWindow = 2880;
  std::array<M110Complex, kWindow> window_{};
  // The window as filtered, before any frequency correction, and the last segment found in it
  // while a reception is under way (a cut-off one is left for the next preamble).
  std::array<M110Complex, kWindow> raw_{};
  int next_mode_ = -1, next_count_ = -1;
  M110PreambleSearch search_;
  int burst_blocks_ = 0;  // blocks in a row that carried a transmission without its preamble
  int listened_blocks_ = 0;  // blocks searched since the start or the last reset, up to 3

  int prev_mode_ = -1, prev_count_ = -1, expected_count_ = -1, mismatches_ = 0;
  // Where the preamble's last agreeing segment sat in the window, and how far (samples at
  // 4,800 Hz: the paths of a wide channel, a clock offset) a segment of it may move.
  int position_ = 0;
  static constexpr int kSamePlace = 32;
  int agreed_ = 0;  // preamble segments that agreed with the count-down, the first two included
  float freq_estimate_ = 0, correction_phase_ = 0;
  float freq_weighted_ = 0, freq_weight_ = 0;  // sums over the agreeing preamble segments
  int data_start_ = 0;

  // Demodulator.
  int probe_per_frame_ = 0;
  std::array<M110Complex, 40> probes_{};  // D1 probe, then D2 probe
  int scrambler_pos_ = 0, frame_counter_ = 0;
  M110Interleaver<float> deinterleaver_[1];  // decoded as soon as it is full
  M110Viterbi viterbi_;
  int skip_ = 0, bit_count_ = 0, byte_ = 0;
  uint32_t held_ = 0;  // the last decoded bits, held back while the pattern may be coming
  int held_bits_ = 0;
  // Decoded bits not yet judged: they are handed over once the interleaver block they came
  // from shows the signal (its probes, or at 75 bit/s its sequences' timing); a block that
  // shows none waits, and goes with the next one that does or is dropped when the reception
  // ends. So noise after a message without its end pattern never reaches the bytes.
  std::vector<uint8_t> pending_, settling_;
  int block_hits_ = 0, block_count_ = 0;  // signal figures of the block under way
  int chunk_hits_ = 0, chunk_count_ = 0;  // ... and of the last 200 ms block
  int chunks_in_block_ = 0;               // 4800 bit/s: 200 ms blocks of the block under way
  // The end pattern seen, then bits that look like the flush (after_eom_, the 1 bits among them,
  // and the last 32 bits with the pattern's): it ends the message only where they reach the interleaver block's
  // end and the signal stops there; otherwise the pattern and those bits were data and are
  // handed over.
  static constexpr int kPatternErrors = 3;
  bool eom_seen_ = false, eom_at_end_ = false;
  std::vector<uint8_t> after_eom_;
  std::size_t after_ones_ = 0;
  uint32_t after_window_ = 0;
  bool stashed_ = false;  // a pattern and stash_zeros_ zeros, set aside (see release_eom)
  uint32_t stash_pattern_ = 0;
  int stash_zeros_ = 0;
  // 75 bit/s: each Walsh sequence is correlated at 48 sample offsets (10 ms) around the
  // channel's centre, and the correlations are combined with weights from their average power.
  // Over 32 offsets the second of two paths 5 ms apart sat at the edge, and the timing moves
  // pushed it out: 75NL on that channel at 1 dB read 7.4e-4, and reads none now.
  static constexpr int kWalshOffsets = 48, kWalshCentre = 24;
  std::array<float, kWalshOffsets> timing_weights_{};
  // Probe symbols within 45 degrees, and probe symbols, per 200 ms block of the probe window
  // (three seconds, or one interleaver block when that is longer).
  static constexpr int kProbeWindowMin = 15;
  static constexpr int kProbeWindowMax = 24;
  std::array<int, kProbeWindowMax> probe_hits_{}, probe_count_{};
  int probe_window_ = 5, probe_chunk_ = 0, probe_chunks_seen_ = 0;
  int flat_blocks_ = 0;     // 75 bit/s: 200 ms blocks in a row with flat timing weights
  float walsh_noise_ = 0;  // 75 bit/s: the energy noise alone gives a sequence
  // Timing tracker: probe correlations at -4 .. +4 samples (quarter symbols... half symbols at
  // 4,800 Hz) around the symbol being decided, their power per block and smoothed.
  static constexpr int kTimingSpan = 4;
  std::array<M110Complex, 2 * kTimingSpan + 1> probe_corr_{};
  std::array<float, 2 * kTimingSpan + 1> timing_power_{}, timing_smooth_{};
  int timing_blocks_ = 0;
  M110Equalizer eq_;
  M110SequenceDetector sequence_;  // uncoded 8-PSK: each frame's data symbols as a sequence
  // Phase loop: phase (radians) and frequency (radians per symbol), its two gains, and the turn
  // e^(j phase).
  float loop_phase_ = 0, loop_freq_ = 0, phase_gain_ = 0, freq_gain_ = 0;
  // How far the channel counts as fading (0 steady, 1 fading), from the level spread.
  float fade_x_ = 0;
  M110Complex turn_{1, 0};

  // Second pass. The frequency-corrected samples from the start of the interleaver block under
  // way (history_[i] is the sample at absolute index history_at_ + i; window_[0] is at
  // window_at_), every symbol of the block in order, the tracking settings of each 200 ms
  // block, and the state the equaliser, the phase loop and the decoder started the block in.
  struct BlockSymbol {
    int64_t at;          // absolute index of the equaliser's first sample
    M110Complex known;   // probe: the scrambled probe point; data: the scrambler point
    bool probe;
    uint8_t decided;     // data: the tribit the equaliser decided
    int8_t shift;        // timing move of the feed-forward weights before this symbol
    uint16_t chunk;      // index into block_chunks_
  };
  struct Tracking {
    float growth, noise_average, phase_gain, freq_gain;
  };
  std::vector<M110Complex> history_;
  int64_t history_at_ = 0, window_at_ = 0;
  std::vector<BlockSymbol> block_symbols_;
  std::vector<Tracking> block_chunks_;
  Tracking tracking_{};
  int8_t timing_shift_ = 0;
  struct BlockStart {
    M110Equalizer eq;
    float loop_phase = 0, loop_freq = 0;
    M110Complex turn{1, 0};
  };
  BlockStart block_start_;
  bool first_block_ = true;              // the decoder has read no block of this reception
  M110Interleaver<float> first_soft_;    // the first pass's soft decisions of the block
  std::vector<uint8_t> first_reading_;   // info bits from 143 before the block to its end
  std::vector<uint8_t> data_tribits_;    // the block's data symbols from the first reading
  M110Interleaver<uint8_t> reinterleaver_;
};

}  // namespace vesk
