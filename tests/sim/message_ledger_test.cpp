// The message ledger's rules on typed lines and log lines given by hand.
#include "sim/message_ledger.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vesk {
namespace {

// One input to the ledger, written as a brace list: three fields give a log line from `station` at
// `ms`, and the flags turn it into a typed command, a sound on the air or a KILL instead, so
// `{"BRAVO", 49800, "", false, true}` is a sound whose text is ignored.
struct Line {
  const char* station;
  // Milliseconds from the run's start, handed to the ledger apart from the text; in these cases
  // the bracketed clock in the text agrees with it, as [00:00:47] with 47000.
  int64_t ms;
  const char* text;
  // Set for a command typed at the station, such as "DTMARQ BRAVO HELLO" or "AMD TEAM HELLO",
  // which goes to typed() and starts a message the ledger then follows to its end.
  bool typed = false;
  bool sound = false;  // the station's sound on the air, ending at `ms` (1.5 s long)
  bool kill = false;   // the station's operator cuts its links (KILL) at `ms`
};

// Routes a Line to one ledger input only, testing kill, then sound, then typed, so a line with
// several flags set counts as the first of these alone. A sound ending at 49800 runs from 48300.
// `file_text` reaches typed() only, as the text of the file a typed command names; checks_numbered
// passes it for the MIL-STD 188-110 case.
void feed(SimMessageLedger& ledger, const Line& l, const char* file_text = "") {
  // A KILL goes in as the engine request AbortLink, the same call
  // FollowsTheMessagesAskedOfTheEngine uses for requests, not as a log line; the Line's text plays
  // no part.
  if (l.kill) ledger.requested(l.station, l.ms, AbortLink{});
  else if (l.sound) ledger.sound(l.station, l.ms - 1500, l.ms);
  else if (l.typed) ledger.typed(l.station, l.ms, l.text, file_text);
  else ledger.logged(l.station, l.ms, l.text);
}

// The checks the ledger names for ALFA, BRAVO and CHARLIE's lines, joined ("" when none);
// `nets`: ALFA's nets and their other members.
std::string checks(const std::vector<Line>& lines, const std::map<std::string, std::vector<std::string>>& nets = {}) {
  // A fresh ledger for each call, so no case sees another case's messages or links.
  SimMessageLedger ledger;
  // All three stations are added before the first line is fed.
  for (const char* name : {"ALFA", "BRAVO", "CHARLIE"}) ledger.add_station(name);
  for (const Line& l : lines) feed(ledger, l);
  // ALFA's nets are handed over after every line and just before finish(); the call is skipped
  // when `nets` is empty, as it is outside the net tests.
  if (!nets.empty()) ledger.nets("ALFA", nets);
  std::string out;
  // The check name of each violation finish() returns, joined by single spaces in the order it
  // returns them; "shown-elsewhere confirmed-unshown" therefore pins both names and their order,
  // and "" means no violation.
  for (const SimViolation& v : ledger.finish()) out += (out.empty() ? "" : " ") + v.check;
  return out;
}

// ALFA's line that its text to BRAVO went and was confirmed, fed at 50 s in most cases below.
constexpr const char* kSent = "[00:00:50][FRQ 07000000][MSG SENT][BRAVO          ]";

// Each case feeds a short run and names the checks the ledger must raise; "" means the message had
// one end and nothing in the lines broke a rule.
TEST(SimMessageLedger, NamesEachMessageWithoutItsOneEnd) {
  // `what` labels a failing case in the test output; `found` is the joined string checks() must
  // return.
  struct Case {
    const char* what;
    std::vector<Line> lines;
    const char* found;
  };
  // In "shown in two blocks" BRAVO shows "A LONG" then "ER TEXT ", which together read as the
  // quoted text typed, and "" is expected. "shown, then reported not confirmed" gives
  // shown-then-failed, while the same report at shut-down gives "". Without kSent or a failure
  // report the typed text gets no-end, even when BRAVO showed it.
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
      {"heard at a station listening to others' traffic",
       {{"CHARLIE", 1000, "[00:00:01][FRQ 07000000][OPTIONS: LISTEN MODE ENABLED]"},
        {"ALFA", 40000, "DTMARQ BRAVO HELLO", true},
        {"CHARLIE", 47000, "[00:00:47][FRQ 07000000]<< HELLO "},
        {"BRAVO", 47000, "[00:00:47][FRQ 07000000]<< HELLO "},
        {"ALFA", 50000, kSent}},
       ""},
      {"shown twice",
       {{"ALFA", 40000, "DTMARQ BRAVO HELLO", true},
        {"BRAVO", 47000, "[00:00:47][FRQ 07000000]<< HELLO "},
        {"BRAVO", 55000, "[00:00:55][FRQ 07000000]<< HELLO "},
        {"ALFA", 50000, kSent}},
       "shown-twice"},
      {"an AMD shown at a station it was not for",
       {{"ALFA", 40000, "AMD BRAVO HELLO", true},
        {"CHARLIE", 47000, "[00:00:47][FRQ 07000000][AMD][ALFA           ][HELLO ]"}},
       "shown-elsewhere amd-no-end"},
      {"shown, then reported not confirmed",
       {{"ALFA", 40000, "DTMARQ BRAVO HELLO", true},
        {"BRAVO", 47000, "[00:00:47][FRQ 07000000]<< HELLO "},
        {"ALFA", 90000, "[00:01:30][FRQ 07000000][DATA: DTM MESSAGE TO BRAVO SENT, NOT CONFIRMED ON RETURN TO SCAN]"}},
       "shown-then-failed"},
      {"shown, then reported not confirmed as the run ended",
       {{"ALFA", 40000, "DTMARQ BRAVO HELLO", true},
        {"BRAVO", 47000, "[00:00:47][FRQ 07000000]<< HELLO "},
        {"ALFA", 90000, "[00:01:30][FRQ 07000000][DATA: DTM MESSAGE TO BRAVO SENT, NOT CONFIRMED AT SHUT-DOWN]"}},
       ""},
      {"two texts, one shown and confirmed, the other not shown and reported failed",
       {{"ALFA", 40000, "DTMARQ BRAVO HELLO", true},
        {"ALFA", 41000, "DTMARQ BRAVO AGAIN", true},
        {"BRAVO", 47000, "[00:00:47][FRQ 07000000]<< HELLO "},
        {"ALFA", 50000, kSent},
        {"ALFA", 90000, "[00:01:30][FRQ 07000000][DATA: DTM MESSAGE TO BRAVO SENT, NOT CONFIRMED ON RETURN TO SCAN]"}},
       ""},
      {"a net's text at its members",
       {{"ALFA", 40000, "DTMARQ TEAM HELLO", true},
        {"BRAVO", 47000, "[00:00:47][FRQ 07000000]<< HELLO "},
        {"CHARLIE", 47000, "[00:00:47][FRQ 07000000]<< HELLO "}},
       ""},
  };
  // Each case runs through checks() in its own ledger, with no nets given.
  for (const Case& c : cases) EXPECT_EQ(checks(c.lines), c.found) << c.what;
}

// An AMD text ends where it is shown, or in a line at its sender that names it failed.
TEST(SimMessageLedger, FollowsEachAmdToItsShowingOrAFailureLine) {
  // Same shape as the cases above: label, lines fed in order, expected checks.
  struct Case {
    const char* what;
    std::vector<Line> lines;
    const char* found;
  };
  // An AMD ends when shown, when an AMD FAILED line names its addressee and its text, or when a
  // FAILED line names its addressee. A FAILED line for YANKEE or an AMD FAILED for the text OTHER
  // does not end it, so both expect amd-no-end. BRAVO's KILL at 47.5 s, after its showing at 47 s,
  // lets the later failure report pass; its KILL at 45 s, before the showing, does not, giving
  // shown-then-failed.
  const Case cases[] = {
      {"shown at its addressee",
       {{"ALFA", 40000, "AMD BRAVO HELLO", true}, {"BRAVO", 47000, "[00:00:47][FRQ 07000000][AMD][ALFA           ][HELLO]"}},
       ""},
      {"not answered inside a link",
       {{"ALFA", 40000, "AMD ZULU HELLO", true},
        {"ALFA", 55000, "[00:00:55][FRQ 07000000][AMD FAILED][ZULU           ][HELLO] NOT ANSWERED"}},
       ""},
      {"its call failed", {{"ALFA", 10000, "AMD ZULU HELLO", true}, {"ALFA", 75000, "[00:01:15][FRQ 07000000][FAILED  ][ZULU           ]"}}, ""},
      {"an address not known", {{"ALFA", 10000, "AMD ZULU HELLO", true}, {"ALFA", 10000, "[00:00:10][FRQ 07000000][FAILED  ] - UNKNOWN ADDRESS ZULU"}}, ""},
      {"held, dropped at a KILL",
       {{"ALFA", 15000, "AMD BRAVO HELLO", true},
        {"ALFA", 17000, "[00:00:17][FRQ 07000000][HELD AMD DROPPED AT KILL][BRAVO          ][HELLO]"}},
       ""},
      {"to a net, shown at a member",
       {{"ALFA", 40000, "AMD TEAM HELLO", true}, {"CHARLIE", 47000, "[00:00:47][FRQ 07000000][AMD][ALFA           ][HELLO]"}},
       ""},
      {"another station's call failed", {{"ALFA", 10000, "AMD ZULU HELLO", true}, {"ALFA", 75000, "[00:01:15][FRQ 07000000][FAILED  ][YANKEE         ]"}}, "amd-no-end"},
      {"another text failed",
       {{"ALFA", 40000, "AMD ZULU HELLO", true},
        {"ALFA", 55000, "[00:00:55][FRQ 07000000][AMD FAILED][ZULU           ][OTHER] NOT ANSWERED"}},
       "amd-no-end"},
      {"reaches no one, never reported", {{"ALFA", 40000, "AMD BRAVO HELLO", true}}, "amd-no-end"},
      {"shown at its addressee, then reported failed",
       {{"ALFA", 40000, "AMD BRAVO HELLO", true},
        {"BRAVO", 47000, "[00:00:47][FRQ 07000000][AMD][ALFA           ][HELLO]"},
        {"ALFA", 55000, "[00:00:55][FRQ 07000000][AMD FAILED][BRAVO          ][HELLO] NOT ANSWERED"}},
       "shown-then-failed"},
      {"shown, its addressee's operator cut the link before the answer, then reported failed",
       {{"ALFA", 40000, "AMD BRAVO HELLO", true},
        {"BRAVO", 47000, "[00:00:47][FRQ 07000000][AMD][ALFA           ][HELLO]"},
        {"BRAVO", 47500, "KILL", false, false, true},
        {"ALFA", 55000, "[00:00:55][FRQ 07000000][AMD FAILED][BRAVO          ][HELLO] NOT ANSWERED"}},
       ""},
      {"its addressee's operator cut the link before it was shown",
       {{"ALFA", 40000, "AMD BRAVO HELLO", true},
        {"BRAVO", 45000, "KILL", false, false, true},
        {"BRAVO", 47000, "[00:00:47][FRQ 07000000][AMD][ALFA           ][HELLO]"},
        {"ALFA", 55000, "[00:00:55][FRQ 07000000][AMD FAILED][BRAVO          ][HELLO] NOT ANSWERED"}},
       "shown-then-failed"},
      {"typed twice, shown once and reported failed once",
       {{"ALFA", 40000, "AMD BRAVO HELLO", true},
        {"ALFA", 55000, "[00:00:55][FRQ 07000000][AMD FAILED][BRAVO          ][HELLO] NOT ANSWERED"},
        {"ALFA", 60000, "AMD BRAVO HELLO", true},
        {"BRAVO", 67000, "[00:01:07][FRQ 07000000][AMD][ALFA           ][HELLO]"}},
       ""},
      {"to a net, never shown", {{"ALFA", 40000, "AMD TEAM HELLO", true}}, "amd-no-end"},
  };
  // No nets are given, so TEAM in these cases is only the address typed.
  for (const Case& c : cases) EXPECT_EQ(checks(c.lines), c.found) << c.what;
}

// How the air may end an AMD text: inside an AQC-ALE link it goes in a frame that asks no
// answer, and may be lost unknown to its sender; an AQC-ALE text whose check failed was not
// delivered; a 141A text (which has no check) may be shown with a word lost or changed.
TEST(SimMessageLedger, JudgesAnAmdByWhatTheAirMayDoToIt) {
  // Same shape: label, lines, expected checks.
  struct Case {
    const char* what;
    std::vector<Line> lines;
    const char* found;
  };
  // ALFA's line for an AQC-ALE link with BRAVO at 14 s; its address field is narrower than the
  // 141A form's padded one, and the cases expect different outcomes for the two tags.
  const Line aqc_link = {"ALFA", 14000, "[00:00:14][FRQ 14109000][AQC LINKED  ][BRAVO ]"};
  // The 141A link line at the same moment, used wherever a text is shown altered.
  const Line link = {"ALFA", 14000, "[00:00:14][FRQ 14109000][LINKED  ][BRAVO          ]"};
  // Typed at 25 s, after either link came up at 14 s, so the text goes inside the link.
  const Line typed = {"ALFA", 25000, "AMD BRAVO HELLO106", true};
  // Read by these cases, HELLO106 splits into the words HEL, LO1 and 06: "HELLO1" lost its last
  // word (and ALFA its last, "A"), "06" alone is one word, "ELLO" lies across two words and is
  // rejected. One character changed or one word of three marks passes, two such words do not.
  // STATUS 1: SCANNING at 20 s ends the AQC-ALE link, so a text typed at 25 s may no longer be
  // lost.
  const Case cases[] = {
      {"inside an AQC-ALE link, lost", {aqc_link, typed}, ""},
      {"inside a 141A link, lost", {link, typed}, "amd-no-end"},
      {"held before an AQC-ALE link, gone inside it, lost",
       {{"ALFA", 10000, "AMD BRAVO HELLO106", true},
        {"ALFA", 10000, "[00:00:10][FRQ 14109000][AMD HELD][BRAVO          ][HELLO106] UNTIL THE EXCHANGE UNDER WAY ENDS"},
        aqc_link,
        {"ALFA", 16000, "[00:00:16][FRQ 14109000][AMD HELD][BRAVO          ] GOES NOW: THE EXCHANGE HAS ENDED"}},
       ""},
      {"held before a 141A link, gone inside it, lost",
       {{"ALFA", 10000, "AMD BRAVO HELLO106", true},
        {"ALFA", 10000, "[00:00:10][FRQ 14109000][AMD HELD][BRAVO          ][HELLO106] UNTIL THE EXCHANGE UNDER WAY ENDS"},
        link,
        {"ALFA", 16000, "[00:00:16][FRQ 14109000][AMD HELD][BRAVO          ] GOES NOW: THE EXCHANGE HAS ENDED"}},
       "amd-no-end"},
      {"after the AQC-ALE link ended, lost",
       {aqc_link, {"ALFA", 20000, "STATUS 1: SCANNING"}, typed},
       "amd-no-end"},
      {"inside an AQC-ALE link, shown, and once more with its check failed",
       {aqc_link, typed,
        {"BRAVO", 29000, "[00:00:29][FRQ 14109000][AMD][ALFA  ][HELLO106][CRC OK]"},
        {"BRAVO", 33000, "[00:00:33][FRQ 14109000][AMD][ALFA  ][HELLO106][CRC BAD]"}},
       ""},
      {"shown with its check failed only, outside an AQC-ALE link",
       {typed, {"BRAVO", 29000, "[00:00:29][FRQ 14109000][AMD][ALFA  ][HELLO106][CRC BAD]"}},
       "amd-no-end"},
      {"shown with its last word lost, the caller's too",
       {link, typed, {"BRAVO", 29000, "[00:00:29][FRQ 14109000][AMD][ALF            ][HELLO1]"}},
       ""},
      {"shown with its last word only",
       {link, typed, {"BRAVO", 29000, "[00:00:29][FRQ 14109000][AMD][ALFA           ][06 ]"}},
       ""},
      {"shown with a piece of it that is not a word",
       {link, typed, {"BRAVO", 29000, "[00:00:29][FRQ 14109000][AMD][ALFA           ][ELLO]"}},
       "amd-no-end"},
      {"shown with a character changed",
       {link, typed, {"BRAVO", 29000, "[00:00:29][FRQ 14109000][AMD][ALFA           ][HELLV106]"}},
       ""},
      {"shown with a word marked damaged",
       {link, typed, {"BRAVO", 29000, "[00:00:29][FRQ 14109000][AMD][ALFA           ][\\x95\\x95\\x95LO106]"}},
       ""},
      {"shown with two words marked damaged",
       {link, typed, {"BRAVO", 29000, "[00:00:29][FRQ 14109000][AMD][ALFA           ][\\x95\\x95\\x95\\x95\\x95\\x9506]"}},
       "amd-no-end"},
      {"shown altered after the sender's next text, which is lost",
       {link, typed, {"ALFA", 40000, "AMD BRAVO HELLO107", true},
        {"BRAVO", 44000, "[00:00:44][FRQ 14109000][AMD][ALFA           ][HELLO10]"}},
       "amd-no-end"},
      {"another text shown", {link, typed, {"BRAVO", 29000, "[00:00:29][FRQ 14109000][AMD][ALFA           ][GOODBYE]"}},
       "amd-no-end"},
      {"shown altered from another station",
       {link, typed, {"BRAVO", 29000, "[00:00:29][FRQ 14109000][AMD][CHARLIE        ][HELLO1]"}},
       "amd-no-end"},
  };
  // No nets are given here either.
  for (const Case& c : cases) EXPECT_EQ(checks(c.lines), c.found) << c.what;
}

// A text with acknowledgement is reported sent only after its addressee showed it, and with
// the addressee's transmission (that carried the acknowledgement) just ended.
TEST(SimMessageLedger, TakesAConfirmationOnlyFromTheStationWhoseAcknowledgementWasHeard) {
  // Same shape: label, lines, expected checks.
  struct Case {
    const char* what;
    std::vector<Line> lines;
    const char* found;
  };
  // BRAVO's showing at 47 s, before any sound in the cases that expect "".
  constexpr const char* kShown = "[00:00:47][FRQ 07000000]<< HELLO ";
  // BRAVO's sound from 48.3 s to 49.8 s, after its showing and ending just before kSent at 50 s,
  // confirms the text. In the second case, lines are fed in list order, not time order: BRAVO's
  // sound ending at 44 s comes before its showing, and CHARLIE's sound is not the addressee's, so
  // confirmed-unheard. A broadcast (BRD) asks no acknowledgement and needs no sound. For the net,
  // CHARLIE's sound ends at 52.8 s, just before MSG SENT at 53 s.
  const Case cases[] = {
      {"shown, acknowledged in the addressee's reply",
       {{"ALFA", 40000, "DTMARQ BRAVO HELLO", true}, {"BRAVO", 47000, kShown}, {"BRAVO", 49800, "", false, true},
        {"ALFA", 50000, kSent}},
       ""},
      {"confirmed by another station's reply",
       {{"ALFA", 40000, "DTMARQ BRAVO HELLO", true}, {"BRAVO", 47000, kShown}, {"BRAVO", 44000, "", false, true},
        {"CHARLIE", 49800, "", false, true}, {"ALFA", 50000, kSent}},
       "confirmed-unheard"},
      {"confirmed before its addressee showed it",
       {{"ALFA", 40000, "DTMARQ BRAVO HELLO", true}, {"BRAVO", 49800, "", false, true}, {"ALFA", 50000, kSent},
        {"BRAVO", 55000, "[00:00:55][FRQ 07000000]<< HELLO "}},
       "confirmed-unheard"},
      {"a broadcast is released with no acknowledgement",
       {{"ALFA", 40000, "@DTM BRAVO BRD HELLO", true}, {"BRAVO", 47000, kShown}, {"ALFA", 50000, kSent}},
       ""},
      {"a net's text, the last member's reply just ended",
       {{"ALFA", 40000, "DTMARQ TEAM HELLO", true}, {"BRAVO", 47000, kShown}, {"CHARLIE", 47000, kShown},
        {"CHARLIE", 52800, "", false, true}, {"ALFA", 53000, "[00:00:53][FRQ 07000000][MSG SENT][TEAM           ]"}},
       ""},
  };
  // No nets are given, though the last case types to TEAM.
  for (const Case& c : cases) EXPECT_EQ(checks(c.lines), c.found) << c.what;
}

// A text with acknowledgement to a net reaches each member linked with its sender when it went
// out and still when it ended, or the sender names the members that did not acknowledge it.
// ALFA knows the net TEAM of BRAVO and CHARLIE.
TEST(SimMessageLedger, FollowsANetsTextToEachLinkedMember) {
  // Same shape: label, lines, expected checks.
  struct Case {
    const char* what;
    std::vector<Line> lines;
    const char* found;
  };
  // ALFA links with BRAVO at 20 s and with CHARLIE at 21 s, both before the text is typed at 40 s.
  constexpr const char* kLinkedBravo = "[00:00:20][FRQ 07000000][LINKED  ][BRAVO          ]";
  constexpr const char* kLinkedCharlie = "[00:00:21][FRQ 07000000][LINKED  ][CHARLIE        ]";
  // The showing the linked members must give; a different text, as "<< X", does not count.
  constexpr const char* kShown = "[00:00:47][FRQ 07000000]<< HELLO NET ";
  // ALFA's report that the net's text went and was confirmed, at 53 s.
  constexpr const char* kNetSent = "[00:00:53][FRQ 07000000][MSG SENT][TEAM           ]";
  // ALFA's report that the text went on the air but was not confirmed; with it, a member that
  // showed nothing must be named in a NOT ACKNOWLEDGED line.
  constexpr const char* kAiredDrop =
      "[00:01:30][FRQ 07000000][DATA: DTM MESSAGE TO TEAM SENT, NOT CONFIRMED ON RETURN TO SCAN]";
  const Line typed = {"ALFA", 40000, "DTMARQ TEAM HELLO NET", true};
  // Only BRAVO showing, then MSG SENT, leaves CHARLIE unshown. Naming CHARLIE when BRAVO showed
  // nothing leaves BRAVO unshown. A member never linked, or timed out at 50 s before MSG SENT at
  // 53 s, is not followed. SCANNING at 30 s ends both links and only BRAVO links again at 35 s, so
  // CHARLIE is not followed. An UNSENT line ends the text with no member owed a showing.
  const Case cases[] = {
      {"shown at both linked members",
       {{"ALFA", 20000, kLinkedBravo}, {"ALFA", 21000, kLinkedCharlie}, typed, {"BRAVO", 47000, kShown},
        {"CHARLIE", 47000, kShown}, {"ALFA", 53000, kNetSent}},
       ""},
      {"reported sent, a linked member never showed it",
       {{"ALFA", 20000, kLinkedBravo}, {"ALFA", 21000, kLinkedCharlie}, typed, {"BRAVO", 47000, kShown},
        {"ALFA", 53000, kNetSent}},
       "net-member-unshown"},
      {"dropped unconfirmed, the member that did not acknowledge it named",
       {{"ALFA", 20000, kLinkedBravo}, {"ALFA", 21000, kLinkedCharlie}, typed, {"BRAVO", 47000, kShown},
        {"ALFA", 90000, kAiredDrop},
        {"ALFA", 90000, "[00:01:30][FRQ 07000000][DATA: DTM MESSAGE TO TEAM NOT ACKNOWLEDGED BY CHARLIE]"}},
       ""},
      {"dropped unconfirmed, another member named",
       {{"ALFA", 20000, kLinkedBravo}, {"ALFA", 21000, kLinkedCharlie}, typed, {"CHARLIE", 47000, "[00:00:47]<< X"},
        {"ALFA", 90000, kAiredDrop},
        {"ALFA", 90000, "[00:01:30][FRQ 07000000][DATA: DTM MESSAGE TO TEAM NOT ACKNOWLEDGED BY CHARLIE]"}},
       "net-member-unshown"},
      {"a member not linked",
       {{"ALFA", 20000, kLinkedBravo}, typed, {"BRAVO", 47000, kShown}, {"ALFA", 53000, kNetSent}},
       ""},
      {"a member timed out of the link before the text ended",
       {{"ALFA", 20000, kLinkedBravo}, {"ALFA", 21000, kLinkedCharlie}, typed, {"BRAVO", 47000, kShown},
        {"ALFA", 50000, "[00:00:50][FRQ 07000000][TIME OUT][CHARLIE        ]"}, {"ALFA", 53000, kNetSent}},
       ""},
      {"the links ended by the return to scanning, then a member linked again",
       {{"ALFA", 20000, kLinkedBravo}, {"ALFA", 21000, kLinkedCharlie}, {"ALFA", 30000, "STATUS 1: SCANNING   "},
        {"ALFA", 35000, kLinkedBravo}, typed, {"BRAVO", 47000, kShown}, {"ALFA", 53000, kNetSent}},
       ""},
      {"never sent whole: no member was given it",
       {{"ALFA", 20000, kLinkedBravo}, {"ALFA", 21000, kLinkedCharlie}, typed,
        {"ALFA", 90000, "[00:01:30][FRQ 07000000][DATA: UNSENT DTM MESSAGE TO TEAM DROPPED ON RETURN TO SCAN]"}},
       ""},
  };
  // TEAM's members are BRAVO and CHARLIE for every case.
  for (const Case& c : cases) EXPECT_EQ(checks(c.lines, {{"TEAM", {"BRAVO", "CHARLIE"}}}), c.found) << c.what;
}

// An AMD text to a net or to several stations reaches each member whose answer to the exchange
// that carried it its sender logged (LINKED after a call, RESPOND inside the link), or the
// sender reports it failed. A member that never answered is not followed: its sender cannot
// know whether it heard the text. ALFA knows the net TEAM of BRAVO and CHARLIE.
TEST(SimMessageLedger, FollowsAnAmdToEachMemberThatAnswered) {
  // Same shape: label, lines, expected checks.
  struct Case {
    const char* what;
    std::vector<Line> lines;
    const char* found;
  };
  // ALFA's status when an exchange settles into a link; in these cases it closes the exchange
  // whose answers count for the text.
  constexpr const char* kLinked = "STATUS 1: LINKED     ";
  const Line handshake = {"ALFA", 50100, "STATUS 1: HANDSHAKING "};  // inside the link
  const Line collect = {"ALFA", 55000, "STATUS 1: WAIT RESP  "};    // from scanning
  // RESPOND lines are the answers logged inside a link; LINKED lines with an address are the
  // answers to a call.
  constexpr const char* kRespondBravo = "[00:01:05][FRQ 07000000][RESPOND ][BRAVO          ]";
  constexpr const char* kRespondCharlie = "[00:01:08][FRQ 07000000][RESPOND ][CHARLIE        ]";
  constexpr const char* kShownBravo = "[00:00:56][FRQ 07000000][AMD][ALFA           ][HELLO NET]";
  // Same text as kShownBravo; the two names only say whose line it is.
  constexpr const char* kShownCharlie = "[00:00:56][FRQ 07000000][AMD][ALFA           ][HELLO NET]";
  const Line net = {"ALFA", 50000, "AMD TEAM \"HELLO NET\"", true};
  const Line group = {"ALFA", 50000, "AMD BRAVO CHARLIE \"HELLO NET\"", true};
  // A member must show the text only if it answered the text's own exchange. A held text's own
  // exchange starts at its GOES NOW line: CHARLIE's answer at 52 s belongs to the exchange the
  // hold waited for, and only BRAVO's at 65 s counts. A LINKED line at 54 s listed before GOES NOW
  // at 54 s still belongs to the earlier exchange. For the second held text LATER, CHARLIE answers
  // at 85 s and showed it at 80 s. Altered showings pass, as AMD has no check. A FAILED line for
  // BRAVO alone ends the two-station text shown nowhere.
  const Case cases[] = {
      {"inside the link, both answered and showed it",
       {net, handshake, {"BRAVO", 56000, kShownBravo}, {"CHARLIE", 56000, kShownCharlie}, {"ALFA", 65000, kRespondBravo},
        {"ALFA", 68000, kRespondCharlie}, {"ALFA", 74000, kLinked}},
       ""},
      {"inside the link, a member that answered never showed it",
       {net, handshake, {"BRAVO", 56000, kShownBravo}, {"ALFA", 65000, kRespondBravo}, {"ALFA", 68000, kRespondCharlie},
        {"ALFA", 74000, kLinked}},
       "net-member-unshown"},
      {"inside the link, a member that did not answer never showed it",
       {net, handshake, {"BRAVO", 56000, kShownBravo}, {"ALFA", 65000, kRespondBravo}, {"ALFA", 74000, kLinked}},
       ""},
      {"a member that answered never showed it, the text reported failed",
       {net, handshake, {"BRAVO", 56000, kShownBravo}, {"ALFA", 65000, kRespondBravo}, {"ALFA", 68000, kRespondCharlie},
        {"ALFA", 74000, kLinked}, {"ALFA", 99000, "[00:01:39][FRQ 07000000][AMD FAILED][TEAM           ][HELLO NET] NOT ANSWERED"}},
       ""},
      {"a net call's slotted answers, one member never showed it",
       {net, collect, {"ALFA", 56000, "[00:00:56][FRQ 07000000][LINKED  ][BRAVO          ]"},
        {"ALFA", 59000, "[00:00:59][FRQ 07000000][LINKED  ][CHARLIE        ]"}, {"ALFA", 66000, kLinked},
        {"BRAVO", 67000, kShownBravo}},
       "net-member-unshown"},
      {"held, a member that answered the exchange it waited for never showed it",
       {net, {"ALFA", 50000, "[00:00:50][FRQ 07000000][AMD HELD][TEAM           ][HELLO NET] UNTIL THE EXCHANGE UNDER WAY ENDS"},
        handshake, {"ALFA", 52000, "[00:00:52][FRQ 07000000][RESPOND ][CHARLIE        ]"}, {"ALFA", 54000, kLinked},
        {"ALFA", 54000, "[00:00:54][FRQ 07000000][AMD HELD][TEAM           ] GOES NOW: THE EXCHANGE HAS ENDED"},
        {"ALFA", 54100, "STATUS 1: HANDSHAKING "}, {"BRAVO", 60000, kShownBravo}, {"ALFA", 65000, kRespondBravo},
        {"ALFA", 74000, kLinked}},
       ""},
      {"held behind another held text, the answers to the exchange both waited for are neither's",
       {net, {"ALFA", 50000, "[00:00:50][FRQ 07000000][AMD HELD][TEAM           ][HELLO NET] UNTIL THE EXCHANGE UNDER WAY ENDS"},
        handshake, {"ALFA", 52000, "[00:00:52][FRQ 07000000][RESPOND ][CHARLIE        ]"},
        {"ALFA", 53000, "AMD TEAM \"LATER\"", true},
        {"ALFA", 53000, "[00:00:53][FRQ 07000000][AMD HELD][TEAM           ][LATER] UNTIL THE EXCHANGE UNDER WAY ENDS"},
        {"ALFA", 54000, kLinked},
        {"ALFA", 54000, "[00:00:54][FRQ 07000000][AMD HELD][TEAM           ] GOES NOW: THE EXCHANGE HAS ENDED"},
        {"ALFA", 54100, "STATUS 1: HANDSHAKING "}, {"BRAVO", 60000, kShownBravo}, {"ALFA", 65000, kRespondBravo},
        {"ALFA", 74000, kLinked},
        {"ALFA", 74000, "[00:01:14][FRQ 07000000][AMD HELD][TEAM           ] GOES NOW: THE EXCHANGE HAS ENDED"},
        {"ALFA", 74100, "STATUS 1: HANDSHAKING "}, {"BRAVO", 80000, "[00:01:20][FRQ 07000000][AMD][ALFA           ][LATER]"},
        {"CHARLIE", 80000, "[00:01:20][FRQ 07000000][AMD][ALFA           ][LATER]"},
        {"ALFA", 85000, "[00:01:25][FRQ 07000000][RESPOND ][CHARLIE        ]"}, {"ALFA", 94000, kLinked}},
       ""},
      {"held, the last answer of the exchange it waited for logged as it went",
       {net, {"ALFA", 50000, "[00:00:50][FRQ 07000000][AMD HELD][TEAM           ][HELLO NET] UNTIL THE EXCHANGE UNDER WAY ENDS"},
        handshake, {"ALFA", 54000, "[00:00:54][FRQ 07000000][LINKED  ][CHARLIE        ]"}, {"ALFA", 54000, kLinked},
        {"ALFA", 54000, "[00:00:54][FRQ 07000000][AMD HELD][TEAM           ] GOES NOW: THE EXCHANGE HAS ENDED"},
        {"ALFA", 54100, "STATUS 1: HANDSHAKING "}, {"BRAVO", 60000, kShownBravo}, {"ALFA", 65000, kRespondBravo},
        {"ALFA", 74000, kLinked}},
       ""},
      {"held, gone, held again as another exchange came first: that exchange's answers are not its",
       {net, {"ALFA", 50000, "[00:00:50][FRQ 07000000][AMD HELD][TEAM           ][HELLO NET] UNTIL THE EXCHANGE UNDER WAY ENDS"},
        {"ALFA", 52000, "[00:00:52][FRQ 07000000][AMD HELD][TEAM           ] GOES NOW: THE EXCHANGE HAS ENDED"},
        {"ALFA", 52100, "STATUS 1: HANDSHAKING "},
        {"ALFA", 55000, "[00:00:55][FRQ 07000000][AMD HELD][TEAM           ][HELLO NET] UNTIL THE EXCHANGE UNDER WAY ENDS"},
        {"ALFA", 60000, "[00:01:00][FRQ 07000000][LINKED  ][CHARLIE        ]"}, {"ALFA", 60000, kLinked},
        {"ALFA", 60000, "[00:01:00][FRQ 07000000][AMD HELD][TEAM           ] GOES NOW: THE EXCHANGE HAS ENDED"},
        {"ALFA", 60100, "STATUS 1: HANDSHAKING "}, {"BRAVO", 65000, kShownBravo}, {"ALFA", 70000, kRespondBravo},
        {"ALFA", 74000, kLinked}},
       ""},
      {"both answered, one showed it altered on the air (no check)",
       {net, handshake, {"BRAVO", 56000, kShownBravo}, {"CHARLIE", 56000, "[00:00:56][FRQ 07000000][AMD][ALFA           ][HELLO NXT]"},
        {"ALFA", 65000, kRespondBravo}, {"ALFA", 68000, kRespondCharlie}, {"ALFA", 74000, kLinked}},
       ""},
      {"shown altered only, at the member that answered",
       {net, handshake, {"CHARLIE", 56000, "[00:00:56][FRQ 07000000][AMD][ALFA           ][HELXO NET]"},
        {"ALFA", 68000, kRespondCharlie}, {"ALFA", 74000, kLinked}},
       ""},
      {"a member that answered a later exchange only",
       {net, handshake, {"BRAVO", 56000, kShownBravo}, {"ALFA", 65000, kRespondBravo}, {"ALFA", 74000, kLinked},
        {"ALFA", 90000, "[00:01:30][FRQ 07000000][RESPOND ][CHARLIE        ]"}},
       ""},
      {"to two stations, one never answered nor showed it",
       {group, collect, {"ALFA", 56000, "[00:00:56][FRQ 07000000][LINKED  ][BRAVO          ]"}, {"ALFA", 66000, kLinked},
        {"BRAVO", 67000, kShownBravo}},
       ""},
      {"to two stations, both answered, one never showed it",
       {group, collect, {"ALFA", 56000, "[00:00:56][FRQ 07000000][LINKED  ][BRAVO          ]"},
        {"ALFA", 59000, "[00:00:59][FRQ 07000000][LINKED  ][CHARLIE        ]"}, {"ALFA", 66000, kLinked},
        {"BRAVO", 67000, kShownBravo}},
       "net-member-unshown"},
      {"a member linked by its own call meanwhile, its answer acknowledged",
       {net, {"ALFA", 52000, "STATUS 1: WAIT ACK   "}, {"ALFA", 56000, "[00:00:56][FRQ 07000000][LINKED  ][CHARLIE        ]"},
        {"ALFA", 56000, kLinked}, {"ALFA", 57000, "STATUS 1: HANDSHAKING "}, {"BRAVO", 60000, kShownBravo}, {"ALFA", 65000, kRespondBravo},
        {"ALFA", 74000, kLinked}},
       ""},
      {"to two stations, neither answered, the call failed",
       {group, {"ALFA", 90000, "[00:01:30][FRQ 07000000][FAILED  ][BRAVO          ]"}},
       ""},
      {"to two stations, shown nowhere, never reported", {group}, "amd-no-end"},
  };
  // TEAM's members are BRAVO and CHARLIE for every case.
  for (const Case& c : cases) EXPECT_EQ(checks(c.lines, {{"TEAM", {"BRAVO", "CHARLIE"}}}), c.found) << c.what;
}

// A text goes in the acknowledgement that follows its addressee's answer, which asks none: an
// addressee whose operator cut its links (KILL) after its answer, before its sender settled
// after that acknowledgement, ended the text there itself, and its sender cannot know. Cut
// before its answer or after the acknowledgement, it is followed as any addressee. A later
// text for the same station, held, goes at its own hold's end. ALFA knows the net TEAM of BRAVO
// and CHARLIE.
TEST(SimMessageLedger, LeavesATextToTheAddresseeWhoseOperatorCutItAfterItsAnswer) {
  // The typed text and the KILLs are kept apart from the lines because this test feeds them in a
  // fixed order.
  struct Case {
    const char* what;
    const char* typed;
    std::vector<std::pair<const char*, int64_t>> cuts;  // whose operator cut, and when
    std::vector<Line> lines;
    const char* found;
  };
  // The call's collection opens at 45 s; BRAVO answers at 52 s, CHARLIE at 55 s, and ALFA settles
  // at 62 s. A cut at 58 s falls between an answer and the settling, one at 44 s before any
  // answer, one at 70 s after the settling.
  const Line collect = {"ALFA", 45000, "STATUS 1: WAIT RESP  "};
  const Line answer_bravo = {"ALFA", 52000, "[00:00:52][FRQ 07000000][LINKED  ][BRAVO          ]"};
  const Line answer_charlie = {"ALFA", 55000, "[00:00:55][FRQ 07000000][LINKED  ][CHARLIE        ]"};
  const Line settled = {"ALFA", 62000, "STATUS 1: LINKED     "};
  const Line shown_bravo = {"BRAVO", 62000, "[00:01:02][FRQ 07000000][AMD][ALFA           ][HELLO]"};
  // Cut at 58 s, BRAVO may end the text itself, so "" without a showing; cut at 44 s or 70 s it is
  // owed one. A cut by CHARLIE excuses nothing for BRAVO. For TEAM, CHARLIE's cut excuses only
  // CHARLIE, so BRAVO's answer with no showing gives both amd-no-end and net-member-unshown. The
  // later text OTHER ends its hold at 90 s, after HELLO's exchange settled at 62 s.
  const Case cases[] = {
      {"cut during the acknowledgement", "AMD BRAVO HELLO", {{"BRAVO", 58000}}, {collect, answer_bravo, settled}, ""},
      {"cut before its answer", "AMD BRAVO HELLO", {{"BRAVO", 44000}}, {collect, answer_bravo, settled}, "amd-no-end"},
      // The later text's hold ends after this one went: it does not move this one's exchange.
      {"cut during the acknowledgement, a later text for it held",
       "AMD BRAVO HELLO",
       {{"BRAVO", 58000}},
       {collect, answer_bravo, settled, {"ALFA", 80000, "AMD BRAVO OTHER", true},
        {"ALFA", 80000, "[00:01:20][FRQ 07000000][AMD HELD][BRAVO          ][OTHER] UNTIL THE EXCHANGE UNDER WAY ENDS"},
        {"ALFA", 90000, "[00:01:30][FRQ 07000000][AMD HELD][BRAVO          ] GOES NOW: THE EXCHANGE HAS ENDED"},
        {"BRAVO", 95000, "[00:01:35][FRQ 07000000][AMD][ALFA           ][OTHER]"}},
       ""},
      {"cut after the acknowledgement", "AMD BRAVO HELLO", {{"BRAVO", 70000}}, {collect, answer_bravo, settled},
       "amd-no-end"},
      {"another station cut", "AMD BRAVO HELLO", {{"CHARLIE", 58000}}, {collect, answer_bravo, settled}, "amd-no-end"},
      {"a net's, the one member that answered cut", "AMD TEAM HELLO", {{"CHARLIE", 58000}},
       {collect, answer_charlie, settled}, ""},
      {"a net's, one member cut, the other showed it", "AMD TEAM HELLO", {{"CHARLIE", 58000}},
       {collect, answer_bravo, answer_charlie, settled, shown_bravo}, ""},
      {"a net's, one member cut, the other never showed it", "AMD TEAM HELLO", {{"CHARLIE", 58000}},
       {collect, answer_bravo, answer_charlie, settled}, "amd-no-end net-member-unshown"},
  };
  // Nets are given before any line here, unlike checks(), which gives them last.
  for (const Case& c : cases) {
    SimMessageLedger ledger;
    for (const char* name : {"ALFA", "BRAVO", "CHARLIE"}) ledger.add_station(name);
    ledger.nets("ALFA", {{"TEAM", {"BRAVO", "CHARLIE"}}});
    // The text is typed at 40 s, before the collection at 45 s.
    feed(ledger, {"ALFA", 40000, c.typed, true});
    // The cuts go in right after the typed text and before the lines, though a cut at 58 s is
    // later than the answers; lines are fed in list order, not sorted by time.
    for (const auto& [who, ms] : c.cuts) ledger.requested(who, ms, AbortLink{});
    for (const Line& l : c.lines) feed(ledger, l);
    std::string out;
    for (const SimViolation& v : ledger.finish()) out += (out.empty() ? "" : " ") + v.check;
    EXPECT_EQ(out, c.found) << c.what;
  }
}

// What the engine is asked, whoever typed it, is followed as a typed line is: the host port's
// AMD kept for its next call goes to the station that call names; one replaced before any call
// reaches no one.
TEST(SimMessageLedger, FollowsTheMessagesAskedOfTheEngine) {
  // An engine request made at a station and time, fed through requested() as a KILL is.
  struct Asked {
    const char* station;
    int64_t ms;
    EngineRequest request;
  };
  // Same shape, with the engine requests fed before the lines.
  struct Case {
    const char* what;
    std::vector<Asked> asked;
    std::vector<Line> lines;
    const char* found;
  };
  // BRAVO's showing of ALFA's AMD HELLO at 47 s.
  constexpr const char* kAmdShown = "[00:00:47][FRQ 07000000][AMD][ALFA           ][HELLO]";
  // The DTM text's trailing newlines are not in BRAVO's showing "HELLO THERE ", and "" is
  // expected. A HostAmd with no call yet is kept for the next PlaceCall, which names BRAVO; FIRST,
  // replaced by HELLO before that call, reaches no one and gives amd-no-end. A HostAmd during a
  // link goes at once, here to BRAVO. SendAmdMessage to BRAVO shown only at CHARLIE gives
  // shown-elsewhere and amd-no-end.
  const Case cases[] = {
      {"a DTM text, shown and confirmed",
       {{"ALFA", 40000, SendArqText{DataBlocks::Dtm, "BRAVO", "HELLO THERE \n\n"}}},
       {{"BRAVO", 47000, "[00:00:47][FRQ 07000000]<< HELLO THERE "}, {"ALFA", 50000, kSent}},
       ""},
      {"a DTM text never shown", {{"ALFA", 40000, SendArqText{DataBlocks::Dtm, "BRAVO", "HELLO"}}}, {{"ALFA", 50000, kSent}}, "confirmed-unshown"},
      {"the host port's AMD, kept, goes with the call",
       {{"ALFA", 10000, HostAmd{"HELLO"}}, {"ALFA", 11000, PlaceCall{{"BRAVO"}, "HELLO"}}},
       {{"BRAVO", 47000, kAmdShown}},
       ""},
      {"the host port's AMD sent at once in the link", {{"ALFA", 40000, HostAmd{"HELLO"}}}, {{"BRAVO", 47000, kAmdShown}}, ""},
      {"the host port's AMD kept, then replaced",
       {{"ALFA", 10000, HostAmd{"FIRST"}}, {"ALFA", 10500, HostAmd{"HELLO"}}, {"ALFA", 11000, PlaceCall{{"BRAVO"}, "HELLO"}}},
       {{"BRAVO", 47000, kAmdShown}},
       "amd-no-end"},
      {"the window's AMD shown elsewhere",
       {{"ALFA", 40000, SendAmdMessage{"BRAVO", "HELLO"}}},
       {{"CHARLIE", 47000, kAmdShown}},
       "shown-elsewhere amd-no-end"},
  };
  for (const Case& c : cases) {
    SimMessageLedger ledger;
    for (const char* name : {"ALFA", "BRAVO", "CHARLIE"}) ledger.add_station(name);
    // Every request is fed before the first line, whatever its time.
    for (const Asked& a : c.asked) ledger.requested(a.station, a.ms, a.request);
    for (const Line& l : c.lines) feed(ledger, l);
    std::string out;
    for (const SimViolation& v : ledger.finish()) out += (out.empty() ? "" : " ") + v.check;
    EXPECT_EQ(out, c.found) << c.what;
  }
}

// The FED-STD-1052 messages, by the numbers their stations gave (ALFA gave 0 and 1, both handed
// to its link for BRAVO), and files.
std::string checks_numbered(const std::vector<Line>& lines, const char* mil110_text = "") {
  // A fresh ledger per call, with the three stations added first.
  SimMessageLedger ledger;
  for (const char* name : {"ALFA", "BRAVO", "CHARLIE"}) ledger.add_station(name);
  // The MIL-STD 188-110 text is passed with every line; feed() hands it only to typed lines.
  for (const Line& l : lines) feed(ledger, l, mil110_text);
  // ALFA's numbered messages are given after the lines, just before finish(): numbers 0 and 1,
  // both for BRAVO; the 2 is passed with them.
  ledger.numbered("ALFA", 2, {{0, "BRAVO"}, {1, "BRAVO"}});
  std::string out;
  for (const SimViolation& v : ledger.finish()) out += (out.empty() ? "" : " ") + v.check;
  return out;
}

// ALFA's confirmation of message 0 by BRAVO at 60 s; kConfirm1 confirms message 1 at 70 s.
constexpr const char* kConfirm0 = "[00:01:00][FS-1052 Message Confirm ID 0 BRAVO] message of 20 bytes received by BRAVO";
constexpr const char* kConfirm1 = "[00:01:10][FS-1052 Message Confirm ID 1 BRAVO] message of 20 bytes received by BRAVO";

// Each numbered message must end once, by a confirmation from its own addressee or a failure line;
// a file is followed as a message is.
TEST(SimMessageLedger, FollowsEachNumberedMessageAndEachFileToItsOneEnd) {
  struct Case {
    const char* what;
    std::vector<Line> lines;
    const char* found;
  };
  // Message 0 failed by the link and again by the queue is one end, not two-ends, and message 1's
  // drop at shut-down is its end. The receiver's "received, dropped" line gives no end, so no-end.
  // A confirmation plus a not-confirmed line, or two confirmations, give two-ends. A file saved as
  // F(1).BIN because F.BIN was there still counts, saved at CHARLIE it gives shown-elsewhere,
  // saved twice gives shown-twice, and a failed message 0 ends it.
  const Case cases[] = {
      {"both confirmed", {{"ALFA", 60000, kConfirm0}, {"ALFA", 70000, kConfirm1}}, ""},
      {"one failed by the link and by the queue, one dropped at shut-down",
       {{"ALFA", 60000, "[00:01:00][FS-1052 Message ID 0 failed BRAVO]"},
        {"ALFA", 60000, "[00:01:00][FRQ 07000000][TRANSFER FAILED: MESSAGE 0 FOR BRAVO DROPPED]"},
        {"ALFA", 90000, "[00:01:30][FS-1052 Message ID 1 for BRAVO dropped at shut-down: 0 of 20 bytes acknowledged]"}},
       ""},
      {"one with no line", {{"ALFA", 60000, kConfirm0}}, "no-end"},
      {"one confirmed by a station it was not for",
       {{"ALFA", 60000, kConfirm0},
        {"ALFA", 70000, "[00:01:10][FS-1052 Message Confirm ID 1 CHARLIE] message of 20 bytes received by CHARLIE"}},
       "confirmed-elsewhere"},
      {"a message being received dropped is not the sender's end",
       {{"ALFA", 60000, kConfirm0}, {"ALFA", 61000, "[00:01:01][FS-1052 Message ID 1 failed BRAVO] 5 of 20 bytes received, dropped"}},
       "no-end"},
      {"confirmed and failed",
       {{"ALFA", 60000, kConfirm0}, {"ALFA", 70000, kConfirm1},
        {"ALFA", 80000, "[00:01:20][FS-1052 Message ID 1 not confirmed BRAVO] the link ended after its last part went on the air"}},
       "two-ends"},
      {"confirmed twice",
       {{"ALFA", 60000, kConfirm0}, {"ALFA", 70000, kConfirm1},
        {"ALFA", 80000, "[00:01:20][FS-1052 Message Confirm ID 1 BRAVO] message of 20 bytes received by BRAVO"}},
       "two-ends"},
      {"a file saved at its addressee",
       {{"ALFA", 30000, "DBMFTP BRAVO F.BIN", true}, {"ALFA", 31000, "[00:00:31][LOCAL][SENDING] F.BIN"},
        {"BRAVO", 58000, "[00:00:58][LOCAL]FTP file download/F.BIN already there: saved as download/F(1).BIN"},
        {"BRAVO", 58000, "[00:00:58][LOCAL][SAVED] download/F(1).BIN"}, {"ALFA", 60000, kConfirm0}, {"ALFA", 70000, kConfirm1}},
       ""},
      {"a file saved elsewhere",
       {{"ALFA", 30000, "DBMFTP BRAVO F.BIN", true}, {"ALFA", 31000, "[00:00:31][LOCAL][SENDING] F.BIN"},
        {"CHARLIE", 58000, "[00:00:58][LOCAL][SAVED] download/F.BIN"}, {"ALFA", 60000, kConfirm0}, {"ALFA", 70000, kConfirm1}},
       "shown-elsewhere no-end"},
      {"a file saved twice",
       {{"ALFA", 30000, "DBMFTP BRAVO F.BIN", true}, {"ALFA", 31000, "[00:00:31][LOCAL][SENDING] F.BIN"},
        {"BRAVO", 58000, "[00:00:58][LOCAL][SAVED] download/F.BIN"}, {"BRAVO", 75000, "[00:01:15][LOCAL][SAVED] download/F.BIN"},
        {"ALFA", 60000, kConfirm0}, {"ALFA", 70000, kConfirm1}},
       "shown-twice"},
      {"a file failed",
       {{"ALFA", 30000, "DBMFTP BRAVO F.BIN", true}, {"ALFA", 31000, "[00:00:31][LOCAL][SENDING] F.BIN"},
        {"ALFA", 60000, "[00:01:00][FS-1052 Message ID 0 failed BRAVO]"}, {"ALFA", 70000, kConfirm1}},
       ""},
  };
  // Each case runs through checks_numbered() with no MIL-STD 188-110 text.
  for (const Case& c : cases) EXPECT_EQ(checks_numbered(c.lines), c.found) << c.what;
  // The MIL-STD 188-110 dialog's text, shown line by line.
  const std::vector<Line> mil110 = {{"ALFA", 10000, "@MIL110 BRAVO MSG.TXT", true},
                                    {"BRAVO", 41000, "[00:00:41][FRQ 07000000]<< HELLO THERE BRAVO"},
                                    {"BRAVO", 41000, "[00:00:41][FRQ 07000000]<< SECOND LINE"},
                                    {"ALFA", 47000, kConfirm0},
                                    {"ALFA", 47000, kSent},
                                    {"ALFA", 70000, kConfirm1}};
  // BRAVO's two shown lines match the text's two lines, so kSent at 47 s is accepted.
  EXPECT_EQ(checks_numbered(mil110, "HELLO THERE BRAVO\nSECOND LINE\n"), "");
  // With a text BRAVO never showed, the same kSent gives confirmed-unshown.
  EXPECT_EQ(checks_numbered(mil110, "ANOTHER TEXT\n"), "confirmed-unshown");
}

// A file saved is judged by its bytes against the file sent, each read from its station's
// folder as the line names it: a file cut short or changed is named though its sender and its
// receiver both report it whole.
TEST(SimMessageLedger, JudgesASavedFileByItsBytes) {
  // The file sent: 1500 bytes of 'x'; `changed` differs from it at one byte, the 701st.
  const std::string sent(1500, 'x');
  std::string changed = sent;
  changed[700] = 'y';
  struct Case {
    const char* what;
    std::string saved;
    bool sent_readable;
    const char* found;
  };
  // 1436 is 1500 minus 64. When the file sent cannot be read, the saved bytes are not judged and
  // "" is expected.
  const Case cases[] = {
      {"saved whole", sent, true, ""},
      {"saved without its last 64 bytes", sent.substr(0, 1436), true, "file-bytes"},
      {"saved with one byte changed", changed, true, "file-bytes"},
      {"saved with bytes added", sent + "zz", true, "file-bytes"},
      {"the file sent could not be read", sent.substr(0, 1436), false, ""},
  };
  for (const Case& c : cases) {
    SimMessageLedger ledger;
    for (const char* name : {"ALFA", "BRAVO"}) ledger.add_station(name);
    // Gives the bytes of a file named as a line names it, at the station that logged the line:
    // "F.BIN" from ALFA's SENDING line, "download/F.BIN" from BRAVO's SAVED line; returning false
    // means no bytes.
    ledger.read_files([&](const std::string& station, const std::string& path, std::string* bytes) {
      if (station == "ALFA" && path == "F.BIN" && c.sent_readable) *bytes = sent;
      else if (station == "BRAVO" && path == "download/F.BIN") *bytes = c.saved;
      else return false;
      return true;
    });
    // Both ends report the file whole: BRAVO's SAVED line and ALFA's TRANSFER OK at 60 s. No
    // numbered messages are given here.
    for (const Line& l : std::vector<Line>{{"ALFA", 30000, "DBMFTP BRAVO F.BIN", true},
                                           {"ALFA", 31000, "[00:00:31][LOCAL][SENDING] F.BIN"},
                                           {"BRAVO", 58000, "[00:00:58][LOCAL][SAVED] download/F.BIN"},
                                           {"ALFA", 60000, "[00:01:00][REMOTE][TRANSFER] OK download/F.BIN"}})
      feed(ledger, l);
    std::string out;
    // Only a byte mismatch should give a check here; it is named file-bytes.
    for (const SimViolation& v : ledger.finish()) out += (out.empty() ? "" : " ") + v.check;
    EXPECT_EQ(out, c.found) << c.what;
  }
}

}  // namespace
}  // namespace vesk
