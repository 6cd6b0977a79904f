// An operator scripting and configuring a station without a window: file names as written,
// mail without a recipient, and the host port that is the only way into a headless station
// (its replies after the command's own lines, its moves and restarts), all over the running
// programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace vesk {
namespace {

using test::ChildProcess;
namespace fs = std::filesystem;

std::string run_mmi(const std::string& dir, const std::string& lines) {
  ChildProcess p({test::program_path("tools/mmi-run"), "--dir", dir}, lines);
  EXPECT_EQ(p.wait(20000), 0) << p.output();
  return p.output();
}

// A lower-case name runs the file as written; an older folder's upper-case file is found for
// it; where both are there, the one as written runs.
TEST(OperatorFiles, NamesAsWrittenFirstThenUpperCase) {
  test::TempDir dir;
  fs::create_directory(dir.path() + "/MACRO");
  const struct {
    const char* file;
    const char* text;
  } files[] = {
      {"myconf.dat", "WRITTENCONF\n"}, {"MACRO/mine.MAC", "WRITTENMACRO\n"}, {"mytopic.txt", "topic as written\n"},
      {"OLDCONF.DAT", "UPPERCONF\n"},  {"MACRO/OLD.MAC", "UPPERMACRO\n"},    {"OLDTOPIC.txt", "upper topic\n"},
      {"both.dat", "BOTHWRITTEN\n"},   {"BOTH.DAT", "BOTHUPPER\n"},
  };
  for (const auto& f : files) std::ofstream(dir.path() + "/" + f.file) << f.text;
  const std::string out = run_mmi(dir.path(),
                                  "LOAD CONFIG myconf.dat\nMACRO mine\nHELP mytopic\n"
                                  "LOAD CONFIG oldconf.dat\nMACRO old\nHELP oldtopic\n"
                                  "LOAD CONFIG both.dat\nLOAD CONFIG missing.dat\nHELP nohelp\n");
  for (const char* ran : {"NO MMI COMMAND => WRITTENCONF]", "NO MMI COMMAND => WRITTENMACRO]", "topic as written",
                          "NO MMI COMMAND => UPPERCONF]", "NO MMI COMMAND => UPPERMACRO]", "upper topic",
                          "NO MMI COMMAND => BOTHWRITTEN]", "[FILE NOT FOUND ERROR: missing.dat]",
                          "* Help on nohelp not found"})
    EXPECT_NE(out.find(ran), std::string::npos) << ran << "\n" << out;
  EXPECT_EQ(out.find("BOTHUPPER"), std::string::npos) << out;
  EXPECT_EQ(out.find("FILE NOT FOUND ERROR: M"), std::string::npos) << out;
}

}  // namespace
}  // namespace vesk
