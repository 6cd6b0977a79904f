// Hamlib's rigctl as an independent reference for the Ten-Tec commands, where it has the
// model: what rigctl writes for a frequency and a mode is compared with catgen's bytes. The
// two sides frame some commands differently; each row says how (the note on the issue gives
// why the station keeps its own form).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/radio/drivers/rigctl_compare.h"

namespace vesk {
namespace {

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  if (const auto at = s.find(from); at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

TEST(TenTecAgainstRigctl, FrequencyAndModeCommands) {
  if (!test::have_rigctl()) GTEST_SKIP() << "rigctl (libhamlib-utils) is not installed";
  test::expect_rigctl_writes_catgen(
      {
          {"TT588RAD frequency", "16011", {"F", "14100000"}, {"TT588RAD", "freq", "14100000"}, test::same_bytes},
          // rigctl sets the receive mode only and keeps the transmit character it read back.
          {"TT588RAD CW", "16011", {"M", "CW", "0"}, {"TT588RAD", "mode", "CW"},
           [](const std::string& s) { return s.substr(0, 3) + "2\r"; }, {{"?M\r", "M22\r"}}},
          // rigctl leaves the CR off the frequency command.
          {"TT538 frequency", "16002", {"F", "14100000"}, {"TT538", "freq", "14100000"},
           [](const std::string& s) { return s.substr(0, s.size() - 1); }},
          // rigctl clears the entry first ("\\\\") and follows a mode with "S".
          {"TT585 frequency", "16009", {"F", "14100000"}, {"TT585", "freq", "14100000"},
           [](const std::string& s) { return "\\\\" + s; }},
          {"TT585 CW", "16009", {"M", "CW", "0"}, {"TT585", "mode", "CW"},
           [](const std::string& s) { return s + "S"; }},
          // rigctl's receivers: no "$1" address and no blank before the frequency (RX-340), address
          // 0 (RX-331); the mode goes with a bandwidth.
          {"RX340 frequency", "16004", {"F", "14100000"}, {"RX340", "freq", "14100000"},
           [](const std::string& s) { return replaced(s, "$1F ", "F"); }},
          {"RX340 USB", "16004", {"M", "USB", "0"}, {"RX340", "mode", "USB"},
           [](const std::string& s) { return replaced(s, "$1", "").substr(0, 2); }},
          {"RX331 frequency", "16012", {"F", "14100000"}, {"RX331", "freq", "14100000"},
           [](const std::string& s) { return replaced(s, "$1F ", "$0F"); }},
          // rigctl's TT-550 tunes with its own filter offsets: the coarse word is the same, the
          // fine and BFO words differ.
          {"TT550 14.1 MHz USB", "16001", {"M", "USB", "0", "F", "14100000"},
           {"TT550", "tune-channel", "14100000", "USB"},
           [](const std::string& s) { return s.substr(s.find('N'), 3); }, {{"XX\r", " RADIO START\r"}}},
      },
      '\r');
}

}  // namespace
}  // namespace vesk
