// AQC-ALE address words and the DE settings of the own pair: see aqc_word.h.
#include "ale/words/aqc_word.h"

#include <algorithm>

#include "platform/station.h"

namespace vesk {

namespace {

// Keeps the DE in 0..15: 20 becomes 15, and -3 becomes 0.
int clamp_de(int de) { return std::clamp(de, 0, kAqcDeMax); }

}  // namespace

// ---- characters and words ----

int aqc_char_digit(char c) {
  if (c == '*') return 0;
  if (c >= '0' && c <= '9') return 1 + (c - '0');
  if (c == '?') return 11;
  if (c >= 'A' && c <= 'Z') return 13 + (c - 'A');
  if (c == '-') return 39;
  // Every other character, '@' included, gives 12, which aqc_digit_char turns back into '@'.
  return 12;
}

char aqc_digit_char(int digit) {
  if (digit == 0) return '*';
  if (digit >= 1 && digit <= 10) return static_cast<char>('0' + digit - 1);
  if (digit == 11) return '?';
  if (digit >= 13 && digit <= 38) return static_cast<char>('A' + digit - 13);
  if (digit == 39) return '-';
  // Digit 12 and any digit outside 0..39 give '@'.
  return '@';
}

std::string aqc_six_chars(std::string_view address) {
  if (!address.empty() && (address[0] == '@' || address[0] == '?')) {
    std::string three(address.substr(0, 3));
    // A short global form is padded before it is doubled: "@A" becomes "@A@", then "@A@@A@".
    three.resize(3, '@');
    return three + three;
  }
  std::string six(address.substr(0, 6));
  // "ABCD" becomes "ABCD@@".
  six.resize(6, '@');
  return six;
}

std::string aqc_strip_fill(std::string_view six) {
  if (!six.empty() && six[0] == '@') return std::string(six.substr(0, 3));
  // With no '@' present, find returns npos and substr keeps all six characters.
  const std::size_t at = six.find('@');
  return std::string(six.substr(0, at));
}

AleWord aqc_address_word(int preamble, std::string_view three, int de) {
  int digits[3] = {12, 12, 12};
  // A missing character stays 12 ('@').
  for (std::size_t i = 0; i < 3 && i < three.size(); ++i) digits[i] = aqc_char_digit(three[i]);
  // The largest value is 39*1600 + 39*40 + 39 = 63999, so it fits in 16 bits. For "ABC", 13*1600 +
  // 14*40 + 15 gives 21375.
  const uint32_t value = static_cast<uint32_t>(digits[0] * 1600 + digits[1] * 40 + digits[2]);
  // Bit 15 of the value lands in bit 19 at the << 4 shift; bit 20 repeats it.
  const uint32_t bit19 = (value >> 15) & 1;
  return (static_cast<uint32_t>(preamble) & 7) << kAlePreambleShift | bit19 << 20 | value << 4 |
         static_cast<uint32_t>(clamp_de(de));
}

std::string aqc_word_chars(AleWord word) {
  const int value = static_cast<int>((word >> 4) & 0xFFFF);
  std::string out;
  out += aqc_digit_char(value / 1600);
  out += aqc_digit_char(value / 40 % 40);
  out += aqc_digit_char(value % 40);
  return out;
}

int aqc_word_de(AleWord word) { return static_cast<int>(word & 0xF); }

int aqc_sounding_pairs(int channels) {
  // For 5 channels, (0.98 + 0.784) / 0.392 = 4.5 truncates to 4, which gives 3 pairs.
  const int b = static_cast<int>((channels * 0.196 + 0.784) / 0.392);
  return (b + 2) / 2;
}

int aqc_scanning_call_pairs(int channels) {
  // For 5 channels, 0.98 / 0.392 = 2.5 truncates to 2, which gives 2 pairs.
  const int b = static_cast<int>(channels * 0.196 / 0.392);
  return (b + 2) / 2;
}

int aqc_scanning_call_cover_pairs(int channels, int dwell_ms) {
  constexpr int kPairMs = 784;  // two words on the air
  const int cycle_ms = std::max(channels, 0) * std::max(dwell_ms, 0);
  // This is the ceiling of the cycle over a pair, plus one. For 10 channels at 200 ms, (2000 +
  // 1567) / 784 = 4.
  return (cycle_ms + kPairMs + kPairMs - 1) / kPairMs;
}

// ---- settings ----

AqcTxSettings& aqc_tx_settings() { return station().state<AqcTxSettings>(); }
void aqc_set_first_word_code(int code) { aqc_tx_settings().first_code = code & 7; }
void aqc_set_first_word_flag(int flag) { aqc_tx_settings().first_flag = flag != 0 ? 1 : 0; }
void aqc_set_second_word_code(int code) {
  AqcTxSettings& s = aqc_tx_settings();
  s.second_code = code & 7;
  if (code == AQC_CODE_TEXT) s.first_flag = 0;
}
void aqc_set_second_word_flag(int flag) { aqc_tx_settings().second_flag = flag != 0 ? 1 : 0; }

}  // namespace vesk
