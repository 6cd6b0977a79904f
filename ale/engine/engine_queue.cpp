// The engine's event queue: see engine_queue.h.
#include "ale/engine/engine_queue.h"

#include <algorithm>
#include <variant>
#include <utility>

#include "platform/station.h"

namespace vesk {

namespace {

// Room for as many word events and requests as are taken and a few waiting callers, so the ring
// is allocated once and a post never allocates.
constexpr std::size_t kInitialRing = ALE_EVENT_QUEUE_SIZE + kApiQueueSize + 16;

bool is_word_event(const EngineItem& item) { return std::holds_alternative<EngineEvent>(item); }
bool is_api_item(const EngineItem& item) {
  return std::holds_alternative<EngineRequest>(item) || std::holds_alternative<TimerExpiry>(item);
}

EngineItem& at(EngineQueue& q, std::size_t k) { return q.ring[(q.head + k) % q.ring.size()]; }

void count_out(EngineQueue& q, const EngineItem& item) {
  if (is_word_event(item)) --q.word_events;
  else if (is_api_item(item)) --q.api_items;
}

// Moves the item k places behind the oldest out of the ring; the items before it close up.
// The caller holds the lock.
EngineItem take_at(EngineQueue& q, std::size_t k) {
  // The item at k moves out first; the k items before it each shift one slot toward the old head,
  // so their order is kept and a take near the front costs little. For example, with head 0 and k
  // 2, items 0 and 1 move to slots 1 and 2, and head becomes 1.
  EngineItem item = std::move(at(q, k));
  for (std::size_t i = k; i > 0; --i) at(q, i) = std::move(at(q, i - 1));
  at(q, 0) = TimerExpiry{};  // the moved-from slot holds nothing of its own
  q.head = (q.head + 1) % q.ring.size();
  --q.count;
  count_out(q, item);
  return item;
}

// The ring grows to at least kInitialRing and otherwise doubles, so the first post into the empty
// ring allocates it. Items are copied in order to slots 0 to count-1, which is why head resets to
// 0.
void grow(EngineQueue& q) {
  std::vector<EngineItem> bigger(std::max(kInitialRing, q.ring.size() * 2));
  for (std::size_t k = 0; k < q.count; ++k) bigger[k] = std::move(at(q, k));
  q.ring = std::move(bigger);
  q.head = 0;
}

}  // namespace

EngineQueue& engine_queue() { return station().state<EngineQueue>(); }

bool engine_queue_post(EngineItem item) {
  EngineQueue& q = engine_queue();
  {
    std::lock_guard<std::mutex> g(q.lock);
    // Only word events and API items are checked against a capacity; handed work, waited requests
    // and the data link's items are never refused here.
    if (is_word_event(item)) {
      if (q.word_events >= q.word_capacity) return false;
      ++q.word_events;
    } else if (is_api_item(item)) {
      if (q.api_items >= q.api_capacity) return false;
      ++q.api_items;
    }
    // The ring is grown while the lock is held and before the write, so `at(q, q.count)` always
    // names a free slot.
    if (q.count == q.ring.size()) grow(q);
    at(q, q.count) = std::move(item);
    ++q.count;
  }
  // The worker is notified after the lock is released, so it does not wake only to block on the
  // lock. A refused post returns before this point and wakes nobody.
  q.wake.notify();
  return true;
}

bool engine_queue_post_word(const EngineEvent& event) { return engine_queue_post(event); }

bool engine_queue_pop(EngineItem* out) {
  EngineQueue& q = engine_queue();
  std::lock_guard<std::mutex> g(q.lock);
  if (q.count == 0) return false;
  *out = take_at(q, 0);
  return true;
}

int engine_queue_count() { return static_cast<int>(engine_queue().count.load(std::memory_order_acquire)); }

void engine_queue_reset_word_events(int capacity) {
  EngineQueue& q = engine_queue();
  std::lock_guard<std::mutex> g(q.lock);
  // The capacity is clamped, so a capacity of 0 becomes 1. The loop does not advance k after a
  // take, because take_at brings the next item into index k.
  q.word_capacity = std::clamp(capacity, 1, ALE_EVENT_QUEUE_SIZE);
  for (std::size_t k = 0; k < q.count;) {
    if (is_word_event(at(q, k))) take_at(q, k);
    else ++k;
  }
}

void engine_queue_set_api_capacity(int capacity) {
  EngineQueue& q = engine_queue();
  std::lock_guard<std::mutex> g(q.lock);
  q.api_capacity = capacity;
}

int engine_queue_word_event_count() {
  EngineQueue& q = engine_queue();
  std::lock_guard<std::mutex> g(q.lock);
  return q.word_events;
}

int engine_queue_api_count() {
  EngineQueue& q = engine_queue();
  std::lock_guard<std::mutex> g(q.lock);
  return q.api_items;
}

// Only TimerExpiry items of this number are offered to `counts`, and `counts` runs under the
// queue's lock.
int engine_queue_expiries_of(int number, const std::function<bool(const TimerExpiry&)>& counts) {
  EngineQueue& q = engine_queue();
  std::lock_guard<std::mutex> g(q.lock);
  int n = 0;
  for (std::size_t k = 0; k < q.count; ++k)
    if (auto* t = std::get_if<TimerExpiry>(&at(q, k)); t != nullptr && t->number == number && counts(*t)) ++n;
  return n;
}

// The scan runs from the oldest item under the lock, which is a std::mutex, so `match` must not
// post to or take from this queue.
bool engine_queue_take_first(const std::function<bool(const EngineItem&)>& match, EngineItem* out) {
  EngineQueue& q = engine_queue();
  std::lock_guard<std::mutex> g(q.lock);
  for (std::size_t k = 0; k < q.count; ++k) {
    if (!match(at(q, k))) continue;
    *out = take_at(q, k);
    return true;
  }
  return false;
}

bool engine_queue_any(const std::function<bool(const EngineItem&)>& match) {
  EngineQueue& q = engine_queue();
  std::lock_guard<std::mutex> g(q.lock);
  for (std::size_t k = 0; k < q.count; ++k)
    if (match(at(q, k))) return true;
  return false;
}

namespace {

// Whether the gate lets `item` through; `request_held` tells of a request before it that the
// gate holds, and is set when this is one.
bool past_gate(const EngineItem& item, bool& request_held) {
  // Handed work passes only if it is marked past_gate, and, when it is behind_requests, only if no
  // held request comes before it. For example, in the queue [PlaceCall, work{past_gate,
  // behind_requests}, TimerExpiry] the call and the work are held and the expiry is taken.
  if (const auto* w = std::get_if<HandedWork>(&item)) return w->past_gate && !(w->behind_requests && request_held);
  if (std::holds_alternative<EngineRequest>(item) || std::holds_alternative<WaitedRequest>(item)) {
    request_held = true;
    return false;
  }
  return true;
}

}  // namespace

bool engine_queue_take_past_gate(EngineItem* out) {
  // request_held starts false on each call and carries forward across one oldest-first scan.
  bool request_held = false;
  return engine_queue_take_first([&](const EngineItem& i) { return past_gate(i, request_held); }, out);
}

bool engine_queue_any_past_gate() {
  bool request_held = false;
  return engine_queue_any([&](const EngineItem& i) { return past_gate(i, request_held); });
}

bool engine_queue_take_work(uint64_t ticket, EngineItem* out) {
  return engine_queue_take_first(
      [ticket](const EngineItem& i) {
        if (const auto* w = std::get_if<HandedWork>(&i)) return w->ticket == ticket;
        if (const auto* r = std::get_if<WaitedRequest>(&i)) return r->ticket == ticket;
        return false;
      },
      out);
}

bool engine_queue_take_event(EngineEvent* out) {
  EngineItem item;
  if (!engine_queue_take_first(is_word_event, &item)) return false;
  *out = std::get<EngineEvent>(std::move(item));
  return true;
}

// Whichever is older, a request or a timer expiry, is taken first, because both count as API
// items.
bool engine_queue_take_api(EngineItem* out) { return engine_queue_take_first(is_api_item, out); }

}  // namespace vesk
