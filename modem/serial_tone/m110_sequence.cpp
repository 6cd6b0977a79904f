// Sequence decisions of the uncoded 8-PSK mode.
#include "modem/serial_tone/m110_sequence.h"

#include <algorithm>

namespace vesk {

// Starts with a single state whose history is the equaliser's feedback register, so every path
// grows from the known symbols before the run; the traceback records of any earlier run are
// dropped.
void M110SequenceDetector::start(const M110Complex* feedback) {
  states_ = 1;
  paths_[0].metric = 0;
  std::copy(feedback, feedback + kMemory, paths_[0].history.begin());
  from_.clear();
  data_.clear();
}

// Each state's output is y corrected by the feedback weights times the difference between that
// path's own history and the register y was formed with. Each of the `count` points then keeps
// only its best predecessor, so states_ becomes count, and a known symbol (count 1) merges all
// paths into one.
void M110SequenceDetector::add(M110Complex y, const M110Complex* weights, const M110Complex* feedback,
                               const M110Complex* points, int count) {
  // The output each path's own history would have given.
  std::array<M110Complex, kStates> out;
  for (int s = 0; s < states_; ++s) {
    M110Complex v = y;
    const auto& h = paths_[static_cast<std::size_t>(s)].history;
    for (int k = 0; k < kMemory; ++k) v += weights[k] * (h[static_cast<std::size_t>(k)] - feedback[k]);
    out[static_cast<std::size_t>(s)] = v;
  }
  std::array<uint8_t, kStates> from{};
  for (int c = 0; c < count; ++c) {
    float best = 0;
    int arg = -1;
    for (int s = 0; s < states_; ++s) {
      const float m = paths_[static_cast<std::size_t>(s)].metric + std::norm(out[static_cast<std::size_t>(s)] - points[c]);
      // `arg < 0` takes the first state, so ties go to the lowest index.
      if (arg < 0 || m < best) {
        best = m;
        arg = s;
      }
    }
    Path& p = next_[static_cast<std::size_t>(c)];
    const Path& q = paths_[static_cast<std::size_t>(arg)];
    p.metric = best;
    p.history[0] = points[c];
    // The new history is the chosen point, then the predecessor's history one place older; its
    // oldest entry drops out.
    std::copy(q.history.begin(), q.history.end() - 1, p.history.begin() + 1);
    from[static_cast<std::size_t>(c)] = static_cast<uint8_t>(arg);
  }
  std::swap(paths_, next_);
  states_ = count;
  from_.push_back(from);
  data_.push_back(count > 1 ? 1 : 0);
}

// Traces back from the state with the smallest metric, recording the state index (the point index)
// at each data symbol and stepping through from_ to its predecessor. Known symbols are passed
// over, and the indices come out newest first, hence the reverse. With nothing added since
// start(), the result is empty.
const std::vector<uint8_t>& M110SequenceDetector::decide() {
  int state = 0;
  for (int s = 1; s < states_; ++s)
    if (paths_[static_cast<std::size_t>(s)].metric < paths_[static_cast<std::size_t>(state)].metric) state = s;
  decided_.clear();
  for (std::size_t n = from_.size(); n-- > 0;) {
    if (data_[n]) decided_.push_back(static_cast<uint8_t>(state));
    state = from_[n][static_cast<std::size_t>(state)];
  }
  std::reverse(decided_.begin(), decided_.end());
  return decided_;
}

}  // namespace vesk
