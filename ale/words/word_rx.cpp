// Word receiver: see word_rx.h.
#include "ale/words/word_rx.h"

#include "ale/words/linking_protection.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "db/ale_chars.h"
#include "ale/words/word_events.h"
#include "ale/words/word_trace.h"
#include "ale/words/golay.h"
#include "db/options.h"
#include "modem/fsk8.h"
#include "platform/station.h"

namespace vesk {

namespace {

// The AQC-ALE burst after a FROM word delays the next word by 7 symbols (21 bits).
constexpr int kAqcRetryBitCount = ALE_WORD_BITS - 21;
// The repetition pattern: this many newest bits each equal the bit one copy (49 bits) back.
constexpr int kSyncPatternBits = 24;
// The symbols a word found with disagreeing copies is held for a better reading of it.
constexpr int kHoldSymbols = 6;
// A window samples well inside the symbols when its place's smoothed tone energy is at least
// this share of the best of the four places: the place a quarter symbol from the best reads
// about three quarters of it, a place where the tones change little more than half.
constexpr float kCentredShare = 0.7f;
// The symbols that hold those bits (the newest eight). Twenty-four bits, not fewer: noise
// matches sixteen in about one dwell of three hundred (ten in a third of them), and each such
// match pauses the scan for a second, long enough to miss a call on another channel. A word's
// copies hold the pattern for 25 of its 49 symbols.
constexpr unsigned kSyncPatternSymbols = 0xFF;
constexpr int kNoToneSymbol = 8;

[[maybe_unused]] int majority(uint8_t a, uint8_t b, uint8_t c) { return (a + b + c) >= 2 ? 1 : 0; }

uint64_t reverse_bits(uint64_t x) {
  x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
  x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
  x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
  x = ((x >> 8) & 0x00FF00FF00FF00FFull) | ((x & 0x00FF00FF00FF00FFull) << 8);
  x = ((x >> 16) & 0x0000FFFF0000FFFFull) | ((x & 0x0000FFFF0000FFFFull) << 16);
  return (x >> 32) | (x << 32);
}

// Bits 0, 2, 4, ... of x, packed into bits 0, 1, 2, ...
uint32_t even_bits(uint64_t x) {
  x &= 0x5555555555555555ull;
  x = (x | (x >> 1)) & 0x3333333333333333ull;
  x = (x | (x >> 2)) & 0x0F0F0F0F0F0F0F0Full;
  x = (x | (x >> 4)) & 0x00FF00FF00FF00FFull;
  x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
  x = (x | (x >> 16)) & 0x00000000FFFFFFFFull;
  return static_cast<uint32_t>(x);
}

void reset_windows(WordRxState& s) {
  for (AleRxWindow& w : s.windows) ale_rx_window_reset(w);
  s.bit_count = 0;
  s.retry = false;
  s.held = -1;
}

bool window_centred(const WordRxState& s, int w) {
  float best = 0;
  for (const AleRxWindow& win : s.windows) best = std::max(best, win.quality);
  return s.windows[static_cast<std::size_t>(w)].quality >= kCentredShare * best;
}

// Whether a reset was carried out.
bool apply_reset_request(WordRxState& s) {
  if (!s.reset_requested.exchange(false, std::memory_order_acq_rel)) return false;
  reset_windows(s);
  lp_rx_reset();
  return true;
}

// A window's word as a record, marked bad beyond the limits of the words after a synchronisation.
RxWordRecord record_of(const AleRxWindow& w, double sinad) {
  RxWordRecord r;
  r.word = w.word_a;
  r.vote_disagreements = w.vote_disagreements;
  r.golay_errors = w.golay_errors;
  r.sinad = sinad;
  r.bad = (w.golay_errors > db_get_frame_errors() || w.vote_disagreements > db_get_frame_votes()) ? 1 : 0;
  r.raw_bits = w.bits;
  return r;
}

RxWordRecord build_record(WordRxState& s, const AleRxWindow& w, double sinad) {
  RxWordRecord r = record_of(w, sinad);
  if (s.hooks.status) s.hooks.status(r.vote_disagreements, r.sinad);
  return r;
}

// The first word of an AQC-ALE address pair, read one word time before the FROM word that a frame
// synchronised on, at the limits of the words after a synchronisation. The pair's first word
// must pass the stricter limits of a synchronisation to begin the frame; a two-word frame (an
// acknowledgement) whose first word fell short was otherwise read as its FROM word alone, which
// names no one. Only in an AQC-ALE exchange and without linking protection (whose words are
// read under seeds that follow the frame from its first word). False when there is none.
bool pair_first_word_before(const AleRxWindow& synced, AleWord from_word, double sinad,
                            RxWordRecord* first) {
  if (db_get_lp() != 0 || ale_aqc_transmission() == 0 || aqc_rx_word_is_aqc() == 0) return false;
  if (ale_word_type(from_word) != ALE_FROM || synced.received_bits < 2 * ALE_WORD_BITS) return false;
  AleRxWindow before;
  before.bits = synced.earlier;
  ale_rx_window_evaluate(before);
  const RxWordRecord r = record_of(before, sinad);
  const uint32_t type = ale_word_type(r.word);
  bool aqc = false;
  if (r.bad != 0 || (type != ALE_TO && type != ALE_TIS && type != ALE_TWAS && type != ALE_THRU) ||
      !ale_word_admissible(r.word, &aqc) || !aqc)
    return false;
  *first = r;
  return true;
}

}  // namespace

WordRxState& word_rx_state() { return station().state<WordRxState>(); }

void ale_rx_window_push(AleRxWindow& w, int symbol, float quality) {
  std::memmove(&w.earlier[0], &w.earlier[3], ALE_WORD_BITS - 3);
  std::memcpy(&w.earlier[ALE_WORD_BITS - 3], &w.bits[0], 3);
  std::memmove(&w.bits[0], &w.bits[3], ALE_WORD_BITS - 3);
  w.bits[ALE_WORD_BITS - 3] = static_cast<uint8_t>((symbol >> 2) & 1);
  w.bits[ALE_WORD_BITS - 2] = static_cast<uint8_t>((symbol >> 1) & 1);
  w.bits[ALE_WORD_BITS - 1] = static_cast<uint8_t>(symbol & 1);
  w.quality = quality;
  w.no_tone = (w.no_tone << 1) | (symbol == kNoToneSymbol ? 1u : 0u);
  w.received_bits = std::min(w.received_bits + 3, 2 * ALE_WORD_BITS);
  // Symbols without any tone (a silent input) push zeros, which repeat trivially: they are
  // not the repetition of an ALE word. Nor are bits compared with the zeros a reset left
  // before them: one noise symbol of zero bits after a reset would otherwise count as a
  // repetition, and the scan would pause on plain noise.
  bool repeating = (w.no_tone & kSyncPatternSymbols) == 0 && w.received_bits >= 49 + kSyncPatternBits;
  for (int i = ALE_WORD_BITS - kSyncPatternBits; i < ALE_WORD_BITS && repeating; ++i)
    repeating = w.bits[i] == w.bits[i - 49];
  if (repeating) w.sync_seen.store(1, std::memory_order_relaxed);
}

int ale_rx_window_evaluate(AleRxWindow& w) {
  ale_rx_window_vote(w);
  return ale_rx_window_decode(w);
}

int ale_rx_window_vote(AleRxWindow& w) {
  const auto& b = w.bits;
  // The first 48 places of the three copies: bit i of `agree` set where all three agree, of
  // `vote` where at least two are 1 (bits are 0 or 1).
  uint64_t agree = 0, vote = 0;
#if defined(__SSE2__)
  // Sixteen places at a time (the last copy's third group ends at place 145, within the word).
  for (int i = 0; i < 48; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&b[static_cast<std::size_t>(i)]));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&b[static_cast<std::size_t>(i + 49)]));
    const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&b[static_cast<std::size_t>(i + 98)]));
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi8(x, y), _mm_cmpeq_epi8(x, z));
    const __m128i ones = _mm_add_epi8(_mm_add_epi8(x, y), z);
    agree |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(same))) << i;
    vote |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(ones, _mm_set1_epi8(1)))))
            << i;
  }
#else
  for (int i = 0; i < 48; ++i) {
    agree |= static_cast<uint64_t>(b[i] == b[i + 49] && b[i] == b[i + 98]) << i;
    vote |= static_cast<uint64_t>(majority(b[i], b[i + 49], b[i + 98])) << i;
  }
#endif
  w.vote_disagreements = 48 - std::popcount(agree);

  // The voted code words, first place the most significant: the even places make the first,
  // the odd ones the second. Reversed, place i sits at bit 47 - i: the first word's places at
  // the odd bits, the second's at the even ones, each highest first.
  const uint64_t reversed = reverse_bits(vote) >> 16;
  w.word_a = even_bits(reversed >> 1);
  w.word_b = even_bits(reversed);
  return w.vote_disagreements;
}

int ale_rx_window_decode(AleRxWindow& w) {
  const uint32_t a = w.word_a, bw = w.word_b;
  int32_t high, low, errors_a, errors_b;
  ale_golay_decode(static_cast<int32_t>(a >> 12), static_cast<int32_t>(a & 0xFFF), &high, &errors_a);
  ale_golay_decode(static_cast<int32_t>(bw >> 12), static_cast<int32_t>((bw & 0xFFF) ^ 0xFFF), &low,
                   &errors_b);
  w.word_a = static_cast<AleWord>(high) << 12 | static_cast<AleWord>(low);
  w.golay_errors = std::max(errors_a, errors_b);
  return w.golay_errors;
}

void ale_rx_window_reset(AleRxWindow& w) {
  // The bits go too: the windows that lost the race stop being fed at synchronisation and
  // would otherwise decode their stale word again when the search resumes.
  w.bits.fill(0);
  w.earlier.fill(0);
  w.no_tone = 0;
  w.received_bits = 0;
  w.word_a = 0;
  w.word_b = 0;
  w.sync_seen.store(0, std::memory_order_relaxed);
}

void ale_rx_init() {
  WordRxState& s = word_rx_state();
  s.phases = {0, 16, 32, 48};
  s.reset_requested.store(false);
  reset_windows(s);
  fsk_clear_word_sync(fsk_state());
}

namespace {

// Searching: each window takes the symbol at its phase; the best window whose copies agree and
// decode (and that linking protection reads) is chosen, or -1 when none is. The `candidate`
// windows are those that passed. A word that the link awaits and knows to the bit (an AQC-ALE
// acknowledgement, two words long, often too faded for a synchronisation while its voted code
// words still decode to it) passes at the limits of the words inside a frame: noise decodes to
// one given word far too seldom to begin frames of its own. Without linking protection only
// (whose words on the air are not the words awaited).
int search_windows(WordRxState& s, const FskSymbol& symbol) {
  const int sync_votes = db_get_sync_votes();
  const int sync_errors = db_get_sync_errors();
  const bool awaiting = db_get_lp() == 0 && ale_word_awaited_any();
  const int votes_limit = awaiting ? std::max(sync_votes, db_get_frame_votes()) : sync_votes;
  std::array<bool, ALE_RX_WINDOWS> candidate{};
  for (int w = 0; w < ALE_RX_WINDOWS; ++w) {
    AleRxWindow& win = s.windows[w];
    const int place = s.phases[w] & 63;
    ale_rx_window_push(win, symbol.decision[place], symbol.energy[place]);
    // Too many disagreements rule the window out whatever the decode finds.
    const int votes = ale_rx_window_vote(win);
    if (votes > votes_limit) continue;
    const int errors = ale_rx_window_decode(win);
    const bool synchronised = votes <= sync_votes && errors <= sync_errors;
    if (!synchronised && !(awaiting && errors <= db_get_frame_errors() && ale_word_awaited(win.word_a))) continue;
    // Linking protection tries its seeds; the window keeps the word as transmitted until it
    // wins.
    uint32_t reading = 0;
    candidate[w] = lp_rx_trial(win.word_a, &reading);
  }
  int chosen = 0;
  float best = 0;
  for (int w = 0; w < ALE_RX_WINDOWS; ++w) {
    if (candidate[w] && s.windows[w].quality > best) {
      best = s.windows[w].quality;
      chosen = w;
    }
  }
  return candidate[chosen] ? chosen : -1;
}

// Which window begins the frame now: the one chosen, unless it is held for a better reading, or
// the one held when none better came within its symbols (`from_held`). -1: none yet.
int window_to_sync(WordRxState& s, int chosen, const FskSymbol& symbol, bool* from_held) {
  *from_held = false;
  const int votes = chosen < 0 ? 0 : s.windows[chosen].vote_disagreements;
  const bool centred = chosen >= 0 && window_centred(s, chosen);
  if (chosen >= 0 && (s.held < 0 || votes < s.held_record.vote_disagreements ||
                      (votes == s.held_record.vote_disagreements && centred && !s.held_centred))) {
    if ((votes > 0 || !centred) && db_get_lp() != 0) {
      // Copies that disagree may be a reading a few samples early, and a window at the
      // symbols' edges reads the next words as often wrong as right: a window that reads the
      // word in step and inside the symbols follows within a few symbols, and its next words
      // are read in step too. Under linking protection only: the words after a protected
      // frame's first are read under its seed by their number, so a frame begun out of step
      // is lost whole (a frame in clear begins again at the word it repeats).
      s.held = chosen;
      s.held_symbols = 0;
      s.held_centred = centred;
      s.held_record = build_record(s, s.windows[chosen], symbol.average_snr());
      return -1;
    }
    s.held = -1;
    return chosen;
  }
  if (s.held >= 0 && ++s.held_symbols >= kHoldSymbols) {
    // None better: the word held begins the frame, its window as many symbols on.
    chosen = s.held;
    s.held = -1;
    *from_held = true;
    return chosen;
  }
  return -1;
}

// Word synchronisation on window `chosen`: the frame begins with its word.
void begin_frame(WordRxState& s, FskState& fsk, int chosen, bool from_held, const FskSymbol& symbol) {
  fsk_set_word_sync(fsk);
  s.winner = chosen;
  RxWordRecord record = from_held ? s.held_record : build_record(s, s.windows[chosen], symbol.average_snr());
  record.word = lp_rx_word(record.word);
  // The kind of the frame (141A or AQC-ALE) is that of the word handed on: under linking
  // protection the windows were tried without recording the readings of every seed.
  (void)ale_word_acceptable(record.word);
  RxWordRecord first;
  const bool first_before = pair_first_word_before(s.windows[chosen], record.word, symbol.average_snr(), &first);
  // The frame begin goes first, so that the frame's first word finds its frame started.
  ale_rx_frame_begin(s);
  if (first_before) {
    (void)ale_word_acceptable(first.word);
    ale_rx_post_word(first);
    (void)ale_word_acceptable(record.word);
  }
  ale_rx_post_word(record);
  s.last_word = record.word;
  s.frame_words = first_before ? 2 : 1;
  s.bit_count = from_held ? 3 * s.held_symbols : 0;
  s.retry = false;
  fsk_set_symbol_phase(fsk, s.phases[chosen]);
  ale_trace_frame_start(aqc_rx_word_is_aqc() != 0);
}

// Synchronised: the winning window takes the symbol, and every word time yields a word.
void take_synced_symbol(WordRxState& s, const FskSymbol& symbol) {
  AleRxWindow& win = s.windows[s.winner];
  const int place = s.phases[s.winner] & 63;
  ale_rx_window_push(win, symbol.decision[place], symbol.energy[place]);
  if (s.bit_count < ALE_WORD_BITS) return;
  ale_rx_window_evaluate(win);
  RxWordRecord record = build_record(s, win, symbol.average_snr());
  const bool previous_aqc = aqc_rx_word_is_aqc() != 0;
  record.word = lp_rx_word(record.word);
  record.corrected_previous = lp_rx_take_correction();
  const bool aqc = aqc_rx_word_is_aqc() != 0;
  // Linking protection handed on the frame's first word read under a seed that this word shows
  // wrong: the frame begins again with the first word's reading under this word's seed. (Read
  // as a 141A word when this is the FROM word of an AQC-ALE pair, the frame begins again as
  // AQC-ALE; a corrected first word of a pair within an AQC-ALE frame goes with its FROM word.)
  if (record.corrected_previous != 0 && ((aqc && !previous_aqc) || (!aqc && s.frame_words == 1))) {
    ale_rx_frame_begin(s);
    RxWordRecord first = record;
    first.word = record.corrected_previous;
    first.corrected_previous = 0;
    ale_rx_post_word(first);
    record.corrected_previous = 0;
  }
  const bool dbm = ale_word_state().dbm_mode.load() != 0;
  // A window that straddles the burst can pass the vote (its second and third copies are the
  // same rotation of the next word) and the Golay check: in an exchange whose words carry the
  // burst (calls and their answers, not the link's own frames), a word no receiver would admit
  // is taken as misaligned too.
  const AleWord w = record.word;
  const bool admissible = ale_aqc_transmission() == 0 || ale_word_aqc_pattern(w) ||
                          (ale_char_in_38set(ale_word_char1(w)) && ale_char_in_38set(ale_word_char2(w)) &&
                           ale_char_in_38set(ale_word_char3(w)));
  if ((record.bad || !admissible) && aqc && ale_word_type(s.last_word) == ALE_FROM && !s.retry && !dbm) {
    // Try again once the AQC-ALE burst that may follow a FROM word has passed.
    s.bit_count = kAqcRetryBitCount;
    s.retry = true;
    return;
  }
  ale_rx_post_word(record);
  s.last_word = record.word;
  ++s.frame_words;
  s.bit_count = 0;
  s.retry = false;
}

}  // namespace

void ale_rx_take_symbol(WordRxState& s, FskState& fsk, const FskSymbol& symbol) {
  // A reset clears word sync before it asks for the reset, so a symbol that finds a reset
  // to carry out is searched even if the demodulator read the flag just before the clear.
  const bool reset = apply_reset_request(s);
  s.bit_count += 3;
  if (symbol.word_synced && !reset) {
    take_synced_symbol(s, symbol);
    return;
  }
  bool from_held = false;
  const int chosen = window_to_sync(s, search_windows(s, symbol), symbol, &from_held);
  if (chosen >= 0) begin_frame(s, fsk, chosen, from_held, symbol);
}

void ale_rx_symbol(const FskSymbol& symbol) { ale_rx_take_symbol(word_rx_state(), fsk_state(), symbol); }

bool ale_rx_sync_seen() {
  WordRxState& s = word_rx_state();
  bool seen = false;
  for (AleRxWindow& w : s.windows)
    if (w.sync_seen.exchange(0, std::memory_order_relaxed) != 0) seen = true;
  return seen;
}

int ale_rx_channel_activity() {
  const int tones = fsk_channel_activity(fsk_state());
  if (tones == 3) return 3;
  return ale_rx_sync_seen() ? 2 : tones;
}

bool ale_rx_word_being_heard() { return fsk_is_word_synced(fsk_state()) || fsk_tones_now(fsk_state()); }

bool ale_rx_reply_coming_in() { return ale_rx_channel_activity() != 0 || ale_rx_word_being_heard(); }

void ale_reset_receiver() {
  WordRxState& s = word_rx_state();
  fsk_clear_word_sync(fsk_state());
  s.reset_requested.store(true, std::memory_order_release);
}

void ale_rx_frame_begin(WordRxState& s) {
  const bool aqc = aqc_rx_word_is_aqc() != 0;
  if (s.hooks.frame_begin) s.hooks.frame_begin(aqc ? EV_AQC_FRAME_BEGIN : EV_RX_FRAME_BEGIN);
}

}  // namespace vesk
