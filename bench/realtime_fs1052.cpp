// realtime_fs1052: a 3,000-byte file over FED-STD-1052 between two headless stations in real
// time, through a private PulseAudio server with the default levels (as the real-time test
// runs them). ALFA and BRAVO take the data-link dialog's OK (FED-STD-1052, modem in the sound
// path while linked), ALFA calls BRAVO, prepares the file with DBMFTP and sends it over the
// modem. Printed: the seconds to the link and from the send to the saved file and the sender's
// report, and the input overruns and output underruns the two stations logged.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/support/pulse_stations.h"
#include "tests/support/waits.h"

using vesk::test::PulseServer;
using vesk::test::PulseStation;

int main() {
  if (const std::string missing = PulseServer::missing_program(); !missing.empty()) {
    std::fprintf(stderr, "realtime_fs1052: %s is not installed\n", missing.c_str());
    return 1;
  }
  vesk::test::TempDir dir;
  PulseServer server(dir.path() + "/server");
  if (!server.error().empty()) {
    std::fprintf(stderr, "%s\n", server.error().c_str());
    return 1;
  }
  PulseStation alfa(dir.path() + "/alfa", "ALFA", "BRAVO", "ab", "ba.monitor");
  PulseStation bravo(dir.path() + "/bravo", "BRAVO", "ALFA", "ba", "ab.monitor");
  if (!alfa.error().empty() || !bravo.error().empty()) {
    std::fprintf(stderr, "%s%s\n", alfa.error().c_str(), bravo.error().c_str());
    return 1;
  }
  std::mt19937 random(1);
  std::string file(3000, '\0');
  for (char& c : file) c = static_cast<char>(random());
  std::ofstream(dir.path() + "/alfa/FILE.BIN", std::ios::binary) << file;
  std::filesystem::create_directories(dir.path() + "/bravo/download");
  const std::vector<PulseStation*> both = {&alfa, &bravo};
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "realtime_fs1052: %s\nALFA:\n%s\nBRAVO:\n%s\n", what, alfa.output().c_str(),
                 bravo.output().c_str());
    return 1;
  };

  if (!alfa.command("@MIL110OPTIONS 1 1") || !bravo.command("@MIL110OPTIONS 1 1"))
    return fail("the headless station does not take the data-link dialog's line @MIL110OPTIONS");
  const int64_t start = vesk::test::steady_ms();
  if (!alfa.command("CALL BRAVO")) return fail("CALL refused");
  if (!vesk::test::wait_for_stations(
          both, [&] { return alfa.count("[LINKED  ][BRAVO") > 0 && bravo.count("[LINKED  ][ALFA") > 0; }, 120000))
    return fail("no link within 120 s");
  const int64_t linked = vesk::test::steady_ms();
  if (!alfa.command("DBMFTP BRAVO FILE.BIN")) return fail("DBMFTP refused");
  if (!alfa.command("@SENDFILE MODEM")) return fail("the headless station does not take @SENDFILE MODEM");
  const int64_t sent = vesk::test::steady_ms();
  const bool done = vesk::test::wait_for_stations(
      both, [&] { return bravo.count("[SAVED]") > 0 && alfa.count("[REMOTE][TRANSFER] OK") > 0; }, 600000);
  const int64_t end = vesk::test::steady_ms();
  std::ifstream saved(dir.path() + "/bravo/download/FILE.BIN", std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  std::printf("3000 bytes over FED-STD-1052 in real time: %s; linked after %.1f s, file %s %.1f s after the send\n",
              done ? "saved and confirmed" : "NOT done within 600 s", (linked - start) / 1000.0,
              got == file ? "saved byte-exact" : "not saved intact", (end - sent) / 1000.0);
  std::printf("input overruns %zu, output underruns %zu\n", alfa.count("input overrun") + bravo.count("input overrun"),
              alfa.count("output underrun") + bravo.count("output underrun"));
  return done && got == file ? 0 : 1;
}
