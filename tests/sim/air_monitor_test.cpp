// The air monitor's rules on key and sound spans given by hand.
#include "sim/air_monitor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vesk {
namespace {

constexpr int64_t kSamplesPerMs = 48;
constexpr int kHz = 7000000;

SimKeyWire cat_wire() { return {.radio_type = 12, .radio_port = 1}; }

// The checks the monitor names for one station's spans, joined ("" when none).
std::string checks(const std::function<void(SimAirMonitor&)>& spans, int64_t end_ms = 100000) {
  SimAirMonitor m;
  m.add_station("ALFA");
  spans(m);
  std::string out;
  for (const SimViolation& v : m.finish(end_ms)) out += (out.empty() ? "" : " ") + v.check;
  return out;
}

void sound_ms(SimAirMonitor& m, int64_t from_ms, int64_t to_ms, int hz = kHz) {
  m.sound(0, from_ms * kSamplesPerMs, to_ms * kSamplesPerMs - 1, hz);
}

TEST(SimAirMonitor, NamesEachRuleBroken) {
  struct Case {
    const char* what;
    std::function<void(SimAirMonitor&)> spans;
    const char* found;
  };
  const SimKeyWire wire = cat_wire();
  SimKeyWire other = wire;
  other.radio_type = 0;
  const Case cases[] = {
      {"sound inside its key", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, kHz, false, false);
         sound_ms(m, 1500, 3000);
         m.released(0, 3000, wire);
       }, ""},
      {"a block's rounding past either edge", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, kHz, false, false);
         sound_ms(m, 997, 3004);
         m.released(0, 3000, wire);
       }, ""},
      {"sound on after the unkey", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, kHz, false, false);
         sound_ms(m, 1500, 3600);
         m.released(0, 3000, wire);
       }, "sound-unkeyed"},
      {"sound with no key at all", [&](SimAirMonitor& m) { sound_ms(m, 1500, 1600); }, "sound-unkeyed"},
      {"sound between two keys", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, kHz, false, false);
         m.released(0, 2000, wire);
         m.keyed(0, 2500, wire, kHz, false, false);
         m.released(0, 4000, wire);
         sound_ms(m, 1500, 3500);
       }, "sound-unkeyed"},
      {"a key with no sound", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, kHz, false, false);
         m.released(0, 3000, wire);
       }, "key-silent"},
      {"a hand key with no sound", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, kHz, true, false);
         m.released(0, 3000, wire);
       }, ""},
      {"the tuner's key with no sound", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, kHz, false, true);
         m.released(0, 3000, wire);
       }, ""},
      {"a key still down at the end", [&](SimAirMonitor& m) { m.keyed(0, 99000, wire, kHz, false, false); }, ""},
      {"released on another radio", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, kHz, false, false);
         sound_ms(m, 1500, 2500);
         m.released(0, 3000, other);
       }, "key-wire"},
      {"heard on another frequency than the radio was told", [&](SimAirMonitor& m) {
         m.keyed(0, 1000, wire, 10145000, false, false);
         sound_ms(m, 1500, 2500);
         m.released(0, 3000, wire);
       }, "frequency"},
  };
  for (const Case& c : cases) EXPECT_EQ(checks(c.spans), c.found) << c.what;
}

TEST(SimAirMonitor, SoundPlayedPastTheRunsEndIsNotLookedAt) {
  EXPECT_EQ(checks([](SimAirMonitor& m) {
              m.keyed(0, 1000, cat_wire(), kHz, false, false);
              sound_ms(m, 1500, 3000);
              m.released(0, 2000, cat_wire());
            }, 2000),
            "");
}

}  // namespace
}  // namespace vesk
