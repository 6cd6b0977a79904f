// A set-up row's steps and the row of a type (see radio/setup_table.h).
#include "radio/setup_table.h"

namespace vesk {

// Splits the list at single blanks, and each code is a view into `steps`, so `steps` must outlive
// the result; null gives an empty list. Example: "1A*! 07" yields "1A" (no pause, before switch)
// and "07".
std::vector<SetupCode> setup_codes(const char* steps) {
  std::vector<SetupCode> out;
  std::string_view rest = steps != nullptr ? steps : "";
  while (!rest.empty()) {
    const std::size_t end = rest.find(' ');
    SetupCode c{rest.substr(0, end)};
    // Trailing marks are stripped in any order, each setting its flag; a piece of only marks, or
    // an empty one between two blanks, is dropped.
    while (!c.code.empty() && (c.code.back() == '*' || c.code.back() == '!')) {
      (c.code.back() == '*' ? c.no_pause : c.before_switch) = true;
      c.code.remove_suffix(1);
    }
    if (!c.code.empty()) out.push_back(c);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return out;
}

// Linear search returning the first row of the type, or null when no row has it.
const RadioSetupRow* radio_setup_row(int type) {
  for (const RadioSetupRow& r : radio_setup_rows())
    if (r.type == type) return &r;
  return nullptr;
}

}  // namespace vesk
