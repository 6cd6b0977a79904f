// The air monitor's rules on key and sound spans given by hand.
#include "sim/air_monitor.h"
#include "sim/air_wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace vesk {
namespace {

// Checks that SimAirMonitor names the right rule breaks for one or more stations. It does this by
// feeding the monitor hand-made spans and then joining the check names that finish(end_ms)
// returns. The spans are key and release events, sound sample ranges, blocks heard from other
// stations, 10 ms listening polls, addressed frames and answer slots. Helpers turn milliseconds
// into sample indices at 48 samples a millisecond, which is 48,000 a second. The wire tests
// instead drive a SimWireWatch with fake serial events, so keys, frequencies and modes come from
// bytes and line changes. Each table case carries its own description as the failure message.
constexpr int64_t kSamplesPerMs = 48;
// Frequency in hertz (7 MHz) used by default for what the radio is told, what it sounds on and
// what is heard; cases that want a mismatch pass another value such as 10145000.
constexpr int kHz = 7000000;

// The wire every key and release uses by default; a release reported on a wire whose radio_type
// differs from the key's is named key-wire.
SimKeyWire cat_wire() { return {.radio_type = 12, .radio_port = 1}; }

// The checks the monitor names for one station's spans, joined ("" when none).
std::string checks(const std::function<void(SimAirMonitor&)>& spans, int64_t end_ms = 100000) {
  // A fresh monitor per case with one station, ALFA, so station index 0 in every call below refers
  // to it.
  SimAirMonitor m;
  m.add_station("ALFA");
  // All spans are given before finish, so the monitor judges the whole run at once rather than
  // event by event.
  spans(m);
  std::string out;
  // Violations are joined with single spaces in the order finish returns them; no violations gives
  // "" and two give e.g. "sound-unkeyed key-left-up". The default run end is 100 s, so keys
  // released after 100000 ms fall in the shut-down.
  for (const SimViolation& v : m.finish(end_ms)) out += (out.empty() ? "" : " ") + v.check;
  return out;
}

// Sound spans are inclusive sample ranges: from_ms * 48 up to to_ms * 48 - 1, so 1060..3000 ms
// becomes samples 50880..143999 and the last sample sits just before to_ms.
void sound_ms(SimAirMonitor& m, int64_t from_ms, int64_t to_ms, int hz = kHz) {
  m.sound(0, from_ms * kSamplesPerMs, to_ms * kSamplesPerMs - 1, hz);
}

// A transmission's key as the simulator tells it: 130 ms of lead allowed, USB (1) told and shown.
constexpr int kUsb = 1, kLsb = 0;
// Key facts that pass the mode and frequency checks: told and shown mode both USB and told_hz
// equal to the sound's frequency by default. lead_ms is 130, so sound starting 60 ms after the key
// passes, while sound starting 200 ms after it is named key-lead.
SimKeyFacts facts(int told_hz = kHz) {
  return {.told_hz = told_hz, .told_mode = kUsb, .shown_mode = kUsb, .lead_ms = 130};
}

// Each case feeds ALFA's key, release and sound spans and lists the checks finish should name, ""
// meaning none.
TEST(SimAirMonitor, NamesEachRuleBroken) {
  struct Case {
    const char* what;
    std::function<void(SimAirMonitor&)> spans;
    const char* found;
  };
  // other is the same wire with only radio_type changed, so the key-wire case differs from the
  // clean case in that one field.
  const SimKeyWire wire = cat_wire();
  SimKeyWire other = wire;
  other.radio_type = 0;
  const Case cases[] = {
      {"sound inside its key", [&](SimAirMonitor& m) {
         // Key at 1000 ms and sound from 1060 ms: 60 ms of lead, inside the 130 ms allowed.
         m.keyed(0, 1000, wire, facts());
         sound_ms(m, 1060, 3000);
         m.released(0, 3000, wire);
       }, ""},
      {"a block's rounding past either edge", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, facts());
         // Sound starting 3 ms before the key and ending 4 ms after the release is expected to
         // pass, while ending 11 ms after it is named sound-unkeyed.
         sound_ms(m, 997, 3004);
         m.released(0, 3000, wire);
       }, ""},
      {"sound on after the unkey", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, facts());
         sound_ms(m, 1060, 3600);
         m.released(0, 3000, wire);
       }, "sound-unkeyed"},
      {"sound ending 11 ms after the unkey", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, facts());
         sound_ms(m, 1060, 3011);
         m.released(0, 3000, wire);
       }, "sound-unkeyed"},
      {"sound with no key at all", [&](SimAirMonitor& m) { sound_ms(m, 1500, 1600); }, "sound-unkeyed"},
      {"sound between two keys", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, facts());
         m.released(0, 2000, wire);
         m.keyed(0, 2500, wire, facts());
         m.released(0, 4000, wire);
         // Sound from 1060 to 3500 ms covers the 500 ms gap between the two keys, so part of it
         // falls while no key is down.
         sound_ms(m, 1060, 3500);
       }, "sound-unkeyed"},
      {"a key with no sound", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, facts());
         m.released(0, 3000, wire);
       }, "key-silent"},
      {"a key ended before its lead was over (cut before its sound was due)", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, facts());
         // Released 100 ms after keying, before the 130 ms lead ran out, so no sound was yet due
         // and key-silent is not named.
         m.released(0, 1100, wire);
       }, ""},
      {"a hand key with no sound", [&](SimAirMonitor& m) {
         // This overload takes a frequency and two flags; per the case names, true in the first
         // marks a hand key and true in the second marks the tuner's key. Neither is named
         // key-silent when it carries no sound.
         m.keyed(0, 1000, wire, kHz, true, false);
         m.released(0, 3000, wire);
       }, ""},
      {"the tuner's key with no sound", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, kHz, false, true);
         m.released(0, 3000, wire);
       }, ""},
      {"a key still down after the run's end and the shut-down", [&](SimAirMonitor& m) {
         // Never released, even though its sound runs right up to the run's end at 100000 ms, so
         // key-left-up is still named.
         m.keyed(0, 99000, wire, facts());
         sound_ms(m, 99060, 100000);
       }, "key-left-up"},
      {"a key at 1 s never released", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, facts());
         sound_ms(m, 1060, 2060);
       }, "key-left-up"},
      {"a hand key never released", [&](SimAirMonitor& m) { m.keyed(0, 1000, wire, kHz, true, false); }, "key-left-up"},
      {"a key from 1 s to 250 s with 1 s of sound", [&](SimAirMonitor& m) {
         // A key held 249 s carrying only 1 s of sound is named key-left-up even though it was
         // released.
         m.keyed(0, 1000, wire, facts());
         sound_ms(m, 1060, 2060);
         m.released(0, 250000, wire);
       }, "key-left-up"},
      {"1 s of sound at each end of a key held 10 s", [&](SimAirMonitor& m) {
         // Two 500 ms bursts at the start and end of a key held 10 s leave about 9 s of silence
         // inside it, which is named key-left-up.
         m.keyed(0, 1000, wire, facts());
         sound_ms(m, 1060, 1560);
         sound_ms(m, 10500, 11000);
         m.released(0, 11000, wire);
       }, "key-left-up"},
      {"sound ended, the key still down when the run ended", [&](SimAirMonitor& m) {
         // Sound ends at 91 s but the release only comes at 100.5 s, in the shut-down, so the key
         // hung silent for over 9 s.
         m.keyed(0, 90000, wire, facts());
         sound_ms(m, 90060, 91000);
         m.released(0, 100500, wire);
       }, "key-left-up"},
      {"keyed just before the run's end, released in the shut-down before its sound", [&](SimAirMonitor& m) {
         // Keyed 100 ms before the run's end, which is less than the 130 ms lead, so no sound was
         // due by then and the shut-down release is not named.
         m.keyed(0, 99900, wire, facts());
         m.released(0, 100200, wire);
       }, ""},
      {"the same, its release read on the wire at the run's last time", [&](SimAirMonitor& m) {
         m.keyed(0, 99900, wire, facts());
         m.released(0, 100000, wire);
       }, ""},
      {"keyed 1 s before the run's end, no sound by then", [&](SimAirMonitor& m) {
         // Keyed 1 s before the run's end with no sound by then: the lead ran out inside the run,
         // and this is named key-lead rather than key-silent.
         m.keyed(0, 99000, wire, facts());
         m.released(0, 100200, wire);
       }, "key-lead"},
      {"sound to the run's end, released in the shut-down", [&](SimAirMonitor& m) {
         // Sound reaches the run's end and the release follows 500 ms into the shut-down, which
         // passes; compare the case where the sound stopped 9 s before the end.
         m.keyed(0, 90000, wire, facts());
         sound_ms(m, 90060, 100000);
         m.released(0, 100500, wire);
       }, ""},
      {"a key 200 ms ahead of its sound", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, facts());
         sound_ms(m, 1200, 3000);
         m.released(0, 3000, wire);
       }, "key-lead"},
      {"a hand key ahead of the operator's sound", [&](SimAirMonitor& m) {
         // A hand key whose sound starts 1 s after it is not held to the 130 ms lead.
         m.keyed(0, 1000, wire, kHz, true, false);
         sound_ms(m, 2000, 3000);
         m.released(0, 3000, wire);
       }, ""},
      {"released on another radio", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, facts());
         sound_ms(m, 1060, 3000);
         m.released(0, 3000, other);
       }, "key-wire"},
      {"heard on another frequency than the radio was told", [&](SimAirMonitor& m) {
         // The radio was told 10145000 Hz but the sound is on 7 MHz, so frequency is named.
         m.keyed(0, 1000, wire, facts(10145000));
         sound_ms(m, 1060, 3000);
         m.released(0, 3000, wire);
       }, "frequency"},
      {"another mode told than the station shows", [&](SimAirMonitor& m) {
         SimKeyFacts f = facts();
         f.told_mode = kLsb;
         m.keyed(0, 1000, wire, f);
         sound_ms(m, 1060, 3000);
         m.released(0, 3000, wire);
       }, "mode"},
      {"no mode told since the radio's set-up", [&](SimAirMonitor& m) {
         SimKeyFacts f = facts();
         // kModeNotTold stands for no mode told since the radio's set-up and is named mode;
         // kModeNoCommand below, for a radio that takes no mode, is not.
         f.told_mode = SimKeyFacts::kModeNotTold;
         m.keyed(0, 1000, wire, f);
         sound_ms(m, 1060, 3000);
         m.released(0, 3000, wire);
       }, "mode"},
      {"a transmitter keyed by its own sound (VOX), taken back in part", [&](SimAirMonitor& m) {
         // With VOX the sound is itself the key: one call gives the span in samples, from 1 s to 3
         // s. The following sound_taken_back cuts it at 2 s, and neither is named.
         m.sound_keyed(0, 1000 * kSamplesPerMs, 3000 * kSamplesPerMs, kHz, {.radio_type = 133, .by_sound = true}, {});
         m.sound_taken_back(0, 2000 * kSamplesPerMs);
       }, ""},
      {"a radio that takes no mode", [&](SimAirMonitor& m) {
         SimKeyFacts f = facts();
         f.told_mode = SimKeyFacts::kModeNoCommand;
         m.keyed(0, 1000, wire, f);
         sound_ms(m, 1060, 3000);
         m.released(0, 3000, wire);
       }, ""},
  };
  // Each case gets its own monitor through checks, so no state carries from one case to the next.
  for (const Case& c : cases) EXPECT_EQ(checks(c.spans), c.found) << c.what;
}

// ALFA listening from `from_ms` to `to_ms`, looked at every 10 ms as the simulator does: on
// `shown_hz`, its radio told `told_hz`.
void listen_ms(SimAirMonitor& m, int64_t from_ms, int64_t to_ms, int shown_hz, int told_hz, int64_t tune_ms = 1000) {
  // Polls ALFA every 10 ms over [from_ms, to_ms), passing what the station shows, what its radio
  // was told and tune_ms, the time a mismatch is allowed to last (1000 ms unless given).
  for (int64_t t = from_ms; t < to_ms; t += 10) m.listening(0, t, shown_hz, told_hz, tune_ms);
}

// A run made up by hand, and the checks it should be found to break ("" for none).
struct Case {
  // Shared by the tests below: a description, the spans to feed and the expected joined check
  // names.
  const char* what;
  std::function<void(SimAirMonitor&)> air;
  const char* found;
};

TEST(SimAirMonitor, NamesARadioNotOnTheChannelItListensOn) {
  // kNotTold marks a radio given no frequency since its set-up.
  constexpr int k10 = 10145000, k14 = 14109000, kNotTold = SimKeyFacts::kFreqNotTold;
  const Case cases[] = {
      {"told the channel within its tune", [](SimAirMonitor& m) {
         listen_ms(m, 0, 1000, kHz, kHz);
         // The shown channel moves to k10 at 1000 ms but the radio is told it only at 1900 ms: 900
         // ms of mismatch, inside the 1000 ms tune, so nothing is named.
         listen_ms(m, 1000, 1900, k10, kHz);
         listen_ms(m, 1900, 5000, k10, k10);
       }, ""},
      {"a retune never told", [](SimAirMonitor& m) {
         listen_ms(m, 0, 1000, kHz, kHz);
         listen_ms(m, 1000, 5000, k10, kHz);
       }, "rx-frequency"},
      {"told another frequency", [](SimAirMonitor& m) { listen_ms(m, 0, 3000, k10, k14); }, "rx-frequency"},
      {"no frequency since its set-up", [](SimAirMonitor& m) { listen_ms(m, 0, 3000, kHz, kNotTold); }, "rx-frequency"},
      // Each channel told 1.5 s after it was asked, the scan stepping every second: never on
      // the channel it listens on, though each tune takes less than the allowance.
      {"a radio falling behind the scan", [](SimAirMonitor& m) {
         // Told lags shown by one to two channels. For i = 2 the station shows k14 from 2000 ms
         // while the radio is told kHz, then k10. k14 is told only at 3500 ms, by which time kHz
         // is shown, so each mismatch is under 1 s yet the two never agree.
         const int channels[] = {kHz, k10, k14, kHz, k10};
         for (int i = 1; i < 5; ++i) {
           listen_ms(m, i * 1000, i * 1000 + 500, channels[i], channels[i - 2 < 0 ? 0 : i - 2]);
           // The i - 2 < 0 guard makes the first step's first half fall back to channels[0].
           listen_ms(m, i * 1000 + 500, i * 1000 + 1000, channels[i], channels[i - 1]);
         }
       }, "rx-frequency"},
      {"a slow radio within its own tune", [](SimAirMonitor& m) {
         // tune_ms of 3000 lets this radio stay 2500 ms on the old channel; the same mismatch held
         // for 9 s is named only once.
         listen_ms(m, 0, 2500, k10, kHz, 3000);
         listen_ms(m, 2500, 5000, k10, k10, 3000);
       }, ""},
      {"the same beyond it, named once", [](SimAirMonitor& m) { listen_ms(m, 0, 9000, k10, kHz, 3000); }, "rx-frequency"},
      // A split channel's transmit frequency put on the radio for the key, the receive one back
      // after the unkey.
      {"keyed on the transmit frequency", [](SimAirMonitor& m) {
         listen_ms(m, 0, 1000, kHz, kHz);
         // A key told k10 while the station shows kHz: the transmit frequency of a split channel,
         // with the sound heard on k10 to match.
         m.keyed(0, 1000, cat_wire(), facts(k10));
         sound_ms(m, 1060, 4000, k10);
         m.released(0, 4000, cat_wire());
         // 300 ms after the unkey the radio is still on the transmit frequency; that is within the
         // 1000 ms tune before it goes back to kHz.
         listen_ms(m, 4000, 4300, kHz, k10);
         listen_ms(m, 4300, 6000, kHz, kHz);
       }, ""},
      {"not told the receive frequency after the unkey", [](SimAirMonitor& m) {
         m.keyed(0, 1000, cat_wire(), facts(k10));
         sound_ms(m, 1060, 4000, k10);
         m.released(0, 4000, cat_wire());
         // Left on the transmit frequency for 2 s after the unkey, past the 1000 ms tune, so
         // rx-frequency is named.
         listen_ms(m, 4000, 6000, kHz, k10);
       }, "rx-frequency"},
      {"no channel shown", [](SimAirMonitor& m) { listen_ms(m, 0, 3000, 0, kHz); }, ""},
  };
  // Uses checks, so every check is compared here, not only rx-frequency.
  for (const Case& c : cases) EXPECT_EQ(checks(c.air), c.found) << c.what;
}

// ALFA's keys against what it heard of BRAVO (1) and CHARLIE (2): the listening checks alone,
// each key carrying sound from its start to its end.
std::string listen_checks(const std::function<void(SimAirMonitor&)>& air) {
  // Stations are added in this order, so indices 0, 1 and 2 are ALFA, BRAVO and CHARLIE in every
  // call below.
  SimAirMonitor m;
  for (const char* name : {"ALFA", "BRAVO", "CHARLIE"}) m.add_station(name);
  air(m);
  std::string out;
  for (const SimViolation& v : m.finish(100000))
    if (v.check == "listen") out += (out.empty() ? "" : " ") + v.check;
  return out;
}

// A clean key for station: keyed at from_ms, sound from 60 ms later to to_ms on 7 MHz, released at
// to_ms. rx_hz records the channel the station listens on, against which heard blocks are
// compared.
void key_ms(SimAirMonitor& m, int64_t from_ms, int64_t to_ms, int rx_hz = kHz, int station = 0) {
  SimKeyFacts f = facts();
  f.rx_hz = rx_hz;
  m.keyed(station, from_ms, cat_wire(), f);
  // The 60 ms gap stays inside the 130 ms lead, so the key itself raises no lead check.
  m.sound(station, (from_ms + 60) * kSamplesPerMs, to_ms * kSamplesPerMs - 1, kHz);
  m.released(station, to_ms, cat_wire());
}

// ALFA's transmitter keyed by its own VOX: its sound, which is its key.
void vox_ms(SimAirMonitor& m, int64_t from_ms, int64_t to_ms) {
  // Default facts with only rx_hz set; each call is one sound-keyed span, and spans 50 ms apart
  // count as one key while 500 ms apart count as two.
  SimKeyFacts f;
  f.rx_hz = kHz;
  m.sound_keyed(0, from_ms * kSamplesPerMs, to_ms * kSamplesPerMs - 1, kHz, {.radio_type = 133, .by_sound = true}, f);
}

// What `at` (ALFA unless named) heard of `sender` on `hz`, block by block as the ether tells it.
void heard_ms(SimAirMonitor& m, int sender, int64_t from_ms, int64_t to_ms, int hz = kHz, double snr_db = 10,
              int at = 0) {
  // Blocks of 26 ms, the last clipped to to_ms: 10000..12000 ms gives blocks starting 10000,
  // 10026, ... 11976, the last ending at sample 12000 * 48 - 1.
  for (int64_t t = from_ms; t < to_ms; t += 26)
    m.heard(at, sender, t * kSamplesPerMs, std::min(t + 26, to_ms) * kSamplesPerMs - 1, hz, snr_db);
}

// A net call from BRAVO heard by ALFA and CHARLIE, ending at 10 s, that gives CHARLIE the slot at
// 13 s and ALFA the one at 15 s; CHARLIE answers (by default in its slot, keyed 50 ms ahead, its
// sound to 14.8 s), heard by ALFA.
void net_call(SimAirMonitor& m, int64_t answer_key_ms = 12950, int64_t answer_to_ms = 14800) {
  // BRAVO's call is heard by both ALFA (0) and CHARLIE (2), and each is marked addressed when it
  // ends at 10 s.
  for (int at : {0, 2}) {
    heard_ms(m, 1, 7000, 10000, kHz, 10, at);
    m.addressed(at, 10000, false);
  }
  // Slot times are given as an offset from the call's end: 10000 + 3000 puts CHARLIE at 13 s and
  // 10000 + 5000 puts ALFA at 15 s.
  m.slot(2, 10000, 3000);
  m.slot(0, 10000, 5000);
  // CHARLIE's answer is keyed 50 ms before its 13 s slot, and ALFA hears it from the key plus 60
  // ms, when its sound begins.
  key_ms(m, answer_key_ms, answer_to_ms, kHz, 2);
  heard_ms(m, 2, answer_key_ms + 60, answer_to_ms);
}

// ALFA's net call, ending at 10 s, that CHARLIE answers in its slot at 13 s (its sound to 15.5 s,
// heard by ALFA; its frame not read there).
void own_net_call(SimAirMonitor& m) {
  // ALFA keys its own call from 7 to 10 s and own_net_call marks it as the caller; CHARLIE hears
  // it and is addressed 400 ms after it ends.
  key_ms(m, 7000, 10000);
  m.own_net_call(0, 10000);
  heard_ms(m, 0, 7060, 10000, kHz, 10, 2);
  m.addressed(2, 10400, false);
  // CHARLIE's slot is 3000 ms after 10400, at 13.4 s; its key at 13350 is 50 ms ahead, and ALFA
  // hears its sound 13410..15500.
  m.slot(2, 10400, 3000);
  key_ms(m, 13350, 15500, kHz, 2);
  heard_ms(m, 2, 13410, 15500);
}

// Each case is judged only on the listen check: whether ALFA keyed over, or too soon after, a
// transmission it heard on its channel and was not answering.
TEST(SimAirMonitor, NamesAKeyOverWhatTheStationHeard) {
  const Case cases[] = {
      {"keyed 3 s into a transmission it hears", [](SimAirMonitor& m) {
         heard_ms(m, 1, 10000, 20000);
         // BRAVO is heard 10..20 s on ALFA's channel. Keying 1 s in passes, but 1.2 s, 1.7 s, 1.9
         // s and 3 s in are named, so the grace for a transmission that began as the station keyed
         // is short.
         key_ms(m, 13000, 15000);
       }, "listen"},
      {"keyed 1 s into one (it may have begun as the station keyed)", [](SimAirMonitor& m) {
         heard_ms(m, 1, 10000, 20000);
         key_ms(m, 11000, 15000);
       }, ""},
      {"keyed 1.9 s into one, nothing addressed to it", [](SimAirMonitor& m) {
         heard_ms(m, 1, 10000, 20000);
         key_ms(m, 11900, 15000);
       }, "listen"},
      {"a serial-tone burst keyed 1.2 s into another pair's burst", [](SimAirMonitor& m) {
         heard_ms(m, 1, 10000, 20000);
         key_ms(m, 11200, 13000);
       }, "listen"},
      {"a sounding at its timer 1.7 s into a call it hears", [](SimAirMonitor& m) {
         heard_ms(m, 1, 10000, 14000);
         key_ms(m, 11700, 20000);
       }, "listen"},
      {"keyed 8 s into one, 16 s after a frame addressed to it", [](SimAirMonitor& m) {
         // The frame addressed at 4 s is answered at 4.3 s; it does not excuse a key made 16 s
         // later into BRAVO's transmission.
         heard_ms(m, 2, 1000, 4000);
         m.addressed(0, 4000, false);
         key_ms(m, 4300, 6000);
         heard_ms(m, 1, 12000, 30000);
         key_ms(m, 20000, 22000);
       }, "listen"},
      {"keyed 2.1 s after a frame addressed to it ended, 0.5 s after another", [](SimAirMonitor& m) {
         // The frame addressed at 12 s is not answered until 14.1 s, after CHARLIE was heard from
         // 12.5 to 13.6 s, so the key counts as 0.5 s after CHARLIE and is named.
         heard_ms(m, 1, 10000, 12000);
         m.addressed(0, 12000, false);
         heard_ms(m, 2, 12500, 13600);
         key_ms(m, 14100, 15000);
       }, "listen"},
      {"in its net slot with only the call's other answer heard since", [](SimAirMonitor& m) {
         net_call(m);
         // ALFA's slot is 15 s; keying at 14950 puts its sound at 15010. CHARLIE's answer, heard
         // until 14.8 s, belongs to the same call and does not count against it.
         key_ms(m, 14950, 16800);
       }, ""},
      {"in its net slot, its key a lead's worth ahead", [](SimAirMonitor& m) {
         net_call(m);
         // Keyed 130 ms ahead of the slot, exactly the lead allowed, and still passes.
         key_ms(m, 14870, 16800);
       }, ""},
      {"its net slot's answer 2.5 s late, keyed 3.8 s into another's answer", [](SimAirMonitor& m) {
         // CHARLIE keys 700 ms after its slot and sounds until 16.5 s; ALFA's key at 17.5 s, 2.5 s
         // after its own slot, is named.
         net_call(m, 13650, 16500);
         key_ms(m, 17500, 19000);
       }, "listen"},
      {"in its net slot, a station outside the call heard since", [](SimAirMonitor& m) {
         net_call(m);
         // BRAVO heard 12..14 s between the slots is outside the call, so ALFA's slot key over it
         // is named.
         heard_ms(m, 1, 12000, 14000);
         key_ms(m, 14950, 16800);
       }, "listen"},
      {"in its net slot, a call begun inside the answer before (heard as that answer)", [](SimAirMonitor& m) {
         net_call(m);
         // BRAVO starts at 13.5 s, inside CHARLIE's answer (13010..14800 ms), and is taken as part
         // of that answer, so the slot key passes.
         heard_ms(m, 1, 13500, 16000);
         key_ms(m, 14950, 16800);
       }, ""},
      {"in its net slot, 1.3 s after the answer a call began inside of ended", [](SimAirMonitor& m) {
         // CHARLIE's answer now ends at 13.6 s while BRAVO, begun inside it at 13.3 s, runs to 16
         // s; the key at 14.9 s is 1.3 s after the answer ended and is named.
         net_call(m, 12950, 13600);
         heard_ms(m, 1, 13300, 16000);
         key_ms(m, 14900, 16800);
       }, "listen"},
      {"in its net slot, the other answer keyed out of its own slot", [](SimAirMonitor& m) {
         // CHARLIE keys at 12.1 s, well ahead of its 13 s slot, so its answer is not treated as
         // part of the call and ALFA's slot key is named.
         net_call(m, 12100, 14800);
         key_ms(m, 14950, 16800);
       }, "listen"},
      {"a net caller's acknowledgement right after an answer in its slot", [](SimAirMonitor& m) {
         own_net_call(m);
         // The caller keys 200 ms after CHARLIE's answer ends at 15.5 s; keying at 14.91 s, 1.5 s
         // into CHARLIE's sound, is named.
         key_ms(m, 15700, 17000);
       }, ""},
      {"a net caller's acknowledgement keyed 1.5 s into that answer", [](SimAirMonitor& m) {
         own_net_call(m);
         key_ms(m, 14910, 17000);
       }, "listen"},
      {"the same after a call heard between the slots", [](SimAirMonitor& m) {
         own_net_call(m);
         // BRAVO heard 11..12.4 s, between the call and the answer, makes the caller's later key a
         // listen break.
         heard_ms(m, 1, 11000, 12400);
         key_ms(m, 15700, 17000);
       }, "listen"},
      {"a net call's answer at once, not in its slot", [](SimAirMonitor& m) {
         net_call(m);
         // Answering at 10.3 s instead of the 15 s slot is named.
         key_ms(m, 10300, 12000);
       }, "listen"},
      {"keyed 0.5 s after one ended, answering nothing", [](SimAirMonitor& m) {
         heard_ms(m, 1, 10000, 12000);
         // Keyed 0.5 s after BRAVO ends is named, while 2.5 s after is not.
         key_ms(m, 12500, 15000);
       }, "listen"},
      {"keyed 2.5 s after one ended", [](SimAirMonitor& m) {
         heard_ms(m, 1, 10000, 12000);
         key_ms(m, 14500, 16000);
       }, ""},
      {"keyed 3 s into one arriving 6 dB under its noise", [](SimAirMonitor& m) {
         // Blocks at -6 dB SNR are not counted as heard, so keying 3 s into them passes.
         heard_ms(m, 1, 10000, 20000, kHz, -6);
         key_ms(m, 13000, 15000);
       }, ""},
      {"keyed 3 s into one whose blocks swing 10 dB under and 2 dB over its noise", [](SimAirMonitor& m) {
         // Alternating 26 ms blocks at -10 dB and +2 dB: keying 3 s into this transmission passes.
         for (int64_t t = 10000; t < 20000; t += 52) {
           heard_ms(m, 1, t, t + 26, kHz, -10);
           heard_ms(m, 1, t + 26, t + 52, kHz, 2);
         }
         key_ms(m, 13000, 15000);
       }, ""},
      {"keyed 1.5 s after one that faded under its noise 1 s before its end", [](SimAirMonitor& m) {
         // BRAVO's last audible block ends at 11 s, 2.5 s before the key, so it passes. In the
         // next case audible blocks run to 11.7 s, 1.8 s before the key, and it is named.
         heard_ms(m, 1, 10000, 11000);
         heard_ms(m, 1, 11000, 12000, kHz, -10);
         key_ms(m, 13500, 15000);
       }, ""},
      {"keyed 1.5 s after the same faded in its last 0.3 s", [](SimAirMonitor& m) {
         heard_ms(m, 1, 10000, 11700);
         heard_ms(m, 1, 11700, 12000, kHz, -10);
         key_ms(m, 13500, 15000);
       }, "listen"},
      {"heard on another channel", [](SimAirMonitor& m) {
         // Blocks on 10145000 Hz are off ALFA's rx_hz of 7 MHz and do not count.
         heard_ms(m, 1, 10000, 20000, 10145000);
         key_ms(m, 13000, 15000);
       }, ""},
      {"an answer to a frame addressed to it, in its slot", [](SimAirMonitor& m) {
         // Two addressed frames; the key 500 ms after the second is its answer and passes.
         heard_ms(m, 1, 10000, 12000);
         m.addressed(0, 11000, false);
         m.addressed(0, 12000, false);
         key_ms(m, 12500, 15000);
       }, ""},
      {"a second key after that frame, not its answer", [](SimAirMonitor& m) {
         heard_ms(m, 1, 10000, 12000);
         m.addressed(0, 12000, false);
         // The first key answers the frame. The second, 0.5 s after CHARLIE, is no answer and is
         // named.
         key_ms(m, 12300, 12800);
         heard_ms(m, 2, 13000, 14000);
         key_ms(m, 14500, 15000);
       }, "listen"},
      {"an answer in its slot over a third station it also hears", [](SimAirMonitor& m) {
         // CHARLIE is heard throughout 5..20 s, yet the answer 0.5 s after the addressed frame
         // passes.
         heard_ms(m, 2, 5000, 20000);
         heard_ms(m, 1, 10000, 12000);
         m.addressed(0, 12000, false);
         key_ms(m, 12500, 15000);
       }, ""},
      {"an answer inside a serial-tone burst of its own link", [](SimAirMonitor& m) {
         heard_ms(m, 1, 5000, 30000);
         // The first addressed call, flagged true, comes while BRAVO is heard from 5 to 30 s; the
         // answer to CHARLIE's frame at 11.5 s falls inside BRAVO and is named.
         m.addressed(0, 6000, true);
         heard_ms(m, 2, 9000, 11000);
         m.addressed(0, 11000, false);
         key_ms(m, 11500, 14000);
       }, "listen"},
      {"a transmission begun while the station was keyed, 1 s after its unkey", [](SimAirMonitor& m) {
         // BRAVO begins at 1 s while ALFA is keyed until 5 s. A key at 6 s, 1 s after the unkey,
         // passes; the same key at 8 s is named.
         key_ms(m, 0, 5000);
         heard_ms(m, 1, 1000, 10000);
         key_ms(m, 6000, 7000);
       }, ""},
      {"VOX: its sound begun 3 s into a transmission it hears", [](SimAirMonitor& m) {
         heard_ms(m, 1, 10000, 20000);
         vox_ms(m, 13000, 15000);
       }, "listen"},
      {"VOX: its sound begun 0.5 s after one ended", [](SimAirMonitor& m) {
         heard_ms(m, 1, 10000, 12000);
         vox_ms(m, 12500, 15000);
       }, "listen"},
      {"VOX: its sound begun 2.5 s after one ended", [](SimAirMonitor& m) {
         heard_ms(m, 1, 10000, 12000);
         vox_ms(m, 14500, 16000);
       }, ""},
      {"VOX: an answer in its slot, its sound broken for 50 ms (one key)", [](SimAirMonitor& m) {
         heard_ms(m, 1, 10000, 12000);
         m.addressed(0, 12000, false);
         // A 50 ms break in VOX sound is one key answering the frame; a 500 ms break makes the
         // second span a new key and it is named.
         vox_ms(m, 12500, 13000);
         vox_ms(m, 13050, 14000);
       }, ""},
      {"VOX: the same, its sound begun again 0.5 s later (a second key)", [](SimAirMonitor& m) {
         heard_ms(m, 1, 10000, 12000);
         m.addressed(0, 12000, false);
         vox_ms(m, 12500, 13000);
         vox_ms(m, 13500, 14000);
       }, "listen"},
      {"the same, 3 s after its unkey", [](SimAirMonitor& m) {
         key_ms(m, 0, 5000);
         heard_ms(m, 1, 1000, 10000);
         key_ms(m, 8000, 9000);
       }, "listen"},
  };
  // Uses listen_checks, so only listen violations are compared.
  for (const Case& c : cases) EXPECT_EQ(listen_checks(c.air), c.found) << c.what;
}

TEST(SimAirMonitor, SoundPlayedPastTheRunsEndIsNotLookedAt) {
  // With the run ending at 2000 ms, the sound past 2000 ms and up to 3000 ms is not checked for
  // sound-unkeyed.
  EXPECT_EQ(checks([](SimAirMonitor& m) {
              m.keyed(0, 1000, cat_wire(), facts());
              sound_ms(m, 1060, 3000);
              m.released(0, 2000, cat_wire());
            }, 2000),
            "");
}

// A station's fake ports, as the simulator reads them step by step (one event a step), against
// its installation; its sound from 1060 ms to 3000 ms on 7 MHz, the station showing USB.
// `later`, where given, is the installation the options name from 2000 ms on.
std::string wire_checks(const SimInstallation& inst, const std::vector<FakeSerialBackend::Event>& events,
                        const SimInstallation* later = nullptr) {
  // One monitor and one watch per call: each event is read in its own step at its own time, and
  // read reports what it finds to the monitor as station 0.
  SimAirMonitor m;
  m.add_station("ALFA");
  SimWireWatch watch;
  SimKeyFacts shown;
  // The station shows USB with 130 ms of lead; the frequency and mode the radio was told come from
  // the events themselves.
  shown.shown_mode = kUsb;
  shown.lead_ms = 130;
  // From 2000 ms on, later (when given) replaces the installation, as if the options changed
  // mid-run.
  const auto at = [&](int64_t ms) -> const SimInstallation& { return later != nullptr && ms >= 2000 ? *later : inst; };
  for (const FakeSerialBackend::Event& e : events) watch.read({e}, 0, at(e.t_ms), shown, false, e.t_ms, m, 0);
  // A last read with no events at 99000 ms, a step the watch takes after the final event and
  // before the run's end at 100 s.
  watch.read({}, 0, at(99000), shown, false, 99000, m, 0);
  // Sound is added after the reads, at 1060..3000 ms on 7 MHz, so only the keys and tuning read
  // from the wire decide the checks.
  sound_ms(m, 1060, 3000);
  std::string out;
  for (const SimViolation& v : m.finish(100000)) out += (out.empty() ? "" : " ") + v.check;
  return out;
}

TEST(SimAirMonitor, ReadsKeysFrequenciesAndModesFromTheWire) {
  using Kind = FakeSerialBackend::Kind;
  // write builds a byte write on a port (1 by default); line builds an RTS or DTR change where on
  // is stored as 1 and off as 0.
  const auto write = [](int64_t ms, const std::string& bytes, int port = 1) {
    return FakeSerialBackend::Event{ms, port, Kind::Write, bytes, 0};
  };
  const auto line = [](int64_t ms, Kind kind, bool on, int port = 1) {
    return FakeSerialBackend::Event{ms, port, kind, "", on ? 1 : 0};
  };
  // Keys and tunes by command on port 1, reading both back from the wire.
  const SimInstallation kenwood{.radio_type = 12, .radio_port = 1, .family = CatFamily::Kenwood, .keys_by_command = true,
                                .reads_key = true, .tunes_by_command = true, .reads_tuning = true, .line_port = 1};
  SimInstallation by_rts = kenwood;
  by_rts.family = CatFamily::Other;
  // by_rts drops every command flag and keys by the RTS line only; by_dtr is the same but keys by
  // DTR.
  by_rts.keys_by_command = by_rts.reads_key = by_rts.tunes_by_command = by_rts.reads_tuning = false;
  by_rts.rts = true;
  SimInstallation by_dtr = by_rts;
  by_dtr.rts = false;
  by_dtr.dtr = true;
  // The tuning written at 10 ms that matches the station: 7 MHz and the mode the cases treat as
  // USB.
  const auto tuned = write(10, "ID;FA00007000000;MD2;");
  struct Case {
    const char* what;
    SimInstallation inst;
    std::vector<FakeSerialBackend::Event> events;
    const char* found;
    const SimInstallation* later = nullptr;  // the options' wire from 2000 ms on
  };
  // Cases cover command keys (including one split over two writes), told frequency and mode, the
  // wrong port, keys by RTS or DTR and a port close that drops RTS. The last two change the
  // installation to DTR at 2 s while RTS keys.
  const Case cases[] = {
      {"keyed and unkeyed by command, tuned as shown", kenwood, {tuned, write(1000, "TX;"), write(3000, "RX;")}, ""},
      {"a key command split across two writes", kenwood,
       {tuned, write(1000, "T"), write(1001, "X;"), write(3000, "RX;")}, ""},
      {"never unkeyed", kenwood, {tuned, write(1000, "TX;")}, "key-left-up"},
      {"unkeyed by a command the radio does not take", kenwood, {tuned, write(1000, "TX;"), write(3000, "TX0;RX")},
       "key-left-up"},
      {"another frequency told", kenwood,
       {write(10, "ID;FA00010145000;MD2;"), write(1000, "TX;"), write(3000, "RX;")}, "frequency"},
      {"no frequency told since the set-up", kenwood,
       {tuned, write(500, "ID;MD2;"), write(1000, "TX;"), write(3000, "RX;")}, "frequency"},
      {"another mode told", kenwood, {tuned, write(500, "MD1;"), write(1000, "TX;"), write(3000, "RX;")}, "mode"},
      {"no mode told since the set-up", kenwood,
       {write(10, "ID;FA00007000000;"), write(1000, "TX;"), write(3000, "RX;")}, "mode"},
      {"a data mode told for a USB channel", kenwood,
       {tuned, write(500, "MD9;"), write(1000, "TX;"), write(3000, "RX;")}, "mode"},
      {"the key command on another port", kenwood, {tuned, write(1000, "TX;", 2), write(3000, "RX;", 2)},
       "sound-unkeyed"},
      {"keyed by its RTS", by_rts, {line(1000, Kind::Rts, true), line(3000, Kind::Rts, false)}, ""},
      {"its RTS never dropped", by_rts, {line(1000, Kind::Rts, true)}, "key-left-up"},
      {"its RTS dropped by the port's close", by_rts,
       {line(1000, Kind::Rts, true), {3000, 1, Kind::Close, "", 0}}, ""},
      {"a line the installation does not key by", by_dtr,
       {line(1000, Kind::Rts, true), line(3000, Kind::Rts, false)}, "sound-unkeyed"},
      {"its DTR raised again after the sound", by_dtr,
       {line(1000, Kind::Dtr, true), line(3000, Kind::Dtr, false), line(5000, Kind::Dtr, true),
        line(9000, Kind::Dtr, false)}, "key-silent"},
      {"the options moved to DTR while keyed by RTS, RTS dropped", by_rts,
       {line(1000, Kind::Rts, true), line(3000, Kind::Rts, false)}, "", &by_dtr},
      {"the options moved to DTR while keyed by RTS, the unkey sent on DTR", by_rts,
       {line(1000, Kind::Rts, true), line(3000, Kind::Dtr, false)}, "key-left-up", &by_dtr},
  };
  // later is a pointer into by_dtr, which stays alive for the whole loop.
  for (const Case& c : cases) EXPECT_EQ(wire_checks(c.inst, c.events, c.later), c.found) << c.what;
}

// A split channel (receive 7.1 MHz, transmit 7.2 MHz) as each command set tells it, read back
// from made-up wires: where the simulator tunes the station (receive, transmit) and what the
// monitor names of a transmission made after the wire, its sound heard where the wire put it.
// Each set keeps the rule (the radio transmits on the channel's transmit frequency) on one wire
// and breaks it on another.
TEST(SimAirMonitor, ARadioTransmitsOnTheChannelsTransmitFrequencyByItsWire) {
  using Kind = FakeSerialBackend::Kind;
  // A split channel: receive on kRx, transmit on kTx.
  constexpr int kRx = 7100000, kTx = 7200000;
  // Each installation gets the key bytes and text set for its type, keys and tunes by command on
  // port 1 and reads both back.
  const auto inst = [](int type, CatFamily family, const CatFiveByteSet* five = nullptr) {
    return SimInstallation{.radio_type = type, .radio_port = 1, .family = family, .five = five,
                           .keys = cat_key_bytes(type), .text = sim_text_set(type), .keys_by_command = true,
                           .reads_key = true, .tunes_by_command = true, .reads_tuning = true, .line_port = 1};
  };
  const std::string b = std::string("\0", 1);
  // Wraps a body in the four fixed leading bytes and the closing byte shared by the framed set's
  // commands.
  const auto civ = [](std::initializer_list<int> body) {
    std::string f = "\xFE\xFE\x70\xE0";
    for (int x : body) f += static_cast<char>(x);
    return f + "\xFD";
  };
  const std::string civ_rx = civ({0x05, 0x00, 0x00, 0x10, 0x07, 0x00}), civ_tx = civ({0x05, 0x00, 0x00, 0x20, 0x07, 0x00});
  const std::string civ_usb = civ({0x06, 0x01}), civ_key = civ({0x1C, 0x00, 0x01}), civ_unkey = civ({0x1C, 0x00, 0x00});
  // Packs a list of byte values into a string as they stand, with no framing.
  const auto five = [](std::initializer_list<int> bytes) {
    std::string f;
    for (int x : bytes) f += static_cast<char>(x);
    return f;
  };
  const std::string ft817_rx = five({0x00, 0x71, 0x00, 0x00, 0x01}), ft817_tx = five({0x00, 0x72, 0x00, 0x00, 0x01});
  const std::string ft817_usb = five({0x01, 0, 0, 0, 0x07}), ft817_key = five({0, 0, 0, 0, 0x08});
  const std::string ft817_unkey = five({0, 0, 0, 0, 0x88});
  const std::string mp_rx = five({0x00, 0x00, 0x71, 0x00, 0x0A}), mp_tx = five({0x00, 0x00, 0x72, 0x00, 0x8A});
  const std::string mp_usb = five({0, 0, 0, 0x01, 0x0C}), mp_split = five({0, 0, 0, 1, 0x01});
  const std::string mp_key = five({0, 0, 0, 1, 0x0F}), mp_unkey = five({0, 0, 0, 0, 0x0F});
  // One installation per command set; sets reading fixed five-byte commands also get the byte set
  // for their type.
  const SimInstallation kenwood = inst(51, CatFamily::Kenwood), icom = inst(19, CatFamily::IcomCiv);
  const SimInstallation ft817 = inst(67, CatFamily::YaesuFiveByte, cat_five_byte_set(67));
  const SimInstallation ft1000mp = inst(79, CatFamily::YaesuFiveByte, cat_five_byte_set(79));
  const SimInstallation yaesu_text = inst(82, CatFamily::YaesuText), tk90 = inst(143, CatFamily::KenwoodTk);
  const SimInstallation jst245 = inst(47, CatFamily::Jrc);
  const SimInstallation rf5022 = inst(100, CatFamily::TextSet), codan = inst(2, CatFamily::TextSet);
  const SimInstallation sgc = inst(60, CatFamily::Sgc);
  // The SGC-2000's tuning frame: receive 7.1 MHz, transmit 7.1 or 7.2 MHz (`tx_mhz_tenths` 0x10
  // or 0x20: hundreds of hertz in BCD), USB.
  const auto sgc_tune = [&](int tx_mhz_tenths) {
    // The nine bytes of the frame, then a checksum: the sum of every byte after the first, kept to
    // 8 bits by uint8_t wrapping, appended as the last byte.
    std::string f = five({0x08, 0x85, 0x00, 0x10, 0x07, 0x00, tx_mhz_tenths, 0x07, 'A'});
    uint8_t sum = 0;
    for (std::size_t i = 1; i < f.size(); ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(f[i]));
    return f + static_cast<char>(sum);
  };
  const std::string sgc_ptt = five({0x01, 0x93, 0x93});
  struct Case {
    const char* what;
    SimInstallation inst;
    std::string tune, key, unkey;  // before the key at 1000 ms, the key, the unkey at 3000 ms
    int shown_tx;                  // the channel's transmit frequency
    int rx, tx;                    // where the simulator tunes it as it keys
    const char* found;
    int shown_mode = kUsb;
  };
  // For each command set, one case keeps rx and tx where the channel wants them and one does not.
  // The SGC toggle sent twice is expected to leave the radio unkeyed during the sound and keyed
  // after the unkey.
  const Case cases[] = {
      {"Kenwood: receives on A, transmits on B", kenwood, "FA00007100000;MD2;FR1;FT0;FB00007200000;FR0;FT1;", "TX;",
       "RX;", kTx, kRx, kTx, ""},
      {"Kenwood: VFO B told, transmits on A", kenwood, "FA00007100000;MD2;FB00007200000;", "TX;", "RX;", kTx, kRx, kRx,
       "frequency"},
      {"CI-V: the transmit frequency on VFO B, split on", icom,
       civ({0x07, 0x01}) + civ_tx + civ({0x07, 0x00}) + civ_rx + civ_usb + civ({0x0F, 0x01}), civ_key, civ_unkey, kTx,
       kRx, kTx, ""},
      {"CI-V: the transmit frequency on VFO B, split never put on", icom,
       civ({0x07, 0x01}) + civ_tx + civ({0x07, 0x00}) + civ_rx + civ_usb, civ_key, civ_unkey, kTx, kRx, kRx,
       "frequency"},
      {"CI-V: split on, then off", icom, civ_rx + civ_usb + civ({0x0F, 0x01}) + civ({0x0F, 0x00}), civ_key, civ_unkey,
       kRx, kRx, kRx, ""},
      {"Yaesu text: a simplex channel", yaesu_text, "FA07100000;MD02;", "TX1;", "TX0;", kRx, kRx, kRx, ""},
      {"Yaesu text: a split channel given its receive frequency only", yaesu_text, "FA07100000;MD02;", "TX1;", "TX0;",
       kTx, kRx, kRx, "frequency"},
      {"TK-90: a simplex channel", tk90, "FA00007100000\rMD2\r", "TX\r", "RX\r", kRx, kRx, kRx, ""},
      {"TK-90: a split channel, one VFO", tk90, "FA00007100000\rMD2\r", "TX\r", "RX\r", kTx, kRx, kRx, "frequency"},
      {"JST-245: a simplex channel", jst245, "F0007100000A\rD2\r", "X1\r", "X0\r", kRx, kRx, kRx, ""},
      {"JST-245: a split channel, one VFO", jst245, "F0007100000A\rD2\r", "X1\r", "X0\r", kTx, kRx, kRx,
       "frequency"},
      {"FT-817: the transmit frequency before the key", ft817, ft817_rx + ft817_usb + ft817_tx, ft817_key,
       ft817_unkey + ft817_rx, kTx, kTx, kTx, ""},
      {"FT-817: only ever the receive frequency", ft817, ft817_rx + ft817_usb, ft817_key, ft817_unkey, kTx, kRx, kRx,
       "frequency"},
      {"FT-817: no frequency since the set-up", ft817, ft817_usb, ft817_key, ft817_unkey, kTx, -1000, -1000,
       "frequency"},
      {"FT-1000MP: VFO B, split on", ft1000mp, mp_rx + mp_usb + mp_tx + mp_split, mp_key, mp_unkey, kTx, kRx, kTx, ""},
      {"FT-1000MP: VFO B without split", ft1000mp, mp_rx + mp_usb + mp_tx, mp_key, mp_unkey, kTx, kRx, kRx,
       "frequency"},
      {"FT-1000MP: keyed and never unkeyed", ft1000mp, mp_rx + mp_usb, mp_key, mp_usb, kRx, kRx, kRx, "key-left-up"},
      {"RF-5022: receive and transmit frequency", rf5022, "RXF 0710000\rMODE US\rTXF 0720000\r", "K On\r", "K Off\r",
       kTx, kRx, kTx, ""},
      {"RF-5022: the receive frequency alone", rf5022, "RXF 0710000\rMODE US\r", "K On\r", "K Off\r", kTx, kRx, -1000,
       "frequency"},
      {"SGC-2000: receive and transmit frequency in one frame", sgc, sgc_tune(0x20), sgc_ptt, sgc_ptt, kTx, kRx, kTx, ""},
      {"SGC-2000: the receive frequency given to transmit on", sgc, sgc_tune(0x10), sgc_ptt, sgc_ptt, kTx, kRx, kRx,
       "frequency"},
      {"SGC-2000: its toggle sent twice to key (unkeyed, then keyed by the unkey)", sgc, sgc_tune(0x10),
       sgc_ptt + sgc_ptt, sgc_ptt, kRx, kRx, kRx, "sound-unkeyed key-left-up"},
      {"Codan: the one text of LSB and CW, CW shown", codan, "freq 7100\rmode lsb\r", "ptt on voice\r", "ptt off\r",
       kRx, kRx, kRx, "", 2},
      {"Codan: the same, USB shown", codan, "freq 7100\rmode lsb\r", "ptt on voice\r", "ptt off\r", kRx, kRx, kRx,
       "mode"},
  };
  for (const Case& c : cases) {
    // A fresh monitor and watch per case, so tuning read in one case cannot leak into the next.
    SimAirMonitor m;
    m.add_station("ALFA");
    SimWireWatch watch;
    // shown_tx_hz is the channel's transmit frequency, the one the frequency check compares a key
    // against.
    SimKeyFacts shown{.shown_tx_hz = c.shown_tx, .shown_mode = c.shown_mode, .lead_ms = 130};
    const auto write = [&](int64_t ms, const std::string& bytes) {
      watch.read({{ms, 1, Kind::Write, bytes, 0}}, 0, c.inst, shown, false, ms, m, 0);
    };
    // Tuning is written at 10 ms and the key at 1000 ms, so the tuning read back next is the state
    // the radio keyed in.
    write(10, c.tune);
    write(1000, c.key);
    int rx = 0, tx = 0;
    // -1000 is what comes back for a frequency never told, as the expected -1000 values for the
    // untold cases show; ASSERT stops the case if the watch gives no tuning.
    ASSERT_TRUE(watch.tuned(c.inst, -1000, &rx, &tx)) << c.what;
    EXPECT_EQ(rx, c.rx) << c.what;
    EXPECT_EQ(tx, c.tx) << c.what;
    // The sound is heard on the tx the watch reports, so a radio left on its receive frequency
    // while keyed sounds off the channel's transmit frequency and is named frequency.
    sound_ms(m, 1060, 3000, tx);
    // The unkey is read after the sound, at 3000 ms, matching the sound's end.
    write(3000, c.unkey);
    std::string found;
    for (const SimViolation& v : m.finish(100000)) found += (found.empty() ? "" : " ") + v.check;
    EXPECT_EQ(found, c.found) << c.what;
  }
}

// The plug-in radio library's key commands are learned from a copy of the library, asked to key
// and unkey; a library that cannot be loaded gives none (its key stays unwatched).
TEST(SimAirMonitor, LearnsAPlugInLibrarysKeyCommands) {
#ifdef VESK_TEST_RADIO_PLUGIN
  // The library path comes from the build; the learned key and unkey bytes must be "TX;" and
  // "RX;".
  const std::optional<CatKeyBytes> keys = sim_plugin_key_bytes(VESK_TEST_RADIO_PLUGIN);
  ASSERT_TRUE(keys.has_value());
  EXPECT_EQ(keys->key, "TX;");
  EXPECT_EQ(keys->unkey, "RX;");
  // Type 136 keys and tunes by command but sets no family, so its tuning is not read from the
  // wire; only the learned key bytes are watched.
  SimInstallation inst{.radio_type = 136, .radio_port = 1, .keys_by_command = true, .tunes_by_command = true,
                       .line_port = 1};
  // Puts the learned key bytes into inst, so the wire check below can find the key and unkey.
  sim_plugin_keys(inst, &*keys);
  // Keyed at 1 s and unkeyed at 3 s by the learned commands, matching the sound from 1060 ms, so
  // nothing is named.
  EXPECT_EQ(wire_checks(inst, {{10, 1, FakeSerialBackend::Kind::Write, "F7000000;", 0},
                               {1000, 1, FakeSerialBackend::Kind::Write, "TX;", 0},
                               {3000, 1, FakeSerialBackend::Kind::Write, "RX;", 0}}),
            "");
  // sim_unwatched reports what the monitor cannot check for this installation, here the frequency
  // and mode.
  EXPECT_EQ(sim_unwatched(inst), "radio type DLL-RADIO (136): its frequency and mode not read from its wire (its "
                                 "commands are its plug-in library's own)");
#endif
  // Runs with or without the plug-in: a path that does not exist and an empty path both give no
  // key bytes.
  EXPECT_FALSE(sim_plugin_key_bytes("/nonexistent/radio.so").has_value());
  EXPECT_FALSE(sim_plugin_key_bytes("").has_value());
}

}  // namespace
}  // namespace vesk
