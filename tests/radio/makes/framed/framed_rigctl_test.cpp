// Hamlib's rigctl as an independent reference for the Kachina 505DSP and AOR AR7030 frames:
// what rigctl writes for a frequency and a mode is compared with catgen's bytes; each row says
// how the two frame the same command (the note on the issue gives why the station keeps its
// own form).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/radio/drivers/rigctl_compare.h"

namespace vesk {
namespace {

TEST(FramedAgainstRigctl, KachinaAndAr7030) {
  if (!test::have_rigctl()) GTEST_SKIP() << "rigctl (libhamlib-utils) is not installed";
  test::expect_rigctl_writes_catgen(
      {
          {"K505DSP receive frequency", "18001", {"F", "7102500"}, {"K505DSP", "freq", "7102500"}, test::same_bytes},
          // rigctl sends the mode frame without the station's filter frame before it.
          {"K505DSP USB", "18001", {"M", "USB", "0"}, {"K505DSP", "mode", "USB"},
           [](const std::string& s) { return s.substr(4); }},
          {"K505DSP AM", "18001", {"M", "AM", "0"}, {"K505DSP", "mode", "AM"}, test::same_bytes},
          // rigctl truncates the tuning word where the station rounds it (the last character one
          // lower here), and sends the mode in a frame of its own: the first five word characters
          // agree.
          {"AR7030 frequency", "5003", {"F", "7102500"}, {"AR7030", "tune-channel", "7102500", "USB"},
           [](const std::string& s) { return s.substr(0, 9); }},
      },
      '\x03');
}

}  // namespace
}  // namespace vesk
