#include "command/interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "command/keyword_codes.h"
#include "command/keywords.h"
#include "command/scripts.h"
#include "db/database.h"
#include "db/log.h"
#include "platform/station.h"
#include "tests/command/command_fixture.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

std::vector<std::string> tokens(std::string line) {
  char* words[kMmiMaxWords];
  bool overflow = false;
  const int n = mmi_tokenize(line.data(), words, kMmiMaxWords, &overflow);
  return std::vector<std::string>(words, words + n);
}

TEST(MmiTokenize, QuoteRules) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"set scan on", {"SET", "SCAN", "ON"}},
      {"AMD ABC \"hello world\"", {"AMD", "ABC", "hello world"}},
      {"\"hi\"there x", {"hi", "X"}},                 // letters after a closing quote are lost
      {"\"\"abc\" d", {"\"abc", "D"}},                // the second quote starts the quoted word
      {"AMD \"never closed\n", {"AMD", "never closed"}},  // the line's end is not the word's
      {"SET MOTD \"HELLO \r\n", {"SET", "MOTD", "HELLO "}},
      {"X \"\r\n", {"X", ""}},
      {"CALL \"", {"CALL", ""}},                      // a final quote gives an empty word
      {"  # x", {"#", "X"}},
      {"a\"b c", {"A\"B", "C"}},                      // a quote inside a plain word stays
  };
  for (const Case& c : cases) EXPECT_EQ(tokens(c.line), c.words) << c.line;
}

TEST(MmiTokenize, FiftyWordsAtMost) {
  std::string line;
  for (int i = 0; i < 51; ++i) line += "W ";
  char* words[kMmiMaxWords];
  bool overflow = false;
  EXPECT_EQ(mmi_tokenize(line.data(), words, kMmiMaxWords, &overflow), 50);
  EXPECT_TRUE(overflow);
}

TEST(MmiKeywords, PrefixLookup) {
  struct Case {
    const char* word;
    int code;
  } cases[] = {
      {"QU", 2},    {"QUIT", 2},   {"EXI", 168}, {"EX", MMI_AMBIGUOUS}, {"OPT", 171},
      {"STATU", 196}, {"STA", MMI_AMBIGUOUS}, {"SEL", MMI_AMBIGUOUS}, {"LISTEN", 7},
      {"", MMI_AMBIGUOUS}, {"QUITS", 0}, {"quit", 0}, {"TT588rad", 127}, {"TT588RAD", 0},
      {"/E", 209},  {"ECHO", 209},
  };
  for (const Case& c : cases) EXPECT_EQ(mmi_lookup_keyword(c.word), c.code) << c.word;
}

TEST(MmiKeywords, ThirtyFiveKeywordsCanNeverBeSelected) {
  const std::set<std::string> expected = {
      "AQC",    "LIST",     "SCSPTCI",  "RADIO",    "FT450",      "FT817",   "VX1700",
      "FT920",  "FT950",    "FT1000",   "FT2000",   "IC78",       "IC706",   "IC706MKII",
      "IC746",  "IC756",    "IC756PRO", "IC756PROII", "ICM710",   "KENWOOD", "KENWOOD2",
      "KENWOOD3", "KENWOOD4", "RF350", "RF350ALK", "RF590",      "TK90",    "TT550",
      "NRD535", "R8",       "R71",      "VSWR",     "DTM",        "DBM",     "MODE"};
  std::set<std::string> never;
  int entries = 0;
  for (const MmiKeyword* k = MmiKeywordTable; k->code != 0; ++k, ++entries)
    if (mmi_lookup_keyword(k->name) != k->code) never.insert(k->name);
  EXPECT_EQ(entries, kMmiKeywordCount);
  EXPECT_EQ(never, expected);
  EXPECT_STREQ(MmiKeywordTable[kMmiKeywordCount].name, "END");
}

// Every keyword the commands act on by name is selected by its own text.
TEST(MmiKeywords, NamedKeywordsAreSelectable) {
  struct Named {
    const char* keyword;
    int code;
  } named[] = {
#define VESK_KEYWORD_UNNAMED(text, code)
#define VESK_KEYWORD_NAMED(name, text, code) {text, name},
      VESK_MMI_KEYWORDS(VESK_KEYWORD_UNNAMED, VESK_KEYWORD_NAMED)
#undef VESK_KEYWORD_NAMED
#undef VESK_KEYWORD_UNNAMED
  };
  for (const Named& n : named) EXPECT_EQ(mmi_lookup_keyword(n.keyword), n.code) << n.keyword;
}

using CommandTest = test::CommandFixture;

TEST_F(CommandTest, ErrorLinesOfTheLanguage) {
  struct Case {
    const char* line;
    const char* expect;  // a piece of the one line written, or "" for none
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"# comment", ""},
      {"#c", ""},
      {" # x", "[MMI CHANGE SYNTAX ERROR: NO MMI COMMAND => #]"},
      {"\"set\"", "[MMI CHANGE SYNTAX ERROR: NO MMI COMMAND => set]"},
      {"LIST", "[MMI CHANGE ERROR: AMBIGUOUS COMMAND]"},
      {"dtm", "[MMI CHANGE ERROR: AMBIGUOUS COMMAND]"},
      {"LISTEN", "[MMI CHANGE SYNTAX ERROR: NO MMI COMMAND => LISTEN]"},
      {"TWX", "[MMI CHANGE SYNTAX ERROR: NO MMI COMMAND => TWX]"},
      {"ON", "[MMI CHANGE SYNTAX ERROR: NO MMI COMMAND => ON]"},
      {"\"", "[MMI CHANGE ERROR: AMBIGUOUS COMMAND]"},
      {"MACRO", "[MMI CHANGE ERROR: NOT ENOUGH PARAMETERS]"},
      {"MACRO A B", "[MMI CHANGE ERROR: TOO MANY PARAMETERS]"},
      {"DELAY", "[MMI CHANGE ERROR: NOT ENOUGH PARAMETERS]"},
      {"DELAY 1 2", "[MMI CHANGE ERROR: TOO MANY PARAMETERS]"},
      {"DELAY X", "[MMI ERROR: DELAY OF X IS NOT A NUMBER]"},  // and waits not
      {"LOAD", "[MMI CHANGE ERROR: NOT ENOUGH PARAMETERS]"},
      {"LOAD CONFIG", "[MMI CHANGE ERROR: NOT ENOUGH PARAMETERS]"},
      {"LOAD XYZ", "[MMI CHANGE SYNTAX ERROR: NO MMI COMMAND => XYZ]"},
      {"SELF", ""},
      {"LINKED", "* SORRY NOT LINKED"},
  };
  for (const Case& c : cases) {
    mmi_run_line(std::string(c.line));
    auto got = lines();
    if (c.expect[0] == '\0') {
      EXPECT_TRUE(got.empty()) << c.line << " wrote " << (got.empty() ? "" : got[0]);
    } else {
      ASSERT_EQ(got.size(), 1u) << c.line;
      EXPECT_NE(got[0].find(c.expect), std::string::npos) << c.line << " wrote " << got[0];
    }
  }
}

TEST_F(CommandTest, MoreThanFiftyWordsRunsNothing) {
  std::string line = "MACRO";
  for (int i = 0; i < 60; ++i) line += " X";
  EXPECT_NE(run(line).find("[MMI CHANGE ERROR: TOO MANY PARAMETERS]"), std::string::npos);
}

// A DELAY out of 10 to 1000 ms waits the nearest end, and says so.
TEST_F(CommandTest, DelayWaitsOnTheStationClockClamped) {
  struct Case {
    const char* value;
    int64_t ms;
    const char* said;  // null: nothing
  } cases[] = {{"5", 10, "[MMI ERROR: DELAY OF 5 IS OUT OF RANGE 10..1000 MS: WAITS 10 MS]"},
               {"250", 250, nullptr},
               {"10", 10, nullptr},
               {"1000", 1000, nullptr},
               {"5000", 1000, "[MMI ERROR: DELAY OF 5000 IS OUT OF RANGE 10..1000 MS: WAITS 1000 MS]"},
               {"-99999999999", 10, "DELAY OF -99999999999 IS OUT OF RANGE 10..1000 MS: WAITS 10 MS]"},
               {"+999999999999999999", 1000, "DELAY OF +999999999999999999 IS OUT OF RANGE 10..1000 MS: WAITS 1000 MS]"}};
  for (const Case& c : cases) {
    lines();
    const int64_t start = clock_->mono_ms();
    std::atomic<bool> done{false};
    std::thread t([&] {
      StationScope scope(*st_);
      mmi_run_line(std::string("DELAY ") + c.value);
      done = true;
    });
    while (clock_->sleepers() == 0) std::this_thread::yield();
    clock_->advance_ms(c.ms - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(done.load()) << c.value;
    clock_->advance_ms(1);
    t.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(clock_->mono_ms() - start, c.ms);
    std::string said;
    for (const std::string& l : lines()) said += l;
    if (c.said == nullptr) {
      EXPECT_EQ(said, "") << c.value;
    } else {
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
  }
}

TEST_F(CommandTest, ScriptsAndMacros) {
  write_file("MACRO/TEST.MAC", "# comment\nLISTEN\nSTA\n");
  EXPECT_EQ(script_run_file("CONFIG.DAT"), 0);
  auto got = lines();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("[FILE NOT FOUND ERROR: CONFIG.DAT]"), std::string::npos);

  const std::string out = run("macro test");
  EXPECT_NE(out.find("NO MMI COMMAND => LISTEN"), std::string::npos);
  EXPECT_NE(out.find("AMBIGUOUS COMMAND"), std::string::npos);

  for (const char* bad : {"MACRO ../TEST", "MACRO \"A/B\"", "LOAD CONFIG ../x"}) {
    const std::string o = run(bad);
    EXPECT_NE(o.find("INVALID FILE NAME"), std::string::npos) << bad;
  }
}

TEST_F(CommandTest, OverlongScriptLineIsSkippedWhole) {
  // A 1,500-character line of LISTEN words would otherwise run as two lines.
  std::string longline = "LISTEN";
  while (longline.size() < 1500) longline += " LISTEN";
  write_file("LONG.DAT", longline + "\nLISTEN\n");
  EXPECT_EQ(script_run_file("LONG.DAT"), 1);
  auto got = lines();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[0].find("SCRIPT LINE TOO LONG => LONG.DAT"), std::string::npos);
  EXPECT_NE(got[1].find("NO MMI COMMAND => LISTEN"), std::string::npos);
}

TEST_F(CommandTest, SelfRunningScriptStopsAtTheNestingLimit) {
  write_file("MACRO/LOOP.MAC", "MACRO LOOP\n");
  const std::string out = run("MACRO LOOP");
  EXPECT_NE(out.find("SCRIPTS NESTED TOO DEEP => MACRO/LOOP.MAC"), std::string::npos);
}

// Counts the times `piece` appears in `out`.
long count_of(const std::string& out, const std::string& piece) {
  long n = 0;
  for (std::size_t at = out.find(piece); at != std::string::npos; at = out.find(piece, at + 1)) ++n;
  return n;
}

// A long macro that calls itself once would run 8 x 20,000 lines within the nesting limit: one
// command runs at most kMmiMaxScriptLines script lines, then every nested script ends with one
// line.
TEST_F(CommandTest, SelfRunningScriptStopsAtTheLineBound) {
  std::string body = "MACRO LOOP\n";
  for (int i = 0; i < 20000; ++i) body += "#\n";
  write_file("MACRO/LOOP.MAC", body);
  const std::string out = run("MACRO LOOP");
  EXPECT_EQ(count_of(out, "TOO MANY SCRIPT LINES => MACRO/LOOP.MAC"), 1);
  // The next command starts a new count.
  write_file("MACRO/ONE.MAC", "MACRO NOPE\n");
  EXPECT_EQ(run("MACRO ONE").find("TOO MANY SCRIPT LINES"), std::string::npos);
}

// Ten calls of itself per macro would run 10^7 macros within the nesting limit, four calls
// 4^7: one command runs at most kMmiMaxScriptRuns scripts, then every nested script ends.
TEST_F(CommandTest, SelfRunningScriptStopsAtTheRunBound) {
  for (const int calls : {2, 4, 10}) {
    std::string body;
    for (int i = 0; i < calls; ++i) body += "MACRO LOOP\n";
    write_file("MACRO/LOOP.MAC", body);
    const std::string out = run("MACRO LOOP");
    EXPECT_EQ(count_of(out, "TOO MANY SCRIPTS RUN => MACRO/LOOP.MAC"), calls == 2 ? 0 : 1) << calls << " calls";
    // Each script run that reached the depth tells so once: no more than the runs.
    EXPECT_LE(count_of(out, "SCRIPTS NESTED TOO DEEP"), kMmiMaxScriptRuns * calls) << calls << " calls";
  }
  write_file("MACRO/ONE.MAC", "MACRO NOPE\n");
  EXPECT_EQ(run("MACRO ONE").find("TOO MANY SCRIPTS RUN"), std::string::npos);
}

TEST_F(CommandTest, HelpTopicsAndMenu) {
  write_file("SCAN.txt", "{B}bold{/B} text\nend{\n");
  // A topic and the menu are each one block that reads top-down, in the monitor text as on
  // standard output.
  mmi_run_line(std::string("HELP SCAN"));
  EXPECT_EQ(log_monitor_text(), "boldB text\nend\n");
  lines();
  EXPECT_EQ(run("HELP NOPE"), "* Help on NOPE not found\n");
  mmi_run_line(std::string("HELP"));
  auto menu = lines();
  ASSERT_EQ(menu.size(), 1u);
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < menu[0].size();) {
    const std::size_t end = menu[0].find('\n', at);
    ASSERT_NE(end, std::string::npos);
    rows.push_back(menu[0].substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(rows.size(), 42u);
  const std::vector<std::string> top = {"", "VESK-ALE Man Machine Interface(MMI) HELP Menu", "",
                                        "Most used remote commands; every command: docs/commands.md (share/vesk-ale/ installed).", "",
                                        "HELP    {}", "", "STOP    {},", "START   {},"};
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 9), top);
  EXPECT_EQ(rows[16], "LINKED         {}");
  // The table verbs, which a first station's script uses, are on the menu.
  EXPECT_EQ(rows[18], "ADD            {OWN name},{OTHER name},{CHANNEL freq ...},{NET name members ...}");
  EXPECT_EQ(rows[21], "STATUS         {}");
  EXPECT_EQ(rows[27], "GLOBAL ALLCALL {Address, Channel, message }");
  EXPECT_EQ(rows.back(), "LDG     {STORE},{RESET},{},{},{},{},{},{},");
  display_set_listing_compact();
  EXPECT_EQ(run("HELP"), "");
}

// Every form the HELP menu offers, its placeholders given sample values, is one the interpreter
// takes: none is refused as an unknown or ambiguous word or as missing its parameters.
TEST_F(CommandTest, EveryFormTheHelpMenuOffersIsTaken) {
  const std::map<std::string, std::string> samples = {
      {"n", "1"},     {"name", "TESTA"},     {"freq", "7000000"}, {"members", "TESTB"},
      {"Address", "BRAVO"}, {"Channel", "1"}, {"message", "HI"},   {"...", ""}};
  mmi_run_line(std::string("HELP"));
  const std::vector<std::string> menu = lines();
  ASSERT_EQ(menu.size(), 1u);
  std::istringstream rows(menu[0]);
  std::vector<std::string> forms;
  for (std::string row; std::getline(rows, row);) {
    const std::size_t open = row.find('{');
    if (open == std::string::npos) continue;
    const std::string verb = row.substr(0, row.find_last_not_of(' ', open - 1) + 1);
    EXPECT_EQ(std::count(row.begin(), row.end(), '{'), std::count(row.begin(), row.end(), '}')) << row;
    for (std::size_t at = open; (at = row.find('{', at)) != std::string::npos;) {
      const std::size_t close = row.find('}', at);
      ASSERT_NE(close, std::string::npos) << row;
      std::string form = row.substr(at + 1, close - at - 1), line = verb;
      at = close;
      std::replace(form.begin(), form.end(), ',', ' ');
      std::istringstream words(form);
      for (std::string word; words >> word;) {
        // "POLL(ing)": the word and the letters it may go on with.
        if (const std::size_t paren = word.find('('); paren != std::string::npos) word.resize(paren);
        const auto sample = samples.find(word);
        const std::string value = sample != samples.end() ? sample->second : word;
        if (!value.empty()) line += " " + value;
      }
      forms.push_back(line);
    }
  }
  EXPECT_GT(forms.size(), 40u);
  for (const std::string& form : forms) {
    const std::string said = run(form);
    for (const char* refusal : {"NO MMI COMMAND", "AMBIGUOUS COMMAND", "NOT ENOUGH PARAMETERS", "TOO MANY PARAMETERS"})
      EXPECT_EQ(said.find(refusal), std::string::npos) << form << " wrote " << said;
  }
}

TEST_F(CommandTest, QuitAndExitAskForAnOrderlyEnd) {
  EXPECT_EQ(run("QUIT"), "Goodbye......");
  EXPECT_EQ(exits_, 1);
  std::filesystem::remove(st_->path("ALE.DAT"));
  EXPECT_EQ(run("EXI"), "Goodbye......");
  EXPECT_EQ(exits_, 2);
  EXPECT_TRUE(std::filesystem::exists(st_->path("ALE.DAT")));  // EXIT saves first
}

TEST_F(CommandTest, ExecutorRunsPostedLinesInOrder) {
  write_file("LINKED.DAT", "LISTEN\n");
  mmi_post_line("TWX");
  mmi_post_script("LINKED.DAT");
  EXPECT_TRUE(mmi_executor_step());
  EXPECT_TRUE(mmi_executor_step());
  EXPECT_FALSE(mmi_executor_step());
  auto got = lines();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[0].find("=> TWX"), std::string::npos);
  EXPECT_NE(got[1].find("=> LISTEN"), std::string::npos);
}

// mmi-run as a person uses it: lines on standard input, the log on standard output; without
// --dir it says first that nothing will be kept, and last how many lines were refused (its exit
// status then 1).
TEST(MmiRun, ThePartsLinesInOrder) {
  test::ChildProcess p({test::program_path("tools/mmi-run")},
                       "myaddress\n\"myaddress\"\n# x\n#c\nLIST\nSTA\nEX\nLISTEN\n");
  ASSERT_EQ(p.wait(20000), 1);
  std::vector<std::string> got;
  std::string out = p.output();
  for (std::size_t pos = 0, nl; (nl = out.find('\n', pos)) != std::string::npos; pos = nl + 1)
    got.push_back(out.substr(pos, nl - pos));
  const std::vector<std::string> expect = {
      "mmi-run: no --dir: the lines run on a scratch station folder, removed at the end (nothing they change is kept)",
      "* MY ADDRESS NOT SET",
      "MMI CHANGE SYNTAX ERROR: NO MMI COMMAND => myaddress]",
      "MMI CHANGE ERROR: AMBIGUOUS COMMAND]",
      "MMI CHANGE ERROR: AMBIGUOUS COMMAND]",
      "MMI CHANGE ERROR: AMBIGUOUS COMMAND]",
      "MMI CHANGE SYNTAX ERROR: NO MMI COMMAND => LISTEN]",
      "mmi-run: 5 lines refused or failed (the log above says why)",
  };
  ASSERT_EQ(got.size(), expect.size()) << out;
  for (std::size_t i = 0; i < expect.size(); ++i) EXPECT_NE(got[i].find(expect[i]), std::string::npos) << got[i];
}

// Every verb of the language runs its own handler: none answers that it is not supported (RADCMD
// and TNC are refused offline, with no radio or TNC port: exit status 1).
TEST(MmiRun, NoVerbIsLeftUnsupported) {
  const std::string input =
      "SET DCD 4\nRADCMD X\nHEXRADCMD 0A\nATU BYPASS\nLDG VER\nTNC DISCONN\n1052ARQ\n1052ARQ X 0A\n";
  test::ChildProcess p({test::program_path("tools/mmi-run")}, input);
  ASSERT_EQ(p.wait(20000), 1);
  EXPECT_EQ(p.output().find("COMMAND NOT SUPPORTED"), std::string::npos) << p.output();
}

}  // namespace
}  // namespace vesk
