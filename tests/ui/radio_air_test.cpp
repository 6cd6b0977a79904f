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

// The Yaesu's text set and the Icom's CI-V frames are read for the same checks.
TEST(RadioAir, ReadsTheYaesuTextAndTheIcomFramesForTheSameChecks) {
  using test::RadioAirCat;
  const std::string key_line = "[12:00:00][FRQ 14109000][RADIO: PTT now ACTIVE]\n";
  const std::string civ_freq("\xFE\xFE\x70\xE0\x05\x00\x90\x10\x14\x00\xFD", 11);  // 14,109 kHz
  const std::string civ_mode("\xFE\xFE\x70\xE0\x06\x01\x01\xFD", 8);
  const std::string civ_vfo_b("\xFE\xFE\x70\xE0\x07\x01\xFD", 7);
  const std::string civ_key("\xFE\xFE\x70\xE0\x1C\x00\x01\xFD", 8), civ_unkey("\xFE\xFE\x70\xE0\x1C\x00\x00\xFD", 8);
  const struct {
    const char* what;
    RadioAirCat cat;
    std::string wire, log;
    std::vector<std::string> checks;
  } cases[] = {
      {"Yaesu: tuned, keyed, unkeyed", RadioAirCat::YaesuText, "FA14109000;MD02;TX1;TX0;", key_line, {}},
      {"Yaesu: never unkeyed", RadioAirCat::YaesuText, "FA14109000;MD02;TX1;", "", {"key-wire"}},
      {"Yaesu: keyed with no mode told", RadioAirCat::YaesuText, "FA14109000;TX1;TX0;", "", {"key-untold"}},
      {"Yaesu: the key line shows another frequency", RadioAirCat::YaesuText, "FA14200000;MD02;TX1;TX0;", key_line,
       {"key-shown"}},
      {"Icom: tuned, keyed, unkeyed", RadioAirCat::IcomCiv, civ_freq + civ_mode + civ_key + civ_unkey, key_line, {}},
      {"Icom: the frequency on VFO B", RadioAirCat::IcomCiv, civ_vfo_b + civ_freq + civ_mode + civ_key + civ_unkey,
       key_line, {}},
      {"Icom: never unkeyed", RadioAirCat::IcomCiv, civ_freq + civ_mode + civ_key, "", {"key-wire"}},
      {"Icom: keyed with no frequency told", RadioAirCat::IcomCiv, civ_mode + civ_key + civ_unkey, "", {"key-untold"}},
      {"Icom: the key line shows another frequency", RadioAirCat::IcomCiv, civ_freq + civ_mode + civ_key + civ_unkey,
       "[12:00:00][FRQ 14200000][RADIO: PTT now ACTIVE]\n", {"key-shown"}},
      {"another make's wire is not read", RadioAirCat::Other, "TX;", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> got;
    for (const test::RadioAirViolation& v : test::radio_air_check(c.cat, c.wire, c.log, true)) got.push_back(v.check);
    EXPECT_EQ(got, c.checks);
  }
}

// The modem-line stand-in's records: a keying line is up only while the station says keyed, and
// a key's line drops after the key ends.
TEST(RadioAir, NamesEachFaultOfTheKeyingLines) {
  const auto line = [](const char* name, int on) {
    return std::string("1 line /dev/pts/9 ") + name + (on ? " 1\n" : " 0\n");
  };
  const std::string active = "2 log [12:00:00][FRQ 7102500][RADIO: PTT now ACTIVE]\n";
  const std::string released = "3 log [12:00:01][FRQ 7102500][RADIO: PTT now RELEASED]\n";
  const struct {
    const char* what;
    std::string records;
    bool in_order;
    std::vector<std::string> checks;
  } cases[] = {
      {"keyed by RTS and released", "0 start\n" + line("RTS", 1) + active + released + line("RTS", 0), true, {}},
      {"a set-up's pulse on the keying line", "0 start\n" + line("RTS", 1) + line("RTS", 0) + released +
           line("RTS", 1) + active + released + line("RTS", 0),
       true, {"line-unkeyed"}},
      {"a line that never keys rises on its own", "0 start\n" + line("RTS", 1) + line("RTS", 0) + line("DTR", 1) +
           active + released + line("DTR", 0),
       true, {}},
      {"the unkey dropped the other line", "0 start\n" + line("RTS", 1) + active + released + line("DTR", 0) + active +
           released + line("RTS", 0),
       true, {"line-left"}},
      {"left up at an orderly stop", "0 start\n" + line("RTS", 1) + active + released, true, {"line-left"}},
      {"left up by a kill", "0 start\n" + line("RTS", 1) + active, false, {}},
      {"another port's line", "0 start\n1 line /dev/pts/3 RTS 1\n1 line /dev/pts/3 RTS 0\n", true, {}},
      {"a new run begins with its lines low", "0 start\n" + line("RTS", 1) + active + "0 start\n", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> got;
    for (const test::RadioAirViolation& v : test::radio_air_check_lines(c.records, "/dev/pts/9", c.in_order))
      got.push_back(v.check);
    EXPECT_EQ(got, c.checks);
  }
}

// STATUS shows the mode last told to the radio since its set-up; a set-up forgets it.
TEST(RadioAir, ComparesTheModeStatusShowsWithTheModeTold) {
  using test::RadioAirCat;
  const std::string usb = "STATUS 0: [FRQ 7102500] USB\n";
  const struct {
    const char* what;
    RadioAirCat cat;
    std::string wire, log;
    std::vector<std::string> checks;
  } cases[] = {
      {"Kenwood told USB", RadioAirCat::Kenwood, "ID;FA00007102500;MD2;", usb, {}},
      {"Kenwood told LSB", RadioAirCat::Kenwood, "ID;FA00007102500;MD1;", usb, {"status-mode"}},
      {"a set-up since: nothing told", RadioAirCat::Kenwood, "ID;MD1;ID;", usb, {}},
      {"Yaesu told LSB", RadioAirCat::YaesuText, "FA07102500;MD01;", usb, {"status-mode"}},
      {"Icom told USB", RadioAirCat::IcomCiv, std::string("\xFE\xFE\x70\xE0\x06\x01\x01\xFD", 8), usb, {}},
      {"Icom told AM", RadioAirCat::IcomCiv, std::string("\xFE\xFE\x70\xE0\x06\x02\x01\xFD", 8), usb, {"status-mode"}},
      {"no STATUS read", RadioAirCat::Kenwood, "MD1;", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> got;
    for (const test::RadioAirViolation& v : test::radio_air_check_status_mode(c.cat, c.wire, c.log)) got.push_back(v.check);
    EXPECT_EQ(got, c.checks);
  }
}

}  // namespace
}  // namespace vesk
