// Serial-tone receiver: the preamble search. Each 200 ms block, the window (three blocks at
// 4,800 Hz, two samples per symbol) is searched for a preamble segment's sync in three frequency
// branches (0 and +-50 Hz); where one stands out, its fine frequency is estimated and checked for
// coherence, and the segment's mode (D1, D2) and count are read over the channel's paths. The
// sync metric of every position is kept for this block and the one before, and summed over the
// segments of a preamble under way, which tells where the channel's paths lie.
#pragma once

#include <array>

#include "modem/serial_tone/m110_tables.h"

namespace vesk {

// A preamble segment found in the window.
struct M110SegmentFound {
  bool found = false;
  int position = 0, mode = 0, count = 0, branch = 0;
  float frequency = 0, peak = 0;
};

class M110PreambleSearch {
 public:
  // Sync positions searched: the window's samples 16 .. 975.
  static constexpr int kFirstPosition = 16;
  static constexpr int kPositions = 960;
  // The window's samples that syncs are searched in (the last position's last sync symbol).
  static constexpr int kSearched = kFirstPosition + kPositions - 1 + 64 * 8 + 2 * 31 + 1;

  // The segment whose sync stands out in `window` (2,880 samples), if any.
  M110SegmentFound find(const M110Complex* window);
  // The summed sync metric restarts from this block's and the last block's in `branch` (the two
  // segments that agreed), or adds this block's.
  void start_sum(int branch);
  void add_to_sum(int branch);
  // The summed metric at position index `i` (0 .. kPositions - 1).
  float summed(int i) const { return metric_sum_[static_cast<std::size_t>(i)]; }
  int channel_centre() const;

 private:
  float sync_frequency(const M110Complex* window, int position, int branch, float* coherence) const;
  void read_mode_and_count(const M110Complex* window, int branch, M110SegmentFound* f) const;
  void sync_metrics(int branch, float* out);
  // Whether position p's correlations in this branch can be taken from the last search's at
  // p + 960 (the window moved on by one block since): the samples they read are the same bits.
  void mark_reusable(int branch);

  // Scratch: a frequency branch of the window, its real and imaginary parts apart, and each
  // sample's parts times the 8-PSK diagonal, added (re + im) and subtracted (im - re); padded
  // to whole registers of four.
  static constexpr int kSplit = (kSearched + 3) / 4 * 4;
  std::array<float, kSplit> split_re_{}, split_im_{}, split_sum_{}, split_diff_{};
  // The correlation power of each of the sync's symbol values (of eight a preamble symbol may
  // take) over the positions its symbols fall on, per branch, as the last search left them,
  // and the branch's split window they were worked out from.
  std::array<std::array<std::array<float, kPositions + 64 * 8>, 8>, 3> powers_{};
  std::array<std::array<float, kSplit>, 3> last_re_{}, last_im_{};
  // Scratch: per position of the window's first kReusable, whether its powers can be reused.
  static constexpr int kReusable = kSearched - 960;
  std::array<bool, kReusable> reusable_{};
  // Sync metric per branch, per position, of this block and of the previous one.
  std::array<std::array<float, kPositions>, 3> metric_now_{}, metric_prev_{};
  std::array<float, kPositions> metric_sum_{};  // summed over the preamble's segments
};

}  // namespace vesk
