#include "ale/words/word_rx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "ale/engine/engine_queue.h"
#include "ale/words/ale_word.h"
#include "ale/words/linking_protection.h"
#include "ale/words/word_events.h"
#include "db/database.h"
#include "db/options.h"
#include "modem/sound_card.h"
#include "sim/fsk_link.h"
#include "tests/ale/word_fixture.h"

namespace vesk::test {
namespace {

// Drives the word receiver directly: each step hands it one symbol time with one symbol and
// quality at each of the four places it reads.
class WordRxDirect : public WordStationTest {
 protected:
  void step(const int symbols[4], const float quality[4]) {
    for (int w = 0; w < 4; ++w) {
      symbol_.decision[w * 16] = static_cast<uint8_t>(symbols[w]);
      symbol_.energy[w * 16] = quality[w];
    }
    symbol_.word_synced = fsk_is_word_synced(fsk_state());
    ale_rx_symbol(symbol_);
    EngineEvent e;
    while (engine_queue_take_event(&e))
      if (e.event == EV_ALE_WORD) posted.push_back(e.record);
  }
  // Plays the symbols of `syms` on the windows in `on` (others get symbol 0), all at quality q.
  void play(const std::vector<uint8_t>& syms, std::array<float, 4> q, std::array<bool, 4> on) {
    for (uint8_t s : syms) {
      int sy[4];
      for (int w = 0; w < 4; ++w) sy[w] = on[w] ? s : 0;
      step(sy, q.data());
    }
  }
  static std::vector<uint8_t> symbols_of(AleWord word) {
    std::vector<uint8_t> s(ALE_WORD_SYMBOLS);
    ale_encode_word_symbols(word, s.data());
    return s;
  }
  std::vector<RxWordRecord> posted;
  FskSymbol symbol_;
};

TEST_F(WordRxDirect, SyncOnTheFirstFullWordThenEveryWord) {
  const AleWord w = ale_make_word(2, 'A', 'B', 'C');
  const auto s = symbols_of(w);
  for (int i = 0; i < ALE_WORD_SYMBOLS; ++i) {
    play({s[i]}, {1, 1, 1, 1}, {true, true, true, true});
    if (i < ALE_WORD_SYMBOLS - 1) {
      EXPECT_TRUE(posted.empty()) << i;
    }
  }
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].word, w);
  EXPECT_EQ(posted[0].vote_disagreements, 0);
  EXPECT_EQ(posted[0].golay_errors, 0);
  EXPECT_EQ(posted[0].bad, 0);
  EXPECT_TRUE(fsk_is_word_synced(fsk_state()));
  // Synchronised: each further 49 symbols give one word, good or bad.
  play(symbols_of(ale_make_word(0, 'D', 'E', 'F')), {1, 1, 1, 1}, {true, true, true, true});
  play(std::vector<uint8_t>(ALE_WORD_SYMBOLS, 0), {1, 1, 1, 1}, {true, true, true, true});
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[1].word, ale_make_word(0, 'D', 'E', 'F'));
  EXPECT_EQ(posted[2].bad, 1);
  // A reset starts a new search.
  ale_reset_receiver();
  EXPECT_FALSE(fsk_is_word_synced(fsk_state()));
  play(s, {1, 1, 1, 1}, {true, true, true, true});
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted[3].word, w);
}

TEST_F(WordRxDirect, TheWindowOfHighestQualityWins) {
  struct Case {
    std::array<float, 4> quality;
    std::array<bool, 4> carries;
    int expected_phase;
  };
  const Case cases[] = {
      {{0.5f, 2.0f, 3.5f, 0.1f}, {false, true, true, false}, 32},
      {{0.5f, 2.0f, 2.0f, 0.1f}, {false, true, true, false}, 16},  // equal: the lower window
      {{0.0f, 0.0f, 0.0f, 0.0f}, {true, true, true, true}, 0},     // none above 0: window 0
  };
  for (const Case& c : cases) {
    ale_reset_receiver();
    play(symbols_of(ale_make_word(2, 'A', 'B', 'C')), c.quality, c.carries);
    EXPECT_TRUE(fsk_is_word_synced(fsk_state()));
    EXPECT_EQ(fsk_get_symbol_phase(fsk_state()), c.expected_phase);
  }
  // Only window 3 carries the word but window 0 is louder and no candidate: no sync at all
  // when window 0 is chosen for lack of quality.
  ale_reset_receiver();
  posted.clear();
  play(symbols_of(ale_make_word(2, 'A', 'B', 'C')), {0, 0, 0, 0}, {false, false, false, true});
  EXPECT_TRUE(posted.empty());
}

// Under linking protection (whose clear row reads these words): a window read the frame's first
// word a few symbols early, its first copy cut by the start of the transmission (copies that
// disagree in places); a window that reads it in step follows. The word in step begins the
// frame, and the frame's next word is read: taken at the early window, the next word would be
// read out of step and the protected frame lost.
TEST_F(WordRxDirect, AWordReadInStepWinsOverAnEarlyReadingOfIt) {
  db_open();
  db_enable_lp();
  lp_init();
  const AleWord first = ale_make_word(ALE_TO, 'A', 'B', 'C'), second = ale_make_word(ALE_TIS, 'D', 'E', 'F');
  std::vector<uint8_t> early = symbols_of(first);
  for (int bit = 0; bit < 4; ++bit) early[static_cast<std::size_t>(bit / 3)] ^= static_cast<uint8_t>(4 >> (bit % 3));
  std::vector<uint8_t> in_step = {0, 0};
  for (AleWord w : {first, second}) {
    const auto s = symbols_of(w);
    in_step.insert(in_step.end(), s.begin(), s.end());
  }
  early.resize(in_step.size(), 0);  // out of step after the first word: nothing it reads
  const float q[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i < in_step.size(); ++i) {
    const int sy[4] = {in_step[i], 0, 0, early[i]};
    step(sy, q);
  }
  ASSERT_EQ(posted.size(), 2u) << posted[0].vote_disagreements;
  EXPECT_EQ(posted[0].word, first);
  EXPECT_EQ(posted[0].vote_disagreements, 0);
  EXPECT_EQ(posted[1].word, second);
  EXPECT_EQ(posted[1].bad, 0);
  EXPECT_EQ(fsk_get_symbol_phase(fsk_state()), 0);
}

// Under linking protection: a window at the symbols' edges (its place's tone energy little more
// than half the best place's) reads the frame's first word a symbol before the window inside
// the symbols does; at the edges the next words straddle the symbols. The window inside them
// begins the frame and reads the next word; a word read at the edges alone still begins it.
TEST_F(WordRxDirect, AWordReadInsideTheSymbolsWinsOverAReadingAtTheirEdges) {
  db_open();
  db_enable_lp();
  lp_init();
  const AleWord first = ale_make_word(ALE_TO, 'A', 'B', 'C'), second = ale_make_word(ALE_TIS, 'D', 'E', 'F');
  std::vector<uint8_t> inside = {0};  // a symbol later
  for (AleWord w : {first, second}) {
    const auto s = symbols_of(w);
    inside.insert(inside.end(), s.begin(), s.end());
  }
  std::vector<uint8_t> edge = symbols_of(first);
  edge.resize(inside.size(), 0);
  const float q[4] = {0.8f, 1.0f, 0.8f, 0.55f};
  for (const bool inside_reads : {true, false}) {
    ale_reset_receiver();
    posted.clear();
    for (std::size_t i = 0; i < inside.size(); ++i) {
      const int sy[4] = {0, inside_reads ? inside[i] : 0, 0, edge[i]};
      step(sy, q);
    }
    ASSERT_GE(posted.size(), 1u) << inside_reads;
    EXPECT_EQ(posted[0].word, first) << inside_reads;
    EXPECT_EQ(fsk_get_symbol_phase(fsk_state()), inside_reads ? 16 : 48);
    if (inside_reads) {
      ASSERT_EQ(posted.size(), 2u);
      EXPECT_EQ(posted[1].word, second);
      EXPECT_EQ(posted[1].bad, 0);
    }
  }
}

// A word read only with disagreeing copies still begins the frame, a few symbols later under
// linking protection, and the frame's next word is read in step.
TEST_F(WordRxDirect, AWordWithDisagreeingCopiesAloneBeginsTheFrame) {
  db_open();
  db_enable_lp();
  lp_init();
  const AleWord first = ale_make_word(ALE_TO, 'A', 'B', 'C'), second = ale_make_word(ALE_TIS, 'D', 'E', 'F');
  std::vector<uint8_t> syms = symbols_of(first);
  for (int bit = 0; bit < 4; ++bit) syms[static_cast<std::size_t>(bit / 3)] ^= static_cast<uint8_t>(4 >> (bit % 3));
  const auto s = symbols_of(second);
  syms.insert(syms.end(), s.begin(), s.end());
  play(syms, {1, 1, 1, 1}, {false, true, false, false});
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].word, first);
  EXPECT_EQ(posted[0].vote_disagreements, 4);
  EXPECT_EQ(posted[1].word, second);
  EXPECT_EQ(posted[1].vote_disagreements, 0);
}

// A word whose copies disagree beyond a synchronisation's limit (its vote still right) begins a
// frame only when the link awaits that very word, and then within the limit of the words inside
// a frame; without linking protection.
TEST_F(WordRxDirect, AnAwaitedWordBeginsTheFrameAtTheLimitsOfAFramesWords) {
  db_open();
  const AleWord word = ale_make_word(ALE_TIS, 'A', 'B', 'C'), other = ale_make_word(ALE_TIS, 'A', 'B', 'D');
  struct Case {
    const char* what;
    int disagreements;  // places of the first copy flipped
    AleWord awaited;
    bool lp;
    bool begins;
  } cases[] = {
      {"nothing awaited", 15, 0, false, false},
      {"the word awaited", 15, word, false, true},
      {"another word awaited", 15, other, false, false},
      {"beyond a frame's limit", 31, word, false, false},
      {"under linking protection", 15, word, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.lp) {
      db_enable_lp();
      lp_init();
    } else {
      db_disable_lp();
    }
    ale_reset_receiver();
    posted.clear();
    ale_word_set_awaited(c.awaited, 0);
    std::vector<uint8_t> syms = symbols_of(word);
    for (int bit = 0; bit < c.disagreements; ++bit)
      syms[static_cast<std::size_t>(bit / 3)] ^= static_cast<uint8_t>(4 >> (bit % 3));
    play(syms, {1, 1, 1, 1}, {false, true, false, false});
    ASSERT_EQ(posted.size(), c.begins ? 1u : 0u);
    if (c.begins) {
      EXPECT_EQ(posted[0].word, word);
      EXPECT_EQ(posted[0].vote_disagreements, c.disagreements);
      EXPECT_EQ(posted[0].bad, 0);
    }
    play(std::vector<uint8_t>(ALE_WORD_SYMBOLS, 0), {0, 0, 0, 0}, {false, false, false, false});
  }
  ale_word_set_awaited(0, 0);
}

// AQC-ALE words: the top two bits of the first character are equal.
constexpr AleWord kAqcFrom = ale_make_word(ALE_FROM, 0x12, 0x34, 0x56);

TEST_F(WordRxDirect, AqcBurstAfterFromIsSkippedOnce) {
  db_set_aqc_mode(1);
  const std::array<bool, 4> all{true, true, true, true};
  play(symbols_of(kAqcFrom), {1, 1, 1, 1}, all);  // FROM: sync
  EXPECT_EQ(aqc_rx_word_is_aqc(), 1);
  ASSERT_EQ(posted.size(), 1u);
  // A 7-symbol burst delays the next word; it is decoded once the burst has passed.
  play(std::vector<uint8_t>(7, 5), {1, 1, 1, 1}, all);
  play(symbols_of(ale_make_word(5, 'X', 'Y', 'Z')), {1, 1, 1, 1}, all);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[1].word, ale_make_word(5, 'X', 'Y', 'Z'));
  EXPECT_EQ(posted[1].bad, 0);
  // The same after a word that is not FROM: the bad word is posted as it is.
  play(std::vector<uint8_t>(7, 5), {1, 1, 1, 1}, all);
  play(symbols_of(ale_make_word(5, 'X', 'Y', 'Z')), {1, 1, 1, 1}, all);
  ASSERT_GE(posted.size(), 3u);
  EXPECT_EQ(posted[2].bad, 1);
}

TEST_F(WordRxDirect, SecondBadWordAfterFromIsPostedBad) {
  db_set_aqc_mode(1);
  const std::array<bool, 4> all{true, true, true, true};
  play(symbols_of(kAqcFrom), {1, 1, 1, 1}, all);
  play(std::vector<uint8_t>(ALE_WORD_SYMBOLS + 7, 5), {1, 1, 1, 1}, all);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[1].bad, 1);
}

// The repetition pattern that pauses a scan: bits equal to those one copy back, among bits
// received since the last reset only (a reset leaves zeros behind, which noise symbols of zero
// bits would otherwise repeat).
// The three copies' vote and the Golay decode of one window, with bits flipped at chosen
// places of chosen copies: across the places' groups of sixteen, at the first and last voted
// places of each half, and at the stuff bit, which no vote reads.
TEST(WordRxWindow, VotesAndDecodesTheThreeCopies) {
  struct Flip {
    int copy, place;
  };
  struct Case {
    std::vector<Flip> flips;
    int disagreements, golay_errors;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{{1, 0}}, 1, 0},
      {{{0, 15}, {2, 16}, {1, 31}, {0, 32}}, 4, 0},
      {{{1, 0}, {2, 0}}, 1, 1},
      {{{0, 47}, {2, 47}}, 1, 1},
      {{{0, 0}, {1, 0}, {1, 16}, {2, 16}, {0, 46}, {2, 46}}, 3, 3},
      {{{0, 48}, {1, 48}, {2, 48}}, 0, 0},
  };
  const AleWord word = ale_make_word(2, 'K', '7', 'Q');
  std::vector<uint8_t> symbols(ALE_WORD_SYMBOLS);
  ale_encode_word_symbols(word, symbols.data());
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    AleRxWindow w;
    for (uint8_t s : symbols) ale_rx_window_push(w, s, 1.0f);
    for (const Flip& f : cases[c].flips) w.bits[static_cast<std::size_t>(f.copy * 49 + f.place)] ^= 1;
    EXPECT_EQ(ale_rx_window_evaluate(w), cases[c].golay_errors) << c;
    EXPECT_EQ(w.vote_disagreements, cases[c].disagreements) << c;
    EXPECT_EQ(w.golay_errors, cases[c].golay_errors) << c;
    EXPECT_EQ(w.word_a, word) << c;
  }
}

TEST_F(WordRxDirect, SyncPatternSeenOnlyInReceivedBits) {
  const auto word = symbols_of(ale_make_word(2, 'A', 'B', 'C'));
  // Noise symbols whose newest sixteen bits happen to equal those one copy back, as noise's do
  // in about one dwell of three hundred: too few to be a word's copies.
  std::vector<uint8_t> bits(ALE_WORD_BITS);
  std::mt19937 random(3);
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(random() & 1);
  for (std::size_t i = bits.size() - 16; i < bits.size(); ++i) bits[i] = bits[i - 49];
  bits[bits.size() - 17] = static_cast<uint8_t>(1 - bits[bits.size() - 17 - 49]);
  std::vector<uint8_t> chance;
  for (std::size_t i = 0; i < bits.size(); i += 3)
    chance.push_back(static_cast<uint8_t>(bits[i] << 2 | bits[i + 1] << 1 | bits[i + 2]));
  const struct {
    const char* name;
    std::vector<uint8_t> symbols;
    bool seen;
  } cases[] = {
      {"a word's first 25 symbols", std::vector<uint8_t>(word.begin(), word.begin() + 25), true},
      {"noise repeating sixteen bits one copy back", chance, false},
      {"one zero symbol after a reset", {0}, false},
      {"zero symbols short of a copy and the pattern", std::vector<uint8_t>(24, 0), false},
  };
  for (const auto& c : cases) {
    ale_reset_receiver();
    (void)ale_rx_sync_seen();
    play(c.symbols, {1, 1, 1, 1}, {true, true, true, true});
    EXPECT_EQ(ale_rx_sync_seen(), c.seen) << c.name;
    EXPECT_FALSE(ale_rx_sync_seen()) << c.name << ": read once";
  }
}

// Plain noise (random symbols) through dwells of half a second, each after a reset: the pattern
// shows in none of them (each would pause the scan for a second).
TEST_F(WordRxDirect, NoiseDoesNotShowTheSyncPattern) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> symbol(0, 7);
  constexpr int kDwells = 3000, kDwellSymbols = 62;
  int seen = 0;
  for (int d = 0; d < kDwells; ++d) {
    ale_reset_receiver();
    for (int i = 0; i < kDwellSymbols; ++i) {
      const int sy[4] = {symbol(random), symbol(random), symbol(random), symbol(random)};
      const float q[4] = {1, 1, 1, 1};
      step(sy, q);
    }
    if (ale_rx_sync_seen()) ++seen;
  }
  EXPECT_EQ(seen, 0) << seen << " of " << kDwells;
}

// Words through the modulator, the demodulator and the word receiver at 8 kHz.
class WordLoopback : public WordStationTest {
 protected:
  std::vector<SimRxWord> receive(const std::vector<float>& audio) {
    std::vector<SimRxWord> words;
    SimFskReceiver rx;
    const auto on_word = [&](const SimRxWord& w) {
      words.push_back(w);
      if (w.record.bad) ale_reset_receiver();  // a bad word ends the frame
    };
    sim_fsk_receive(rx, audio.data(), static_cast<int>(audio.size()), on_word);
    return words;
  }
};

TEST_F(WordLoopback, RandomWordsWithCorrectableErrorsAndRandomPhase) {
  std::mt19937 rng(12345);
  const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@?";
  for (int trial = 0; trial < 4; ++trial) {
    ale_reset_receiver();
    std::vector<float> audio(rng() % 700, 0.0f);  // leading silence: any symbol phase
    std::vector<AleWord> sent;
    for (int i = 0; i < 6; ++i) {
      const AleWord w = ale_make_word(rng() % 8, kChars[rng() % 38], kChars[rng() % 38], kChars[rng() % 38]);
      sent.push_back(w);
      uint8_t sym[ALE_WORD_SYMBOLS];
      ale_encode_word_symbols(w, sym);
      // Up to three bit errors per copy, never two at the same position of the 49-bit word,
      // so the 2-of-3 vote corrects all of them (at most 9 disagreements: within the
      // sync vote threshold of 10).
      std::vector<int> used;
      for (int copy = 0; copy < 3; ++copy) {
        for (int e = 0, n = static_cast<int>(rng() % 4); e < n; ++e) {
          int pos;
          do pos = static_cast<int>(rng() % 49);
          while (std::find(used.begin(), used.end(), pos) != used.end());
          used.push_back(pos);
          const int bit = copy * 49 + pos;
          sym[bit / 3] ^= static_cast<uint8_t>(4 >> (bit % 3));
        }
      }
      sim_fsk_modulate(sym, ALE_WORD_SYMBOLS, FSK_SAMPLE_RATE, 0.5f, audio);
    }
    audio.insert(audio.end(), 4000, 0.0f);
    std::vector<AleWord> got;
    for (const SimRxWord& w : receive(audio))
      if (!w.record.bad) got.push_back(w.record.word);
    EXPECT_EQ(got, sent) << "trial " << trial;
  }
}

// Errors the vote cannot mend (the same bit wrong in two copies) leave the correction to the
// Golay code: such a word synchronises only once the sync error threshold allows it.
TEST_F(WordLoopback, VoteDefeatingErrorsNeedTheSyncErrorThreshold) {
  struct Case {
    int sync_errors;
    bool synchronises;
  };
  for (const Case c : {Case{0, false}, Case{3, true}}) {
    db_set_sync_errors(c.sync_errors);
    ale_reset_receiver();
    const AleWord w = ale_make_word(ALE_TO, 'K', '7', 'Q');
    uint8_t sym[ALE_WORD_SYMBOLS];
    ale_encode_word_symbols(w, sym);
    // Data bit 5 of the first code word (position 10) and check bit 2 of the second
    // (position 43), each wrong in copies 0 and 1.
    for (int pos : {10, 43})
      for (int copy : {0, 1}) sym[(copy * 49 + pos) / 3] ^= static_cast<uint8_t>(4 >> ((copy * 49 + pos) % 3));
    std::vector<float> audio(333, 0.0f);
    sim_fsk_modulate(sym, ALE_WORD_SYMBOLS, FSK_SAMPLE_RATE, 0.5f, audio);
    audio.insert(audio.end(), 1000, 0.0f);
    const std::vector<SimRxWord> got = receive(audio);
    SCOPED_TRACE(c.sync_errors);
    if (!c.synchronises) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].record.word, w);
    EXPECT_EQ(got[0].record.golay_errors, 1);
    EXPECT_EQ(got[0].record.vote_disagreements, 2);
    EXPECT_EQ(got[0].record.bad, 0);
  }
}

// Two demodulators, each with its own word receiver, fed different signals block by block in
// turn: each decodes only its own words and takes its own timing phase; the station's own
// demodulator is left alone.
TEST_F(WordLoopback, TwoDemodulatorsSideBySideDecodeTheirOwnWords) {
  struct Receiver {
    FskState fsk;
    SoundCardRxHooks hooks;
    WordRxState words;
    std::vector<int16_t> pcm;
    std::vector<AleWord> got;
  };
  auto rx = std::make_unique<Receiver[]>(2);
  const std::vector<AleWord> sent[2] = {
      {ale_make_word(ALE_TO, 'A', 'B', 'C'), ale_make_word(ALE_TIS, 'D', 'E', 'F')},
      {ale_make_word(ALE_TO, 'K', '7', 'Q'), ale_make_word(ALE_TWAS, 'X', 'Y', 'Z'),
       ale_make_word(ALE_DATA, 'R', 'S', 'T')}};
  const int lead_in[2] = {0, 1000};  // samples of silence: the words take different phases
  for (int k = 0; k < 2; ++k) {
    Receiver& r = rx[k];
    fsk_init(r.fsk);
    r.hooks.symbol = [&r](const FskSymbol& y) { ale_rx_take_symbol(r.words, r.fsk, y); };
    std::vector<float> audio(lead_in[k], 0.0f);
    sim_fsk_modulate_words(sent[k], FSK_SAMPLE_RATE, 0.5f, audio);
    audio.insert(audio.end(), 2 * ALE_WORD_SYMBOLS * FSK_SYMBOL_SAMPLES, 0.0f);
    for (float x : audio) r.pcm.push_back(static_cast<int16_t>(std::lround(x * 16383)));
  }
  for (std::size_t i = 0; i < std::max(rx[0].pcm.size(), rx[1].pcm.size()); i += FSK_SYMBOL_SAMPLES) {
    for (int k = 0; k < 2; ++k) {
      Receiver& r = rx[k];
      if (i >= r.pcm.size()) continue;
      snd_fsk_rx_block(r.fsk, r.hooks, &r.pcm[i], static_cast<int>(std::min<std::size_t>(FSK_SYMBOL_SAMPLES, r.pcm.size() - i)));
      EngineEvent e;
      while (engine_queue_take_event(&e))
        if (e.event == EV_ALE_WORD && !e.record.bad) r.got.push_back(e.record.word);
    }
  }
  EXPECT_EQ(rx[0].got, sent[0]);
  EXPECT_EQ(rx[1].got, sent[1]);
  EXPECT_NE(fsk_get_symbol_phase(rx[0].fsk), fsk_get_symbol_phase(rx[1].fsk));
  EXPECT_FALSE(fsk_is_word_synced(fsk_state()));
}

}  // namespace
}  // namespace vesk::test
