// Received-AMD store flush.
#include "ale/frames/amd_store.h"

#include <cstring>

#include "ale/frames/frame_events.h"
#include "ale/engine/host_reports.h"
#include "db/database.h"
#include "db/log_lines.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/clock.h"
#include "platform/station.h"

namespace vesk {

namespace {

AmdStoreEntry make_entry(const FrameContext& c, const char* text) {
  AmdStoreEntry e{};
  e.valid = 1;
  // The time is in whole seconds of UTC. The zero-initialised entry together with the size - 1
  // copies keeps the sender and text terminated.
  e.time_received = static_cast<uint32_t>(station().clock().utc_ms() / 1000);
  std::memcpy(e.sender, c.caller.data(), strnlen(c.caller.data(), sizeof e.sender - 1));
  std::memcpy(e.text, text, strnlen(text, sizeof e.text - 1));
  e.channel = db_current_channel_index();
  return e;
}

// The same station: a caller address may come with its last word lost ("ALF" for "ALFA").
bool same_caller(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  // The test works in either order: "ALF" against "ALFA" compares the shorter as a prefix of the
  // longer. An empty caller never matches.
  return a.size() <= b.size() ? b.compare(0, a.size(), a) == 0 : a.compare(0, b.size(), b) == 0;
}

// Whether the frame's texts repeat those last shown from its caller; otherwise they are the
// ones last shown.
bool repeated(const FrameContext& c, int count) {
  AmdRepeatState& r = amd_repeat_state();
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) texts.emplace_back(c.amd_texts[static_cast<std::size_t>(i)].data());
  const std::string caller = c.caller.data();
  const int64_t now = station().clock().mono_ms();
  // A repeat needs the same texts in the same order from the same caller, arriving within the
  // window.
  const bool again = !texts.empty() && texts == r.texts && same_caller(caller, r.caller) &&
                     now - r.last_ms <= kAmdRepeatWindowMs;
  // The time is renewed on every copy, repeats included, so each retry restarts the window
  // measured from it.
  r.last_ms = now;
  if (again) return true;
  r.caller = caller;
  r.texts = std::move(texts);
  return false;
}

void flush(bool aqc) {
  FrameEventState& st = frame_event_state();
  FrameContext& c = st.ctx;
  // At most kFrameAmdMax texts are handled, even if the count says more.
  const int count = c.amd_count < kFrameAmdMax ? c.amd_count : kFrameAmdMax;
  // A repeated frame's texts are discarded without being stored, logged or reported, and the count
  // is cleared all the same.
  if (repeated(c, count)) {
    for (int i = 0; i < count; ++i) c.amd_texts[static_cast<std::size_t>(i)] = {};
    c.amd_count = 0;
    return;
  }
  for (int i = 0; i < count; ++i) {
    FrameAmdText& text = c.amd_texts[static_cast<std::size_t>(i)];
    const AmdStoreEntry entry = make_entry(c, text.data());
    db_store_amd(entry);
    if (aqc) {
      log_aqc_amd(entry, c.aqc.amd_check_state);
    } else {
      log_amd_entry(entry);
    }
    ale_host_report_amd_received(c.addressed_own.data(), entry.text, entry.sender);
    // Only the 141A form hands texts to the remote-command interpreter.
    if (!aqc) ale_remote_amd_command(c.addressed_own.data(), entry.sender, entry.text);
    // Each text is cleared once it has been handled, and the count is cleared after the loop.
    text = {};
  }
  c.amd_count = 0;
}

}  // namespace

AmdRepeatState& amd_repeat_state() { return station().state<AmdRepeatState>(); }

void ale_amd_repeat_clear(const char* caller) {
  AmdRepeatState& r = amd_repeat_state();
  // When a caller is given, the remembered texts survive unless that caller matches the remembered
  // one under the prefix rule.
  if (caller != nullptr && !same_caller(caller, r.caller)) return;
  r.caller.clear();
  r.texts.clear();
}

void ale_amd_store_flush() { flush(false); }
void aqc_amd_store_flush() { flush(true); }

}  // namespace vesk
