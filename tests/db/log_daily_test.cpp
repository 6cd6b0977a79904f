// Daily log files: names by the UTC start date, banner, every line as it is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "db/daily_log.h"
#include "db/log.h"
#include "db/options.h"
#include "tests/db/log_fixture.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

const std::string kBanner = "\nSTARTED Dec-08-2026 14:03 Greenich Mean Time\n\n";

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class LogDaily : public test::LogFixture {
 protected:
  fs::path monitor_file() const { return fs::path(dir.path()) / "owlog" / "12082026.ow"; }
  fs::path frame_file() const { return fs::path(dir.path()) / "dalog" / "12082026.da"; }
};

TEST_F(LogDaily, NamesAreTheUtcDate) {
  EXPECT_EQ(log_monitor_file_name(static_cast<std::time_t>(test::kLogTestStartMs / 1000)), "owlog/12082026.ow");
  EXPECT_EQ(log_frame_file_name(static_cast<std::time_t>(test::kLogTestStartMs / 1000)), "dalog/12082026.da");
}

// Every line is on disk as it is written, in the order written (the monitor text itself keeps
// the newest first); lines written before the files open follow the banner; clearing a pane
// or closing the document writes nothing twice.
TEST_F(LogDaily, EachLineIsFiledAtOnceInTimeOrder) {
  db_set_log_to_disk(0);  // as in a database still being loaded
  log_printf("before the files\n");
  db_set_log_to_disk(1);
  log_open_daily_files();
  log_open_daily_files();  // a second open neither reopens nor repeats the banner
  EXPECT_EQ(read_file(monitor_file()), kBanner + "before the files\n");
  EXPECT_EQ(read_file(frame_file()), kBanner);
  log_printf("1\n");
  log_printf("2\n");
  log_printf_append("end\n");
  log_frame_printf("f1\n");
  EXPECT_EQ(log_monitor_text(), "2\n1\nbefore the files\nend\n");
  EXPECT_EQ(read_file(monitor_file()), kBanner + "before the files\n1\n2\nend\n");
  EXPECT_EQ(read_file(frame_file()), kBanner + "f1\n");
  display_clear_monitor();
  EXPECT_EQ(log_monitor_text(), "");
  EXPECT_EQ(log_frame_text(), "");
  log_printf("3\n");
  log_close_document();
  EXPECT_EQ(read_file(monitor_file()), kBanner + "before the files\n1\n2\nend\n3\n");
  EXPECT_EQ(read_file(frame_file()), kBanner + "f1\n");
}

// The texts keep their newest lines within the bound, and the files every line.
TEST_F(LogDaily, TextsAreBoundedAndTheFilesHoldEveryLine) {
  log_open_daily_files();
  const int n = static_cast<int>(3 * kLogTextMaxLines);
  for (int i = 0; i < n; ++i) {
    log_printf("m%d\n", i);
    log_frame_printf("f%d\n", i);
  }
  const std::string monitor = log_monitor_text(), frame = log_frame_text();
  EXPECT_EQ(static_cast<std::size_t>(std::count(monitor.begin(), monitor.end(), '\n')), kLogTextMaxLines);
  EXPECT_EQ(static_cast<std::size_t>(std::count(frame.begin(), frame.end(), '\n')), kLogTextMaxLines);
  EXPECT_EQ(monitor.rfind("m" + std::to_string(n - 1) + "\n", 0), 0u) << "the newest line is kept";
  EXPECT_EQ(frame.substr(frame.size() - 7), "f" + std::to_string(n - 1) + "\n");
  log_close_document();
  const std::string filed = read_file(monitor_file());
  EXPECT_EQ(std::count(filed.begin(), filed.end(), '\n'), n + 3);  // and the banner's three
  EXPECT_NE(filed.find("\nm0\n"), std::string::npos);
  const std::string filed_frame = read_file(frame_file());
  EXPECT_EQ(std::count(filed_frame.begin(), filed_frame.end(), '\n'), n + 3);
}

TEST_F(LogDaily, TwoStartsAppendToTheSameFiles) {
  log_open_daily_files();
  log_printf("first run\n");
  log_close_document();
  {
    Station second(dir.path(), std::make_unique<SimClock>(test::kLogTestStartMs + 3600 * 1000));
    StationScope s(second);
    log_open_daily_files();
    log_printf("second run\n");
    log_close_document();
  }
  EXPECT_EQ(read_file(monitor_file()),
            kBanner + "first run\n" + "\nSTARTED Dec-08-2026 15:03 Greenich Mean Time\n\n" + "second run\n");
}

TEST_F(LogDaily, LogToDiskOffWritesNothing) {
  db_set_log_to_disk(0);
  log_open_daily_files();
  log_printf("m\n");
  log_frame_printf("f\n");
  display_clear_monitor();
  log_close_document();
  EXPECT_EQ(read_file(monitor_file()), "");
  EXPECT_EQ(read_file(frame_file()), "");
  // Turned on later, the next lines are written (the banner only ever at the open).
  db_set_log_to_disk(1);
  log_printf("later\n");
  EXPECT_EQ(read_file(monitor_file()), "later\n");
}

// The folders are made when missing; a file that cannot be opened is reported, the other one
// still works.
TEST_F(LogDaily, FoldersAreMadeAndAnUnopenableFileIsReported) {
  std::ofstream(fs::path(dir.path()) / "owlog") << "a file where the folder goes";
  log_open_daily_files();
  log_printf("m\n");
  log_frame_printf("f\n");
  EXPECT_NE(log_monitor_text().find("[FILE ERROR: CANNOT OPEN owlog/12082026.ow: Not a directory]"), std::string::npos)
      << log_monitor_text();
  EXPECT_EQ(read_file(frame_file()), kBanner + "f\n");
}

TEST_F(LogDaily, FilesKeepTheStartDatePastMidnight) {
  log_open_daily_files();
  st.sim_clock()->advance_ms(12LL * 3600 * 1000);
  log_printf("next day\n");
  log_close_document();
  EXPECT_EQ(read_file(monitor_file()), kBanner + "next day\n");
}

}  // namespace
}  // namespace vesk
