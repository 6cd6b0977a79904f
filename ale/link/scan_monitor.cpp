/*
 * Follows a call between two other stations while the scan is paused after word sync, with the
 * Listen Calls option on. Each frame not for this station moves the monitor one phase on (call,
 * response, acknowledgement) and restarts the dwell timer for the next phase. The acknowledgement
 * starts the call recorder, and voice heard keeps the dwell going. The end of a phase with no next
 * frame, or an unexpected event, clears the monitor and returns to scan. The monitor's phase and
 * the followed caller live in the station's ScanMonitor, which ale_scan_monitor_end and
 * ale_recorder_init also reset.
 */
#include "ale/link/scan_monitor.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>

#include "ale/engine/events.h"
#include "ale/engine/timer.h"
#include "ale/frames/frame_events.h"
#include "ale/link/link_state.h"
#include "ale/link/vad.h"
#include "db/log.h"
#include "db/options.h"
#include "modem/call_recorder.h"
#include "platform/station.h"

namespace vesk {

namespace {

// The phase of the call being followed, and the caller of its first frame.
struct ScanMonitor {
  std::atomic<int> state{SCAN_MONITOR_IDLE};
  std::string call_from;  // the caller of the call followed, "" when not heard
};

ScanMonitor& monitor() { return station().state<ScanMonitor>(); }

void log_monitor(const char* text) {
  log_printf("[%s][%s][MONITOR: %s]\n", log_time_stamp().c_str(), log_current_channel_stamp().c_str(), text);
}

int listen_time_ms() { return db_get_listen_time_ms(); }

// Clears the monitor before scanning resumes, so the next call heard starts again from the idle
// phase.
void resume_scan(ScanMonitor& m) {
  m.state = SCAN_MONITOR_IDLE;
  m.call_from.clear();
  ale_return_to_scan();
}

// These events end the current phase with no next frame heard.
bool ends_phase(int event) { return event == EV_RX_THIS_WAS || event == EV_RX_FRAME_END || event == EV_DWELL_TIMER; }

// Whether the frame heard after a response is another answer to the call followed, not its
// acknowledgement: a net call's members answer in turn, to the caller, and only the caller
// acknowledges. A frame between other stations (another pair's exchange on the channel) answers
// nothing here: it does not hold the pause as an answer would, frame after frame.
bool another_answer(const ScanMonitor& m) {
  const std::string caller = ale_frame_caller();
  // With no caller known, or a frame from the followed caller itself, the frame is not another
  // answer.
  if (m.call_from.empty() || caller.empty() || caller == m.call_from) return false;
  const FrameContext& c = ale_frame_context();
  // Example: A calls a net, B responds, then C sends a frame naming A. That frame is another
  // answer, so the monitor stays in the response phase.
  for (int i = 0; i < c.called_count; ++i)
    if (m.call_from == c.called[static_cast<std::size_t>(i)].data()) return true;
  return false;
}

}  // namespace

void ale_scan_monitor_event(int event) {
  // Any other state or option setting leaves the monitor untouched.
  if (db_get_listen_calls() == 0 || ale_link_state() != ALE_STATE_PAUSE_SCAN_SYNC) return;
  ScanMonitor& m = monitor();
  switch (m.state.load()) {
    case SCAN_MONITOR_IDLE:
      if (ends_phase(event)) {
        ale_return_to_scan();
      } else if (event == EV_FRAME_NOT_FOR_ME) {
        // The first frame for others is the call: the dwell gives 10 s for a response.
        timer_start(TimerOwner::Link, EV_DWELL_TIMER, kMonitorCallHeardMs);
        log_monitor("MONITOR IDLE - FRAME NOT FOR ME 10000");
        m.state = SCAN_MONITOR_CALL_HEARD;
        m.call_from = ale_frame_caller();
      } else {
        log_monitor("MONITOR IDLE - DEFAULT - Tell TOLVA/BRESKIN");
        timer_start(TimerOwner::Link, EV_DWELL_TIMER, listen_time_ms());
      }
      break;
    case SCAN_MONITOR_CALL_HEARD:
      if (ends_phase(event)) {
        resume_scan(m);
      } else if (event == EV_FRAME_NOT_FOR_ME) {
        // The second frame for others is the response: the dwell gives 15 s for the
        // acknowledgement.
        timer_start(TimerOwner::Link, EV_DWELL_TIMER, kMonitorResponseHeardMs);
        log_monitor("MONITOR CALL HEARD - FRAME NOT FOR ME 15000");
        m.state = SCAN_MONITOR_RESPONSE_HEARD;
      } else {
        log_monitor("MONITOR CALL HEARD - DEFAULT - FORCED RESUME SCAN - Tell TOLVA/BRESKIN");
        resume_scan(m);
      }
      break;
    case SCAN_MONITOR_RESPONSE_HEARD:
      if (ends_phase(event)) {
        resume_scan(m);
      } else if (event == EV_FRAME_NOT_FOR_ME && another_answer(m)) {
        // The acknowledgement is still to come: a call held meanwhile would go out over it.
        timer_start(TimerOwner::Link, EV_DWELL_TIMER, kMonitorResponseHeardMs);
      } else if (event == EV_FRAME_NOT_FOR_ME) {
        // The dwell lasts the recorder's maximum length when recording is enabled (60 s gives
        // 60000 ms), else the listen time.
        timer_start(TimerOwner::Link, EV_DWELL_TIMER, rec_is_enabled() ? db_get_recorder_max_secs() * 1000 : listen_time_ms());
        ale_recorder_start();
        m.state = SCAN_MONITOR_ACK_HEARD;
      } else {
        log_monitor("MONITOR RESP HEARD - DEFAULT - Tell TOLVA/BRESKIN");
        resume_scan(m);
      }
      break;
    case SCAN_MONITOR_ACK_HEARD:
      // Each detection adds 5 s to the running dwell, and the detector is reset so later speech
      // can extend it again.
      if (event == EV_VOICE_DETECTED) {
        log_monitor("MONITOR ACK HEARD - Voice Detect");
        timer_extend(EV_DWELL_TIMER, kMonitorVoiceExtendMs);
        ale_vad_reset();
      } else if (event == EV_FRAME_NOT_FOR_ME_CLEAR || event == EV_INITIATE_KILL || event == EV_DWELL_TIMER) {
        ale_recorder_stop();
        resume_scan(m);
      } else {
        // Any other event replaces the dwell with the listen time.
        timer_start(TimerOwner::Link, EV_DWELL_TIMER, listen_time_ms());
      }
      break;
    default:
      log_monitor("DEFAULT - Tell TOLVA/BRESKIN ");
      resume_scan(m);
      break;
  }
}

int ale_scan_monitor_state() { return monitor().state.load(); }

void ale_scan_monitor_end() {
  ScanMonitor& m = monitor();
  m.call_from.clear();
  // The exchange resets the phase and reads the old one in one step, so the recorder is stopped
  // only when a recording phase was left.
  if (m.state.exchange(SCAN_MONITOR_IDLE) == SCAN_MONITOR_ACK_HEARD) ale_recorder_stop();
}

void ale_recorder_init() {
  monitor().state = SCAN_MONITOR_IDLE;
  monitor().call_from.clear();
  if (db_get_recorder() != 0) {
    rec_enable();
  } else {
    rec_disable();
  }
  rec_set_path(db_get_recorder_path());
  rec_set_max_seconds(db_get_recorder_max_secs());
  display_post_recorder_status("");
}

// The file is named from the UTC seconds (1234 gives "F1234.wav"), and the title holds the date,
// time and channel stamp.
void ale_recorder_start() {
  Clock& clock = station().clock();
  const std::time_t now = clock.utc_seconds();
  std::tm tm = clock.utc_tm();
  char when[40];
  std::strftime(when, sizeof when, "%m-%d-%y %H:%M", &tm);
  char name[40];
  std::snprintf(name, sizeof name, "F%lld.wav", static_cast<long long>(now));
  const std::string title = std::string(when) + "." + log_current_channel_stamp() + ".";
  // The status shows a recording only when the file was made.
  if (rec_start(name, title) != 0) display_post_recorder_status("RECORDING");
}

void ale_recorder_stop() {
  display_post_recorder_status("");
  rec_stop();
}

}  // namespace vesk
