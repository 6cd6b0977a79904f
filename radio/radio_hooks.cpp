// Radio control's hooks.
#include "radio/radio_hooks.h"

#include "db/log.h"
#include "platform/station.h"
#include "radio/serial_queue.h"

namespace vesk {

namespace {
// One hook set per station, held in the station's state.
struct RadioHookState {
  RadioHooks hooks;
};
RadioHookState& hook_state() { return station().state<RadioHookState>(); }
}  // namespace

RadioHooks& radio_hooks() { return hook_state().hooks; }

// Unbound, this returns 0, which matches none of the LINK_ constants.
int radio_link_state() {
  auto& f = radio_hooks().link_state;
  return f ? f() : 0;
}

bool radio_scanning() {
  auto& f = radio_hooks().scanning;
  return f ? f() : false;
}

void radio_message_box(const std::string& text) { display_message_box(text); }

// Unbound, the action runs at once on the calling thread. The action is captured by reference,
// which relies on on_owner returning only after it has run.
void radio_on_owner(SerialLane lane, const std::function<void(SerialLane)>& action) {
  auto& owner = radio_hooks().on_owner;
  if (!owner) {
    action(lane);
    return;
  }
  // Sent there as the caller would send it: in its lane and its sequence.
  owner([lane, &action] { action(lane); });
}

void radio_post_to_owner(SerialLane lane, std::function<void(SerialLane)> action) {
  auto& post = radio_hooks().post;
  // No queue bound: the caller is radio control's only thread.
  if (!post) {
    action(lane);
    return;
  }
  // The action is moved into the queued call, since post returns before it runs.
  post([lane, action = std::move(action)] { action(lane); });
}

bool radio_is_owner() {
  auto& is_owner = radio_hooks().is_owner;
  // Unbound, every caller counts as the owner.
  return is_owner ? is_owner() : true;
}

void radio_log_line(const char* text) {
  log_printf("[%s][%s][%s]\n", log_time_stamp().c_str(), log_current_channel_stamp().c_str(), text);
}

void radio_ask(const RadioQuestion& question, const std::function<void(bool)>& answer) {
  std::string text = question.text;
  // Newlines become spaces so the question fits on one log line; the answer is then given the
  // default before this returns.
  for (char& c : text) c = c == '\n' ? ' ' : c;
  const std::string line = std::string("RADIO: ") + question.caption + ": " + text + " - " + question.default_text;
  radio_log_line(line.c_str());
  if (answer) answer(question.default_answer);
}

}  // namespace vesk
