// The pty radios' air monitor reads a Kenwood's wire and the station's log: each fault it is
// there to catch is named, and what a sound run looks like is not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/radio_air.h"

namespace vesk {
namespace {

TEST(RadioAir, NamesEachFaultOfAKenwoodsWireAndNothingElse) {
  const std::string setup = "ID;AI0;FR0;FT0;RX;";
  const std::string tuned = "FA00007102500;MD2;";
  const std::string key_line = "[12:00:00][FRQ 07102500][RADIO: PTT now ACTIVE]\n";
  const struct {
    const char* what;
    std::string wire, log;
    bool in_order;
    std::vector<std::string> checks;
  } cases[] = {
      {"tuned, keyed, unkeyed, stopped", setup + tuned + "TX;RX;FR0;FT0;", key_line, true, {}},
      {"split: keyed on VFO B, told", setup + tuned + "FB00007200000;FT1;TX;RX;", "", true, {}},
      {"the unkey went to another wire", setup + tuned + "TX;FR0;FT0;", "", true, {"key-wire"}},
      {"left keyed by a kill: no orderly stop", setup + tuned + "TX;", "", false, {}},
      {"a second set-up, the mode not told again", setup + tuned + "TX;RX;" + setup + "FA00007102500;TX;RX;", "",
       true, {"key-untold"}},
      {"keyed on VFO B, which was never told", setup + tuned + "FT1;TX;RX;", "", true, {"key-untold"}},
      {"the key line shows another frequency", setup + "FA00007000000;MD2;TX;RX;", key_line, true, {"key-shown"}},
      {"a key line for a channel stamp is not read", setup + "FA00007000000;MD2;TX;RX;",
       "[12:00:00][CHN 01][RADIO: PTT now ACTIVE]\n", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> got;
    for (const test::RadioAirViolation& v : test::radio_air_check_kenwood(c.wire, c.log, c.in_order))
      got.push_back(v.check);
    EXPECT_EQ(got, c.checks);
  }
}

}  // namespace
}  // namespace vesk
