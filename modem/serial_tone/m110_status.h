// What the serial-tone modem reports to its owner.
#pragma once

#include <functional>

namespace vesk {

// SignalHeard: a 200 ms block, while no reception is under way, carried a serial-tone
// transmission whose preamble was not heard (one begun before the receiver listened).
enum class M110Status { RxMode = 0, RxEnd = 1, TxStart = 2, TxEnd = 3, FreqOffset = 4, SignalHeard = 5 };
// `hz`: the frequency offset for FreqOffset, else 0.
using M110StatusFn = std::function<void(M110Status status, float hz)>;

}  // namespace vesk
