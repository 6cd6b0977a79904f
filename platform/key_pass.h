// Leave to key a transmitter: to set a serial port's RTS or DTR (either may key one) and to send
// a radio's key or unkey command. Only its issuer makes one: `KeyPassIssuer` is declared here and
// defined in one place of the station, the code that owns the transmitter, so the compiler keeps
// the rest of the station off the keying lines and commands (no other file may define it: the
// structure check fails one that does).
//
// The tests and tools that drive a port or a radio's commands by themselves, with no station
// around them, are built with VESK_OUTSIDE_THE_STATION and take `key_pass_outside_the_station()`;
// product code is not, so the name is not even declared there.
#pragma once

namespace vesk {

struct KeyPassIssuer;

class KeyPass {
 private:
  KeyPass() = default;
  friend struct KeyPassIssuer;
  friend KeyPass key_pass_outside_the_station();
};

#ifdef VESK_OUTSIDE_THE_STATION
inline KeyPass key_pass_outside_the_station() { return KeyPass(); }
#endif

}  // namespace vesk
