// Frequency, mode and level dispatch through the radio's family operations.
#include "radio/dispatch.h"

#include <atomic>

#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/station.h"
#include "radio/channel.h"
#include "radio/drivers/radio_types.h"
#include "radio/family_ops.h"
#include "radio/keying.h"
#include "radio/muting.h"
#include "radio/radio_hooks.h"

namespace vesk {

namespace {

struct DispatchState {
  std::atomic<int> af_level{0};
  std::atomic<int> vfo_freq{0};
  std::atomic<int> emul_mode{0};
};
DispatchState& dispatch() { return station().state<DispatchState>(); }

}  // namespace

int radio_af_level() { return dispatch().af_level.load(); }
int radio_vfo_freq() { return dispatch().vfo_freq.load(); }
void radio_set_vfo_freq(int hz) { dispatch().vfo_freq = hz; }
int radio_emul_mode() { return dispatch().emul_mode.load(); }

namespace {

// The level is stored before the muting check, so a level asked while muting is on is kept for
// `radio_af_level` though nothing is sent; a command goes only when the row has an AF level
// command and the family an AF gain operation.
void set_af_level(SerialLane lane, int level) {
  dispatch().af_level = level;
  if (radio_muting_get() == 1) return;
  const RadioTypeRow& row = configured_radio();
  if (row.af_level_command && radio_ops(row).set_af_gain) radio_ops(row).set_af_gain(lane, row, level);
}

// `radio_tune_begin` runs first because dropping a superseded tune may set the mode re-send
// request; the family builder then reads that request, and only after it is the request cleared,
// so one tune consumes it exactly once.
void tune_channel(SerialLane lane, int index, const ChannelRecord& ch) {
  lane = radio_tune_begin(lane);
  db_select_channel(index);
  const RadioTypeRow& row = configured_radio();
  if (radio_ops(row).tune_channel) radio_ops(row).tune_channel(lane, row, ch);
  db_clear_mode_resend();
}

// Unlike `tune_channel`, this neither makes the channel working nor clears the mode re-send
// request, so a later full channel setting still sees the request.
void set_freq_mode(SerialLane lane, const ChannelRecord& ch) {
  lane = radio_tune_begin(lane);
  const RadioTypeRow& row = configured_radio();
  if (radio_ops(row).set_freq_mode) radio_ops(row).set_freq_mode(lane, row, ch);
}

// No tune begins here: earlier tunes keep their waiting messages and `radio_tune_count` is
// unchanged. The urgent lane puts these commands ahead of any backlog, and the working channel is
// read when this runs on the owner thread, not when it was asked.
void set_split_freq_mode(SerialLane lane) {
  lane = lane.urgent();
  const ChannelRecord w = db_current_channel();
  const RadioTypeRow& row = configured_radio();
  if (row.split_sets_freq_mode && radio_ops(row).split_freq_mode) radio_ops(row).split_freq_mode(lane, row, w);
}

}  // namespace

void radio_set_af_level(int level) { radio_set_af_level(SerialLane::here(), level); }
void radio_set_af_level(SerialLane lane, int level) {
  radio_on_owner(lane, [level](SerialLane lane) { set_af_level(lane, level); });
}
// Stores the option's level without sending anything to the radio.
int radio_load_af_level() {
  const int level = db_get_unmuted_af_level();
  dispatch().af_level = level;
  return level;
}

// Each takes a copy of the record: the caller's may change while the tune runs.
void radio_tune_channel(int index, const ChannelRecord& channel) {
  const ChannelRecord ch = channel;
  radio_on_owner(SerialLane::here(), [&](SerialLane lane) { tune_channel(lane, index, ch); });
}
// This mirrors `tune_channel`, but the builder and row come from `type` rather than from the
// configured radio.
void radio_tune_channel_as(int index, const ChannelRecord& channel, int type) {
  const ChannelRecord ch = channel;
  radio_on_owner(SerialLane::here(), [&](SerialLane lane) {
    lane = radio_tune_begin(lane);
    db_select_channel(index);
    const RadioTypeRow& row = radio_type_row(type);
    if (radio_ops(row).tune_channel) radio_ops(row).tune_channel(lane, row, ch);
    db_clear_mode_resend();
  });
}
void radio_set_freq_mode(SerialLane lane, const ChannelRecord& channel) {
  const ChannelRecord ch = channel;
  radio_on_owner(lane, [&](SerialLane lane) { set_freq_mode(lane, ch); });
}
void radio_set_split_freq_mode() { radio_on_owner(SerialLane::here(), set_split_freq_mode); }
void radio_reset_alechan() { radio_reset_alechan(SerialLane::here()); }
void radio_reset_alechan(SerialLane lane) {
  // While scanning, the working channel's split settings are sent. Otherwise the channel at the
  // scan cursor is sent, and only when its copy returns 0; any other result sends nothing.
  radio_on_owner(lane, [](SerialLane lane) {
    if (radio_scanning()) {
      set_split_freq_mode(lane);
      return;
    }
    ChannelRecord ch{};
    if (db_copy_channel(db_current_scan_channel(), &ch) == 0) set_freq_mode(lane, ch);
  });
}
// The emulation port's requests come on the worker, which owns radio control. A program tunes
// the radio as a channel setting does: in the urgent lane, so that a key it asks next (urgent
// too) finds the radio on the frequency and mode it was told, not behind a backlog.
bool radio_set_mode(int mode) {
  // The mode is stored before the row is checked, so `radio_emul_mode` reports the request even
  // when this returns false.
  dispatch().emul_mode = mode;
  const RadioTypeRow& row = configured_radio();
  if (!row.emulation_sets_mode || radio_ops(row).set_mode == nullptr) return false;
  radio_ops(row).set_mode(SerialLane::here().urgent(), row, mode);
  return true;
}
bool radio_set_freq(int hz) {
  const RadioTypeRow& row = configured_radio();
  if (!row.emulation_sets_freq || radio_ops(row).set_freq == nullptr) return false;
  radio_ops(row).set_freq(SerialLane::here().urgent(), row, static_cast<uint32_t>(hz));
  const auto transmits = radio_ops(row).freq_set_transmits;
  // A family without a `freq_set_transmits` operation counts as setting the transmit frequency
  // too.
  radio_freq_set_by_program(hz, transmits == nullptr || transmits());
  return true;
}
// The FT757GX's refresh step sends nothing; the SKANTI-8250's is its family's.
void radio_refresh_hook() {
  const RadioTypeRow& row = configured_radio();
  if (radio_ops(row).refresh) radio_ops(row).refresh(SerialLane::here(), row);
}
void radio_store_channel_hook(const ChannelRecord& channel) { radio_store_channel_hook(SerialLane::here(), channel); }
void radio_store_channel_hook(SerialLane lane, const ChannelRecord& channel) {
  // This hook is not passed through `radio_on_owner`: the family's store step runs on the caller's
  // thread, in `lane`.
  const ChannelRecord ch = channel;
  const RadioTypeRow& row = configured_radio();
  if (radio_ops(row).store_channel) radio_ops(row).store_channel(lane, row, ch);
}

}  // namespace vesk
