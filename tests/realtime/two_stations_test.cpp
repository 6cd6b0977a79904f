// Two headless stations in real time over a PulseAudio server, with the default levels: one
// calls the other, they link, and a DTMARQ text arrives and is reported sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "tests/support/pulse_stations.h"
#include "tests/support/waits.h"

namespace vesk {
namespace {

using test::PulseServer;
using test::PulseStation;

// A private PulseAudio server for each test; skipped where PulseAudio is not installed.
class RealTime : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = PulseServer::missing_program(kind_); !missing.empty())
      GTEST_SKIP() << missing << " is not installed";
    server_ = std::make_unique<PulseServer>(dir_.path() + "/server", true, kind_);
    ASSERT_EQ(server_->error(), "");
  }
  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }
  // `render_slack_ms`: how much earlier than the monitor's bound the sink may have rendered a
  // sample (a sink that takes a whole period at once).
  void released_after_the_last_sample_played(test::SoundPath sound, double render_slack_ms = 0);
  // ALFA and BRAVO, each hearing the other's sink.
  struct CrossedPair {
    explicit CrossedPair(const std::string& dir, test::SoundPath path = test::SoundPath::Alsa)
        : alfa(dir + "/alfa", "ALFA", "BRAVO", "ab", "ba.monitor", path),
          bravo(dir + "/bravo", "BRAVO", "ALFA", "ba", "ab.monitor", path) {}
    std::string show() { return "ALFA:\n" + alfa.output() + "\nBRAVO:\n" + bravo.output(); }
    // ALFA calls BRAVO over ten channels, a scanning call that keeps the transmitter keyed for
    // seconds; true once ALFA has keyed.
    bool alfa_keyed_in_a_long_call() {
      for (int k = 1; k < 10; ++k)
        if (!alfa.command("ADD CHANNEL " + std::to_string(7000000 + 100000 * k))) return false;
      if (!alfa.command("CALL BRAVO")) return false;
      const std::vector<PulseStation*> both = {&alfa, &bravo};
      return test::wait_for_stations(both, [this] { return alfa.count("PTT now ACTIVE") > 0; }, 60000);
    }
    // ALFA links to BRAVO over the serial-tone data link and sends the text of `file` in its
    // folder; true once ALFA is 8 s into one keying after the link, the data series (the
    // control frames take 2-3 s). (The radio's set-up released the transmitter once at the
    // start.)
    bool alfa_in_data_series(const std::string& dir, const std::string& file) {
      // Empty link scripts: a missing one's error line would read as the reply to a command.
      for (const char* f : {"/alfa/LINKED.DAT", "/alfa/UNLINKED.DAT", "/bravo/LINKED.DAT", "/bravo/UNLINKED.DAT"})
        std::ofstream{dir + f};
      const std::vector<PulseStation*> both = {&alfa, &bravo};
      for (PulseStation* s : both)
        if (!s->command("@MIL110OPTIONS 1 1")) return false;
      if (!alfa.command("@MIL110 BRAVO " + file)) return false;
      auto keyed = [&] {
        const std::size_t on = alfa.count("PTT now ACTIVE");
        return on > 0 && on >= alfa.count("PTT now RELEASED");
      };
      for (int tries = 0; tries < 20; ++tries) {
        if (!test::wait_for_stations(both, [&] { return bravo.count("[LINKED  ][ALFA") > 0 && keyed(); }, 120000))
          return false;
        const std::size_t keyings = alfa.count("PTT now ACTIVE");
        test::read_stations_for(both, 8000);
        if (keyed() && alfa.count("PTT now ACTIVE") == keyings) return true;
      }
      return false;
    }
    PulseStation alfa, bravo;
  };
  test::ServerKind kind_ = test::ServerKind::PulseAudio;
  test::TempDir dir_;
  std::unique_ptr<PulseServer> server_;
};

// The same on PipeWire's PulseAudio service; skipped where PipeWire is not installed.
class RealTimePipeWire : public RealTime {
 protected:
  RealTimePipeWire() { kind_ = test::ServerKind::PipeWire; }
};

TEST_F(RealTime, TwoStationsLinkAndSendATextOverPulseAudio) {
  CrossedPair pair(dir_.path());
  PulseStation &alfa = pair.alfa, &bravo = pair.bravo;
  ASSERT_EQ(alfa.error(), "");
  ASSERT_EQ(bravo.error(), "");
  const std::vector<PulseStation*> both = {&alfa, &bravo};
  auto show = [&] { return pair.show(); };

  const int64_t start = test::steady_ms();
  ASSERT_TRUE(alfa.command("CALL BRAVO"));
  ASSERT_TRUE(test::wait_for_stations(
      both, [&] { return alfa.count("[LINKED  ][BRAVO") > 0 && bravo.count("[LINKED  ][ALFA") > 0; }, 90000))
      << show();
  const int64_t linked = test::steady_ms();
  ASSERT_TRUE(alfa.command("DTMARQ BRAVO HELLO FROM ALFA"));
  ASSERT_TRUE(test::wait_for_stations(
      both, [&] { return alfa.count("[MSG SENT][BRAVO") > 0; }, static_cast<int>(120000 - (linked - start))))
      << show();
  const int64_t sent = test::steady_ms();
  EXPECT_GT(bravo.count("HELLO FROM ALFA"), 0u) << show();
  std::printf("linked after %.1f s, text sent %.1f s later; input overruns %zu, output underruns %zu\n",
              (linked - start) / 1000.0, (sent - linked) / 1000.0,
              alfa.count("input overrun") + bravo.count("input overrun"),
              alfa.count("output underrun") + bravo.count("output underrun"));
  EXPECT_LE(sent - start, 120000);
}

// The sound server dies while ALFA calls: the transmitter is released at once, the loss is
// logged once per device with its name, the status says so, and the call is reported failed;
// a call while the server is away fails without keying. The server comes back: both stations reopen their devices by themselves, and BRAVO's call to
// ALFA links without a restart.
TEST_F(RealTime, StationsSurviveTheirSoundServer) {
  CrossedPair pair(dir_.path());
  PulseStation &alfa = pair.alfa, &bravo = pair.bravo;
  ASSERT_EQ(alfa.error(), "");
  ASSERT_EQ(bravo.error(), "");
  const std::vector<PulseStation*> both = {&alfa, &bravo};
  auto show = [&] { return pair.show(); };
  ASSERT_TRUE(pair.alfa_keyed_in_a_long_call()) << show();
  server_->kill();
  const int64_t killed = test::steady_ms();
  ASSERT_TRUE(test::wait_for_stations(both, [&] { return alfa.count("PTT now RELEASED") > 0; }, 30000)) << show();
  const int64_t released = test::steady_ms();
  ASSERT_TRUE(test::wait_for_stations(
      both,
      [&] {
        return alfa.count("[FAILED  ][BRAVO") > 0 && alfa.count("STATUS 1: SOUND LOST") > 0 &&
               alfa.count("input alsa:pulse lost") > 0 && alfa.count("output alsa:pulse lost") > 0 &&
               bravo.count("input alsa:pulse lost") > 0 && bravo.count("output alsa:pulse lost") > 0;
      },
      30000))
      << show();
  EXPECT_EQ(alfa.count("output alsa:pulse lost: "), 1u) << show();
  EXPECT_EQ(alfa.count("input alsa:pulse lost: "), 1u) << show();
  // While the output is lost nothing keys the transmitter: a call fails at once.
  ASSERT_TRUE(alfa.command("CALL BRAVO"));
  ASSERT_TRUE(test::wait_for_stations(both, [&] { return alfa.count("[FAILED  ][BRAVO") > 1; }, 60000)) << show();
  EXPECT_EQ(alfa.count("[SOUNDCARD: not keyed, the sound output is lost]"), 1u) << show();
  EXPECT_EQ(alfa.count("PTT now ACTIVE"), 1u) << show();

  ASSERT_TRUE(server_->start()) << server_->error();
  ASSERT_TRUE(test::wait_for_stations(
      both,
      [&] {
        for (PulseStation* s : both)
          if (s->count("output alsa:pulse reopened") == 0 || s->count("input alsa:pulse reopened") == 0) return false;
        return true;
      },
      90000))
      << show();
  ASSERT_TRUE(bravo.command("CALL ALFA"));
  ASSERT_TRUE(test::wait_for_stations(
      both, [&] { return alfa.count("[LINKED  ][BRAVO") > 0 && bravo.count("[LINKED  ][ALFA") > 0; }, 120000))
      << show();
  std::printf("transmitter released %.2f s after the server was killed\n", (released - killed) / 1000.0);
}

// A sound server's device that is not there (PULSE_SOURCE naming no source): the warning names
// the device and the server's own reason.
TEST_F(RealTime, AMissingServerDeviceIsNamedWithItsReason) {
  PulseStation alfa(path("alfa"), "ALFA", "BRAVO", "ab", "nosuch");
  ASSERT_EQ(alfa.error(), "");
  const std::string warning =
      "(alsa:pulse: refused its parameters: PulseAudio: Unable to create stream: No such entity (sound server device "
      "\"nosuch\" from PULSE_SOURCE)";
  const std::size_t at = alfa.output().find("Unable to Open Soundcard Input ");
  ASSERT_NE(at, std::string::npos) << alfa.output();
  EXPECT_NE(alfa.output().find(warning, at), std::string::npos) << alfa.output();
  EXPECT_NE(alfa.output().find("[SOUNDCARD: output alsa:pulse]"), std::string::npos) << alfa.output();
}

// Whether the station logged a release after a key line that came after byte `from` of its
// output, within a minute: the release of a call made then, not one still on its way from before.
bool released_after_its_key(PulseStation& station, std::size_t from) {
  return test::wait_for_stations(
      {&station},
      [&] {
        const std::string& out = station.output();
        const std::size_t keyed = out.find("PTT now ACTIVE", from);
        return keyed != std::string::npos && out.find("PTT now RELEASED", keyed) != std::string::npos;
      },
      60000);
}

// Every transmission's transmitter is released only once the sink has played its last sample,
// though the station hands its blocks to the sound server long before: the Kenwood's "RX;"
// reaches the radio after the sink's monitor has rendered the last sample of each call. A
// call's sound is what the monitor carries from the call's command to the next call's (the
// next call is made only once this one's release was logged, so a tail played after the
// release is in it); it may have gaps, as when a busy machine kept the station from writing.
void RealTime::released_after_the_last_sample_played(test::SoundPath sound, double render_slack_ms) {
  test::StampedRecorder recorder("ab", path("ab.fifo"));
  ASSERT_EQ(recorder.error(), "");
  PulseStation alfa(path("alfa"), "ALFA", "BRAVO", "ab", "ba.monitor", sound);
  ASSERT_EQ(alfa.error(), "");
  ASSERT_TRUE(test::wait_until([&] { return recorder.samples().size() > kAudioRate / 10; }, 10000));
  constexpr std::size_t kCalls = 3;
  std::vector<std::size_t> starts;  // samples the monitor had brought when each call was made
  for (std::size_t k = 0; k < kCalls; ++k) {
    const std::size_t from = alfa.output().size();
    starts.push_back(recorder.received_by_ms(static_cast<double>(test::steady_ms())));
    ASSERT_TRUE(alfa.command("CALL BRAVO")) << "call " << k + 1 << "\n" << alfa.output();
    // This call's release: a release line after its key line (one of the last call's may still
    // be on its way).
    ASSERT_TRUE(released_after_its_key(alfa, from)) << alfa.output();
    alfa.command("KILL");
  }
  // The radio is keyed by "TX;" and unkeyed by "RX;" (sent once at the set-up too):
  // the last unkeys on the wire end the calls.
  std::string wire;
  std::vector<std::size_t> unkeys;
  auto all_unkeyed = [&] {
    wire = alfa.radio().received();
    unkeys.clear();
    for (std::size_t at = wire.find("RX;"); at != std::string::npos; at = wire.find("RX;", at + 1))
      unkeys.push_back(at + 2);  // the unkey has reached the radio with its last byte
    return unkeys.size() > kCalls;
  };
  ASSERT_TRUE(test::wait_until(all_unkeyed, 5000)) << wire;
  unkeys.erase(unkeys.begin(), unkeys.end() - kCalls);
  std::vector<std::size_t> keys;
  for (std::size_t at = wire.find("TX;"); at != std::string::npos; at = wire.find("TX;", at + 1)) keys.push_back(at + 2);
  ASSERT_GE(keys.size(), kCalls) << wire;
  keys.erase(keys.begin(), keys.end() - kCalls);
  // The recording runs on for a second past the last release: whatever the station still held
  // when it released is in it.
  const double last_release = static_cast<double>(alfa.radio().arrival(unkeys.back()));
  ASSERT_TRUE(test::wait_until([&] { return recorder.latest_read_ms() > last_release + 1000; }, 10000));
  const std::vector<int16_t> samples = recorder.samples();
  for (std::size_t k = 0; k < kCalls; ++k) {
    const std::size_t to = k + 1 < kCalls ? starts[k + 1] : samples.size();
    std::size_t first = to, end = starts[k];  // the call's first sound, and past its last
    for (std::size_t i = starts[k]; i < to; ++i)
      if (samples[i] != 0) {
        first = std::min(first, i);
        end = i + 1;
      }
    ASSERT_GT(end, starts[k]) << "call " << k + 1 << " sounded nothing\n" << alfa.output();
    const double played = recorder.rendered_by_ms(end - 1);
    const double released = static_cast<double>(alfa.radio().arrival(unkeys[k]));
    // The monitor bounds when the first sample was rendered from above: the figure is at most.
    const double sounded = recorder.rendered_by_ms(first) - static_cast<double>(alfa.radio().arrival(keys[k]));
    std::printf("transmission %zu: first sample played at most %.1f ms after the key, released %.1f ms after its last "
                "sample played\n",
                k + 1, sounded, released - played);
    EXPECT_GE(released, played - render_slack_ms) << "transmission " << k + 1 << "\n" << alfa.output();
  }
}

TEST_F(RealTime, TheTransmitterIsReleasedAfterTheLastSamplePlayed) {
  released_after_the_last_sample_played(test::SoundPath::Alsa);
}

TEST_F(RealTime, TheTransmitterIsReleasedAfterTheLastSamplePlayedOnTheServersOwnPath) {
  released_after_the_last_sample_played(test::SoundPath::Server);
}

// PipeWire's null sink takes a period at once (2048 samples at most, what the stations' 100 ms
// asks for) and says it has played it then, with no latency of its own: the release may come as
// the sink takes the last period, while the monitor's bound on when it was rendered is as late as
// the monitor's delivery of that period, up to a period later.
TEST_F(RealTimePipeWire, TheTransmitterIsReleasedAfterTheLastSamplePlayedOnTheServersOwnPath) {
  released_after_the_last_sample_played(test::SoundPath::Server, 2048.0 * 1000.0 / kAudioRate);
}

// The RMS level (dB of full scale) of each transmission in a recording: runs of 8 ms frames
// that are not silent, apart by more than 200 ms, without their first and last frames.
std::vector<double> transmission_levels(const std::vector<int16_t>& samples) {
  constexpr std::size_t kFrame = 384;
  std::vector<double> levels;
  double sum = 0;
  std::size_t frames = 0, quiet = 0;
  std::vector<double> run;
  auto close_run = [&] {
    if (run.size() > 4) {
      sum = 0;
      for (std::size_t i = 1; i + 1 < run.size(); ++i) sum += run[i];
      levels.push_back(10.0 * std::log10(sum / static_cast<double>(run.size() - 2)) - 20.0 * std::log10(32767.0));
    }
    run.clear();
  };
  for (std::size_t at = 0; at + kFrame <= samples.size(); at += kFrame, ++frames) {
    double power = 0;
    for (std::size_t i = at; i < at + kFrame; ++i) power += static_cast<double>(samples[i]) * samples[i];
    power /= kFrame;
    if (power > 1.0) {
      run.push_back(power);
      quiet = 0;
    } else if (++quiet > 25) {
      close_run();
    }
  }
  close_run();
  return levels;
}

// What reaches the sound server at TX level 100 and 10: ALFA calls at each level, and the sink's
// monitor carries the first call as the station writes it (full-scale 8-FSK tones, 3 dB below
// full scale in RMS), the second 20 dB below it.
TEST_F(RealTime, TheOutputLevelReachesTheSoundServer) {
  const std::string raw = path("ab.raw");
  std::unique_ptr<test::ChildProcess> recorder = server_->record("ab", raw);
  PulseStation alfa(path("alfa"), "ALFA", "BRAVO", "ab", "ba.monitor");
  ASSERT_EQ(alfa.error(), "");
  auto released_after = [&](std::size_t released) {
    return test::wait_for_stations({&alfa}, [&] { return alfa.count("PTT now RELEASED") > released; }, 60000);
  };
  ASSERT_TRUE(alfa.command("SET TXAL 100"));
  const std::size_t before = alfa.count("PTT now RELEASED");
  ASSERT_TRUE(alfa.command("CALL BRAVO"));
  ASSERT_TRUE(released_after(before)) << alfa.output();
  ASSERT_TRUE(alfa.command("SET TXAL 10"));
  alfa.command("KILL");  // ends the first call, whatever state it is in
  // The second call's release: a release line after its own key line (the release that the KILL
  // makes may still be on its way, and taken for it the recording would end before the call).
  const std::size_t from = alfa.output().size();
  ASSERT_TRUE(alfa.command("CALL BRAVO"));
  ASSERT_TRUE(released_after_its_key(alfa, from)) << alfa.output();
  // Let the recorder take what the server still holds.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  recorder.reset();

  std::ifstream f(raw, std::ios::binary);
  std::vector<int16_t> samples;
  int16_t v;
  while (f.read(reinterpret_cast<char*>(&v), sizeof v)) samples.push_back(v);
  const std::vector<double> levels = transmission_levels(samples);
  ASSERT_GE(levels.size(), 2u) << alfa.output();
  const double full = levels.front(), tenth = levels.back();
  std::printf("TX level 100: %.2f dB of full scale, 10: %.2f dB (%zu transmissions)\n", full, tenth, levels.size());
  EXPECT_NEAR(full, -3.01, 1.0);
  EXPECT_NEAR(full - tenth, 20.0, 1.0);
}

// The radio's last unkey ("RX;") on the wire after byte `from`, as its arrival time; -1 when none.
int64_t unkey_after(PulseStation& station, std::size_t from) {
  const std::string wire = station.radio().received();
  const std::size_t at = wire.find("RX;", from);
  return at == std::string::npos ? -1 : station.radio().arrival(at + 2);
}

// ALFA's scanning call keys the radio and is ended by the operator's unkey (SET TRANSMIT OFF),
// KILL, a change of the radio's type, a stop signal or EXIT: the sink's sound ends by the time
// the unkey ("RX;") reaches the radio, within 10 ms, and nothing keys after EXIT. (The call's
// sound played on 2-3.5 s after SET TRANSMIT OFF, 0.13-0.28 s after SIGTERM and 1 s after EXIT.)
TEST_F(RealTime, EveryEndStopsTheSoundBeforeTheUnkey) {
  int n = 0;
  for (const std::string end : {"SET TRANSMIT OFF", "KILL", "@OPTIONS RADIO IC718", "SIGTERM", "EXIT"}) {
    SCOPED_TRACE(end);
    const std::string tag = std::to_string(++n);
    test::StampedRecorder recorder("ab", path("ab.fifo" + tag));
    ASSERT_EQ(recorder.error(), "");
    PulseStation alfa(path("alfa" + tag), "ALFA", "BRAVO", "ab", "ba.monitor");
    ASSERT_EQ(alfa.error(), "");
    ASSERT_TRUE(test::wait_until([&] { return recorder.samples().size() > kAudioRate / 10; }, 10000));
    for (int k = 1; k < 10; ++k) ASSERT_TRUE(alfa.command("ADD CHANNEL " + std::to_string(7000000 + 100000 * k)));
    ASSERT_TRUE(test::wait_for_stations({&alfa}, [&] { return alfa.radio().received().find("RX;") != std::string::npos; }, 10000));
    const std::size_t idle = recorder.samples().size();
    ASSERT_TRUE(alfa.command("CALL BRAVO"));
    // Well into the call's sound.
    ASSERT_TRUE(test::wait_for_stations(
        {&alfa},
        [&] {
          const std::vector<int16_t> got = recorder.samples();
          return std::count_if(got.begin() + static_cast<std::ptrdiff_t>(idle), got.end(),
                               [](int16_t v) { return v != 0; }) > kAudioRate;
        },
        60000))
        << alfa.output();
    const std::size_t wire_from = alfa.radio().received().find("TX;", 0);
    ASSERT_NE(wire_from, std::string::npos) << alfa.output();
    if (end == "SIGTERM") alfa.stop();
    else alfa.command(end);
    ASSERT_TRUE(test::wait_until([&] { return unkey_after(alfa, wire_from) >= 0; }, 10000)) << alfa.output();
    const int64_t unkey = unkey_after(alfa, wire_from);
    ASSERT_TRUE(test::wait_until([&] { return recorder.latest_read_ms() > static_cast<double>(unkey) + 1500; }, 10000));
    if (end == "EXIT") {
      alfa.stop();
      const std::string wire = alfa.radio().received();
      EXPECT_EQ(wire.find("TX;", wire.find("RX;", wire_from)), std::string::npos) << "keyed after EXIT: " << wire;
    }
    const std::vector<int16_t> samples = recorder.samples();
    std::size_t last = idle;
    for (std::size_t i = idle; i < samples.size(); ++i)
      if (samples[i] != 0) last = i;
    ASSERT_GT(last, idle) << alfa.output();
    const double played = recorder.rendered_by_ms(last);
    std::printf("%s: the last sample played at most %.1f ms after the unkey reached the radio\n", end.c_str(),
                played - static_cast<double>(unkey));
    EXPECT_LE(played, static_cast<double>(unkey) + 10) << alfa.output();
  }
}

// ALFA's radio type is changed while it is linked with BRAVO (a Kenwood to an IC-718): the new
// radio is told the link's frequency and mode before the next transmission keys it. (It got its
// set-up only, and transmitted wherever it was left.)
TEST_F(RealTime, ARadioChangedWhileLinkedIsToldTheLinksChannelBeforeItsKey) {
  CrossedPair pair(dir_.path());
  PulseStation &alfa = pair.alfa, &bravo = pair.bravo;
  ASSERT_EQ(alfa.error(), "");
  ASSERT_EQ(bravo.error(), "");
  const std::vector<PulseStation*> both = {&alfa, &bravo};
  ASSERT_TRUE(alfa.command("CALL BRAVO"));
  ASSERT_TRUE(test::wait_for_stations(
      both, [&] { return alfa.count("[LINKED  ][BRAVO") > 0 && bravo.count("[LINKED  ][ALFA") > 0; }, 90000))
      << pair.show();
  const std::size_t from = alfa.radio().received().size();
  ASSERT_TRUE(alfa.command("@OPTIONS RADIO IC718")) << pair.show();
  ASSERT_TRUE(alfa.command("DTMARQ BRAVO HELLO AFTER THE CHANGE")) << pair.show();
  // The IC-718 (CI-V address 5E) keyed: FE FE 5E E0 1C 00 01 FD.
  const std::string civ = "\xFE\xFE\x5E\xE0";
  const std::string key = civ + std::string("\x1C\x00\x01\xFD", 4);
  std::string wire;
  ASSERT_TRUE(test::wait_for_stations(
      both,
      [&] {
        wire = alfa.radio().received().substr(from);
        return wire.find(key) != std::string::npos;
      },
      60000))
      << pair.show();
  const std::string before_key = wire.substr(0, wire.find(key));
  EXPECT_NE(before_key.find(civ + std::string("\x05\x00\x00\x00\x07\x00\xFD", 7)), std::string::npos)
      << "no 7,000,000 Hz told before the key\n" << pair.show();
  EXPECT_NE(before_key.find(civ + "\x06"), std::string::npos) << "no mode told before the key\n" << pair.show();
}

// The server stops answering (SIGSTOP) while ALFA's scanning call keys the radio: the unkey is
// on the wire within 2 s, a line names the stalled device, and nothing keys while it is out.
// The server goes on (SIGCONT): both stations take their devices again by themselves, and the
// next call links.
TEST_F(RealTime, AStalledServerReleasesTheTransmitterAtOnce) {
  CrossedPair pair(dir_.path(), test::SoundPath::Server);
  PulseStation &alfa = pair.alfa, &bravo = pair.bravo;
  ASSERT_EQ(alfa.error(), "");
  ASSERT_EQ(bravo.error(), "");
  const std::vector<PulseStation*> both = {&alfa, &bravo};
  auto show = [&] { return pair.show(); };
  ASSERT_TRUE(pair.alfa_keyed_in_a_long_call()) << show();
  const std::size_t wire_before = alfa.radio().received().size();
  server_->pause();
  const int64_t stopped = test::steady_ms();
  ASSERT_TRUE(test::wait_until([&] { return unkey_after(alfa, wire_before) >= 0; }, 10000)) << show();
  const int64_t unkeyed = unkey_after(alfa, wire_before);
  ASSERT_TRUE(test::wait_for_stations(
      both, [&] { return alfa.count("output pulse:ab lost: stalled") > 0 && alfa.count("[FAILED  ][BRAVO") > 0; },
      10000))
      << show();
  EXPECT_LE(unkeyed - stopped, 2000) << show();
  // Stopped for a while: the loss is told once, and nothing is retried into the stopped server.
  std::this_thread::sleep_for(std::chrono::milliseconds(std::max<int64_t>(0, 5000 - (test::steady_ms() - stopped))));
  server_->resume();
  ASSERT_TRUE(test::wait_for_stations(
      both, [&] { return alfa.count("output pulse:ab reopened") > 0 && bravo.count("output pulse:ba reopened") > 0; },
      60000))
      << show();
  EXPECT_EQ(alfa.count("output pulse:ab lost"), 1u) << show();
  EXPECT_EQ(alfa.count("PTT now ACTIVE"), 1u) << show();
  ASSERT_TRUE(bravo.command("CALL ALFA"));
  ASSERT_TRUE(test::wait_for_stations(
      both, [&] { return alfa.count("[LINKED  ][BRAVO") > 0 && bravo.count("[LINKED  ][ALFA") > 0; }, 120000))
      << show();
  std::printf("transmitter released %lld ms after the server stopped\n", static_cast<long long>(unkeyed - stopped));
}

// ALFA's sink is suspended (pactl suspend-sink) while ALFA scans: its output is lost at once,
// with the reason, and stays lost while the sink is suspended (not taken again, the status
// never back to scanning); a call is refused with the line every lost output gives. The sink
// goes on: the output is taken again once it plays, told once, and the next call keys. (It was
// "reopened" while suspended, the status flapped, and the call failed with no reason given.)
TEST_F(RealTime, ASuspendedSinkIsALostOutputUntilItPlaysAgain) {
  PulseStation alfa(path("alfa"), "ALFA", "BRAVO", "ab", "ba.monitor", test::SoundPath::Server);
  ASSERT_EQ(alfa.error(), "");
  ASSERT_TRUE(test::wait_until([&] { return server_->sink_of_client(alfa.pid()) == "ab"; }, 10000));
  ASSERT_TRUE(server_->suspend_sink("ab", true));
  const char* kLost = "[SOUNDCARD: output pulse:ab lost: the sink \"ab\" is suspended]";
  ASSERT_TRUE(test::wait_for_stations({&alfa}, [&] { return alfa.count(kLost) > 0; }, 10000)) << alfa.output();
  const std::size_t lost_at = alfa.output().find(kLost);
  ASSERT_TRUE(alfa.command("CALL BRAVO"));
  ASSERT_TRUE(test::wait_for_stations({&alfa}, [&] { return alfa.count("[FAILED  ][BRAVO") > 0; }, 30000))
      << alfa.output();
  EXPECT_EQ(alfa.count("[SOUNDCARD: not keyed, the sound output is lost]"), 1u) << alfa.output();
  EXPECT_EQ(alfa.count("PTT now ACTIVE"), 0u) << alfa.output();
  const std::string while_suspended = alfa.output().substr(lost_at);
  EXPECT_EQ(while_suspended.find("reopened"), std::string::npos) << while_suspended;
  EXPECT_EQ(while_suspended.find("STATUS 1: SCANNING"), std::string::npos) << while_suspended;
  ASSERT_TRUE(server_->suspend_sink("ab", false));
  ASSERT_TRUE(test::wait_for_stations({&alfa}, [&] { return alfa.count("output pulse:ab reopened") > 0; }, 30000))
      << alfa.output();
  EXPECT_EQ(alfa.count("output pulse:ab lost"), 1u) << alfa.output();
  ASSERT_TRUE(alfa.command("CALL BRAVO"));
  EXPECT_TRUE(test::wait_for_stations({&alfa}, [&] { return alfa.count("PTT now ACTIVE") > 0; }, 30000))
      << alfa.output();
}

// ALFA starts 5 s before its server (a system service before the user's server): it says its
// devices are missing, keys nothing meanwhile, and takes them within 10 s of its start.
TEST(RealTimeStart, AStationStartedBeforeItsServerTakesItWhenItComes) {
  if (const std::string missing = PulseServer::missing_program(); !missing.empty())
    GTEST_SKIP() << missing << " is not installed";
  test::TempDir dir;
  PulseServer server(dir.path() + "/server", false);
  const int64_t started = test::steady_ms();
  PulseStation alfa(dir.path() + "/alfa", "ALFA", "BRAVO", "ab", "ba.monitor", test::SoundPath::Server);
  ASSERT_EQ(alfa.error(), "");
  ASSERT_TRUE(test::wait_for_stations({&alfa}, [&] { return alfa.count("output pulse:ab missing") > 0; }, 10000))
      << alfa.output();
  ASSERT_TRUE(alfa.command("CALL BRAVO"));
  ASSERT_TRUE(test::wait_for_stations({&alfa}, [&] { return alfa.count("[FAILED  ][BRAVO") > 0; }, 20000))
      << alfa.output();
  const int64_t waited = 5000 - (test::steady_ms() - started);
  if (waited > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waited));
  ASSERT_TRUE(server.start()) << server.error();
  ASSERT_TRUE(test::wait_for_stations(
      {&alfa}, [&] { return alfa.count("output pulse:ab opened") > 0 && alfa.count("input pulse:ba.monitor opened") > 0; },
      20000))
      << alfa.output();
  const int64_t taken = test::steady_ms() - started;
  EXPECT_EQ(alfa.count("PTT now ACTIVE"), 0u) << alfa.output();
  EXPECT_EQ(alfa.radio().received().find("TX;"), std::string::npos) << alfa.radio().received();
  EXPECT_LE(taken, 10000) << alfa.output();
  // The server lists the stream a moment after the station's open returns.
  EXPECT_TRUE(test::wait_until([&] { return server.sink_of_client(alfa.pid()) == "ab"; }, 10000))
      << server.sink_of_client(alfa.pid());
  std::printf("devices taken %.1f s after the start\n", taken / 1000.0);
}

// ALFA on alsa:default (a new folder's device), started 4 s before its server, as a station
// started at boot is: ALSA's "default" is the server's only while the server runs, so at the
// start it is a card that is not there. ALSA reads its configuration once in a process; the
// station's tries read it again, and take the device within 30 s of the server's start.
TEST(RealTimeStart, AlsaDefaultStartedBeforeItsServerIsTakenOnceTheServerRuns) {
  if (const std::string missing = PulseServer::missing_program(); !missing.empty())
    GTEST_SKIP() << missing << " is not installed";
  test::TempDir dir;
  PulseServer server(dir.path() + "/server", false);
  const int64_t started = test::steady_ms();
  PulseStation alfa(dir.path() + "/alfa", "ALFA", "BRAVO", "ab", "ba.monitor", test::SoundPath::AlsaDefault);
  ASSERT_EQ(alfa.error(), "");
  ASSERT_TRUE(test::wait_for_stations({&alfa}, [&] { return alfa.count("output alsa:default missing") > 0; }, 10000))
      << alfa.output();
  const int64_t waited = 4000 - (test::steady_ms() - started);
  if (waited > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waited));
  ASSERT_TRUE(server.start()) << server.error();
  const int64_t server_up = test::steady_ms();
  ASSERT_TRUE(test::wait_for_stations(
      {&alfa},
      [&] { return alfa.count("output alsa:default opened") > 0 && alfa.count("input alsa:default opened") > 0; },
      60000))
      << alfa.output();
  const int64_t taken = test::steady_ms() - server_up;
  EXPECT_LE(taken, 30000) << alfa.output();
  // The stream plays into the server's sink named for it.
  EXPECT_TRUE(test::wait_until([&] { return server.sink_of_client(alfa.pid()) == "ab"; }, 10000))
      << server.sink_of_client(alfa.pid());
  std::printf("devices taken %.1f s after the server's start\n", taken / 1000.0);
}

// ALFA's sink, or the sink whose monitor it records, is unloaded and loaded again: the loss
// is said, its stream is not moved to another device, nothing keys while it is gone (a station
// that cannot hear does not call), and the stream is on the named device afterwards, taken on
// the server's word that the device is back (the retry's wait has grown by then).
TEST_F(RealTime, ADeviceThatLeavesIsALossNotAMoveAndNothingKeys) {
  struct Case {
    const char* sink;
    const char* lost;
    const char* back;
  };
  for (const Case& c : {Case{"ab", "output pulse:ab lost: the device left the sound server", "output pulse:ab reopened"},
                        Case{"ba", "input pulse:ba.monitor lost: ", "input pulse:ba.monitor reopened"}}) {
    SCOPED_TRACE(c.sink);
    PulseStation alfa(path(std::string("alfa-") + c.sink), "ALFA", "BRAVO", "ab", "ba.monitor",
                      test::SoundPath::Server);
    ASSERT_EQ(alfa.error(), "");
    ASSERT_TRUE(test::wait_until([&] { return server_->sink_of_client(alfa.pid()) == "ab"; }, 10000));
    ASSERT_TRUE(server_->unload_sink(c.sink));
    ASSERT_TRUE(test::wait_for_stations({&alfa}, [&] { return alfa.count(c.lost) > 0; }, 10000)) << alfa.output();
    if (std::string(c.sink) == "ab") {
      EXPECT_EQ(server_->sink_of_client(alfa.pid()), "") << "the stream was moved";
    }
    ASSERT_TRUE(alfa.command("CALL BRAVO"));
    ASSERT_TRUE(test::wait_for_stations({&alfa}, [&] { return alfa.count("[FAILED  ][BRAVO") > 0; }, 20000))
        << alfa.output();
    EXPECT_EQ(alfa.count("PTT now ACTIVE"), 0u) << alfa.output();
    EXPECT_EQ(alfa.radio().received().find("TX;"), std::string::npos) << alfa.radio().received();
    ASSERT_TRUE(server_->load_sink(c.sink));
    const int64_t loaded = test::steady_ms();
    ASSERT_TRUE(test::wait_for_stations({&alfa}, [&] { return alfa.count(c.back) > 0; }, 40000)) << alfa.output();
    EXPECT_EQ(server_->sink_of_client(alfa.pid()), "ab");
    std::printf("%s taken again %lld ms after it came back\n", c.sink,
                static_cast<long long>(test::steady_ms() - loaded));
    alfa.stop();
  }
}

// The links `st` logged with `peer`: its activity lines "[time][channel][LINKED  ][PEER...". The
// data pane's copy of each, printed too with the date in front, is the same link.
std::size_t links_logged(PulseStation& st, const std::string& peer) {
  const std::string& out = st.output();
  const std::string mark = "][LINKED  ][" + peer + " ";
  std::size_t n = 0;
  for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
    const std::size_t line = out.rfind('\n', at) == std::string::npos ? 0 : out.rfind('\n', at) + 1;
    // "[hh:mm:ss]" begins an activity line, "[mm/dd/yyyy]" the data pane's.
    if (out.compare(line, 1, "[") == 0 && line + 3 < out.size() && out[line + 3] == ':') ++n;
  }
  return n;
}

// Two stations crossed on one server, chosen by the sinks' and sources' names alone (no
// PULSE_SINK or PULSE_SOURCE): every call links, once at each end, before both leave the link.
TEST_F(RealTime, StationsChosenBySinkNamesLinkEveryCall) {
  CrossedPair pair(dir_.path(), test::SoundPath::Server);
  PulseStation &alfa = pair.alfa, &bravo = pair.bravo;
  ASSERT_EQ(alfa.error(), "");
  ASSERT_EQ(bravo.error(), "");
  const std::vector<PulseStation*> both = {&alfa, &bravo};
  constexpr std::size_t kCalls = 10;
  const int64_t start = test::steady_ms();
  for (std::size_t k = 0; k < kCalls; ++k) {
    PulseStation& caller = k % 2 == 0 ? alfa : bravo;
    ASSERT_TRUE(caller.command(k % 2 == 0 ? "CALL BRAVO" : "CALL ALFA"));
    ASSERT_TRUE(test::wait_for_stations(
        both, [&] { return links_logged(alfa, "BRAVO") > k && links_logged(bravo, "ALFA") > k; }, 60000))
        << "call " << k + 1 << "\n" << pair.show();
    // Both ends leave the link (the other would wait for its link timeout) and scan again.
    caller.command("KILL");
    (k % 2 == 0 ? bravo : alfa).command("KILL");
    ASSERT_TRUE(test::wait_for_stations(
        both,
        [&] {
          for (PulseStation* st : both) {
            const std::string& out = st->output();
            const std::size_t at = out.rfind("STATUS 1: ");
            if (at == std::string::npos || out.compare(at, 18, "STATUS 1: SCANNING") != 0) return false;
          }
          return true;
        },
        30000))
        << "after call " << k + 1 << "\n" << pair.show();
  }
  EXPECT_EQ(links_logged(alfa, "BRAVO"), kCalls) << pair.show();
  EXPECT_EQ(links_logged(bravo, "ALFA"), kCalls) << pair.show();
  // A server that answers, slow or not, is never taken for a stalled one.
  for (PulseStation* st : both) EXPECT_EQ(st->count(" lost: "), 0u) << pair.show();
  std::printf("%zu of %zu calls linked in %.1f s\n", kCalls, kCalls, (test::steady_ms() - start) / 1000.0);
}

// ALFA's 80-line text to BRAVO over the serial-tone data link is cut short by a KILL while its
// data goes out; ALFA calls again at once (BRAVO still holds the link and the part it
// received) and sends a 5-line text. BRAVO shows the second text exactly, never a line of the
// first. (In real time as in the simulator, BRAVO showed lines of the first, the second, then
// NULs for the old length, and ALFA reported both sent.)
TEST_F(RealTime, AMessageCutShortIsNeverJoinedToTheNext) {
  CrossedPair pair(dir_.path());
  PulseStation &alfa = pair.alfa, &bravo = pair.bravo;
  ASSERT_EQ(alfa.error(), "");
  ASSERT_EQ(bravo.error(), "");
  const std::vector<PulseStation*> both = {&alfa, &bravo};
  {
    std::ofstream a(path("alfa/msgA.txt")), b(path("alfa/msgB.txt"));
    for (int i = 0; i < 80; ++i) a << "A-LINE " << i << " OF THE FIRST MESSAGE, CUT SHORT BY A KILL\n";
    for (int i = 0; i < 5; ++i) b << "B-LINE " << i << " OF THE SECOND\n";
  }
  // The KILL comes while the data series goes out.
  ASSERT_TRUE(pair.alfa_in_data_series(dir_.path(), "msgA.txt")) << pair.show();
  ASSERT_TRUE(alfa.command("KILL")) << pair.show();
  ASSERT_TRUE(alfa.command("@MIL110 BRAVO msgB.txt"));
  ASSERT_TRUE(test::wait_for_stations(both, [&] { return alfa.count("[FS-1052 Message Confirm ID") > 0; }, 150000))
      << pair.show();
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(bravo.count("]<< B-LINE " + std::to_string(i) + " OF THE SECOND"), 1u) << i << "\n" << pair.show();
  EXPECT_EQ(bravo.count("A-LINE"), 0u) << pair.show();
  EXPECT_EQ(bravo.count("\\x00"), 0u) << pair.show();
  EXPECT_EQ(alfa.count("[FS-1052 Message ID 0 failed BRAVO]"), 1u) << pair.show();
}

// BRAVO's input stops (ALFA's sink suspended, with its monitor that BRAVO records) while ALFA's
// text comes in over the serial-tone data link: BRAVO logs the reception lost at the input's
// loss, not when sound comes again, and names the input and why it is lost. The sink goes on:
// BRAVO takes its input again by itself, and the next call between them links.
TEST_F(RealTime, AReceptionWhoseInputStopsIsLostWithTheInput) {
  CrossedPair pair(dir_.path(), test::SoundPath::Server);
  PulseStation &alfa = pair.alfa, &bravo = pair.bravo;
  ASSERT_EQ(alfa.error(), "");
  ASSERT_EQ(bravo.error(), "");
  const std::vector<PulseStation*> both = {&alfa, &bravo};
  {
    std::ofstream a(path("alfa/msgA.txt"));
    for (int i = 0; i < 80; ++i) a << "A-LINE " << i << " OF A MESSAGE WHOSE RECEPTION STOPS\n";
  }
  ASSERT_TRUE(pair.alfa_in_data_series(dir_.path(), "msgA.txt")) << pair.show();
  ASSERT_TRUE(server_->suspend_sink("ab", true));
  const int64_t stopped = test::steady_ms();
  const char* kLost = "SERIAL-TONE RECEPTION LOST BEFORE ITS END-OF-MESSAGE PATTERN";
  ASSERT_TRUE(test::wait_for_stations(both, [&] { return bravo.count(kLost) > 0; }, 10000)) << pair.show();
  const int64_t lost = test::steady_ms();
  ASSERT_TRUE(test::wait_for_stations(
      both, [&] { return bravo.count("input pulse:ab.monitor lost: the source \"ab.monitor\" is suspended") > 0; },
      10000))
      << pair.show();
  // The sink goes on: BRAVO's input is taken again, and after both leave what is left of the
  // link, BRAVO's call to ALFA links.
  ASSERT_TRUE(server_->suspend_sink("ab", false));
  ASSERT_TRUE(test::wait_for_stations(both, [&] { return bravo.count("input pulse:ab.monitor reopened") > 0; }, 30000))
      << pair.show();
  for (PulseStation* s : both) s->command("KILL");
  const std::size_t linked = alfa.count("[LINKED  ][BRAVO");
  ASSERT_TRUE(bravo.command("CALL ALFA"));
  ASSERT_TRUE(test::wait_for_stations(both, [&] { return alfa.count("[LINKED  ][BRAVO") > linked; }, 120000))
      << pair.show();
  std::printf("reception lost logged %lld ms after the input stopped\n", static_cast<long long>(lost - stopped));
}

// ALFA and BRAVO keyed by their transmitters' VOX (no radio type, no keying line, no serial port),
// the data link's modem in the sound path while linked: after ALFA's call links, a file sent
// over the modem sounds on ALFA's sink at once. (Each serial-tone burst asked a key of a wire
// there is none of and was refused unsaid: nothing went out for minutes. The simulated
// DataLinkChangesSimTest.AStationKeyedByVoxSendsAFileOverTheModem follows the file to its end.)
TEST_F(RealTime, AVoxStationSoundsItsFileOverTheModem) {
  test::StampedRecorder recorder("ab", path("ab.fifo"));
  ASSERT_EQ(recorder.error(), "");
  PulseStation alfa(path("alfa"), "ALFA", "BRAVO", "ab", "ba.monitor", test::SoundPath::Alsa, test::Keying::Vox);
  PulseStation bravo(path("bravo"), "BRAVO", "ALFA", "ba", "ab.monitor", test::SoundPath::Alsa, test::Keying::Vox);
  ASSERT_EQ(alfa.error(), "");
  ASSERT_EQ(bravo.error(), "");
  const std::vector<PulseStation*> both = {&alfa, &bravo};
  auto show = [&] { return "ALFA:\n" + alfa.output() + "\nBRAVO:\n" + bravo.output(); };
  for (const char* f : {"alfa/LINKED.DAT", "alfa/UNLINKED.DAT", "bravo/LINKED.DAT", "bravo/UNLINKED.DAT"})
    std::ofstream{path(f)};
  std::ofstream(path("alfa/F300.BIN"), std::ios::binary) << std::string(300, 'V');
  for (PulseStation* s : both) ASSERT_TRUE(s->command("@MIL110OPTIONS 1 1"));
  ASSERT_TRUE(alfa.command("CALL BRAVO"));
  // BRAVO links on ALFA's acknowledgement, its last ALE frame: ALFA sounds nothing after it
  // but the file.
  ASSERT_TRUE(test::wait_for_stations(
      both, [&] { return alfa.count("[LINKED  ][BRAVO") > 0 && bravo.count("[LINKED  ][ALFA") > 0; }, 60000))
      << show();
  const std::size_t from = recorder.received_by_ms(static_cast<double>(test::steady_ms()));
  const int64_t sent = test::steady_ms();
  ASSERT_TRUE(alfa.command("DBMFTP BRAVO F300.BIN"));
  ASSERT_TRUE(alfa.command("@SENDFILE MODEM"));
  // Half a second of the burst's sound.
  auto sounded = [&] {
    const std::vector<int16_t> got = recorder.samples();
    return from < got.size() && std::count_if(got.begin() + static_cast<std::ptrdiff_t>(from), got.end(),
                                              [](int16_t v) { return v != 0; }) > kAudioRate / 2;
  };
  ASSERT_TRUE(test::wait_for_stations(both, sounded, 30000)) << show();
  std::printf("the file's burst sounded within %.1f s of the send\n", (test::steady_ms() - sent) / 1000.0);
}

}  // namespace
}  // namespace vesk
