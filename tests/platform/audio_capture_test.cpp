// Captured pieces of a device's own size re-chunked into the owner's buffers: in order, across
// buffer edges, a hole as silence, and an overrun told once until a buffer takes samples again.
#include "platform/audio_capture.h"

#include <gtest/gtest.h>

#include <numeric>

namespace vesk {
namespace {

struct Owner {
  explicit Owner(int n, int frames) : data(n, std::vector<int16_t>(static_cast<std::size_t>(frames))), bufs(n) {
    for (int i = 0; i < n; ++i) bufs[i] = AudioBuffer{data[i].data(), frames, 0, i};
  }
  void give(int i) { fifo.push_back(&bufs[static_cast<std::size_t>(i)]); }
  std::vector<std::vector<int16_t>> data;
  std::vector<AudioBuffer> bufs;
  std::deque<AudioBuffer*> fifo;
  std::vector<AudioBuffer*> done;
};

TEST(CaptureBacklog, PiecesFillTheBuffersInOrderAcrossTheirEdges) {
  CaptureBacklog backlog;
  Owner owner(3, 4);
  owner.give(0);
  owner.give(1);
  std::vector<int16_t> captured(7);
  std::iota(captured.begin(), captured.end(), int16_t{1});
  EXPECT_FALSE(backlog.add(captured.data(), 3));
  backlog.fill(owner.fifo, owner.done);
  EXPECT_TRUE(owner.done.empty());  // three of four: the buffer stays with the device
  EXPECT_EQ(owner.bufs[0].frames, 3);
  EXPECT_FALSE(backlog.add(captured.data() + 3, 4));
  EXPECT_FALSE(backlog.add(nullptr, 2));  // a hole
  backlog.fill(owner.fifo, owner.done);
  // Both full; with no buffer left the rest waits for the next one.
  ASSERT_EQ(owner.done.size(), 2u);
  EXPECT_EQ(owner.done[0], &owner.bufs[0]);
  EXPECT_EQ(owner.data[0], (std::vector<int16_t>{1, 2, 3, 4}));
  EXPECT_EQ(owner.data[1], (std::vector<int16_t>{5, 6, 7, 0}));
  EXPECT_EQ(backlog.size(), 1u);
  owner.give(2);
  backlog.fill(owner.fifo, owner.done);
  EXPECT_EQ(owner.bufs[2].frames, 1);
  EXPECT_EQ(backlog.size(), 0u);
}

TEST(CaptureBacklog, AnOverrunKeepsTheNewestAndIsToldOnceUntilABufferTakesSamples) {
  CaptureBacklog backlog;
  const std::vector<int16_t> second(static_cast<std::size_t>(kAudioRate), 5);
  EXPECT_FALSE(backlog.add(second.data(), second.size()));
  EXPECT_FALSE(backlog.add(second.data(), second.size()));
  EXPECT_TRUE(backlog.add(nullptr, 10));  // over the limit: the oldest go
  EXPECT_FALSE(backlog.add(nullptr, 10));
  EXPECT_EQ(backlog.size(), CaptureBacklog::kLimitFrames);
  Owner owner(1, 4);
  owner.give(0);
  backlog.fill(owner.fifo, owner.done);
  EXPECT_EQ(owner.data[0], (std::vector<int16_t>{5, 5, 5, 5}));
  EXPECT_TRUE(backlog.add(nullptr, 10));  // a new overrun is told again
}

}  // namespace
}  // namespace vesk
