// Sequence decisions for the uncoded 8-PSK mode: the equaliser's feedback weights stand for the
// channel's echo of the symbols before, and a Viterbi search over the last symbol's eight values
// (older symbols from each path's own history) picks the data symbols of a run between known
// symbols as a sequence. A symbol-by-symbol decision throws away the energy the transmit
// pulse leaves in the symbols after it; the search adds it back.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "modem/serial_tone/m110_equalizer.h"

namespace vesk {

class M110SequenceDetector {
 public:
  static constexpr int kStates = 8;
  static constexpr int kMemory = M110Equalizer::kFeedback;

  // A run starts after known symbols: `feedback` is the equaliser's feedback register (the
  // references of the last kMemory symbols, newest first).
  void start(const M110Complex* feedback);
  // The equaliser's output `y` for the next symbol, with the feedback weights and register it
  // was formed with, and the symbol's reference points: eight for a data symbol, one for a known
  // symbol.
  void add(M110Complex y, const M110Complex* weights, const M110Complex* feedback, const M110Complex* points, int count);
  // The best path's point (index into the points given) for each data symbol since start().
  const std::vector<uint8_t>& decide();

 private:
  struct Path {
    float metric;
    std::array<M110Complex, kMemory> history;  // newest first
  };
  std::array<Path, kStates> paths_{}, next_{};
  int states_ = 1;
  // Per symbol: the predecessor of each state, and whether it was a data symbol.
  std::vector<std::array<uint8_t, kStates>> from_;
  std::vector<uint8_t> data_;
  std::vector<uint8_t> decided_;
};

}  // namespace vesk
