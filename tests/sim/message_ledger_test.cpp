// The message ledger's rules on typed lines and log lines given by hand.
#include "sim/message_ledger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

struct Line {
  const char* station;
  int64_t ms;
  const char* text;
  bool typed = false;
};

// The checks the ledger names for ALFA, BRAVO and CHARLIE's lines, joined ("" when none).
std::string checks(const std::vector<Line>& lines) {
  SimMessageLedger ledger;
  for (const char* name : {"ALFA", "BRAVO", "CHARLIE"}) ledger.add_station(name);
  for (const Line& l : lines) {
    if (l.typed) ledger.typed(l.station, l.ms, l.text);
    else ledger.logged(l.station, l.ms, l.text);
  }
  std::string out;
  for (const SimViolation& v : ledger.finish()) out += (out.empty() ? "" : " ") + v.check;
  return out;
}

constexpr const char* kSent = "[00:00:50][FRQ 07000000][MSG SENT][BRAVO          ]";

TEST(SimMessageLedger, NamesEachMessageWithoutItsOneEnd) {
  struct Case {
    const char* what;
    std::vector<Line> lines;
    const char* found;
  };
  const Case cases[] = {
      {"shown and confirmed",
       {{"ALFA", 40000, "DTMARQ BRAVO HELLO THERE", true},
        {"BRAVO", 47000, "[00:00:47][FRQ 07000000]<< HELLO THERE "},
        {"ALFA", 50000, kSent}},
       ""},
      {"shown in two blocks",
       {{"ALFA", 40000, "DBMARQ BRAVO \"A LONGER TEXT\"", true},
        {"BRAVO", 47000, "[00:00:47][FRQ 07000000]<< A LONG"},
        {"BRAVO", 48000, "[00:00:48][FRQ 07000000]<< ER TEXT "},
        {"ALFA", 50000, kSent}},
       ""},
      {"reported not confirmed",
       {{"ALFA", 40000, "DTMARQ BRAVO HELLO", true},
        {"ALFA", 90000, "[00:01:30][FRQ 07000000][DATA: DTM MESSAGE TO BRAVO SENT, NOT CONFIRMED ON RETURN TO SCAN]"}},
       ""},
      {"held with its call, dropped at a KILL",
       {{"ALFA", 16000, "DTMARQ BRAVO TEXT B", true},
        {"ALFA", 17000, "[00:00:17][FRQ 07000000][HELD DTM DROPPED AT KILL][BRAVO          ][TEXT B]"}},
       ""},
      {"refused as it was typed",
       {{"ALFA", 40000, "DTMARQ BRAVO HELLO", true},
        {"ALFA", 40000, "[00:00:40][FRQ 07000000][DTM ERROR: CHARACTER 0xC3 NOT ALLOWED]"}},
       ""},
      {"confirmed, never shown",
       {{"ALFA", 40000, "DTMARQ BRAVO HELLO", true}, {"ALFA", 50000, kSent}},
       "confirmed-unshown"},
      {"no line at all", {{"ALFA", 40000, "DTMARQ BRAVO HELLO", true}}, "no-end"},
      {"shown, no line at its sender",
       {{"ALFA", 40000, "DTMARQ BRAVO HELLO", true}, {"BRAVO", 47000, "[00:00:47][FRQ 07000000]<< HELLO "}},
       "no-end"},
      {"shown at a station it was not for",
       {{"ALFA", 40000, "DTMARQ BRAVO HELLO", true},
        {"CHARLIE", 47000, "[00:00:47][FRQ 07000000]<< HELLO "},
        {"ALFA", 50000, kSent}},
       "shown-elsewhere confirmed-unshown"},
      {"shown twice",
       {{"ALFA", 40000, "DTMARQ BRAVO HELLO", true},
        {"BRAVO", 47000, "[00:00:47][FRQ 07000000]<< HELLO "},
        {"BRAVO", 55000, "[00:00:55][FRQ 07000000]<< HELLO "},
        {"ALFA", 50000, kSent}},
       "shown-twice"},
      {"an AMD shown at a station it was not for",
       {{"ALFA", 40000, "AMD BRAVO HELLO", true},
        {"CHARLIE", 47000, "[00:00:47][FRQ 07000000][AMD][ALFA           ][HELLO ]"}},
       "shown-elsewhere"},
      {"a net's text at its members",
       {{"ALFA", 40000, "DTMARQ TEAM HELLO", true},
        {"BRAVO", 47000, "[00:00:47][FRQ 07000000]<< HELLO "},
        {"CHARLIE", 47000, "[00:00:47][FRQ 07000000]<< HELLO "}},
       ""},
  };
  for (const Case& c : cases) EXPECT_EQ(checks(c.lines), c.found) << c.what;
}

}  // namespace
}  // namespace vesk
