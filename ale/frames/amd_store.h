// The received-AMD store flush: each AMD text held by the frame context is stored in the
// station database's AMD ring, shown in the log, reported to the host port and handed to the
// remote-command interpreter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

// The AMD texts last shown from a station, until its next frame for this station without them.
// Their sender, not having heard this station's answer (or the answer not sent: the frame's end
// was lost), sends the same frame again (its automatic retry, or its operator): that repeat is
// answered as any frame, not shown a second time. Only within kAmdRepeatWindowMs of the last
// copy: the automatic retry comes well inside it, and the same text typed again later is new.
// This station's own end of the link (its operator's KILL or CLEAR cutting its answer, a
// time-out) forgets nothing: its sender cannot know of it, and its retry is the same text.
inline constexpr int64_t kAmdRepeatWindowMs = 60000;
struct AmdRepeatState {
  std::string caller;
  std::vector<std::string> texts;
  int64_t last_ms = 0;  // when the last copy was received (station clock)
};
AmdRepeatState& amd_repeat_state();

// A frame for this station from `caller` carried no AMD text (`caller` null: any station's, a
// fresh start): texts shown from then on are new.
void ale_amd_repeat_clear(const char* caller = nullptr);

// Flushes the AMD texts of the current 141A frame.
void ale_amd_store_flush();
// The AQC-ALE form: the AQC AMD line with the CRC state of the text, no remote commands.
void aqc_amd_store_flush();

}  // namespace vesk
