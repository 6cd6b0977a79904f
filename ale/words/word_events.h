// The events the word layer posts to the engine (a received word, a transmit underrun, a
// frame's begin and end), through its hook (WordQueueHooks::post_event). Their numbers are
// named with all the others in db/event_numbers.h.
#pragma once

#include <array>
#include <cstdint>

#include "ale/words/ale_word.h"
#include "db/event_numbers.h"

namespace vesk {

inline constexpr int ALE_WORD_BITS = 147;         // 49 coded bits, three times
inline constexpr int ALE_EVENT_QUEUE_SIZE = 20;   // received-word and transmit events queued at most

// A received word as the word receiver reports it.
struct RxWordRecord {
  AleWord word = 0;               // the decoded AleWord, after linking protection
  int vote_disagreements = 0;     // 0-48
  int golay_errors = 0;           // 0-4
  double sinad = 0;               // mean signal quality of the word's 147 symbols
  int bad = 0;                    // beyond the frame-word error or vote limits
  AleWord corrected_previous = 0; // linking protection's reading of the previous word, when it changed
  std::array<uint8_t, ALE_WORD_BITS> raw_bits{};
};

// A word-layer event: EV_ALE_WORD, EV_ALE_TX_UNDERUN, a frame begin or EV_RX_FRAME_END.
struct EngineEvent {
  int event = 0;
  RxWordRecord record;
};

}  // namespace vesk
