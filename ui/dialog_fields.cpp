/*
 * Reads a whole number typed into a dialog field: surrounding spaces are dropped, a sign is
 * refused, at most max_digits digits are allowed, and the range is checked by read_whole_number.
 */
#include "ui/dialog_fields.h"

#include <cctype>

#include "platform/number_text.h"

namespace vesk {

bool dialog_read_long(const std::string& text, long min, long max, long* out, std::size_t max_digits) {
  // Only spaces are trimmed: "  42 " reads as 42, while a leading tab fails the digit test below.
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  std::size_t end = text.size();
  while (end > at && text[end - 1] == ' ') --end;
  // A field takes digits alone (no sign).
  if (at == end || end - at > max_digits || !std::isdigit(static_cast<unsigned char>(text[at]))) return false;
  long long n = 0;
  if (!read_whole_number(std::string_view(text).substr(at, end - at), min, max, &n)) return false;
  *out = static_cast<long>(n);
  return true;
}

}  // namespace vesk
