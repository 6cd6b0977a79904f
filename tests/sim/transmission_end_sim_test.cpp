// A station's transmission is one thing from its key to its unkey, between whole stations on the
// simulated ether: whatever ends it (a set-up of the radio, a move to another port, the
// resources released, the sound output lost, the operator's clear), its sound stops with its key,
// and nothing of it plays on afterwards; a call made while the station's own serial-tone
// transmission is on the air waits for its end instead of cutting it.
//
// What ALFA keys is read from its PTT lines, what it sends from the ether's report of each of
// its transmissions (its length, given once 0.1 s of silence has followed it).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ale/frames/pid_dispatch.h"
#include "command/interpreter.h"
#include "db/options.h"
#include "modem/sound_card.h"
#include "platform/station.h"
#include "radio/keying.h"
#include "radio/keying_wire.h"
#include "radio/port_reopen.h"
#include "radio/serial_output.h"
#include "sim/multi_station.h"
#include "tests/sim/sim_run.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

struct Span {
  double from, to;
};

// `who`'s key spans (PTT now ACTIVE to PTT now RELEASED) and sound spans (the ether's reports,
// each once 0.1 s of silence followed the sound; a sound output lost ends its sound there, though
// the ether hears the silence only when the output is back).
void air_of(const test::SimRun& r, const std::string& who, std::vector<Span>* keys, std::vector<Span>* sounds) {
  double keyed = -1, output_lost = -1;
  for (const std::string& l : r.lines) {
    double t = 0;
    char name[32] = {};
    if (std::sscanf(l.c_str(), "%lf %31s", &t, name) != 2 || who != name) continue;
    if (l.find("PTT now ACTIVE") != std::string::npos && keyed < 0) keyed = t;
    if (l.find("PTT now RELEASED") != std::string::npos && keyed >= 0) {
      keys->push_back({keyed, t});
      keyed = -1;
    }
    if (l.find("[SOUNDCARD: output") != std::string::npos && l.find(" lost: ") != std::string::npos) output_lost = t;
    double length = 0;
    if (const auto at = l.find("SIM: TRANSMISSION "); at != std::string::npos &&
                                                     std::sscanf(l.c_str() + at, "SIM: TRANSMISSION %lf", &length) == 1) {
      const double end = output_lost > t - 0.1 - length - 2 ? output_lost : t - 0.1;
      sounds->push_back({end - length, end});
      output_lost = -1;
    }
  }
  if (keyed >= 0) keys->push_back({keyed, 1e9});
}

// Every sound of `who` after `after` s starts while it is keyed and ends at most a second after
// its key (the blocks the sound device already held); the text names those that do not.
std::string unkeyed_sound(const test::SimRun& r, const std::string& who, double after) {
  std::vector<Span> keys, sounds;
  air_of(r, who, &keys, &sounds);
  std::string bad;
  // The report's length has a tenth of a second's precision, and the sound card plays a block
  // ahead of the clock.
  constexpr double kSlack = 0.5;
  for (const Span& s : sounds) {
    if (s.from < after) continue;
    const Span* key = nullptr;
    for (const Span& k : keys)
      if (k.from <= s.from + kSlack && k.to >= s.from) key = &k;
    char text[160];
    if (key == nullptr)
      std::snprintf(text, sizeof text, "sound %.2f-%.2f unkeyed\n", s.from, s.to);
    else if (s.to > key->to + 1.0 + kSlack)
      std::snprintf(text, sizeof text, "sound %.2f-%.2f goes on after its key %.2f-%.2f\n", s.from, s.to, key->from,
                    key->to);
    else
      continue;
    bad += text;
  }
  return bad;
}

class TransmissionEndSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* own : {"ALFA", "BRAVO"}) {
      const std::string other = std::string(own) == "ALFA" ? "BRAVO" : "ALFA";
      test::make_station_folder(dir(own), [] {
        db_set_data_link_mode(kDataLinkFs1052);
        db_set_twx_mode(1);
        db_set_ptt_status_display(1);
      }, std::string("ADD OWN ") + own + "\nADD CHANNEL 7000000\nADD OTHER " + other + "\nENABLE SCANNING\n");
      fs::create_directories(dir(own) / "download");
    }
    std::mt19937 rng(3);
    std::string bytes(6000, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    std::ofstream(dir("ALFA") / "BIG.BIN", std::ios::binary) << bytes;
  }
  fs::path dir(const std::string& who) const { return fs::path(root_.path()) / who; }

  // ALFA links with BRAVO and sends it BIG.BIN over the data link; `during` runs once on ALFA
  // while one of its serial-tone transmissions is on the air, past `from_ms` (its time goes to
  // *`at`); 1.5 s later `status` (when given) gets the modem's transmit text.
  // `serial_tone` false: while any transmission of ALFA's is on the air (its call).
  test::SimRun run(int seconds, int64_t from_ms, const std::function<void()>& during, double* at,
                   std::string* status = nullptr, bool serial_tone = true) {
    SimOptions o;
    for (const char* n : {"ALFA", "BRAVO"}) o.stations.push_back({n, dir(n).string()});
    o.channel = "awgn";
    o.snr_db = 20;
    o.seed = 1;
    o.spectrum = true;
    o.duration_ms = seconds * 1000LL;
    o.commands = {{10000, "ALFA", "CALL BRAVO"}, {30000, "ALFA", "DBMFTP BRAVO BIG.BIN"}, {31000, "ALFA", "@SENDFILE MODEM"}};
    auto done = std::make_shared<bool>(false);
    auto at_ms = std::make_shared<int64_t>(-1);
    // Half a second into the transmission, so that it is well under way.
    auto on_air_since = std::make_shared<int64_t>(-1);
    return test::sim_collect(o, {}, [=](int64_t now, const std::string& who) {
      if (who != "ALFA") return;
      if (*done && status != nullptr && now == *at_ms + 1500) {
        *status = sound_card().modem_tx_text;
        if (m110_tx_under_way()) *status += " (under way)";
      }
      if (*done || now < from_ms) return;
      const bool on_air = serial_tone ? sound_card().modem_on_air.load() : snd_audio_state() == AUDIO_TX;
      if (!on_air || ptt_is_active() == 0) {
        *on_air_since = -1;
        return;
      }
      if (*on_air_since < 0) *on_air_since = now;
      if (now - *on_air_since < 500) return;
      *done = true;
      *at_ms = now;
      *at = static_cast<double>(now) / 1000;
      station().sim_clock()->set_auto_advance(true);
      during();
      station().sim_clock()->set_auto_advance(false);
    });
  }

  test::TempDir root_;
};

// During ALFA's data frame the radio is set up again, moved, released, or the sound output is
// lost: ALFA's serial-tone sound stops with its key, the modem is no longer transmitting a
// second after, and nothing of the cut transmission plays later (the modem's sound went on for a
// minute unkeyed, and after an output's return).
TEST_F(TransmissionEndSimTest, AChangeDuringADataFrameEndsItsSoundWithItsKey) {
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"radio type", [] { mmi_run_line(std::string("@OPTIONS RADIO KENWOOD")); }},
      {"radio port", [] { EXPECT_EQ(radio_port_reopen(2), 0); }},
      // Lent for a moment: the next transmission finds the radio port back.
      {"resources",
       [] {
         mmi_run_line(std::string("ENABLE RELEASERADIO1"));
         mmi_run_line(std::string("ENABLE RESOURCES"));
         mmi_run_line(std::string("ENABLE RESOURCES"));
       }},
      {"sound output lost",
       [] {
         SndDeviceSlot& slot = sound_card().output_slot;
         {
           std::lock_guard<std::mutex> lock(slot.mutex);
           slot.reason = "the sound server stopped";
         }
         slot.lost.store(true);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    double at = -1;
    std::string status_after = "unseen";
    const test::SimRun r = run(150, 40000, c.change, &at, &status_after);
    ASSERT_GT(at, 0) << r.text;
    const double unkey = r.at("ALFA", "PTT now RELEASED", at - 0.001);
    ASSERT_NE(unkey, -1) << r.text;
    EXPECT_LT(unkey - at, 1.0) << r.text;
    EXPECT_EQ(status_after, "") << "the modem's status a second and a half after the change";
    EXPECT_EQ(unkeyed_sound(r, "ALFA", 5), "") << r.text;
  }
}

// ALFA's sound input is lost while it calls BRAVO: the call's sound and key end at once (the
// station stayed keyed, calling and deaf, for seconds).
TEST_F(TransmissionEndSimTest, ALostInputEndsTheCallsTransmission) {
  double at = -1;
  const test::SimRun r = run(
      30, 10000,
      [] {
        SndDeviceSlot& slot = sound_card().input_slot;
        {
          std::lock_guard<std::mutex> lock(slot.mutex);
          slot.reason = "the source was unloaded";
        }
        slot.lost.store(true);
      },
      &at, nullptr, false);
  ASSERT_GT(at, 0) << r.text;
  const double unkey = r.at("ALFA", "PTT now RELEASED", at - 0.001);
  ASSERT_NE(unkey, -1) << r.text;
  EXPECT_LT(unkey - at, 0.5) << r.text;
  EXPECT_EQ(unkeyed_sound(r, "ALFA", 5), "") << r.text;
  EXPECT_TRUE(r.keyings_released()) << r.text;
}

// ALFA's operator unkeys by hand (SET TRANSMIT OFF, the window's PTT button) or resets the
// options during ALFA's own call: the call's sound stops with the unkey, and the call ends as
// cut, reported failed; ALFA is not left waiting for an answer to a call never sent whole. (The
// call's sound played on for seconds unkeyed, and ALFA waited for BRAVO's answer.)
TEST_F(TransmissionEndSimTest, TheOperatorsUnkeyDuringACallEndsItsSoundAndTheCall) {
  const struct {
    const char* what;
    std::function<void()> end;
  } cases[] = {
      {"SET TRANSMIT OFF", [] { mmi_run_line(std::string("SET TRANSMIT OFF")); }},
      {"PTT button", [] { ptt_toggle(key_pass_outside_the_station()); }},
      {"RESET OPTIONS", [] { mmi_run_line(std::string("RESET OPTIONS")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    double at = -1;
    const test::SimRun r = run(40, 10000, c.end, &at, nullptr, false);
    ASSERT_GT(at, 0) << r.text;
    const double unkey = r.at("ALFA", "PTT now RELEASED", at - 0.001);
    ASSERT_NE(unkey, -1) << r.text;
    EXPECT_LT(unkey - at, 0.1) << r.text;
    EXPECT_EQ(unkeyed_sound(r, "ALFA", 5), "") << r.text;
    const double failed = r.at("ALFA", "[FAILED  ][BRAVO", at - 0.001);
    EXPECT_NE(failed, -1) << r.text;
    EXPECT_LT(failed - at, 1.0) << r.text;
    // Nothing keys again for it (the file sent at 30 s calls anew).
    const double next_key = r.at("ALFA", "PTT now ACTIVE", at);
    EXPECT_TRUE(next_key == -1 || next_key > 30) << "keyed again at " << next_key << "\n" << r.text;
    EXPECT_TRUE(r.keyings_released()) << r.text;
  }
}

// ALFA's operator clears the link during ALFA's own data frame: the frame ends, and the clear
// goes out keyed from its first word to its last; BRAVO hears it. (The key lasted 0.6 s of the
// clear's 3 s, and BRAVO stayed linked until its time-out.)
TEST_F(TransmissionEndSimTest, AClearDuringTheStationsOwnDataFrameIsKeyedWholeAndHeard) {
  double at = -1;
  const test::SimRun r = run(150, 40000, [] { mmi_run_line(std::string("CLEAR BRAVO")); }, &at);
  ASSERT_GT(at, 0) << r.text;
  const double cleared = r.at("BRAVO", "[CLEARED ][ALFA");
  ASSERT_NE(cleared, -1) << r.text;
  EXPECT_LT(cleared, at + 15 + kChannelSpreadStepMs * (kChannelSpreadSteps - 4) / 1000.0) << r.text;
  EXPECT_EQ(unkeyed_sound(r, "ALFA", 5), "") << r.text;
  // The clear itself: ALFA's last sound before BRAVO's line, inside one key.
  std::vector<Span> keys, sounds;
  air_of(r, "ALFA", &keys, &sounds);
  const Span* clear = nullptr;
  for (const Span& s : sounds)
    if (s.from > at && s.to < cleared) clear = &s;
  ASSERT_NE(clear, nullptr) << r.text;
  EXPECT_GT(clear->to - clear->from, 2.0) << r.text;
  EXPECT_TRUE(r.keyings_released()) << r.text;
}

// ALFA's operator calls BRAVO, to whom it is linked, during ALFA's own data frame: the call is
// refused with a line and never cuts the frame (BRAVO loses no reception), and the message gets
// its one report. (The call keyed a second time in the frame, BRAVO lost the frame, the handshake
// failed, and once ALFA stayed linked with no report on the message.)
TEST_F(TransmissionEndSimTest, ACallDuringTheStationsOwnDataFrameIsRefusedAndCutsNothing) {
  double at = -1;
  const test::SimRun r = run(300, 40000, [] { mmi_run_line(std::string("CALL BRAVO")); }, &at);
  ASSERT_GT(at, 0) << r.text;
  EXPECT_NE(r.at("ALFA", "[CALL REFUSED][BRAVO          ] OWN SERIAL-TONE TRANSMISSION UNDER WAY", at - 0.001), -1)
      << r.text;
  EXPECT_EQ(r.count("HANDSHAKE FAILED"), 0) << r.text;
  EXPECT_EQ(r.count("RECEPTION LOST"), 0) << r.text;
  EXPECT_EQ(unkeyed_sound(r, "ALFA", 5), "") << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[FS-1052 Message Confirm ID 0 BRAVO]") + r.count_of("ALFA", "[FS-1052 Message ID 0 failed BRAVO]"), 1)
      << r.text;
  EXPECT_NE(r.at("BRAVO", "[LOCAL][SAVED] download/BIG.BIN"), -1) << r.text;
  EXPECT_TRUE(r.keyings_released()) << r.text;
}

// ALFA ends in the middle of its own call, by EXIT (the program ends at once) or by a stop signal
// (the orderly shut-down): the run's monitors hold its end to the rules of a transmission (its
// key released, no sound after its unkey).
TEST_F(TransmissionEndSimTest, AStationEndedInItsOwnTransmissionIsHeldToTheRules) {
  for (const char* end : {"EXIT", kSimSignal}) {
    SCOPED_TRACE(end);
    SimOptions o;
    for (const char* n : {"ALFA", "BRAVO"}) o.stations.push_back({n, dir(n).string()});
    o.channel = "awgn";
    o.snr_db = 20;
    o.duration_ms = 25000;
    o.commands = {{10000, "ALFA", "CALL BRAVO"}, {10000, "ALFA", end, true}};
    // Whether ALFA was keyed at its last step, and when that was.
    auto keyed = std::make_shared<bool>(false);
    auto last = std::make_shared<int64_t>(0);
    const test::SimRun r = test::sim_collect(o, {}, [=](int64_t now, const std::string& who) {
      if (who != "ALFA") return;
      *keyed = ptt_is_active() != 0;
      *last = now;
    });
    EXPECT_TRUE(*keyed) << r.text;
    EXPECT_GT(*last, 10000) << r.text;
    EXPECT_LT(*last, 24000) << r.text;
  }
}

}  // namespace
}  // namespace vesk
