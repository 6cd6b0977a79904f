// Test support: the stamped lines of a log, "[time][channel][TEXT]" (a simulation puts its
// time and the station's name in front of each line).
#pragma once

#include <regex>
#include <string>
#include <vector>

namespace vesk::test {

// The TEXT of each stamped line, in order, whose TEXT begins with `start` and whose line begins
// with `before` (a simulation's station: "ALFA" matches "  12.345 ALFA [...").
inline std::vector<std::string> stamped_texts(const std::string& log, const std::string& start,
                                              const std::string& before = "") {
  static const std::regex line(R"((?:^|\n)(?: *\d+\.\d{3} )?([A-Z0-9]* ?)\[(?:\d\d/\d\d/\d{4}\]\[)?)"
                               R"(\d\d:\d\d:\d\d\]\[[^\]\n]*\]\[([^\n]*)\]\r?(?=\n))");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
    const std::string prefix = (*it)[1];
    const std::string text = (*it)[2];
    if (text.rfind(start, 0) == 0 && (before.empty() ? prefix.empty() : prefix == before + " ")) out.push_back(text);
  }
  return out;
}

// Whether `log` holds the stamped line "[time][channel][TEXT]".
inline bool has_stamped_line(const std::string& log, const std::string& text) {
  for (const std::string& t : stamped_texts(log, text))
    if (t == text) return true;
  return false;
}

}  // namespace vesk::test
