// The received text in a frame text: each received line without its "[time][channel]<< "
// stamp, with its line end.
#pragma once

#include <string>

namespace vesk::test {

inline std::string received_text(const std::string& frame_text) {
  std::string out;
  for (std::size_t at = 0; at < frame_text.size();) {
    std::size_t end = frame_text.find('\n', at);
    end = end == std::string::npos ? frame_text.size() : end + 1;
    const std::string line = frame_text.substr(at, end - at);
    const std::size_t mark = line.find("]<< ");
    out += mark == std::string::npos ? line : line.substr(mark + 4);
    at = end;
  }
  return out;
}

}  // namespace vesk::test
