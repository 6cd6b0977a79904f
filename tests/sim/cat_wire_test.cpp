// The CAT decoders read a wire in the pieces it was written in: any split gives what the whole
// wire gives.
#include "sim/cat_wire.h"
#include "sim/air_wire.h"

#include <gtest/gtest.h>

#include "db/options.h"
#include "platform/station.h"
#include "radio/drivers/radio_types.h"
#include "radio/makes/alinco_skanti/alinco_skanti.h"
#include "radio/makes/framed/framed_binary.h"
#include "radio/makes/harris/harris.h"
#include "radio/makes/icom/icom_marine.h"
#include "radio/makes/text/channel_radios.h"
#include "radio/makes/tentec/tentec.h"
#include "tests/support/child_process.h"

#include <string>
#include <vector>

namespace vesk {
namespace {

// The bytes of the driver's own commands, in order.
std::string sent(const std::vector<CatCommand>& commands) {
  std::string out;
  for (const CatCommand& c : commands) out += c.text();
  return out;
}
CatCommand words(char letter, TuningSide side, uint32_t hz, int mode) {
  return tentec_tuning_command(letter, tentec_tuning_words(side, hz, mode));
}
CatCommand sea235(int rx_hz, int tx_hz, int mode) {
  ChannelRecord ch{};
  ch.rx_freq_hz = rx_hz, ch.tx_freq_hz = tx_hz, ch.rx_mode = ch.tx_mode = mode;
  CatCommand c;
  sea235_tune(ch, c);
  return c;
}
ChannelRecord tt516_channel() {
  ChannelRecord ch{};
  ch.number = 2, ch.in_use = 1;
  ch.rx_freq_hz = 7102500, ch.rx_mode = MODE_USB;
  ch.tx_freq_hz = 7200000, ch.tx_mode = MODE_LSB;
  return ch;
}

std::string text_of(const std::vector<CatTold>& told) {
  std::string out;
  for (const CatTold& t : told)
    out += std::to_string(t.kind) + "@" + std::to_string(t.at) + ":" + std::to_string(t.vfo) + ":" +
           std::to_string(t.hz) + ":" + t.mode + " ";
  return out;
}

TEST(CatWire, AWireSplitAnywhereReadsAsTheWholeWire) {
  const struct {
    CatFamily family;
    std::string wire;
    const char* whole;  // what the whole wire tells
    const CatFiveByteSet* five = nullptr;
    const CatKeyBytes* keys = nullptr;
    const CatTextSet* text = nullptr;
    const CatTenTecSet* tentec = nullptr;
  } cases[] = {
      {CatFamily::Kenwood, "ID;FA00007000000;FT1;FB00010145000;MD2;TX;RX;FR1;",
       "0@0:0:0: 1@3:0:7000000: 2@17:1:0: 1@21:1:10145000: 3@35:0:0:USB 4@39:0:0: 5@42:0:0: 7@45:0:0: 6@45:1:0: "},
      {CatFamily::IcomCiv,
       std::string("\xFE\xFE\x70\xE0\x07\x01\xFD\xFE\xFE\x70\xE0\x05\x00\x00\x10\x07\x00\xFD"
                   "\xFE\xFE\x70\xE0\x06\x01\xFD\xFE\xFE\x70\xE0\x1C\x00\x01\xFD",
                   33),
       "6@0:1:0: 1@7:1:7100000: 3@18:1:0:USB 4@25:0:0: "},
      {CatFamily::IcomCiv, std::string("\xFE\xFE\x70\xE0\x0F\x01\xFD\xFE\xFE\x70\xE0\x07\xD0\xFD", 14),
       "7@0:1:0: 6@7:0:0: "},
      {CatFamily::IcomCiv, std::string("\xFE\xFE\x04\xE0\x05\x00\x00\x10\x07\xFD", 10), "1@0:0:7100000: "},
      // The FT-817: 7.1 MHz, USB, split on, key, unkey, split off.
      {CatFamily::YaesuFiveByte,
       std::string("\x00\x71\x00\x00\x01\x01\x00\x00\x00\x07\x00\x00\x00\x00\x02\x00\x00\x00\x00\x08"
                   "\x00\x00\x00\x00\x88\x00\x00\x00\x00\x82",
                   30),
       "1@0:0:7100000: 3@5:0:0:USB 7@10:1:0: 4@15:0:0: 5@20:0:0: 7@25:0:0: ", cat_five_byte_set(67)},
      // The FT-1000MP (form A): 14.109 MHz on VFO A, 7.1025 MHz on B, VFO B's USB, split on, key.
      {CatFamily::YaesuFiveByte,
       std::string("\x00\x09\x41\x01\x0A\x50\x02\x71\x00\x8A\x00\x00\x00\x81\x0C\x00\x00\x00\x01\x01"
                   "\x00\x00\x00\x01\x0F",
                   25),
       "1@0:0:14109000: 1@5:1:7102500: 3@10:1:0:USB 7@15:1:0: 4@20:0:0: ", cat_five_byte_set(79)},
      // The VR-5000 (form C, its opcode first): 14.109 MHz, AM.
      {CatFamily::YaesuFiveByte, std::string("\x01\x01\x41\x09\x00\x07\x04\x21\x00\x00", 10),
       "1@0:0:14109000: 3@5:0:0:AM ", cat_five_byte_set(86)},
      {CatFamily::TenTec, std::string("*A\x00\x6C\x56\x60\r*M11\rQ1\rQ0\r", 19),
       "1@0:0:7100000: 3@7:0:0:USB 4@12:0:0: 5@15:0:0: "},
      {CatFamily::IcomMarine, "$PICOA,90,02,TRX,TX\r\n$PICOA,90,02,TRX,RX\r\n", "4@0:0:0: 5@20:0:0: "},
      {CatFamily::KenwoodTk, "RC;FA00007100000;MD1;TX;RX;", "1@3:0:7100000: 3@17:0:0:LSB 4@21:0:0: 5@24:0:0: "},
      {CatFamily::KenwoodTk, "FA00007100000\rMD2\rTX\rRX\r", "1@0:0:7100000: 3@14:0:0:USB 4@18:0:0: 5@21:0:0: "},
      {CatFamily::Jrc, "H1\rF0007100000A\rD3\rX1\rX0\r", "1@3:0:7100000: 3@16:0:0:LSB 4@19:0:0: 5@22:0:0: "},
      // The TT-586 keys by 16 00 01 and unkeys by 16 00 02; 1C 00 01 is not its key.
      {CatFamily::IcomCiv,
       std::string("\xFE\xFE\x2C\xE0\x05\x00\x00\x10\x07\xFD\xFE\xFE\x2C\xE0\x1C\x00\x01\xFD"
                   "\xFE\xFE\x2C\xE0\x16\x00\x01\xFD\xFE\xFE\x2C\xE0\x16\x00\x02\xFD",
                   34),
       "1@0:0:7100000: 4@18:0:0: 5@26:0:0: ", nullptr, cat_key_bytes(108)},
      // The SGC-2000: memory 3 written (7.1025 MHz, 7.2 MHz, USB, split), tuned to 7.1025 MHz
      // LSB, keyed and unkeyed by the one frame, memory 3 selected.
      {CatFamily::Sgc,
       std::string("\x0A\x84\x03\x00\x25\x10\x07\x00\x20\x07\x45\x2F\x08\x85\x25\x10\x07\x25\x10\x07"
                   "\x61\x5E\x01\x93\x93\x01\x93\x93\x03\x81\x03\x00\x84",
                   33),
       "1@12:0:7102500: 1@12:1:7102500: 7@12:1:0: 3@12:0:0:LSB 4@22:0:0: 5@25:0:0: "
       "1@28:0:7102500: 1@28:1:7200000: 7@28:1:0: 3@28:0:0:USB "},
      // Text sets read by the sets the drivers write by: two commands in one frame (XK2100), a
      // sentence with a checksum and transmit frequency (Icom marine), a frequency in tens of
      // hertz (RF-5022), texts that carry their own end (SDR-1000), a mode text that serves two
      // modes (Codan).
      {CatFamily::TextSet, "\nI2,F7102500\r\nX1\r\nX0\r", "3@0:0:0:USB 1@0:0:7102500: 4@13:0:0: 5@17:0:0: ", nullptr, cat_key_bytes(109), sim_text_set(109)},
      {CatFamily::TextSet,
       "$PICOA,90,01,RXF,007.100000*12\r\n$PICOA,90,01,MODE,USB\r\n$PICOA,90,01,TXF,007.200000\r\n"
       "$PICOA,90,01,TRX,TX\r\n$PICOA,90,01,TRX,RX\r\n",
       "1@0:0:7100000: 7@0:1:0: 3@32:0:0:USB 1@55:1:7200000: 7@55:1:0: 4@84:0:0: 5@105:0:0: ", nullptr, cat_key_bytes(42), sim_text_set(42)},
      {CatFamily::TextSet, "RXF 0710250\rTXF 0720000\rMODE US\rK On\rK Off\r", "1@0:0:7102500: 7@0:1:0: 1@12:1:7200000: 7@12:1:0: 3@24:0:0:USB 4@32:0:0: 5@37:0:0: ", nullptr, cat_key_bytes(100),
       sim_text_set(100)},
      {CatFamily::TextSet, "FA00007100000;ZZMD01;TX;RX;", "1@0:0:7100000: 3@14:0:0:USB 4@21:0:0: 5@24:0:0: ", nullptr, cat_key_bytes(101), sim_text_set(101)},
      {CatFamily::TextSet, "freq 7100\rmode lsb\rptt on voice\rptt off\r", "1@0:0:7100000: 3@10:0:0:LSB/CW 4@19:0:0: 5@32:0:0: ", nullptr, cat_key_bytes(2),
       sim_text_set(2)},
      // The Ten-Tec sets, from their drivers' own builders. TT-538: both VFOs (7,100,941 Hz is
      // 00 6C 56 0D, a CR among its bytes) and the mode pair.
      {CatFamily::TenTec,
       sent({tentec_freq('A', 7100941), tentec_freq('B', 7200000),
             tentec_mode_pair(TenTecModeTable::Tt516, MODE_USB, MODE_LSB)}),
       "1@0:0:7100941: 1@7:1:7200000: 3@14:0:0:USB 3@14:1:0:LSB ", nullptr, nullptr, nullptr, cat_tentec_set(103)},
      // TT-588 remote port: its CW is "5", its mode pair after "*C1A"; keyed and unkeyed.
      {CatFamily::TenTec,
       sent({tentec_freq('A', 7100941)}) + sent(tt588_remote_mode_pair(MODE_CW, MODE_USB)) + "*1\r*0\r",
       "1@0:0:7100941: 3@13:0:0:CW 3@13:1:0:USB 4@18:0:0: 5@21:0:0: ", nullptr, nullptr, nullptr, cat_tentec_set(152)},
      // TT-516: memory 3 written and recalled, memory 5 (never written) recalled, keyed.
      {CatFamily::TenTec, sent({tt516_memory_frame(tt516_channel()), tentec_cmd("*R", {3}), tentec_cmd("*R", {5})}) +
                              "#1\r#0\r",
       "1@23:0:7102500: 1@23:1:7200000: 7@23:1:0: 3@23:0:0:USB 3@23:1:0:LSB 8@27:4:0: 4@31:0:0: 5@34:0:0: ", nullptr,
       nullptr, nullptr, cat_tentec_set(102)},
      // TT-550: receive words before the mode they were computed for (read when it comes), then
      // the transmit words; keyed.
      {CatFamily::TenTec,
       sent({words('N', TuningSide::Tt550Rx, 14100000, MODE_USB), CatCommand{}.put("M13\r"),
             words('T', TuningSide::Tt550Tx, 14100500, MODE_CW)}) + "Q1\rQ0\r",
       "3@8:0:0:USB 1@8:0:14100000: 3@8:1:0:CW 1@12:1:14100500: 4@20:0:0: 5@23:0:0: ", nullptr, nullptr, nullptr,
       cat_tentec_set(104)},
      // RX-320: its mode, then its receive words (an offset of its own).
      {CatFamily::TenTec, sent({CatCommand{}.put("M2\r"), words('N', TuningSide::Rx320Rx, 7100000, MODE_LSB)}),
       "3@0:0:0:LSB 1@3:0:7100000: ", nullptr, nullptr, nullptr, cat_tentec_set(117)},
      // TT-585: a frequency and a mode keyed one key at a time; FSK is "X" then "P".
      {CatFamily::TenTec, tt585_freq_keys(7102500) + tt585_mode_key(MODE_USB) + "XP",
       "1@0:0:7102500: 3@9:0:0:USB 3@10:0:0: ", nullptr, nullptr, nullptr, cat_tentec_set(107)},
      // DX-77T: its VFO pair, the frequency on VFO A and B, a mode.
      {CatFamily::TextSet, sent({dx77t_text("AL1A1"), dx77t_freq('A', 7102500), dx77t_freq('B', 7102500), dx77t_text("AL2G1")}),
       "1@6:0:7102500: 3@32:0:0:USB ", nullptr, nullptr, sim_text_set(3)},
      // Skanti 8250: its set-up's one-byte commands, then receive and transmit frequencies with a
      // mute byte between.
      {CatFamily::TextSet, "\x01\x02lKXB:" + skanti_freq_field(7102500) + "l;" + skanti_freq_field(7102500),
       "1@6:0:7102500: 7@6:1:0: 1@15:1:7102500: 7@15:1:0: ", nullptr, nullptr, sim_text_set(126)},
      // PCR-1000: 7,102,500 Hz CW (its mode digits after the frequency's), a volume.
      {CatFamily::TextSet, sent({pcr_freq_mode(7102500, MODE_CW), pcr_hex("J40", 0x7F)}), "3@0:0:0:CW 1@0:0:7102500: ",
       nullptr, nullptr, sim_text_set(112)},
      // SEA 235: receive and transmit frequencies and the mode in one sentence.
      {CatFamily::TextSet, sent({sea235(7102500, 7200000, MODE_USB), sea235(7102500, 7102500, MODE_CW)}),
       "1@0:0:7102500: 1@0:1:7200000: 7@0:1:0: 3@0:0:0:USB 1@37:0:7102500: 1@37:1:7102500: 7@37:1:0: 3@37:0:0:LSB/CW/FM/AM ",
       nullptr, nullptr, sim_text_set(153)},
      // RF-350 ALK: a poll letter before a mode, the frequency, memory channel 5, keyed, a memory
      // record (its "U" no unkey, its frequency not read), unkeyed by a letter of its own.
      {CatFamily::TextSet,
       "KM1\n" + rf350alk_freq_text(7102500) + "\nC05\nK\n" + rf350alk_memory_record(tt516_channel()) + "\nU,0\n",
       "4@0:0:0: 3@1:0:0:USB 1@4:0:7102500: 8@13:5:0: 4@17:0:0: 5@32:0:0: ", nullptr, cat_key_bytes(97), sim_text_set(97)},
      // HF90M: its memory load (channel 2 written), channel 2 selected, then channel 4 (not written).
      {CatFamily::Hf90m, "L1808\r\n" + sent({hf90m_memory_record(tt516_channel())}) + ":00000001FF\r\nC03\r\nC05\r\n",
       "1@49:0:7102500: 1@49:1:7200000: 7@49:1:0: 3@49:0:0:USB 8@54:4:0: "},
      // Kachina 505DSP: receive and transmit words, USB, keyed and unkeyed.
      {CatFamily::Kachina,
       sent({kachina_freq('R', 7102500), kachina_freq('T', 7200000), kachina_frame('M', {kachina_mode_byte(MODE_USB)}),
             kachina_frame('x', {1}), kachina_frame('x', {0})}),
       "1@0:0:7102500: 1@7:1:7200000: 7@7:1:0: 3@14:0:0:USB 4@18:0:0: 5@22:0:0: ", nullptr, cat_key_bytes(49)},
      // MICOM: a frequency, a sideband, channel 4, keyed and unkeyed.
      {CatFamily::Micom,
       sent({micom_frame(0x05, {0x00, 0x00, 0x6C, 0x60, 0x24}), micom_frame(0x03, {0x00, micom_sideband(MODE_USB)}),
             micom_frame(0x01, {0x00, 0x00, 4}), micom_frame(0x13, {}), micom_frame(0x14, {})}),
       "1@0:0:7102500: 3@11:0:0:USB/CW/FM/AM 8@19:4:0: 4@28:0:0: 5@34:0:0: ", nullptr, cat_key_bytes(59)},
      // WJCSMA: CI-V frames of its own address.
      {CatFamily::IcomCiv, sent({wjcsma_freq(7102500), wjcsma_frame(0x01, {0x01, 0x03})}), "1@0:0:7102500: 3@11:0:0:USB "},
      // LCR-2000.
      {CatFamily::TextSet, sent({lcr_freq(7102500), lcr_text("MU")}), "1@0:0:7102500: 3@14:0:0:USB ", nullptr, nullptr,
       sim_text_set(145)},
      // RF-590: the frequency's four pairs of digits (read once all are told), then LSB.
      {CatFamily::Rf590,
       sent({rf590_frame(0xC1, 0x07), rf590_frame(0xC3, 0x10), rf590_frame(0xC5, 0x25), rf590_frame(0xC7, 0x00),
             rf590_frame(0xC9, static_cast<uint8_t>(rf590_mode_value(MODE_LSB)))}),
       "1@30:0:7102500: 3@40:0:0:LSB "},
      // RF3200: its channel 7.
      {CatFamily::TextSet, sent({harris_text(rf3200_channel_text(7))}), "8@0:7:0: ", nullptr, nullptr,
       sim_text_set(154)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(cat_wire_told(c.family, c.wire, c.five, c.keys, c.text, c.tentec)), c.whole)
        << static_cast<int>(c.family);
    for (std::size_t cut = 1; cut < c.wire.size(); ++cut) {
      CatWireReader reader(c.family, c.five, c.keys, c.text, c.tentec);
      std::vector<CatTold> told = reader.read(c.wire.substr(0, cut));
      for (const CatTold& t : reader.read(c.wire.substr(cut))) told.push_back(t);
      EXPECT_EQ(text_of(told), c.whole) << static_cast<int>(c.family) << " cut at " << cut;
    }
  }
}

// Every radio type that takes commands has its key, frequency and mode read from its wire, but
// these, which a run names as unwatched with the reason: the AR7030 (its tuning word is coarser
// than a hertz), the generic radio and the plug-in library (their bytes are the operator's file's).
TEST(CatWire, OnlyTheTypesNotReadAreNamedUnwatched) {
  test::TempDir dir;
  Station station(dir.path());
  StationScope scope(station);
  std::string named;
  for (int type = 0; type < radio_type_count(); ++type) {
    db_set_radio_type(type);
    const std::string unwatched = sim_unwatched(sim_installation());
    if (!unwatched.empty()) named += unwatched.substr(unwatched.find('(')) + "\n";
  }
  EXPECT_EQ(named,
            "(128): its frequency and mode not read from its wire (its tuning word steps 2.66 Hz, too coarse to give "
            "back the hertz it was told)\n"
            "(135): its frequency and mode not read from its wire (its commands are its command file's own)\n"
            "(136): its key, frequency and mode not read from its wire (its commands are its plug-in library's own)\n");
}

}  // namespace
}  // namespace vesk
