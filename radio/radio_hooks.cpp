// Radio control's hooks.
#include "radio/radio_hooks.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "db/log.h"
#include "platform/station.h"
#include "radio/radio_setup.h"

namespace vesk {

namespace {
struct RadioHookState {
  RadioHooks hooks;
};
RadioHookState& hook_state() { return station().state<RadioHookState>(); }
}  // namespace

RadioHooks& radio_hooks() { return hook_state().hooks; }

int radio_link_state() {
  auto& f = radio_hooks().link_state;
  return f ? f() : 0;
}

bool radio_scanning() {
  auto& f = radio_hooks().scanning;
  return f ? f() : false;
}

void radio_message_box(const std::string& text) { display_message_box(text); }

void radio_on_owner(const std::function<void()>& action) {
  auto& owner = radio_hooks().on_owner;
  if (!owner) {
    action();
    return;
  }
  // An action from another thread that finds a set-up running waits for the set-up's end: the
  // owner keeps it, and this thread waits until it has run.
  const std::thread::id caller = std::this_thread::get_id();
  std::mutex lock;
  std::condition_variable ran;
  bool held = false, done = false;
  owner([&] {
    held = std::this_thread::get_id() != caller && radio_setup_hold([&] {
             action();
             std::lock_guard<std::mutex> guard(lock);
             done = true;
             ran.notify_all();
           });
    if (!held) action();
  });
  if (!held) return;
  std::unique_lock<std::mutex> wait(lock);
  ran.wait(wait, [&done] { return done; });
}

void radio_log_line(const char* text) {
  log_printf("[%s][%s][%s]\n", log_time_stamp().c_str(), log_current_channel_stamp().c_str(), text);
}

void radio_ask(const RadioQuestion& question, const std::function<void(bool)>& answer) {
  std::string text = question.text;
  for (char& c : text) c = c == '\n' ? ' ' : c;
  const std::string line = std::string("RADIO: ") + question.caption + ": " + text + " - " + question.default_text;
  radio_log_line(line.c_str());
  if (answer) answer(question.default_answer);
}

}  // namespace vesk
