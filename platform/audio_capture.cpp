/*
 * Holds captured samples in one queue until the owner's buffers take them. add appends samples, or
 * silence for a null pointer, and trims the queue to the newest kLimitFrames. fill copies from the
 * queue's front into the fifo's front buffer.
 */
#include "platform/audio_capture.h"

#include <algorithm>

namespace vesk {

bool CaptureBacklog::add(const int16_t* samples, std::size_t count) {
  if (samples != nullptr)
    samples_.insert(samples_.end(), samples, samples + count);
  else
    samples_.insert(samples_.end(), count, int16_t{0});
  if (samples_.size() <= kLimitFrames) return false;
  // Keeps only the newest kLimitFrames: with 300 frames over the limit, the oldest 300 go.
  samples_.erase(samples_.begin(), samples_.end() - static_cast<std::ptrdiff_t>(kLimitFrames));
  const bool first = !overrun_told_;
  overrun_told_ = true;
  return first;
}

void CaptureBacklog::fill(std::deque<AudioBuffer*>& fifo, std::vector<AudioBuffer*>& done) {
  while (!samples_.empty() && !fifo.empty()) {
    // A buffer taking samples re-arms the once-only overrun report.
    overrun_told_ = false;
    AudioBuffer* b = fifo.front();
    // Bounded by both what waits and the buffer's room: capacity 1000 with 400 frames takes at
    // most 600.
    const std::size_t n = std::min(samples_.size(), static_cast<std::size_t>(b->capacity - b->frames));
    std::copy_n(samples_.begin(), n, b->samples + b->frames);
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(n));
    b->frames += static_cast<int>(n);
    if (b->frames >= b->capacity) {
      done.push_back(b);
      fifo.pop_front();
    }
  }
}

void CaptureBacklog::clear() {
  samples_.clear();
  overrun_told_ = false;
}

}  // namespace vesk
