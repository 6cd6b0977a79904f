// Texts for the host-port client from several threads at once, with log lines echoed beside
// them: each reaches the client whole, followed by its CR, a report's two texts stay together,
// and a client that leaves in the middle costs nothing but its texts. The port's threads never
// move a simulated station's time.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "command/host_port.h"
#include "db/database.h"
#include "db/log.h"
#include "db/options.h"
#include "platform/clock.h"
#include "platform/station.h"
#include "tests/support/child_process.h"
#include "tests/support/net.h"

namespace vesk {
namespace {

TEST(HostPortConcurrency, TextsFromManyThreadsArriveWhole) {
  test::TempDir dir;
  Station st(dir.path());
  StationScope scope(st);
  db_open();
  db_set_host_ip(htonl(INADDR_LOOPBACK));
  db_set_tcp_port(0);
  host_start();
  ASSERT_EQ(host_running(), 1);
  const int fd = test::connect_to(host_bound_port());
  ASSERT_GE(fd, 0);
  // The client is taken when the first text of the line it sends is answered.
  send(fd, "CH\n", 3, 0);
  std::string got;
  char buf[4096];
  while (got.find("OK\n\r") == std::string::npos) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    got.append(buf, static_cast<std::size_t>(n));
  }
  got.clear();
  log_enable_tcp_echo();
  constexpr int kTexts = 4;
  auto sender = [&](char who) {
    StationScope s(st);
    for (int i = 0; i < kTexts; ++i) {
      host_send_text(std::string(200, who) + std::to_string(i));
      log_printf("ECHO %c%d\n", who, i);
      host_report_linked_to(std::string(1, who) + std::to_string(i));
    }
  };
  std::thread a(sender, 'A'), b(sender, 'B'), c(sender, 'C');
  a.join();
  b.join();
  c.join();
  // 48 texts: wait for all of them, in the order they came.
  std::vector<std::string> texts;
  while (texts.size() < 3 * 4 * kTexts) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    ASSERT_GT(n, 0) << got;
    got.append(buf, static_cast<std::size_t>(n));
    for (std::size_t cr; (cr = got.find('\r')) != std::string::npos; got.erase(0, cr + 1)) texts.push_back(got.substr(0, cr));
  }
  const std::multiset<std::string> all(texts.begin(), texts.end());
  for (char who : {'A', 'B', 'C'})
    for (int i = 0; i < kTexts; ++i) {
      EXPECT_EQ(all.count(std::string(200, who) + std::to_string(i)), 1u) << who << i;
      EXPECT_EQ(all.count(std::string("ECHO ") + who + std::to_string(i) + "\n"), 1u) << who << i;
      const std::string linked = "LINKED:" + std::string(1, who) + std::to_string(i);
      const auto at = std::find(texts.begin(), texts.end(), linked);
      ASSERT_NE(at, texts.end()) << linked;
      // The report's line end follows it at once: no echoed line comes between.
      ASSERT_NE(at + 1, texts.end()) << linked;
      EXPECT_EQ(*(at + 1), "\n") << linked;
    }
  close(fd);
  // The client has gone: texts for it are dropped, and the stop ends at once.
  for (int i = 0; i < 5; ++i) host_send_text("LOST");
  host_stop();
  EXPECT_EQ(host_running(), 0);
}

// A simulated station with an echo client: neither the texts sent to the client nor the
// listener's rest after each reply move the station's time (a sleep there in auto-advance mode
// pushed the station ahead of the others in a simulation). The rest waits for the time the
// harness gives it.
TEST(HostPortConcurrency, TheClientsTrafficNeverMovesSimulatedTime) {
  test::TempDir dir;
  Station st(dir.path(), std::make_unique<SimClock>());
  StationScope scope(st);
  SimClock& clock = *st.sim_clock();
  clock.set_auto_advance(true);
  db_open();
  db_set_host_ip(htonl(INADDR_LOOPBACK));
  db_set_tcp_port(0);
  host_start();
  const int64_t start_ns = clock.mono_ns();
  const int fd = test::connect_to(host_bound_port());
  ASSERT_GE(fd, 0);
  std::string got;
  char buf[4096];
  auto read_until = [&](const std::string& text, bool advance) {
    while (got.find(text) == std::string::npos) {
      const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      else if (n == 0) return false;
      else if (advance) clock.advance_ms(10);  // the harness moves the time
      else std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  };
  send(fd, "CH\n", 3, 0);
  ASSERT_TRUE(read_until("OK\n\r", false)) << got;
  log_enable_tcp_echo();
  for (int i = 0; i < 30; ++i) log_printf("ECHO %d\n", i);
  host_report_linked_to("BRAVO");
  ASSERT_TRUE(read_until("LINKED:BRAVO\r\n\r", false)) << got;
  EXPECT_NE(got.find("ECHO 29\n\r"), std::string::npos) << got;
  EXPECT_EQ(clock.mono_ns(), start_ns);
  // The next line is answered once the harness has moved the time past the rest after the
  // first reply.
  send(fd, "FOO\n", 4, 0);
  ASSERT_TRUE(read_until("Command not supported", true)) << got;
  EXPECT_GE(clock.mono_ns() - start_ns, int64_t{kHostPaceMs} * 1000000);
  close(fd);
  host_stop();
}

}  // namespace
}  // namespace vesk
