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
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vesk {

enum class CatFamily {
  Other,          // not read
  Kenwood,        // "FA", "FB", "FT", "MD", "TX", "RX", "ID" (a set-up), ended by ";"
  YaesuText,      // "FA", "MD0n", "TX1", "TX0", ended by ";"
  IcomCiv,        // CI-V frames
  YaesuFiveByte,  // the five-byte sets, each model's own (CatFiveByteSet)
  TenTec,         // each model's own set (CatTenTecSet); with none, keys "#1", "Q1", "*1", unkeys with 0
  KenwoodTk,      // keys "TX", unkeys "RX", tunes by "FA" and "MD", ended by CR or ";"
  Jrc,            // keys "X1", unkeys "X0", tunes by "F" and "D", ended by CR
  HarrisText,     // keys "K On", unkeys "K Off", ended by CR
  IcomMarine,     // sentences ending ",TRX,TX" and ",TRX,RX"
  KeyBytes,       // a key and an unkey command of their own (CatKeyBytes), the rest not read
  Sgc,            // a count, a command, its data and their sum: 93 toggles the key, 85 tunes,
                  // 84 writes a memory, 81 selects one
  TextSet,        // text commands of a form given as data (CatTextSet), keys by CatKeyBytes
  Hf90m,          // channel memories written as hex records, selected by "C" and the number
  Kachina,        // STX, a letter, its data, ETX: "R" and "T" frequency words, "M" the mode
  Micom,          // "$", a count, 18, an opcode, its data, a sum, ETX: 05 frequency, 03 and 0D mode,
                  // 01 channel; keys by CatKeyBytes
  Rf590,          // FF F5 01 01 02 02, a command, its value, a CRC: C1 to C7 a frequency's digits
};

// A text command set as data: every command is `head`, the command, then `tail` (its last
// character ends a frame; several commands in a frame are joined by `joins`, and a `checksum`
// mark begins the frame's check characters). A frequency command is `freq_head` and a number of
// `freq_unit_hz` hertz (anything after the number is its tail): where the set has a transmit
// frequency command (`tx_freq_head`) the radio receives on the one and transmits on the other,
// else it transmits where it receives. A mode command is one of `modes`' texts, each with the
// plain modes it stands for ("LSB", or "LSB/CW" where one text serves both; empty for none).
struct CatTextSet {
  std::string head, tail;
  std::string freq_head;  // empty: no frequency read
  double freq_unit_hz = 1;
  std::string tx_freq_head;  // empty: none
  std::vector<std::pair<std::string, std::string>> modes;
  // The key commands (CatKeyBytes) are read by their bytes wherever they fall, not as frames.
  bool keys_anywhere = false;
  std::string joins = ",";
  char checksum = 0;  // 0: none
  // Non-empty: a frame begins at one of these characters; the bytes before one are commands of a
  // byte each, not read.
  std::string starts;
  // Non-empty: the command that tunes the radio to the station's channel of the number after it.
  std::string channel_head;
  // A frequency command of a fixed number of digits (0: any), followed by its mode's text at
  // `mode_at` (0: a mode is a command of its own).
  int freq_digits = 0;
  int mode_at = 0;
  // A sentence of fields in fixed places (the command joins them): the receive frequency's, the
  // transmit one's and the mode's (-1: none; a receive field read this way replaces the commands).
  int rx_field = -1, tx_field = -1, mode_field = -1;
};

// The key and unkey commands of a radio type read by their bytes alone; the same bytes for both
// toggle the key. For a CI-V type, the command and data of its key and unkey frames, in place of
// 1C 00 01 and 1C 00 00.
struct CatKeyBytes {
  std::string key, unkey;
  // A key or unkey followed by one of these begins another command (the RF-350 ALK's "U" its
  // memory records' "UP").
  std::string not_before = {};
};
// The key commands of a radio type read so; null where its key is not read by its bytes.
const CatKeyBytes* cat_key_bytes(int radio_type);

// One thing told: a set-up, a frequency for a VFO, the VFO it transmits on, a mode, a key, an
// unkey; the VFO it receives on (and transmits on too, unless split), split on (`vfo` 1: it
// transmits on the VFO it does not receive on) or off (0).
struct CatTold {
  // Channel: a memory recalled that the wire never wrote, holding the station's channel `vfo`.
  enum Kind { SetUp, Freq, TxVfo, Mode, Key, Unkey, RxVfo, Split, Channel } kind;
  std::size_t at;  // the byte of the wire it begins at
  int vfo = 0;
  long long hz = 0;
  // Mode: its name as the station shows it where it is a plain one (LSB, USB, CW, FM, AM), else
  // empty; the names joined by "/" where the command stands for several.
  std::string mode = {};
};

// A five-byte set: four parameter bytes and an opcode (the VR-5000's opcode first). The
// frequency in tens of hertz: form A least significant BCD pair first with the tens of MHz as a
// binary byte, form B most significant pair first, form C (opcode first) the tens of MHz as a
// binary byte, then BCD pairs. The plain modes by value, per VFO ("01:USB ..."; hexadecimal).
struct CatFiveByteSet {
  enum Form : uint8_t { A, B, C } form;
  uint8_t freq_op, freq_b_op;  // 0: none
  uint8_t mode_op;
  int mode_byte;               // the byte (0 to 3) holding the mode value
  const char* modes;
  const char* modes_b;         // null: no VFO B mode
  uint8_t key[5], unkey[5];    // all 0: no key command
  // Split on and off: a block of its own (split_on, split_off), or an opcode whose fourth byte
  // is 1 or 0 (split_op).
  uint8_t split_on[5], split_off[5];
  uint8_t split_op;
  bool receives_on_b;  // the VFO it receives on after its set-up
  bool split_at_setup; // split is on after its set-up (the radio transmits on VFO B)
};
// The set of a five-byte radio type; null where it is not read.
const CatFiveByteSet* cat_five_byte_set(int radio_type);

// A Ten-Tec model's set. Star: frames "*" and a letter with binary parameters, ended by CR; "*A"
// and "*B" four bytes of frequency for VFO A and B (most significant first), "*M" the receive and
// transmit mode, "*O" split, "*@" writes a memory (its number, split, the receive and transmit
// modes and frequencies), "*R" recalls one. Words: the frequency as three 16-bit tuning words,
// "N" the receive ones, "T" the transmit ones, read against the mode each was computed for ("M"
// and the receive mode, then the transmit one where the set has it). Keys: one front-panel key a
// byte, the frequency as digits "W" digits "@", a letter a mode.
struct CatTenTecSet {
  enum Form : uint8_t { Star, Words, Keys } form;
  const char* modes;           // the mode characters' plain modes ("0:AM 1:USB ...")
  const char* key = nullptr;   // the key and unkey frames, CR left out; null: keyed by lines
  const char* unkey = nullptr;
  bool transmits_on_b = false; // VFO B (the "T" words) is the one it transmits on
  bool rx320 = false;          // Words: the receive words of the RX-320 (else the TT-550's)
};
// The set of a Ten-Tec radio type; null where it is not read so.
const CatTenTecSet* cat_tentec_set(int radio_type);

class CatWireReader {
 public:
  explicit CatWireReader(CatFamily family, const CatFiveByteSet* five = nullptr, const CatKeyBytes* keys = nullptr,
                         const CatTextSet* text = nullptr, const CatTenTecSet* tentec = nullptr)
      : family_(family), five_(five), keys_(keys), text_(text), tentec_(tentec) {}
  CatFamily family() const { return family_; }
  // What the bytes complete, written after all given before, in order.
  std::vector<CatTold> read(const std::string& bytes);
  // An SGC-2000 memory as written: receive and transmit frequency (Hz) and mode byte.
  struct SgcMemory {
    long long rx_hz, tx_hz;
    uint8_t mode;
  };
  // What a Ten-Tec radio was told that later frames are read against.
  struct TenTecState {
    std::string words[2];    // the last receive and transmit tuning words
    char modes[2] = {0, 0};  // the last receive and transmit mode characters
    std::string keys;        // the front-panel keys of a frequency not ended yet
    char last_key = 0;
  };

 private:
  CatFamily family_;
  const CatFiveByteSet* five_;
  const CatKeyBytes* keys_;
  const CatTextSet* text_;
  const CatTenTecSet* tentec_;
  TenTecState tentec_state_;
  std::map<int, std::string> memories_;  // a radio's memories as written, by number
  int digit_pairs_[4] = {-1, -1, -1, -1};  // an RF-590's frequency digits as told, two a command
  std::string key_pending_;              // the key commands' own reading (CatTextSet::keys_anywhere)
  std::size_t key_base_ = 0;
  bool toggled_ = false;    // a toggling key command's key on
  std::string pending_;     // the start of a frame not ended yet
  std::size_t base_ = 0;    // the wire's byte that pending_ begins at
  int civ_vfo_ = 0;         // the CI-V VFO the frequencies go to
  std::map<int, SgcMemory> sgc_memories_;  // the SGC-2000's memories as written
};

// What a whole wire told.
std::vector<CatTold> cat_wire_told(CatFamily family, const std::string& wire, const CatFiveByteSet* five = nullptr,
                                   const CatKeyBytes* keys = nullptr, const CatTextSet* text = nullptr,
                                   const CatTenTecSet* tentec = nullptr);

// Whether the family's frequencies (for the VFO it transmits on) and modes are read.
bool cat_family_reads_tuning(CatFamily family);

}  // namespace vesk
