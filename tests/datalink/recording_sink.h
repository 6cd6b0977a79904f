// A frame sink that records what the receive parser hands over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datalink/fs1052_parser.h"

namespace vesk::test {

// Each parser hook appends to its own member here, so a test can feed bytes and then inspect
// frames, events, resets and trace text.
struct RecordingSink {
  int series_frames = 0;
  // The parser gets 100 bytes per frame until a test changes this.
  int bytes_per_frame = 100;
  std::vector<Fs1052ControlFrame> controls;
  std::vector<Fs1052DataFrame> datas;
  std::vector<int> events;
  int receiver_resets = 0;
  std::string trace;

  // The parser's hooks, recording into this sink.
  Fs1052FrameHooks hooks() {
    Fs1052FrameHooks h;
    // These lambdas capture this, so the sink must outlive the hooks. Fields are read at each
    // call, so changes between feeds take effect.
    h.rx_series_frames = [this] { return series_frames; };
    h.rx_bytes_per_frame = [this] { return bytes_per_frame; };
    h.on_control_frame = [this](const Fs1052ControlFrame& f) { controls.push_back(f); };
    h.on_data_frame = [this](const Fs1052DataFrame& f) { datas.push_back(f); };
    h.on_parser_event = [this](int event) { events.push_back(event); };
    h.on_receiver_reset = [this] { ++receiver_resets; };
    h.on_trace = [this](const std::string& text) { trace += text; };
    return h;
  }
};

inline void feed(Fs1052Parser& p, const Fs1052FrameHooks& hooks, const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) p.rx_byte(b, hooks);
}
// The hooks are built again on each call.
inline void feed(Fs1052Parser& p, RecordingSink& sink, const std::vector<uint8_t>& bytes) {
  feed(p, sink.hooks(), bytes);
}

}  // namespace vesk::test
