// Leave to key a transmitter: to set a serial port's RTS or DTR (either may key one) and to send
// a radio's key or unkey command. Only its issuer makes one: `key_pass_issued_by_transmitter`, a
// function named here only as the pass's friend (no code can call it without declaring it
// itself) and defined, not inline, in one place of the station, the code that owns the
// transmitter. A second definition anywhere in the station is a duplicate symbol, so the link
// fails; a declaration of it elsewhere is named by the structure check.
//
// The tests and tools that drive a port or a radio's commands by themselves, with no station
// around them, are built with VESK_OUTSIDE_THE_STATION and take `key_pass_outside_the_station()`;
// product code is not, so the name is not even declared there.
#pragma once

namespace vesk {

class KeyPass {
 private:
  KeyPass() = default;
  friend KeyPass key_pass_issued_by_transmitter();
  friend KeyPass key_pass_outside_the_station();
};

#ifdef VESK_OUTSIDE_THE_STATION
inline KeyPass key_pass_outside_the_station() { return KeyPass(); }
#endif

}  // namespace vesk
