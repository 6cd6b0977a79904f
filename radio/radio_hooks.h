// What radio control asks of the link state above it, as hooks that the station's wiring
// binds. Unbound, they answer as a station whose link state has not started would: state 0,
// not scanning; and with no engine bound, the calling thread is radio control's only thread.
#pragma once

#include <functional>
#include <string>

#include "db/database.h"
#include "radio/serial_lane.h"

namespace vesk {

struct RadioHooks {
  // The link state machine's state (`AleLinkState`, 0 to 31).
  std::function<int()> link_state;
  // The engine's scan mode: true while scanning.
  std::function<bool()> scanning;
  // Runs a radio action on the thread that owns radio control (the engine's owner: its
  // worker) and returns once it has run there: at once on the owner, else queued for it.
  std::function<void(const std::function<void()>&)> on_owner;
  // Queues a radio action on the owner's queue behind what waits there, and returns at once; the
  // owner's gate holds it while a radio set-up runs.
  std::function<void(std::function<void()>)> post;
  // Whether the calling thread owns radio control.
  std::function<bool()> is_owner;
  // A transmission was ended from outside its own course (the operator's unkey, the options
  // reset, `refused`: the radio refused its key): what the link was sending is cut, and a call
  // under way ends as failed.
  std::function<void(bool refused)> transmission_cut;
};
RadioHooks& radio_hooks();

// Hook calls with their defaults.
int radio_link_state();
bool radio_scanning();
// A port failure for the operator, through the log layer's message box: a window shows it
// without blocking; headless it is a log line.
void radio_message_box(const std::string& text);

// A question for the operator that must not hold the thread that asks it (a timer step, the
// set-up). The answer comes later through `answer`; headless nobody answers, so the default
// is taken at once and the question and its answer are logged.
struct RadioQuestion {
  const char* caption;
  const char* text;
  bool default_answer;
  const char* default_text;  // what the default answer means, for the log line
};
void radio_ask(const RadioQuestion& question, const std::function<void(bool)>& answer);

// The link states that radio control tests.
inline constexpr int LINK_SCANNING_STOPPED = 1;
inline constexpr int LINK_SCANNING = 2;
inline constexpr int LINK_TWS_IN_PROGRESS = 30;
inline constexpr int LINK_TIS_IN_PROGRESS = 31;

// Radio control belongs to one thread, the engine's owner (its worker while it runs): tunes,
// keying by hand, muting and the panel's actions asked from any other thread (a command, the
// window) are queued for it, and the caller waits for the action's completion (a reply it
// needs, the order of what it does next); one that comes while a radio set-up runs there waits
// on the owner's queue until the set-up has ended. On the owner the action runs at once. What
// the action is given `lane`, the caller's: what it sends goes as the caller's own messages
// would, in the caller's lane (a shut-down's or a set-up's urgent one) and command sequence.
void radio_on_owner(SerialLane lane, const std::function<void(SerialLane)>& action);
// Queues the action for the owner without waiting (given `lane` likewise).
void radio_post_to_owner(SerialLane lane, std::function<void(SerialLane)> action);
// Whether the calling thread owns radio control.
bool radio_is_owner();

// Writes "[time][channel][text]\n" with the usual stamps.
void radio_log_line(const char* text);

}  // namespace vesk
