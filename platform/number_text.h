// Whole numbers typed from outside (a command's word, a dialog's field): one reader, so a word
// that is no number or lies out of its range is refused alike wherever it enters.
#pragma once

#include <string_view>

namespace vesk {

// `text` as a whole number: an optional sign, then decimal digits and nothing else (no blank,
// no point, no letter). True with `out` set when it lies from `min` to `max`; anything else
// leaves `out` alone.
bool read_whole_number(std::string_view text, long long min, long long max, long long* out);

// `text` read as C's atoi reads it, for line protocols whose clients send a number followed by
// other characters: blanks before it skipped, an optional sign, at least one digit, and whatever
// follows the digits ignored ("42x" is 42). True with `out` set when the number lies from `min`
// to `max`; a text without digits, or a number out of the range, leaves `out` alone.
bool read_leading_number(std::string_view text, long long min, long long max, long long* out);

}  // namespace vesk
