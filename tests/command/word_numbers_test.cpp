// Numbers typed into the command language, through mmi-run on a station folder: a word that is
// no number, or a number out of its range, is refused with a line naming it, no request reaches
// the engine, and the tables are what they were.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/child_process.h"

namespace vesk {
namespace {

// The lines run on the folder (their requests printed, not run, with `api`; the tables written
// to the frequency file `dump` in the folder at the end); mmi-run's output. Its exit status is 1
// when a line was `refused`.
std::string mmi_run(const std::string& dir, const std::string& lines, bool api = false, const std::string& dump = "",
                    bool refused = false) {
  std::vector<std::string> args = {test::program_path("tools/mmi-run"), "--dir", dir};
  if (api) args.push_back("--api");
  if (!dump.empty()) args.insert(args.end(), {"--dump", dump});
  test::ChildProcess p(args, lines);
  EXPECT_EQ(p.wait(30000), refused ? 1 : 0) << lines << p.output();
  return p.output();
}

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(WordNumbers, RefusedWithALineAndNothingChanges) {
  test::TempDir dir;
  mmi_run(dir.path(),
          "ADD OWN ALFA\nADD CHANNEL 7000000\nADD CHANNEL 10145000\nADD OTHER BRAVO 2000 3000\n"
          "SCANGROUP 2 LABEL \"Two\"\n");
  mmi_run(dir.path(), "", false, "before.qrg");
  const std::string before = file_text(dir.path() + "/before.qrg");
  ASSERT_NE(before.find("ADD CHANNEL 10145000"), std::string::npos) << before;

  const struct {
    const char* line;
    const char* refusal;
  } cases[] = {
      {"GLOBAL ALLCALL X", "GLOBAL ALLCALL CHANNEL OF X IS NOT A NUMBER"},
      {"GLOBAL ANYCALL 257", "GLOBAL ANYCALL CHANNEL OF 257 IS OUT OF RANGE"},
      {"SELECTIVE ALLCALL A 5X", "SELECTIVE ALLCALL CHANNEL OF 5X IS NOT A NUMBER"},
      {"SELECTIVE ANYCALL AB 0", "SELECTIVE ANYCALL CHANNEL OF 0 IS OUT OF RANGE"},
      {"ADD OTHER CHARLIE 2500 3500X", "ADD OTHER TT OF 3500X IS NOT A NUMBER"},
      {"ADD OTHER CHARLIE 99999999999 10", "ADD OTHER TWR OF 99999999999 IS OUT OF RANGE"},
      {"ADD OTHER CHARLIE -1 10", "ADD OTHER TWR OF -1 IS OUT OF RANGE"},
      {"DELETE CHANNEL 1X", "DELETE CHANNEL OF 1X IS NOT A NUMBER"},
      // Read as a C long and cut to an int, this was channel 1.
      {"DELETE CHANNEL 4294967297", "DELETE CHANNEL OF 4294967297 IS OUT OF RANGE"},
      {"SCANGROUP 4294967298 LABEL Y", "SCANGROUP OF 4294967298 IS OUT OF RANGE"},
      {"SCANGROUP 17 LABEL Y", "SCANGROUP OF 17 IS OUT OF RANGE"},
      {"SCANGROUP TWO LABEL Y", "SCANGROUP OF TWO IS NOT A NUMBER"},
      {"CHANNELS 1.5", "CHANNELS OF 1.5 IS NOT A NUMBER"},
      {"OTHER BRAVO 1X", "OTHER CHANNEL OF 1X IS NOT A NUMBER"},
      {"DELAY 1S", "DELAY OF 1S IS NOT A NUMBER"},
      {"SET DCD 5X", "SET DCD OF 5X IS NOT A NUMBER"},
  };
  for (const auto& c : cases) {
    const std::string out = mmi_run(dir.path(), std::string(c.line) + "\n", true, "", true);
    EXPECT_NE(out.find(std::string("[MMI ERROR: ") + c.refusal + "]"), std::string::npos) << c.line << "\n" << out;
    EXPECT_EQ(out.find("request "), std::string::npos) << c.line << "\n" << out;
  }
  mmi_run(dir.path(), "", false, "after.qrg");
  EXPECT_EQ(file_text(dir.path() + "/after.qrg"), before);

  // The same verbs with numbers in range still do their work.
  const std::string taken = mmi_run(dir.path(), "GLOBAL ANYCALL 256\nSELECTIVE ALLCALL A 1\nCHANNELS -5\n", true);
  EXPECT_NE(taken.find("request anycall channel=256"), std::string::npos) << taken;
  EXPECT_NE(taken.find("request allcall channel=1 selector=A"), std::string::npos) << taken;
  EXPECT_NE(taken.find("01 7000000  Hz"), std::string::npos) << taken;
  const std::string listed =
      mmi_run(dir.path(), "ADD OTHER CHARLIE 14000 2500\nDELETE CHANNEL 2\nSCANGROUP 16 LABEL Last\nOTHER CHARLIE 1\n",
              false, "after.qrg");
  EXPECT_NE(listed.find(" CHARLIE           S  14000   2500 "), std::string::npos) << listed;
  const std::string changed = file_text(dir.path() + "/after.qrg");
  EXPECT_EQ(changed.find("ADD CHANNEL 10145000"), std::string::npos) << changed;
  EXPECT_NE(changed.find("SCANGROUP 16 LABEL \"LAST\""), std::string::npos) << changed;
}

}  // namespace
}  // namespace vesk
