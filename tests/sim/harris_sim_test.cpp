// A running station with an RF-350 ALK and the memory channels on: 12 s after its set-up it
// writes its channels into the radio's memories, one per 1.8 s on engine timer steps, and
// the engine answers a call meanwhile. A station keying an RF-350 ALK by its line: the keying
// sequence keeps its pauses on the wire and the call's sound follows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/options.h"
#include "modem/sound_card.h"
#include "platform/serial_fake.h"
#include "platform/serial_port.h"
#include "radio/drivers/radio_types.h"
#include "tests/sim/sim_run.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

TEST(HarrisSim, TheEngineAnswersACallWhileTheMemoriesAreWritten) {
  test::TempDir root;
  const fs::path alfa = fs::path(root.path()) / "alfa";
  const fs::path bravo = fs::path(root.path()) / "bravo";
  constexpr int kChannels = 3;
  std::string channels;
  for (int i = 0; i < kChannels; ++i) channels += "ADD CHANNEL " + std::to_string(3000000 + i * 500000) + "\n";
  channels += "ENABLE SCANNING\n";
  test::make_station_folder(alfa, [] {}, "ADD OWN ALFA\nADD OTHER BRAVO\n" + channels);
  test::make_station_folder(
      bravo,
      [] {
        db_set_radio_type(DB_RF350ALK);
        db_enable_memory_channels();
      },
      "ADD OWN BRAVO\nADD OTHER ALFA\n" + channels);
  SimOptions o;
  o.stations = {{"ALFA", alfa.string()}, {"BRAVO", bravo.string()}};
  o.channel = "awgn";
  o.snr_db = 10;
  o.duration_ms = 60000;
  o.commands = {{5000, "ALFA", "CALL BRAVO"}};
  const test::SimRun r = test::sim_collect(o);
  const double load = r.at("BRAVO", "Update Harris Memories");
  ASSERT_GE(load, 0) << r.text;
  EXPECT_NEAR(load, 12.3, 1.0);
  // BRAVO answers the call while the load of its channels (1.8 s each) still runs, and the
  // link is made.
  const double answered = r.at("BRAVO", "STATUS 1: RESPONDING");
  ASSERT_GE(answered, 0) << r.text;
  EXPECT_LT(answered, load + kChannels * 1.8) << "answered at " << answered << ", load from " << load;
  EXPECT_TRUE(r.linked("BRAVO", "ALFA")) << r.text;
  EXPECT_TRUE(r.linked("ALFA", "BRAVO"));
}

// ALFA keys an RF-350 ALK by its RTS line on port 1; BRAVO has no radio. `run` runs the two
// with `commands`, calling `on_alfa_step` at each of ALFA's steps, and keeps what ALFA's radio
// port saw: when each keying sequence began (",0") and when the line went on.
class AlkLineKeying : public ::testing::Test {
 protected:
  test::SimRun run(std::vector<SimCommand> commands, int64_t duration_ms, const std::function<void(int64_t)>& on_alfa_step) {
    const fs::path alfa = fs::path(root.path()) / "alfa", bravo = fs::path(root.path()) / "bravo";
    const std::string channels = "ADD CHANNEL 7000000\nADD CHANNEL 10000000\nENABLE SCANNING\n";
    test::make_station_folder(
        alfa,
        [] {
          db_set_radio_type(DB_RF350ALK);
          db_set_radio_port(1);
          db_set_rts_ptt(1);
        },
        "ADD OWN ALFA\nADD OTHER BRAVO\n" + channels);
    test::make_station_folder(bravo, [] {}, "ADD OWN BRAVO\nADD OTHER ALFA\n" + channels);
    SimOptions o;
    o.stations = {{"ALFA", alfa.string()}, {"BRAVO", bravo.string()}};
    o.channel = "awgn";
    o.snr_db = 15;
    o.spectrum = true;
    o.duration_ms = duration_ms;
    o.commands = std::move(commands);
    std::vector<FakeSerialBackend::Event> wire;
    test::SimRun r = test::sim_collect(
        o,
        [&](const std::string& who) {
          if (who != "ALFA") return;
          if (auto fake = std::dynamic_pointer_cast<FakeSerialBackend>(serial_backend())) wire = fake->events();
        },
        [&](int64_t now, const std::string& who) {
          if (who == "ALFA") on_alfa_step(now);
        });
    // A keying sequence begins with the ",0" that "'1" follows; a ",0" alone before it is the
    // transmit preparation.
    const FakeSerialBackend::Event* last_write = nullptr;
    for (const auto& e : wire) {
      if (e.port != 1 || e.t_ms < 5000) continue;
      if (e.kind == FakeSerialBackend::Kind::Write) {
        if (e.bytes == "'1\n" && last_write != nullptr && last_write->bytes == ",0\n")
          sequence_starts.push_back(last_write->t_ms);
        last_write = &e;
      }
      if (e.kind == FakeSerialBackend::Kind::Rts && e.value == 1) lines_on.push_back(e.t_ms);
    }
    return r;
  }
  test::TempDir root;
  std::vector<int64_t> sequence_starts, lines_on;
};

TEST_F(AlkLineKeying, TheCallsSoundFollowsTheKeyingSequence) {
  std::vector<int64_t> sound_starts;  // ALFA's steps at which its sound card turned to sending
  bool sending = false;
  const test::SimRun r = run({{5000, "ALFA", "CALL BRAVO"}}, 30000, [&](int64_t now) {
    const bool tx = snd_audio_state() == AUDIO_TX;
    if (tx && !sending && now > 5000) sound_starts.push_back(now);
    sending = tx;
  });
  EXPECT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
  EXPECT_TRUE(r.linked("BRAVO", "ALFA")) << r.text;
  EXPECT_TRUE(r.keyings_released()) << r.text;
  // Each keying: ",0", "'1" and "\"1" 200 ms apart, then the line. The sound card sends two
  // blocks (a word each, 392 ms) ahead of a frame: the call's key-down waits for the keying
  // sequence, and an answer's frame, queued before its keying, still comes after the line.
  ASSERT_FALSE(sound_starts.empty()) << r.text;
  ASSERT_EQ(lines_on.size(), sound_starts.size());
  ASSERT_GE(sequence_starts.size(), lines_on.size());
  for (std::size_t i = 0; i < lines_on.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(lines_on[i] - sequence_starts[i], 600);
    EXPECT_LT(lines_on[i] - sequence_starts[i], 650);
    EXPECT_GE(sound_starts[i] + 2 * 392, lines_on[i]);
  }
  EXPECT_GE(sound_starts[0], lines_on[0]);
}

// A serial-tone message: the card sends silence while the keying sequence runs and the
// message's first block only after it.
TEST_F(AlkLineKeying, TheModemsSoundFollowsTheKeyingSequence) {
  const std::string file = (fs::path(root.path()) / "text.txt").string();
  std::ofstream(file) << "A SHORT MESSAGE FOR BRAVO\n";
  int64_t first_block_ms = -1;  // the step at which the message's first block went to the card
  // Asynchronous, the modem always in the sound path: the message goes without a call.
  const test::SimRun r = run({{1000, "ALFA", "@MIL110OPTIONS 0 2"}, {1000, "BRAVO", "@MIL110OPTIONS 0 2"},
                              {5000, "ALFA", "@MIL110 BRAVO " + file}},
                             20000, [&](int64_t now) {
                               const SoundCardState& sc = sound_card();
                               if (first_block_ms < 0 && sc.modem_in_message && !sc.modem_held) first_block_ms = now;
                             });
  ASSERT_FALSE(sequence_starts.empty()) << r.text;
  ASSERT_FALSE(lines_on.empty()) << r.text;
  ASSERT_GE(first_block_ms, 0) << r.text;
  EXPECT_GE(first_block_ms, sequence_starts[0] + 600);
  EXPECT_LE(lines_on[0], first_block_ms + 10);  // the line within the engine's tick
  EXPECT_TRUE(r.keyings_released()) << r.text;
}

}  // namespace
}  // namespace vesk
