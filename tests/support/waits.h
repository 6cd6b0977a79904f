// Test support: bounded waits on real time, for the tests that run programs and threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>

namespace vesk::test {

// Milliseconds of the steady clock.
inline int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A wait's limit as it is given is a guard against a hang, chosen on an idle machine; a wait
// ends as soon as what it waits for comes. On a loaded machine (the suite beside busy loops on
// every core, a sanitizer build) a station takes several times longer to start or answer, so
// every limit is stretched by a factor: VESK_TEST_PATIENCE, 4 when it is not set.
inline int64_t patient_ms(int64_t limit_ms) {
  static const int64_t factor = [] {
    const char* set = std::getenv("VESK_TEST_PATIENCE");
    const long n = set != nullptr ? std::strtol(set, nullptr, 10) : 0;
    return n >= 1 && n <= 100 ? static_cast<int64_t>(n) : int64_t{4};
  }();
  return limit_ms * factor;
}

// Checks `done` every `step_ms` until it holds (true) or exactly `limit_ms` have passed (false):
// for a time that is part of what a test does (a pause of so long, a device back within so
// long), not a guard against a hang.
inline bool wait_until_exact(const std::function<bool()>& done, int64_t limit_ms, int step_ms = 5) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
  }
  return true;
}

// Checks `done` every `step_ms` until it holds (true) or `limit_ms` (stretched by the patience
// factor) have passed (false).
inline bool wait_until(const std::function<bool()>& done, int limit_ms, int step_ms = 5) {
  return wait_until_exact(done, patient_ms(limit_ms), step_ms);
}

}  // namespace vesk::test
