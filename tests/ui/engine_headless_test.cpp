// The headless program starts the engine with its host port and stops it on SIGTERM; a flag it
// does not know, and a document it cannot show, are refused before anything starts.
#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/net.h"

namespace vesk {
namespace {

TEST(EngineHeadless, FlagsReachTheEngineAndTheStopIsClean) {
  test::TempDir dir;
  const int port = test::free_tcp_port();
  test::ChildProcess p({test::program_path("app/vesk-ale-headless"), "--dir", dir.path(), "-P" + std::to_string(port)});
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.wait_for_output("started", 10000)) << p.output();
  EXPECT_NE(p.output().find("TCP/IP HOST PORT LISTENING ON 127.0.0.1:" + std::to_string(port)), std::string::npos);
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(20000), 0) << p.output();  // a worker or tick thread left running would abort the exit
  for (const char* extra : {"-X", "plain"}) {
    test::ChildProcess refused({test::program_path("app/vesk-ale-headless"), "--dir", dir.path(), extra});
    EXPECT_EQ(refused.wait(10000), 2) << extra;
    EXPECT_NE(refused.output().find(extra), std::string::npos) << refused.output();
    EXPECT_EQ(refused.output().find("started"), std::string::npos) << refused.output();
  }
}

}  // namespace
}  // namespace vesk
