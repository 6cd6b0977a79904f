/*
 * Names the resource states for log lines and keeps one resource's life. went_out and retry_failed
 * set the next try's time and double the wait. carried or worked reset the wait and what the
 * operator was told, once the resource has shown it works. The state is atomic so any thread may
 * read it; the other fields belong to the owner's thread.
 */
#include "platform/resource.h"

#include <algorithm>

namespace vesk {

const char* resource_state_name(ResourceState state) {
  switch (state) {
    case ResourceState::Missing: return "missing";
    case ResourceState::Opening: return "opening";
    case ResourceState::SettingUp: return "setting up";
    case ResourceState::Ready: return "ready";
    case ResourceState::Lost: return "lost";
    case ResourceState::Stalled: return "stalled";
    case ResourceState::Closed: return "closed";
  }
  return "";
}

bool ResourceLife::out() const {
  const ResourceState s = state();
  return s == ResourceState::Missing || s == ResourceState::Lost || s == ResourceState::Stalled;
}

void ResourceLife::schedule(int64_t now_ns) {
  // The wait is used before it doubles: from 1000 ms the tries fall 1, 2, 4, 8 and 16 s apart,
  // then 30 s each, since 32000 is cut to 30000.
  due_ns_ = now_ns + int64_t{wait_ms_} * 1000000;
  wait_ms_ = std::min(2 * wait_ms_, kResourceRetryLongestMs);
}

void ResourceLife::ready(int64_t now_ns) {
  ready_since_ns_ = now_ns;
  set(ResourceState::Ready);
}

void ResourceLife::went_out(ResourceState why, int64_t now_ns) {
  why_out_ = why;
  set(why);
  schedule(now_ns);
}

void ResourceLife::retry_failed(int64_t now_ns) {
  // An open that failed leaves it out as it went.
  set(why_out_);
  schedule(now_ns);
}

void ResourceLife::carried(int64_t at_ns) {
  // Ready for less than kResourceSteadyMs by at_ns, say 1500 ms, changes nothing: the wait keeps
  // growing.
  if (ready() && at_ns - ready_since_ns_ >= int64_t{kResourceSteadyMs} * 1000000) worked();
}

void ResourceLife::worked() {
  // Unlike restart, this resets nothing while the resource is not ready.
  if (!ready()) return;
  wait_ms_ = kResourceRetryFirstMs;
  told_.clear();
}

void ResourceLife::restart() {
  wait_ms_ = kResourceRetryFirstMs;
  told_.clear();
}

bool ResourceLife::tell(const std::string& reason) {
  if (reason == told_) return false;
  told_ = reason;
  return true;
}

}  // namespace vesk
