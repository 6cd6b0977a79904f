// The sound card's close of a device, bounded in time so that no stop or reopen waits on it.
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "db/log.h"
#include "modem/sound_card.h"

namespace vesk {

// Closes a device, waiting for it at most kSndCloseLimitMs: one that hangs (its sound server
// stopped in the middle of an answer) is left to end on a thread of its own, its callbacks
// already silent. A clock-driven device closes at once, on this thread.
void snd_close_bounded(std::unique_ptr<AudioDevice> dev, SndDeviceLoss& loss, const char* which) {
  if (!dev) return;
  if (loss.live) loss.live->store(false, std::memory_order_release);
  if (dev->clock_driven()) {
    dev->close();
    return;
  }
  const std::string name = dev->name();
  auto closed = std::make_shared<std::promise<void>>();
  std::future<void> done = closed->get_future();
  std::thread([d = std::move(dev), closed]() mutable {
    d->close();
    d.reset();
    closed->set_value();
  }).detach();
  if (done.wait_for(std::chrono::milliseconds(kSndCloseLimitMs)) != std::future_status::ready)
    log_printf("[%s][SOUNDCARD: %s %s does not close: left behind]\n", log_time_stamp().c_str(), which, name.c_str());
}

}  // namespace vesk
