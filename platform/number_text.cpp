#include "platform/number_text.h"

namespace vesk {

bool read_whole_number(std::string_view text, long long min, long long max, long long* out) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty()) return false;
  // Leading zeros aside, more than 18 digits is beyond any range asked for (and would overflow).
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  if (text.size() > 18) return false;
  long long n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (negative) n = -n;
  if (n < min || n > max) return false;
  *out = n;
  return true;
}

}  // namespace vesk
