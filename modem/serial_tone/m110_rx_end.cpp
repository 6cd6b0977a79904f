// Serial-tone receiver: decoded bits to bytes, the end-of-message pattern held back and judged.
#include "modem/serial_tone/m110_rx.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "modem/serial_tone/m110_rx_parts.h"

namespace vesk {

using namespace m110_rx;

void M110Receiver::deliver(int bit) {
  if (skip_ > 0) {
    --skip_;
    return;
  }
  pending_.push_back(static_cast<uint8_t>(bit));
}

// With the end-of-message pattern switched on, the last 32 bits are held back until the next
// bit shows they are not the pattern, so no bit of the pattern reaches the bytes. The pattern
// is taken with up to three bits wrong, and the bits after it are held while they look like
// the flush: zeros, with 1 bits in at most a quarter of them beyond the first eight (a fade or
// a poor channel puts bursts of wrong bits into the flush, and a single one used to turn the
// whole end into data), and no second pattern, overlapping it or after it. Data shows itself
// within a few dozen bits: the held bits then go on as data. (The pattern's first 15 bits are its
// last 15: data ending in 17 bits that match its first 17 within the errors taken read as the
// pattern there, one message in 160, and without the overlapping pattern counted as a second one
// the message lost its last 17 bits.)
void M110Receiver::feed(int bit) {
  if (!config_.end_on_eom) {
    put_bit(bit);
    return;
  }
  if (eom_seen_) {
    after_eom_.push_back(static_cast<uint8_t>(bit));
    after_ones_ += bit;
    after_window_ = after_window_ << 1 | static_cast<uint32_t>(bit);
    const bool pattern_again = is_pattern(after_window_);
    if (!pattern_again && flush_like(after_ones_, after_eom_.size())) return;
    release_eom();
    return;
  }
  const bool full = held_bits_ == 32;
  const int oldest = static_cast<int>(held_ >> 31);
  held_ = held_ << 1 | static_cast<uint32_t>(bit);
  if (!full) ++held_bits_;
  if (full) {
    flush_stash();
    if (!ended_in_block_) put_bit(oldest);
  }
  if (!ended_in_block_ && held_bits_ == 32 && is_pattern(held_)) {
    eom_seen_ = true;
    after_eom_.clear();
    after_ones_ = 0;
    after_window_ = held_;
  }
}

bool M110Receiver::is_pattern(uint32_t bits) { return __builtin_popcount(bits ^ kM110EndOfMessage) <= kPatternErrors; }

bool M110Receiver::flush_like(std::size_t ones, std::size_t bits) { return 4 * ones <= bits + 32; }

// The pattern and the bits after it were data: they go on as bits (the pattern's first bit
// straight out, so the rest cannot match it again). A pattern with 2 to 8 zeros and then a 1
// after it waits aside: an asynchronous text closes with a pattern of its own, padded with
// zeros to its byte's end (or a zero byte), just before the one that ends every message, and
// the two end it together. (Data that ends with the pattern meets the closing one with no zero
// between.)
void M110Receiver::release_eom() {
  const uint32_t pattern = held_;
  const std::vector<uint8_t> after = take_held();
  if (ended_in_block_) return;
  const std::size_t zeros = static_cast<std::size_t>(std::find(after.begin(), after.end(), 1) - after.begin());
  std::size_t from = 0;
  if (zeros >= 3 && zeros <= 9 && zeros < after.size()) {
    // The last zero may be the next pattern's first bit.
    stashed_ = true;
    stash_pattern_ = pattern;
    stash_zeros_ = static_cast<int>(zeros) - 1;
    from = zeros - 1;
  } else {
    put_bit(static_cast<int>(pattern >> 31));
    for (int i = 30; i >= 0 && !ended_in_block_; --i) feed(static_cast<int>(pattern >> i) & 1);
  }
  for (std::size_t i = from; i < after.size() && !ended_in_block_; ++i) feed(after[i]);
}

// Empties what is held back (the pattern's bits and the bits after it, which are returned) and
// lets a stashed pattern go out first.
std::vector<uint8_t> M110Receiver::take_held() {
  std::vector<uint8_t> after;
  after.swap(after_eom_);
  eom_seen_ = eom_at_end_ = false;
  held_ = 0;
  held_bits_ = 0;
  flush_stash();
  return after;
}

// The stashed pattern was data after all: its bits go out.
void M110Receiver::flush_stash() {
  if (!stashed_) return;
  stashed_ = false;
  for (int i = 31; i >= 0 && !ended_in_block_; --i) put_bit(static_cast<int>(stash_pattern_ >> i) & 1);
  for (int i = 0; i < stash_zeros_ && !ended_in_block_; ++i) put_bit(0);
}

// A reception lost before its pattern: the bits held back from blocks that showed the signal
// are data (a byte under way, short of bits, is not handed over).
void M110Receiver::hand_over_held() {
  const uint32_t held = held_;
  const int count = held_bits_;
  const std::vector<uint8_t> after = take_held();
  for (int i = count - 1; i >= 0 && !ended_in_block_; --i) put_bit(static_cast<int>(held >> i) & 1);
  for (std::size_t i = 0; i < after.size() && !ended_in_block_; ++i) put_bit(after[i]);
}

// The message ended at the pattern: the byte under way is completed with 1 bits (an idle
// line) and the reception ends.
void M110Receiver::end_at_eom() {
  eom_seen_ = eom_at_end_ = stashed_ = false;
  after_eom_.clear();
  held_ = 0;
  held_bits_ = 0;
  while (bit_count_ > 0 && !ended_in_block_) put_bit(1);
  if (!ended_in_block_) do_reset(M110RxEnd::Pattern);
}

void M110Receiver::put_bit(int bit) {
  byte_ = byte_ << 1 | bit;
  if (++bit_count_ == 8) {
    const int value = byte_;
    byte_ = 0;
    bit_count_ = 0;
    ++stats_.bytes;
    ++reception_bytes_;
    if (config_.on_byte) config_.on_byte(value);
    if (reset_request_.exchange(false)) do_reset(M110RxEnd::Reset);
  }
}

}  // namespace vesk
