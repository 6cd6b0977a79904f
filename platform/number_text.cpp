/*
 * Reads decimal whole numbers typed from outside and checks them against a caller's range.
 * read_leading_number cuts off the leading blanks and anything after the digits, then passes the
 * rest to read_whole_number, so both apply one check of sign, digits and range.
 */
#include "platform/number_text.h"

namespace vesk {

bool read_whole_number(std::string_view text, long long min, long long max, long long* out) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty()) return false;
  // Leading zeros aside, more than 18 digits is beyond any range asked for (and would overflow).
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  // Eighteen digits stay below 10^18, inside long long, so the loop cannot overflow; "-000123"
  // reaches here as "123".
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

bool read_leading_number(std::string_view text, long long min, long long max, long long* out) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  // A sign counts only right after the blanks: " -5x" gives "-5", while " - 5" gives "-", which is
  // refused.
  std::size_t end = at + (at < text.size() && (text[at] == '-' || text[at] == '+') ? 1 : 0);
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return read_whole_number(text.substr(at, end - at), min, max, out);
}

}  // namespace vesk
