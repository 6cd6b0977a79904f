// Whole numbers typed from outside (a command's word, a dialog's field): one reader, so a word
// that is no number or lies out of its range is refused alike wherever it enters.
#pragma once

#include <string_view>

namespace vesk {

// `text` as a whole number: an optional sign, then decimal digits and nothing else (no blank,
// no point, no letter). True with `out` set when it lies from `min` to `max`; anything else
// leaves `out` alone.
bool read_whole_number(std::string_view text, long long min, long long max, long long* out);

}  // namespace vesk
