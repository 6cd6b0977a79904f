// The radio emulation port's requests: another program drives the station as if it were an
// Icom CI-V radio (address 66, controller E0) or a radio with Kenwood-style text commands.
// `emul_handle_frame` takes each frame the input poll cuts at FD or ';'.
#pragma once

#include <cstdint>

namespace vesk {

void emul_handle_frame(const uint8_t* frame, int length);
// The expiry of the hold on a text set's echo (timer EV_RADIO_EMULATION_ECHO_TIMER): it goes out.
void emul_echo_timer();

// The frequency and CI-V mode byte last requested (shown by the queries while the RMS block
// or the radio server mode is on).
int64_t emul_requested_freq();  // hertz, as requested (eleven digits)
int emul_requested_civ_mode();

}  // namespace vesk
