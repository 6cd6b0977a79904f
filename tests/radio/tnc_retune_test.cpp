// The retune for TNC data: golden bytes and pauses of the mode and frequency shift each form of
// radio takes, outside scanning and while scanning (where some radios split their VFOs).
#include "radio/tnc_retune.h"

#include <gtest/gtest.h>

#include <string>

#include "db/scan.h"
#include "radio/drivers/radio_types.h"
#include "radio/radio_hooks.h"
#include "tests/radio/radio_fixture.h"

namespace vesk {
namespace {

// Fixture for the retune cases: it opens the radio's serial role and points the scanning hook at
// its own flag, so each case can pick scanning or not before the retune runs.
class TncRetuneTest : public test::RadioFixture {
 protected:
  TncRetuneTest() {
    open(SERIAL_ROLE_RADIO, 1);
    // The lambda reads the member each time the hook is asked, not a copy taken here, so a later
    // change to `scanning` reaches the next retune.
    radio_hooks().scanning = [this] { return scanning; };
  }
  // Starts false so that a retune before any case sets it sees no scan.
  bool scanning = false;
};

// All radio forms, data modes and scanning states run through one loop over a table, and only the
// three varying inputs change between cases.
TEST_F(TncRetuneTest, ModeAndShiftByRadioFormAndScanning) {
  struct Case {
    // The radio type number given to db_set_radio_type, such as 51 or 143 from the list above the
    // table.
    int type;
    // The TNC data mode given to db_set_tnc_data_mode; 1, 2 and 4 are the three modes the table
    // covers.
    int data_mode;
    // Copied into the fixture's flag before the retune, so the hook answers with this value.
    bool scanning;
    // The expected serial writes: entries of a time in ms followed by bytes in hex, joined by " |
    // "; an entry with no mode command is a case whose retune sends the frequency alone.
    const char* want;
  };
  // Types: Kenwood and its high-speed twin (split while scanning), IC-746 (07 A0 after the shift
  // while scanning), FT-990 (op 85 after it), K505DSP (receive and transmit frequencies), TK-90.
  // Data modes: LSB, FSK, USB-D; the offset +1.5 kHz on 7,102.5 kHz.
  const Case cases[] = {
    {51, 1, false, "0 4D 44 31 3B | 50 46 41 30 30 30 30 37 31 30 34 30 30 30 3B"},
    {51, 1, true, "0 4D 44 31 3B | 50 46 52 31 3B | 150 46 54 30 3B | 250 4D 44 31 3B | 800 46 52 30 3B | 900 46 54 31 3B | 1000 46 41 30 30 30 30 37 31 30 34 30 30 30 3B | 1100 46 42 30 30 30 30 37 31 30 34 30 30 30 3B | 1700 46 52 30 3B | 1800 46 54 31 3B"},
    {51, 4, false, "0 4D 44 36 3B | 50 46 41 30 30 30 30 37 31 30 34 30 30 30 3B"},
    {51, 4, true, "0 4D 44 36 3B | 50 46 52 31 3B | 150 46 54 30 3B | 250 4D 44 36 3B | 800 46 52 30 3B | 900 46 54 31 3B | 1000 46 41 30 30 30 30 37 31 30 34 30 30 30 3B | 1100 46 42 30 30 30 30 37 31 30 34 30 30 30 3B | 1700 46 52 30 3B | 1800 46 54 31 3B"},
    {51, 2, false, "0 46 41 30 30 30 30 37 31 30 34 30 30 30 3B"},
    {51, 2, true, "0 46 41 30 30 30 30 37 31 30 34 30 30 30 3B | 100 46 42 30 30 30 30 37 31 30 34 30 30 30 3B | 700 46 52 30 3B | 800 46 54 31 3B"},
    {55, 1, false, "0 4D 44 31 3B | 50 46 41 30 30 30 30 37 31 30 34 30 30 30 3B"},
    {55, 1, true, "0 4D 44 31 3B | 50 46 52 31 3B | 150 46 54 30 3B | 250 4D 44 31 3B | 800 46 52 30 3B | 900 46 54 31 3B | 1000 46 41 30 30 30 30 37 31 30 34 30 30 30 3B | 1100 46 42 30 30 30 30 37 31 30 34 30 30 30 3B | 1700 46 52 30 3B | 1800 46 54 31 3B"},
    {55, 4, false, "0 4D 44 36 3B | 50 46 41 30 30 30 30 37 31 30 34 30 30 30 3B"},
    {55, 4, true, "0 4D 44 36 3B | 50 46 52 31 3B | 150 46 54 30 3B | 250 4D 44 36 3B | 800 46 52 30 3B | 900 46 54 31 3B | 1000 46 41 30 30 30 30 37 31 30 34 30 30 30 3B | 1100 46 42 30 30 30 30 37 31 30 34 30 30 30 3B | 1700 46 52 30 3B | 1800 46 54 31 3B"},
    {55, 2, false, "0 46 41 30 30 30 30 37 31 30 34 30 30 30 3B"},
    {55, 2, true, "0 46 41 30 30 30 30 37 31 30 34 30 30 30 3B | 100 46 42 30 30 30 30 37 31 30 34 30 30 30 3B | 700 46 52 30 3B | 800 46 54 31 3B"},
    {19, 1, false, "0 FE FE 56 E0 06 00 FD | 50 FE FE 56 E0 05 00 40 10 07 00 FD"},
    {19, 1, true, "0 FE FE 56 E0 06 00 FD | 50 FE FE 56 E0 05 00 40 10 07 00 FD | 150 FE FE 56 E0 07 A0 FD"},
    {19, 4, false, "0 FE FE 56 E0 06 04 FD | 50 FE FE 56 E0 05 00 40 10 07 00 FD"},
    {19, 4, true, "0 FE FE 56 E0 06 04 FD | 50 FE FE 56 E0 05 00 40 10 07 00 FD | 150 FE FE 56 E0 07 A0 FD"},
    {19, 2, false, "0 FE FE 56 E0 05 00 40 10 07 00 FD"},
    {19, 2, true, "0 FE FE 56 E0 05 00 40 10 07 00 FD | 100 FE FE 56 E0 07 A0 FD"},
    {78, 1, false, "0 00 00 00 00 0C | 50 00 04 71 00 0A"},
    {78, 1, true, "0 00 00 00 00 0C | 50 00 04 71 00 0A | 150 00 00 00 00 85"},
    {78, 4, false, "0 00 04 71 00 0A"},
    {78, 4, true, "0 00 04 71 00 0A | 100 00 00 00 00 85"},
    {78, 2, false, "0 00 04 71 00 0A"},
    {78, 2, true, "0 00 04 71 00 0A | 100 00 00 00 00 85"},
    {49, 1, false, "0 02 42 02 03 | 0 02 4D 05 03 | 0 02 52 4A F2 7B B2 03 | 0 02 54 4A F2 7B B2 03"},
    {49, 1, true, "0 02 42 02 03 | 0 02 4D 05 03 | 0 02 52 4A F2 7B B2 03 | 100 02 54 4A F2 7B B2 03"},
    {49, 4, false, "0 02 52 4A F2 7B B2 03 | 0 02 54 4A F2 7B B2 03"},
    {49, 4, true, "0 02 52 4A F2 7B B2 03 | 100 02 54 4A F2 7B B2 03"},
    {49, 2, false, "0 02 52 4A F2 7B B2 03 | 0 02 54 4A F2 7B B2 03"},
    {49, 2, true, "0 02 52 4A F2 7B B2 03 | 100 02 54 4A F2 7B B2 03"},
    {143, 1, false, "0 4D 44 31 0D | 50 46 41 30 30 30 30 37 31 30 34 30 30 30 0D"},
    {143, 1, true, "0 4D 44 31 0D | 50 46 41 30 30 30 30 37 31 30 34 30 30 30 0D"},
    {143, 4, false, "0 4D 44 34 0D | 50 46 41 30 30 30 30 37 31 30 34 30 30 30 0D"},
    {143, 4, true, "0 4D 44 34 0D | 50 46 41 30 30 30 30 37 31 30 34 30 30 30 0D"},
    {143, 2, false, "0 46 41 30 30 30 30 37 31 30 34 30 30 30 0D"},
    {143, 2, true, "0 46 41 30 30 30 30 37 31 30 34 30 30 30 0D"},
  };
  // The frequency and offset are set once and shared by every case. With these three settings the
  // expected tuning is 7,102,500 Hz plus 1.5 kHz, which is 7,104,000 Hz.
  db_set_current_rx_freq(7102500);
  db_set_freq_offset_khz(1.5);
  db_set_freq_offset_add(1);
  // Each case reuses the same fixture and port, so the case's settings must all be written before
  // its retune call.
  for (const Case& c : cases) {
    db_set_radio_type(c.type);
    db_set_tnc_data_mode(c.data_mode);
    // Must be set before the call, because the retune reads scanning through the hook while it
    // runs.
    scanning = c.scanning;
    // 3000 is later than the last time in any expected string (1800). The streamed text names the
    // failing case, since every case runs inside this one test.
    EXPECT_EQ(writes_of([] { radio_tnc_retune(SerialLane::here()); }, 3000), c.want)
        << "type " << c.type << " data mode " << c.data_mode << " scanning " << c.scanning;
  }
}

}  // namespace
}  // namespace vesk
