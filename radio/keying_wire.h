// The transmitter's own steps on its wire: the key, the unkey and the end of a transmission.
// Only the transmitter (radio/transmitter.cpp, its consumer) and the wire itself
// (radio/keying.cpp) include this header; anything else in the station asks the transmitter
// (radio/transmitter.h), so the compiler keeps other code off the key. Tests and tools built
// outside the station drive the steps directly with their own pass.
#pragma once

#if !defined(VESK_TRANSMITTER_WIRE) && !defined(VESK_OUTSIDE_THE_STATION)
#error "radio/keying_wire.h is the transmitter's own: ask radio/transmitter.h for a key or an end"
#endif

#include <functional>

#include "platform/key_pass.h"
#include "radio/keying.h"
#include "radio/serial_lane.h"

namespace vesk {

// 1 when the transmitter was keyed (unkeyed); kKeyedBySound when the transmitter keys by its own
// VOX (ptt_by_vox): nothing is keyed on a wire, the transmission's sound keys it; 0 when the
// channel is receive-only, the radio port is closed (logged; an unkey then still drops the keying
// lines and counts the transmitter released), or ptt_can_key() says no.
int ptt_on(KeyPass pass);
int ptt_off(KeyPass pass);
// The same in the urgent lane of `lane`'s sequence (nested in a set-up or a shut-down).
int ptt_on(KeyPass pass, SerialLane lane);
int ptt_off(KeyPass pass, SerialLane lane);
// Keying by hand (the operator, a command, a voice identification): on the thread that owns
// radio control, the caller waiting for it to be handed to the ports. The unkey by hand while
// a transmission is under way (its sound playing, or a key the station made for it) is an end
// of that transmission (transmission_end): its sound stops, then the unkey, and the link is
// told that what it sent was cut.
int ptt_on_manual(KeyPass pass);
int ptt_on_manual(KeyPass pass, SerialLane lane);
int ptt_off_manual(KeyPass pass);
int ptt_off_manual(KeyPass pass, SerialLane lane);
// Keys by hand and tells, in `*lead_ms`, how long the radio's keying sequence runs before a
// sound may follow it (0 when nothing was keyed).
int ptt_on_manual_lead_ms(KeyPass pass, int* lead_ms);
// A port was lost: when it is the radio port or the port whose lines key, the transmission
// under way ends at once (transmission_end).
void ptt_port_lost(KeyPass pass, SerialPortRole role);
// Ends the transmission under way, whatever asked for its end (a command, a set-up of the radio,
// the options or the resources, a device lost, the link's end): its sound stops first (the ALE
// words, the serial-tone modem's transmission, a sound file played: modem/sound_card.h
// snd_end_transmission), then the transmitter is unkeyed on the wire it was keyed on (the radio
// type, keying lines and port taken at the key, by hand or not as it was keyed), whatever the
// options say now. Every key's unkey goes to that wire, this end's or a transmission's own.
void transmission_end(KeyPass pass, SerialLane lane);
void ptt_toggle(KeyPass pass);

// The same steps as the transmitter's consumer runs them, with no hand-over to radio control's
// owner (the request was made there): the hand key, the operator's unkey (an end of the
// transmission under way, the link told where it was the station's own), and its key or unkey
// by the window's button.
int wire_key_by_hand(KeyPass pass, SerialLane lane);
int wire_unkey_by_operator(KeyPass pass, SerialLane lane);
void wire_toggle_by_hand(KeyPass pass, SerialLane lane);
// An end asked from outside the link: as transmission_end, and where it was the station's own
// transmission, the link is told it was cut.
void wire_cut(KeyPass pass, SerialLane lane);
// The station ends: nothing keys again.
void wire_close();

// Runs `step` on the transmitter's consumer, the caller waiting for it (at once when the caller is
// the consumer): the keying lines of a key or unkey whose sequence reached them on another thread.
void transmitter_consumer_runs(const std::function<void()>& step);

}  // namespace vesk
