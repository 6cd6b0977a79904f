// Captured samples on their way to the owner's input buffers. A device captures in pieces of
// its own size (an ALSA period, a sound server's fragment); they wait here and are re-chunked
// into the owner's buffers in order, each filled before the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/audio.h"

namespace vesk {

// The device's line when captured samples had to be dropped.
inline constexpr const char* kCaptureOverrunLine = "input overrun: no free buffer, audio lost";

class CaptureBacklog {
 public:
  // Captured samples wait this long for the owner's next buffer before they are lost.
  static constexpr std::size_t kLimitFrames = 2 * kAudioRate;

  // Adds what was captured (`samples` null: a hole in the capture, taken as silence). Beyond
  // the limit the oldest samples are dropped; true the first time that happens since a buffer
  // last took some, so that the device tells it once.
  bool add(const int16_t* samples, std::size_t count);
  // Fills the buffers of `fifo` from what waits, front first; each one filled leaves `fifo`
  // and is appended to `done`.
  void fill(std::deque<AudioBuffer*>& fifo, std::vector<AudioBuffer*>& done);
  std::size_t size() const { return samples_.size(); }
  void clear();

 private:
  std::deque<int16_t> samples_;
  bool overrun_told_ = false;
};

}  // namespace vesk
