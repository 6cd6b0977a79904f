// 8-FSK tones and demodulator for ALE words.
//
// Transmit: ten 384-sample tables at 48 kHz (eight tones 250 Hz apart from 750 Hz to 2500 Hz,
// the tune tone, silence) that the transmit feed copies into output blocks, one per 8 ms symbol.
// Receive: a 64-point sliding DFT at 8000 samples/s decides a tone at every sample and keeps a
// 64-place history of decisions and smoothed energies, one place per sample offset within the
// symbol. At each symbol boundary a copy of that history goes up in an FskSymbol to the
// caller, which hands it to the word receiver: that samples it at four timing phases and may
// set the timing phase and word sync; an early/late vote over the energies keeps the chosen phase
// centred. The module also keeps a per-symbol signal-quality ring, the listen-before-transmit
// activity measure and the tuning-display figures.
//
// Every function works on the FskState it is given, so that demodulators can run side by side;
// the station's own is fsk_state(). The state is the signal processing's alone: what each
// block and symbol feeds (the word receiver, the recorder, the display, the scan's dwell, the
// voice detector, the AQC-ALE noise figure) is the sound card's receive path's to hand on.
//
// All receive processing runs on the audio thread. Resets asked for by other threads (return to
// scan, frame end) are recorded as requests and carried out by the audio thread before its next
// sample, so no other thread ever writes the histories while they are in use.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace vesk {

inline constexpr int FSK_SAMPLE_RATE = 8000;
inline constexpr int FSK_SYMBOL_SAMPLES = 64;         // one symbol at 8000 samples/s
inline constexpr int FSK_TX_SAMPLE_RATE = 48000;
inline constexpr int FSK_TX_SYMBOL_SAMPLES = 384;     // one symbol at 48000 samples/s
inline constexpr int FSK_TONE_TABLE_COUNT = 10;
inline constexpr int FSK_TUNE_SYMBOL = 8;
inline constexpr int FSK_SILENCE_SYMBOL = 9;
inline constexpr int FSK_NO_SYMBOL = 8;               // decision when no tone bin won
inline constexpr int FSK_RX_BLOCK_SAMPLES = 210;      // one 26.25 ms input block at 8000/s
inline constexpr int FSK_BINS = 32;
inline constexpr int FSK_QUALITY_RING = 147;
inline constexpr int FSK_RECENT_BLOCKS = 8;  // the last 210 ms of input, for fsk_tones_now
// The sliding DFT is rebuilt after this many symbols (one hour) when not word-synchronised,
// to bound its single-precision drift.
inline constexpr unsigned FSK_DFT_RESET_SYMBOLS = 450000;

// Tone frequency of each symbol value 0-7 (Gray-like order of the standard).
inline constexpr std::array<int, 8> kFskToneHz = {750, 1000, 1500, 1250, 2500, 2250, 1750, 2000};
inline constexpr float kFskToneAmplitude = 0.999999f;
inline constexpr float kFskTuneAmplitude = 0.5f;

// Symbol value of the winning DFT bin (bins 6, 8, ..., 20); 8 where no tone sits.
inline constexpr std::array<uint8_t, FSK_BINS> kFskBinSymbol = {
    8, 8, 8, 8, 8, 8, 0, 8, 1, 8, 3, 8, 2, 8, 6, 8, 7, 8, 5, 8, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};


struct FskState;

// One symbol time as the demodulator hands it up at the symbol boundary.
struct FskSymbol {
  std::array<uint8_t, FSK_SYMBOL_SAMPLES> decision{};  // per sample offset, index 63 newest
  std::array<float, FSK_SYMBOL_SAMPLES> energy{};      // smoothed winning-bin energy, same places
  bool word_synced = false;  // the word-sync flag at the boundary
  const FskState* demodulator = nullptr;  // the one that handed it up
  // fsk_average_snr of that demodulator before this symbol's quality is added (0 without one):
  // asked while the symbol is handed on, before fsk_symbol_done. (Worked out only when asked:
  // a word found, not every symbol.)
  double average_snr() const;
};

// One input block on its way through the demodulator, taken a symbol at a time: each symbol is
// handed on (and the word receiver's phase and sync requests made) before the samples after it
// are demodulated.
struct FskBlock {
  std::array<float, FSK_RX_BLOCK_SAMPLES + 2> samples{};  // as floats, after the timing step
  int count = 0;
  int next = 0;  // the first sample not yet demodulated
  // The in-band total of each sample, in the samples' places.
  std::array<float, FSK_RX_BLOCK_SAMPLES + 2> in_band_totals{};
  float in_band_sum = 0, out_band_sum = 0;
};

struct FskState {
  FskState() { decision_line.fill(FSK_NO_SYMBOL); }

  // Transmit tables, symbol value v at [v * 384, v * 384 + 384).
  std::array<int16_t, FSK_TONE_TABLE_COUNT * FSK_TX_SYMBOL_SAMPLES> tone_tables{};

  // Whether a tuning display may read the display bins. Where none can (a station without a
  // window), the demodulator keeps only the bins its decisions read and leaves the others and
  // the display bins alone. Set before the first sample, never changed after.
  bool tuning_display = true;

  // Receive state, owned by the audio thread.
  std::array<float, FSK_SYMBOL_SAMPLES> history{};
  int write_index = 0;
  std::array<float, FSK_BINS> bin_re{}, bin_im{};
  bool dft_empty = true;  // history and bins hold zeros only (since the last reset)
  std::array<float, FSK_BINS> twiddle_cos{}, twiddle_sin{};
  std::array<float, FSK_BINS> smoothed{};
  int sample_phase = 0;
  std::array<float, FSK_SYMBOL_SAMPLES> best_peak{};
  std::array<float, FSK_SYMBOL_SAMPLES> in_band_total{};
  // E (the smoothed winning-bin energy) and D (the decision) of the last 64 samples, index 63
  // newest, at [line_at, line_at + 64) of lines twice as long: each sample writes its values
  // just past the end and moves the start on by one, and only every 64th moves them back to
  // the front (instead of every sample moving all 64).
  std::array<float, 2 * FSK_SYMBOL_SAMPLES> energy_line{};
  std::array<uint8_t, 2 * FSK_SYMBOL_SAMPLES> decision_line{};
  int line_at = 0;
  float* energy() { return &energy_line[static_cast<std::size_t>(line_at)]; }
  const float* energy() const { return &energy_line[static_cast<std::size_t>(line_at)]; }
  const uint8_t* decision() const { return &decision_line[static_cast<std::size_t>(line_at)]; }
  int early_late = 0;
  int pending_step = 0;
  std::array<float, FSK_QUALITY_RING> quality{};
  int quality_index = 0;
  int quality_count = 0;  // values stored since the ring was last cleared, at most the ring's size
  unsigned symbol_count = 0;

  // Shared with other threads.
  std::atomic<int> symbol_phase{0};
  std::atomic<bool> word_sync{false};
  std::atomic<unsigned> requests{0};   // FSK_REQ_* bits, carried out by the audio thread
  // Guards the two activity sums and the recent blocks' sums: the audio thread adds to them, the
  // engine's worker reads, clears and resets them.
  std::mutex activity_lock;
  float in_band_sum = 0, out_band_sum = 0;
  std::array<float, FSK_RECENT_BLOCKS> recent_in_band{}, recent_out_band{};
  int recent_index = 0;
  // Guards the display copies: the audio thread writes them, the window's thread draws them.
  std::mutex display_lock;
  std::array<float, FSK_BINS> display_bins{};
  std::array<float, FSK_SYMBOL_SAMPLES> energy_snapshot{};
};

// The station's own demodulator.
FskState& fsk_state();

// Transmit side.
void fsk_build_tone_tables(FskState& s);
// The 384 samples of symbol value 0-9; null for any other value.
const int16_t* fsk_tone_table(const FskState& s, int symbol);

// Receive side.
void fsk_init(FskState& s);
void fsk_init_dft(FskState& s);
// One block of 8 kHz samples (at most FSK_RX_BLOCK_SAMPLES + 1), in steps: fsk_block_start
// takes the block; fsk_block_to_symbol demodulates up to the next symbol boundary and returns
// true with `symbol` filled there (the caller hands it on, then calls fsk_symbol_done), false
// at the block's end; fsk_block_done then publishes the block's figures. The sound card's
// receive path hands each step's results up.
void fsk_block_start(FskState& s, FskBlock& b, const int16_t* samples, int count);
bool fsk_block_to_symbol(FskState& s, FskBlock& b, FskSymbol* symbol);
void fsk_symbol_done(FskState& s);
void fsk_block_done(FskState& s, const FskBlock& b);
// The steps above for a whole block whose symbols no one takes.
void fsk_demodulate_block(FskState& s, const int16_t* samples, int count);
float fsk_sample_to_float(int16_t v);
void fsk_get_symbol_at(const FskState& s, int place, int* symbol, float* energy);
void fsk_set_symbol_phase(FskState& s, int phase);
int fsk_get_symbol_phase(const FskState& s);
// Copies the energy snapshot of the last symbol boundary (64 floats).
void fsk_get_timing_energy(FskState& s, float* out);
// Copies the 32 smoothed bin magnitudes (the tuning display).
void fsk_get_display_bins(FskState& s, float* out);
void fsk_set_word_sync(FskState& s);
void fsk_clear_word_sync(FskState& s);
bool fsk_is_word_synced(const FskState& s);
// Also clears the signal-quality ring: after a retune the average measures the new channel only.
void fsk_reset(FskState& s);
// The channel since the previous call: 3 word-synchronised, 1 tones well above the
// out-of-band floor, 0 neither (2, a word's repetition seen, is the word receiver's to add:
// ale_rx_channel_activity).
int fsk_channel_activity(FskState& s);
// Whether the last FSK_RECENT_BLOCKS input blocks carry tones well above the out-of-band floor
// (a word being heard now, whatever the channel held before); nothing is cleared.
bool fsk_tones_now(FskState& s);
double fsk_average_snr(const FskState& s);
void fsk_clear_display_bins(FskState& s);
void fsk_scan_resume_hook();

}  // namespace vesk
