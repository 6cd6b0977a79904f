// What a station told its radio, read back from the bytes it wrote to the radio's port: one
// decoder for each command family that the air monitors read (the simulator's, over its fake
// ports, and the tests' over pseudo-terminals). A family is read as far as the monitors need:
// its keys and unkeys; where it tunes the radio by plain commands, its frequencies, the VFO it
// transmits on, its modes and its set-up (after which the radio's state is not known).
//
// A `CatWireReader` takes the wire in pieces as it was written (a frame split across writes is
// read when its end arrives); `cat_wire_told` reads a whole wire at once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vesk {

enum class CatFamily {
  Other,          // not read
  Kenwood,        // "FA", "FB", "FT", "MD", "TX", "RX", "ID" (a set-up), ended by ";"
  YaesuText,      // "FA", "MD0n", "TX1", "TX0", ended by ";"
  IcomCiv,        // CI-V frames
  YaesuFiveByte,  // the FT-817 five-byte set: 01 frequency, 07 mode, 08 key, 88 unkey
  TenTec,         // keys "#1", "Q1", "*1", unkeys with 0; "*A" frequency, "*M" modes
  KenwoodTk,      // keys "TX", unkeys "RX", ended by CR or ";"
  Jrc,            // keys "X1", unkeys "X0", ended by CR
  HarrisText,     // keys "K On", unkeys "K Off", ended by CR
  IcomMarine,     // sentences ending ",TRX,TX" and ",TRX,RX"
};

// One thing told: a set-up, a frequency for a VFO, the VFO it transmits on, a mode, a key, an
// unkey.
struct CatTold {
  enum Kind { SetUp, Freq, TxVfo, Mode, Key, Unkey } kind;
  std::size_t at;  // the byte of the wire it begins at
  int vfo = 0;
  long long hz = 0;
  // Mode: its name as the station shows it where it is a plain one (LSB, USB, CW, FM, AM), else
  // empty.
  std::string mode = {};
};

class CatWireReader {
 public:
  explicit CatWireReader(CatFamily family) : family_(family) {}
  CatFamily family() const { return family_; }
  // What the bytes complete, written after all given before, in order.
  std::vector<CatTold> read(const std::string& bytes);

 private:
  CatFamily family_;
  std::string pending_;     // the start of a frame not ended yet
  std::size_t base_ = 0;    // the wire's byte that pending_ begins at
  int civ_vfo_ = 0;         // the CI-V VFO the frequencies go to
};

// What a whole wire told.
std::vector<CatTold> cat_wire_told(CatFamily family, const std::string& wire);

// Whether the family's frequencies (for the VFO it transmits on) and modes are read.
bool cat_family_reads_tuning(CatFamily family);

}  // namespace vesk
