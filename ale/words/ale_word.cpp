/*
 * Holds the receive-side word tests and the exchange state they read, kept in the station's
 * AleWordState. The link state writes the exchange flags and the awaited reply words.
 * ale_word_acceptable admits a word by its characters and by the AQC-ALE pattern, then records
 * whether it was taken as AQC-ALE, which the admission of the next word reads back.
 */
#include "ale/words/ale_word.h"

#include "db/ale_chars.h"
#include "db/options.h"
#include "platform/station.h"

namespace vesk {

namespace {

AleWordState& word_state() { return station().state<AleWordState>(); }

// AQC-ALE switch of the options.
bool aqc_enabled() { return db_get_aqc_mode() != 0; }

}  // namespace

AleWordState& ale_word_state() { return word_state(); }

void ale_word_set_exchange(bool normal_exchange, bool aqc_exchange, bool sounding, bool alternate) {
  AleWordState& st = word_state();
  st.normal_exchange.store(normal_exchange ? 1 : 0, std::memory_order_relaxed);
  st.aqc_exchange.store(aqc_exchange ? 1 : 0, std::memory_order_relaxed);
  st.sounding.store(sounding ? 1 : 0, std::memory_order_relaxed);
  st.alternate.store(alternate ? 1 : 0);
}

void ale_word_set_awaited(AleWord first, AleWord second) {
  AleWordState& st = word_state();
  // Masking to 24 bits strips any transmit-side tag in bits 24-26, so a stored word can equal a
  // received word, whose tag bits are 0.
  st.awaited[0].store(first & kAleWordBits, std::memory_order_relaxed);
  st.awaited[1].store(second & kAleWordBits, std::memory_order_relaxed);
}

bool ale_word_awaited(AleWord word) {
  const AleWordState& st = word_state();
  const AleWord w = word & kAleWordBits;
  for (const std::atomic<uint32_t>& a : st.awaited) {
    const uint32_t v = a.load(std::memory_order_relaxed);
    // A zero slot means nothing is awaited, so a received word of all zero bits never counts as
    // awaited.
    if (v != 0 && v == w) return true;
  }
  return false;
}

bool ale_word_awaited_any() {
  const AleWordState& st = word_state();
  return st.awaited[0].load(std::memory_order_relaxed) != 0 || st.awaited[1].load(std::memory_order_relaxed) != 0;
}

bool ale_word_alternate_signalling() { return word_state().alternate.load() != 0; }

int ale_aqc_transmission() {
  const AleWordState& st = word_state();
  if (st.aqc_exchange.load(std::memory_order_relaxed) != 0) return 1;
  // The result is 1 during an AQC-ALE exchange; otherwise it is 1 only for a sounding while the
  // AQC-ALE option is on.
  return st.sounding.load(std::memory_order_relaxed) != 0 && aqc_enabled() ? 1 : 0;
}

bool ale_word_admissible(AleWord word, bool* aqc) {
  *aqc = false;
  if (ale_char_in_38set(ale_word_char1(word)) && ale_char_in_38set(ale_word_char2(word)) &&
      ale_char_in_38set(ale_word_char3(word)))
    return true;
  // A word that fails the basic-38 test and lacks the pattern (bits 20 and 19 differ) is refused.
  if (!ale_word_aqc_pattern(word)) return false;
  if (!aqc_enabled()) return true;
  // A call or link in AQC-ALE signalling takes AQC-ALE words too: its answers are AQC-ALE,
  // whatever was heard before it.
  const AleWordState& st = word_state();
  // A 141A exchange under way refuses an AQC-ALE word unless the last accepted word was AQC-ALE.
  // For example, normal_exchange 1 with last_word_aqc 0 refuses the word, while an idle engine
  // (normal_exchange 0) takes it as AQC-ALE.
  if (st.normal_exchange.load(std::memory_order_relaxed) != 0 && st.last_word_aqc.load(std::memory_order_relaxed) == 0)
    return false;
  *aqc = true;
  return true;
}

bool ale_word_acceptable(AleWord word) {
  bool aqc = false;
  if (!ale_word_admissible(word, &aqc)) return false;
  // The word's kind is recorded only when the word is admitted; a refused word leaves
  // last_word_aqc as it was.
  word_state().last_word_aqc.store(aqc ? 1 : 0, std::memory_order_relaxed);
  return true;
}

int aqc_rx_word_is_aqc() { return word_state().last_word_aqc.load(std::memory_order_relaxed); }

bool ale_text_word_valid(AleWord word) {
  const uint32_t type = ale_word_type(word);
  if (type != ALE_DATA && type != ALE_REP && type != ALE_CMD) return false;
  return ale_char_in_64set(ale_word_char1(word)) && ale_char_in_64set(ale_word_char2(word)) &&
         ale_char_in_64set(ale_word_char3(word));
}

bool ale_is_check_word(AleWord word) {
  const int c1 = ale_word_char1(word);
  // Only a CMD word whose first character lies between 120 and 123 inclusive counts.
  return ale_word_type(word) == ALE_CMD && c1 >= 120 && c1 <= 123;
}

}  // namespace vesk
