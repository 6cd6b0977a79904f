// The pty radios' air monitor reads a Kenwood's wire and the station's log: each fault it is
// there to catch is named, and what a sound run looks like is not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "radio/drivers/radio_types.h"
#include "tests/support/radio_air.h"

namespace vesk {
namespace {

// Each case feeds one Kenwood wire and one station log to the monitor and expects exactly the
// named checks in order; an empty list is what a sound run looks like.
TEST(RadioAir, NamesEachFaultOfAKenwoodsWireAndNothingElse) {
  // The set-up each run sends first; a second copy of it partway through a wire counts as a new
  // set-up, after which the mode must be told again before a key, as the "a second set-up" case
  // expects.
  const std::string setup = "ID;AI0;FR0;FT0;RX;";
  const std::string tuned = "FA00007102500;MD2;";
  // The key line's FRQ stamp is read against the frequency tuned on the wire: it matches the tuned
  // string, so sound cases pass, while a wire tuned to 7000000 with this line gives key-shown; a
  // CHN stamp is not read at all.
  const std::string key_line = "[12:00:00][FRQ 07102500][RADIO: PTT now ACTIVE]\n";
  // in_order says whether the run ended in an orderly stop; with it false, a wire left keyed
  // raises no check, as in the "left keyed by a kill" case.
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
    // Puts the case's label on any failure inside this iteration, so a failing row is named.
    SCOPED_TRACE(c.what);
    std::vector<std::string> got;
    // Only the check name of each violation is compared, so the violation's other fields can
    // change without touching these cases.
    for (const test::RadioAirViolation& v : test::radio_air_check_kenwood(c.wire, c.log, c.in_order))
      got.push_back(v.check);
    // Vector equality compares count and order too, so a fault reported twice, or a check where
    // none is expected, fails the case.
    EXPECT_EQ(got, c.checks);
  }
}

// The Yaesu's text set and the Icom's CI-V frames are read for the same checks.
TEST(RadioAir, ReadsTheYaesuTextAndTheIcomFramesForTheSameChecks) {
  using test::RadioAirCat;
  // The FRQ stamp here is the frequency the Yaesu's FA text and the Icom frame are tuned to in the
  // sound cases; the Yaesu wire tuned to FA14200000 makes it a key-shown.
  const std::string key_line = "[12:00:00][FRQ 14109000][RADIO: PTT now ACTIVE]\n";
  // The explicit length keeps the embedded zero bytes, which a plain C-string constructor would
  // stop at; the other frames take their lengths the same way.
  const std::string civ_freq("\xFE\xFE\x70\xE0\x05\x00\x90\x10\x14\x00\xFD", 11);  // 14,109 kHz
  const std::string civ_mode("\xFE\xFE\x70\xE0\x06\x01\x01\xFD", 8);
  const std::string civ_vfo_b("\xFE\xFE\x70\xE0\x07\x01\xFD", 7);
  // The key and unkey frames differ only in their second-to-last byte.
  const std::string civ_key("\xFE\xFE\x70\xE0\x1C\x00\x01\xFD", 8), civ_unkey("\xFE\xFE\x70\xE0\x1C\x00\x00\xFD", 8);
  // Same shape as the Kenwood cases but with the make's reader chosen by cat; every run here is
  // taken as an orderly stop.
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
    // radio_air_check picks the reader from the cat; for RadioAirCat::Other nothing is read, so
    // even a bare "TX;" raises no check.
    for (const test::RadioAirViolation& v : test::radio_air_check(c.cat, c.wire, c.log, true)) got.push_back(v.check);
    EXPECT_EQ(got, c.checks);
  }
}

// The other keying sets the tests' radios speak: the five-byte Yaesu's frequency, mode and keys,
// and the keys and unkeys of the Ten-Tec, Kenwood TK, JRC, Harris and Icom marine sets.
TEST(RadioAir, ReadsTheKeysOfEverySetTheTestsRadiosSpeak) {
  using test::RadioAirCat;
  // The stamp has no leading zeros; the FT-817 and TT-516 sound cases are read against it with no
  // check.
  const std::string key_line = "[12:00:00][FRQ 7102500][RADIO: PTT now ACTIVE]\n";
  // Builds one five-byte frame: the four data bytes a to d in order, then the op byte last.
  const auto five = [](uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t op) {
    return std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d),
                       static_cast<char>(op)};
  };
  // ft_freq, ft_usb, ft_key and ft_unkey are the frames the FT-817 cases join; leaving out ft_usb
  // gives key-untold, leaving out ft_unkey gives key-wire.
  const std::string ft_freq = five(0x00, 0x71, 0x02, 0x50, 0x01), ft_usb = five(0x01, 0, 0, 0, 0x07);
  const std::string ft_key = five(0, 0, 0, 0, 0x08), ft_unkey = five(0, 0, 0, 0, 0x88);
  // A set pairs the cat with a second value, here cat_five_byte_set(DB_FT817); the other cases
  // pass a bare RadioAirCat, which the RadioAirSet field takes by conversion.
  const test::RadioAirSet ft817{RadioAirCat::YaesuFiveByte, cat_five_byte_set(DB_FT817)};
  // Length 7 is spelled out because the frame holds a zero byte.
  const std::string tt_freq = std::string("*A\x00\x6C\x60\x24\r", 7);  // 7,102.5 kHz
  // Cases for the sets with no log line to compare; most name only the key-wire check for a key
  // that is never unkeyed.
  const struct {
    const char* what;
    test::RadioAirSet cat;
    std::string wire, log;
    std::vector<std::string> checks;
  } cases[] = {
      {"FT-817: tuned, keyed, unkeyed", ft817, ft_freq + ft_usb + ft_key + ft_unkey, key_line, {}},
      {"FT-817: never unkeyed", ft817, ft_freq + ft_usb + ft_key, "", {"key-wire"}},
      {"FT-817: keyed with no mode told", ft817, ft_freq + ft_key + ft_unkey, "", {"key-untold"}},
      {"FT-817: the key line shows another frequency", ft817,
       five(0x01, 0x41, 0x09, 0x00, 0x01) + ft_usb + ft_key + ft_unkey, key_line, {"key-shown"}},
      {"TT-516: keyed and unkeyed", RadioAirCat::TenTec, tt_freq + "*M11\r#1\r#0\r", key_line, {}},
      {"TT-516: never unkeyed", RadioAirCat::TenTec, tt_freq + "*M11\r#1\r", "", {"key-wire"}},
      {"TT-550: a tuning factor holding CR, then keyed and never unkeyed", RadioAirCat::TenTec,
       std::string("NQ\r+\xB9gq\rQ1\r", 11), "", {"key-wire"}},
      {"Omni VII: never unkeyed", RadioAirCat::TenTec, "*1\r", "", {"key-wire"}},
      {"TK-90: keyed and unkeyed", RadioAirCat::KenwoodTk, "FA00007102500\rMD2\rTX\rRX\r", "", {}},
      {"TK-80: never unkeyed", RadioAirCat::KenwoodTk, "FA00007102500;MD2;TX;", "", {"key-wire"}},
      {"JST-245: never unkeyed", RadioAirCat::Jrc, "F0007102500A\rD2\rX1\r", "", {"key-wire"}},
      {"RF-5022: keyed and unkeyed", RadioAirCat::HarrisText, "K On\rK Off\r", "", {}},
      {"RF-5022: never unkeyed", RadioAirCat::HarrisText, "K On\r", "", {"key-wire"}},
      {"IC-M710: never unkeyed", RadioAirCat::IcomMarine, "$PICOA,90,01,TRX,RX\r\n$PICOA,90,01,TRX,TX\r\n", "",
       {"key-wire"}},
      {"IC-M710: keyed and unkeyed", RadioAirCat::IcomMarine, "$PICOA,90,01,TRX,TX\r\n$PICOA,90,01,TRX,RX\r\n", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> got;
    // Each run is passed as an orderly stop, so a key left up always counts as a fault here.
    for (const test::RadioAirViolation& v : test::radio_air_check(c.cat, c.wire, c.log, true)) got.push_back(v.check);
    EXPECT_EQ(got, c.checks);
  }
}

// The modem-line stand-in's records: a keying line is up only while the station says keyed, and
// a key's line drops after the key ends.
TEST(RadioAir, NamesEachFaultOfTheKeyingLines) {
  // A record is a time, a kind, the port and, for a line, its name and level; line() stamps time 1
  // and line_at() takes the time in ns.
  const auto line = [](const char* name, int on) {
    return std::string("1 line /dev/pts/9 ") + name + (on ? " 1\n" : " 0\n");
  };
  const auto line_at = [](long long ns, const char* name, int on) {
    return std::to_string(ns) + " line /dev/pts/9 " + name + (on ? " 1\n" : " 0\n");
  };
  // An open record; per the cases below, the lines it raises must be dropped soon after it. Open
  // at 1000 ns with RTS dropped at 2000 ns passes, but dropped at 410,001,000 ns, 410 ms later, it
  // is line-unkeyed.
  const auto open_at = [](long long ns) { return std::to_string(ns) + " open /dev/pts/9\n"; };
  // Station log records carried in the same stream; the line up across ACTIVE is the line taken to
  // key.
  const std::string active = "2 log [12:00:00][FRQ 7102500][RADIO: PTT now ACTIVE]\n";
  const std::string released = "3 log [12:00:01][FRQ 7102500][RADIO: PTT now RELEASED]\n";
  // in_order false again excuses a line left up by a kill; "0 start" begins a new run whose lines
  // are taken as low.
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
      {"another port's line", "0 start\n1 line /dev/pts/9X RTS 1\n1 line /dev/pts/9X RTS 0\n", true, {}},
      {"a new run begins with its lines low", "0 start\n" + line("RTS", 1) + active + "0 start\n", true, {}},
      // A terminal raises both lines as it opens; the station drops them at once.
      {"the open's lines dropped at once", "0 start\n" + open_at(1000) + line_at(2000, "RTS", 0) +
           line_at(2000, "DTR", 0) + line("RTS", 1) + active + released + line("RTS", 0),
       true, {}},
      {"the open's keying line held 410 ms", "0 start\n" + open_at(1000) + line_at(2000, "DTR", 0) +
           line_at(410'001'000, "RTS", 0) + line("RTS", 1) + active + released + line("RTS", 0),
       true, {"line-unkeyed"}},
      // Keyed by command: which line an interface keys by, the station does not know.
      {"a set-up's pulse on a station keyed by command", "0 start\n" + line("RTS", 1) + line("RTS", 0) + active +
           released,
       true, {"line-unkeyed"}},
      {"a line left up on a station keyed by command", "0 start\n" + active + released + line("DTR", 1), true,
       {"line-unkeyed"}},
      {"never keyed: no line known to key", "0 start\n" + line("RTS", 1) + line("RTS", 0), true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> got;
    // The port is matched whole, so records for "/dev/pts/9X" are ignored rather than read as this
    // port's.
    for (const test::RadioAirViolation& v : test::radio_air_check_lines(c.records, "/dev/pts/9", c.in_order))
      got.push_back(v.check);
    EXPECT_EQ(got, c.checks);
  }
}

// STATUS shows the mode last told to the radio since its set-up; a set-up forgets it.
TEST(RadioAir, ComparesTheModeStatusShowsWithTheModeTold) {
  using test::RadioAirCat;
  // The mode STATUS shows is compared with the last mode the wire told: MD2 on the Kenwood matches
  // this USB line and MD1 does not.
  const std::string usb = "STATUS 0: [FRQ 7102500] USB\n";
  // The "ID;MD1;ID;" case passes because the second set-up clears the told mode, leaving nothing
  // to compare; with no STATUS line in the log, nothing is checked.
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
    // No in_order flag is taken: the comparison does not depend on how the run ended.
    for (const test::RadioAirViolation& v : test::radio_air_check_status_mode(c.cat, c.wire, c.log)) got.push_back(v.check);
    EXPECT_EQ(got, c.checks);
  }
}

}  // namespace
}  // namespace vesk
