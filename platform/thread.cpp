/*
 * Runs each station thread as a loop that calls one step function until a stop is asked for, with
 * its station made current and any exception from a step reported and survived. start() sets the
 * stop flag, wake callback and done flag that request_stop() and stop() read later. stop() waits
 * on the done flag under the mutex before joining, so a time limit can give up without blocking.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "platform/station.h"

namespace vesk {

void set_thread_name(const std::string& name) {
  // Linux keeps at most 15 characters plus the closing zero, and refuses a longer name instead of
  // cutting it.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

ThreadHooks& thread_hooks() { return station().state<ThreadHooks>(); }

void thread_report_fault(const std::string& thread, const char* what) {
  if (current_station() != nullptr) {
    const ThreadHooks& hooks = thread_hooks();
    if (hooks.fault) {
      hooks.fault(thread, what);
      return;
    }
  }
  std::fprintf(stderr, "thread %s: %s\n", thread.c_str(), what);
}

StationThread::~StationThread() { stop(); }

bool StationThread::start(Station& s, std::string name, std::function<void()> step) {
  return start(s, std::move(name), std::move(step), nullptr);
}

bool StationThread::start(Station& s, std::string name, std::function<void()> step, std::function<void()> wake) {
  if (thread_.joinable()) return false;
  stop_.store(false);
  wake_ = std::move(wake);
  done_ = false;
  // The loop holds a reference to the station, so the station must outlive the thread.
  thread_ = std::thread([this, &s, name = std::move(name), step = std::move(step)] {
    StationScope scope(s);
    set_thread_name(name);
    while (!stop_.load(std::memory_order_acquire)) {
      try {
        step();
      } catch (const std::exception& e) {
        thread_report_fault(name, e.what());
      } catch (...) {
        thread_report_fault(name, "unknown exception");
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    done_cv_.notify_all();
  });
  return true;
}

void StationThread::request_stop() {
  stop_.store(true, std::memory_order_release);
  if (wake_) wake_();
}

bool StationThread::stop(int64_t limit_ms) {
  request_stop();
  if (!thread_.joinable()) return true;
  if (thread_.get_id() == std::this_thread::get_id()) return false;  // a step stopping its own loop
  if (limit_ms >= 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!done_cv_.wait_for(lock, std::chrono::milliseconds(limit_ms), [&] { return done_; })) return false;
  }
  thread_.join();
  return true;
}

}  // namespace vesk
