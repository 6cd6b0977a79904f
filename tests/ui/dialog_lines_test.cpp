// The options dialog's lines run by mmi-run on a station folder: each field is checked as the
// dialog's OK checks it, a refused value changes nothing, and what is stored is still there
// when the folder is opened again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "db/database.h"
#include "db/options.h"
#include "platform/station.h"
#include "radio/drivers/radio_types.h"
#include "tests/support/child_process.h"
#include "tests/support/net.h"

namespace vesk {
namespace {

using test::ChildProcess;

// mmi-run's output for `lines`; its exit status is 1 when a line was refused, else 0.
std::string mmi_run(const std::string& dir, const std::string& lines, bool refused = false) {
  ChildProcess p({test::program_path("tools/mmi-run"), "--dir", dir}, lines);
  EXPECT_EQ(p.wait(20000), refused ? 1 : 0) << lines << p.output();
  return p.output();
}
bool refusal(const std::string& reply) {
  return reply.find("REFUSED") != std::string::npos || reply.find("USAGE") != std::string::npos;
}

TEST(DialogLines, OptionsFieldsAreCheckedStoredAndKept) {
  test::TempDir dir;
  const std::string reserved = std::to_string(kRadioTypesReserved[0]);
  const struct {
    std::string line, reply;
  } cases[] = {
      {"@OPTIONS PTT DTR", "[DIALOG: OPTIONS PTT DTR STORED]"},
      {"@OPTIONS PTT BOTH", "[DIALOG: OPTIONS REFUSED: PTT takes NONE, RTS, DTR or RTS DTR (both lines)]"},
      {"@OPTIONS PTT DTR RTS", "[DIALOG: OPTIONS REFUSED: PTT takes NONE, RTS, DTR or RTS DTR (both lines)]"},
      {"@OPTIONS HOSTADDRESS 1.2.3.4.5", "[DIALOG: OPTIONS REFUSED: HOSTADDRESS 1.2.3.4.5 is no IPv4 address"},
      {"@OPTIONS HOSTADDRESS 1.2..4", "[DIALOG: OPTIONS REFUSED: HOSTADDRESS 1.2..4 is no IPv4 address"},
      {"@OPTIONS RADIO 1", "[DIALOG: OPTIONS RADIO 1 STORED]"},  // GENERIC ICOM, typeable only
      {"@OPTIONS RADIO " + reserved, "[DIALOG: OPTIONS REFUSED: RADIO " + reserved + " is no radio type"},
      {"@OPTIONS RADIOPORT 17", "[DIALOG: OPTIONS REFUSED: Radio 1 Comm Port: enter a number from 1 to 16.]"},
      {"@OPTIONS TXAL 150", "[DIALOG: OPTIONS REFUSED: TXAL 150: a level from 0 to 100 (percent of full scale)]"},
      {"@OPTIONS RXAL -1", "[DIALOG: OPTIONS REFUSED: RXAL -1: a level from 0 to 100"},
      {"@OPTIONS BAUD 12345", "[DIALOG: OPTIONS REFUSED: Baud Rate: a rate the serial port takes"},
      {"@OPTIONS RXAL 40", "[DIALOG: OPTIONS RXAL 40 STORED]"},
      {"@OPTIONS BAUD 4800", "[DIALOG: OPTIONS BAUD 4800 STORED]"},  // a new station's framing: the radio's own
      {"@OPTIONS BAUD fast", "[DIALOG: OPTIONS REFUSED: Baud Rate: enter a number"},
      {"@OPTIONS SOUNDIN 9999", "[DIALOG: OPTIONS REFUSED: SOUNDIN 9999 is no sound device"},
      {"@OPTIONS SOUNDIN alsa:plughw:CARD=Radio,DEV=0", "[DIALOG: OPTIONS SOUNDIN alsa:plughw:CARD=Radio,DEV=0 STORED]"},
      {"@OPTIONS SOUNDOUT pulse", "[DIALOG: OPTIONS SOUNDOUT pulse STORED]"},
      {"@OPTIONS EMULATION OFF", "[DIALOG: OPTIONS EMULATION OFF STORED]"},
      {"@OPTIONS EMAIL maybe", "[DIALOG: OPTIONS REFUSED: EMAIL takes ON or OFF (1 or 0)]"},
      {"@OPTIONS EMAIL OFF", "[DIALOG: OPTIONS EMAIL OFF STORED]"},
      {"@OPTIONS \"Sounding Period\" 0", "[DIALOG: OPTIONS REFUSED: Sounding Period: enter a number from 1 to 300.]"},
      {"@OPTIONS \"listen time\" 20", "[DIALOG: OPTIONS listen time 20 STORED]"},
      {"@OPTIONS \"Max frame time\" 12", "[DIALOG: OPTIONS Max frame time 12 STORED]"},  // DTM's; DBM's is "Max Frame time"
      {"@OPTIONS NOSUCH 1", "[DIALOG: OPTIONS REFUSED: no field NOSUCH"},
      {"@OPTIONS RADIO", "[DIALOG: USAGE @OPTIONS"},
  };
  for (const auto& c : cases)
    EXPECT_NE(mmi_run(dir.path(), c.line + "\n", refusal(c.reply)).find(c.reply), std::string::npos) << c.line;
  const std::string listed = mmi_run(dir.path(), "@OPTIONS\n");
  for (const char* kept : {"[DIALOG: OPTIONS RADIO GENERIC ICOM (1)]", "[DIALOG: OPTIONS PTT DTR]",
                           "[DIALOG: OPTIONS RXAL 40]", "[DIALOG: OPTIONS TXAL 10]", "[DIALOG: OPTIONS BAUD 4800]",
                           "[DIALOG: OPTIONS SOUNDIN alsa:plughw:CARD=Radio,DEV=0]", "[DIALOG: OPTIONS SOUNDOUT alsa:pulse]",
                           "[DIALOG: OPTIONS EMULATION OFF]", "[DIALOG: OPTIONS EMAIL OFF]", "[DIALOG: OPTIONS \"Listen time\" 20]",
                           "[DIALOG: OPTIONS \"Max frame time\" 12]", "[DIALOG: OPTIONS \"Max Frame time\" 10]",
                           "[DIALOG: OPTIONS \"Sounding Period\" 60]"})
    EXPECT_NE(listed.find(kept), std::string::npos) << kept << "\n" << listed;
}

// Options set offline, as a new station folder is set up before PORTS.MAP exists, open nothing:
// no serial port for the radio or the emulation (port 1 was opened at its default device and
// its lines cleared), no sound device, and no host or mail port listening for the run; each is
// stored, and the station applies it at its start.
TEST(DialogLines, OptionsSetOfflineOpenNoDeviceOrPort) {
  test::TempDir dir;
  const std::string port = std::to_string(test::free_tcp_port());
  const std::string out =
      mmi_run(dir.path(), "@OPTIONS RADIO KENWOOD\n@OPTIONS PTT RTS\n@OPTIONS BAUD 9600\n@OPTIONS EMULATION 2\n"
                          "@OPTIONS SOUNDOUT alsa:plughw:CARD=Radio,DEV=0\n@OPTIONS HOSTPORT " + port + "\n@OPTIONS HOSTENABLED ON\n"
                          "@OPTIONS EMAIL ON\n@OPTIONS \"Freq. Offset Khz.\" 0.5\n@OPTIONS TXAL 20\n@OPTIONS\n");
  for (const char* opened : {"Radio Setup", "Serial Port", "SOUNDCARD", "TCP/IP", "SMTP", "POP3"})
    EXPECT_EQ(out.find(opened), std::string::npos) << opened << "\n" << out;
  for (const std::string& kept : std::vector<std::string>{"OPTIONS RADIO KENWOOD (51)]", "OPTIONS PTT RTS]", "OPTIONS BAUD 9600]", "OPTIONS EMULATION 2]",
                                 "OPTIONS SOUNDOUT alsa:plughw:CARD=Radio,DEV=0]", "OPTIONS HOSTPORT " + port + "]", "OPTIONS HOSTENABLED ON]",
                                 "OPTIONS EMAIL ON]", "OPTIONS \"Freq. Offset Khz.\" \"0.50\"]", "OPTIONS TXAL 20]"})
    EXPECT_NE(out.find("[DIALOG: " + kept), std::string::npos) << kept << "\n" << out;
}

// What the listing shows of a field is what the field takes back: each PTT form, set, is
// listed as it was typed, and the listed line, run again, is stored.
TEST(DialogLines, ListedPttIsTakenBack) {
  test::TempDir dir;
  for (const std::string& ptt : std::vector<std::string>{"RTS DTR", "NONE", "RTS", "DTR"}) {
    SCOPED_TRACE(ptt);
    EXPECT_NE(mmi_run(dir.path(), "@OPTIONS PTT " + ptt + "\n").find("[DIALOG: OPTIONS PTT " + ptt + " STORED]"),
              std::string::npos);
    const std::string listed = mmi_run(dir.path(), "@OPTIONS\n");
    const std::size_t at = listed.find("[DIALOG: OPTIONS PTT ");
    ASSERT_NE(at, std::string::npos) << listed;
    const std::string line = listed.substr(at + 9, listed.find(']', at) - at - 9);
    EXPECT_EQ(line, "OPTIONS PTT " + ptt);
    EXPECT_NE(mmi_run(dir.path(), "@" + line + "\n").find("[DIALOG: " + line + " STORED]"), std::string::npos);
  }
}

// A line keys the transmitter or mutes the receiver, not both: the second use is refused with a
// line, whichever comes second, and what was stored stays; a pair an older file holds leaves the
// other fields free to change.
TEST(DialogLines, ALineKeysOrMutesNotBoth) {
  test::TempDir dir;
  const struct {
    std::string line, reply;
  } cases[] = {
      {"@OPTIONS PTT RTS", "[DIALOG: OPTIONS PTT RTS STORED]"},
      {"@OPTIONS \"Use RTS for Mute\" 1",
       "[DIALOG: OPTIONS REFUSED: RTS cannot both key the transmitter (Use RTS for PTT) and mute the receiver (Use "
       "RTS for Mute): a line has one use.]"},
      {"@OPTIONS \"Use DTR for Mute\" 1", "STORED]"},
      {"@OPTIONS PTT DTR", "[DIALOG: OPTIONS REFUSED: DTR cannot both key the transmitter"},
      {"@OPTIONS \"Use DTR for PTT\" 1", "[DIALOG: OPTIONS REFUSED: DTR cannot both key the transmitter"},
  };
  for (const auto& c : cases)
    EXPECT_NE(mmi_run(dir.path(), c.line + "\n", refusal(c.reply)).find(c.reply), std::string::npos) << c.line;
  const std::string listed = mmi_run(dir.path(), "@OPTIONS\n");
  for (const char* kept : {"[DIALOG: OPTIONS PTT RTS]", "[DIALOG: OPTIONS \"Use RTS for Mute\" 0]",
                           "[DIALOG: OPTIONS \"Use DTR for Mute\" 1]", "[DIALOG: OPTIONS \"Use DTR for PTT\" 0]"})
    EXPECT_NE(listed.find(kept), std::string::npos) << kept << "\n" << listed;
  {
    Station st(dir.path(), std::make_unique<SimClock>());
    StationScope scope(st);
    db_open();
    db_set_rts_mute(1);  // as an older file may hold it
    ASSERT_EQ(db_save(), 1);
  }
  EXPECT_NE(mmi_run(dir.path(), "@OPTIONS TXAL 20\n").find("[DIALOG: OPTIONS TXAL 20 STORED]"), std::string::npos);
}

// The listing's lines without their stamps.
std::string options_listing(const std::string& dir) {
  std::istringstream out(mmi_run(dir, "@OPTIONS\n"));
  std::string listing;
  for (std::string line; std::getline(out, line);)
    if (const std::size_t at = line.find("[DIALOG: OPTIONS "); at != std::string::npos) listing += line.substr(at) + "\n";
  return listing;
}

// A device text that no list names is refused with the texts allowed, and nothing is stored in
// its place.
TEST(DialogLines, UnknownDeviceTextsAreRefused) {
  test::TempDir dir;
  const std::string before = options_listing(dir.path());
  const struct {
    std::string line, reply;
  } cases[] = {
      {"@OPTIONS \"ATU Type\" LDG", "ATU Type: LDG is none of NONE, RADIO CAT, AT200PC, Z100, SteppIR, LDG PRO, RS232_LINES.]"},
      {"@OPTIONS \"ATU Type\" LDGPRO", "ATU Type: LDGPRO is none of NONE,"},
      {"@OPTIONS \"ATU Type\" AT-200PC", "ATU Type: AT-200PC is none of NONE,"},
      {"@OPTIONS \"ANT Switch Type\" LDG", "ANT Switch Type: LDG is none of NONE, RADIO CAT, LDG_DTS4,"},
      {"@OPTIONS \"TNC Type\" NONE", "TNC Type: NONE is none of KAME, KAMPLUS, KAMXL,"},
      {"@OPTIONS \"TNC Type\" KAM", "TNC Type: KAM is none of KAME,"},
      {"@OPTIONS \"TNC Baud\" 1234", "TNC Baud: 1234 is none of 9600, 12000,"},
      {"@OPTIONS \"TNC Handshake\" RTS", "TNC Handshake: RTS is none of NONE, CTS/RTS,"},
      {"@OPTIONS \"TNC Mode\" AM", "TNC Mode: AM is none of USB,"},
      // The TNC retune adds the offset to the radio's frequency: a value of the list only.
      {"@OPTIONS \"Freq. Offset Khz.\" 2.125", "Freq. Offset Khz.: 2.125 is none of the list's values (0, 0.05 to 0.65"},
      {"@OPTIONS \"Freq. Offset Khz.\" 1e3", "Freq. Offset Khz.: 1e3 is none of the list's values"},
      {"@OPTIONS \"Freq. Offset Khz.\" -1", "Freq. Offset Khz.: -1 is none of the list's values"},
  };
  std::string lines;
  for (const auto& c : cases) lines += c.line + "\n";
  const std::string out = mmi_run(dir.path(), lines, true);
  for (const auto& c : cases)
    EXPECT_NE(out.find("[DIALOG: OPTIONS REFUSED: " + c.reply), std::string::npos) << c.line << "\n" << out;
  EXPECT_EQ(out.find("STORED"), std::string::npos) << out;
  EXPECT_EQ(options_listing(dir.path()), before);
}

// The sound devices are listed by name, each with the number that chooses it: the cards and
// the sound servers, not ALSA's plugins; the default device last.
TEST(DialogLines, SoundDevicesAreListedByName) {
  test::TempDir dir;
  std::ofstream(dir.path() + "/asound.conf")
      << "pcm.null { type null hint { show on description \"Discards what is played\" } }\n"
      << "pcm.pulse { type null hint { show on description \"PulseAudio Sound Server\" } }\n"
      << "pcm.!default { type plug slave.pcm \"null\" }\n";
  const char* was = getenv("ALSA_CONFIG_PATH");
  const std::string before = was != nullptr ? was : "";
  setenv("ALSA_CONFIG_PATH", (dir.path() + "/asound.conf").c_str(), 1);
  const std::string listed = mmi_run(dir.path(), "@OPTIONS SOUNDDEVICES\n");
  for (const char* line : {"[DIALOG: SOUNDIN 0 alsa:pulse (PulseAudio Sound Server)]", "[DIALOG: SOUNDIN -1 (default)]",
                           "[DIALOG: SOUNDOUT 0 alsa:pulse (PulseAudio Sound Server)]", "[DIALOG: SOUNDOUT -1 (default)]"})
    EXPECT_NE(listed.find(line), std::string::npos) << line << "\n" << listed;
  EXPECT_EQ(listed.find("alsa:null"), std::string::npos) << listed;
  // A number chooses the device listed with it, and is kept as its name; one not listed is
  // refused.
  const std::string chosen = mmi_run(dir.path(), "@OPTIONS SOUNDIN 0\n@OPTIONS SOUNDOUT 1\n@OPTIONS\n", true);
  setenv("ALSA_CONFIG_PATH", before.c_str(), 1);
  EXPECT_NE(chosen.find("[DIALOG: OPTIONS SOUNDIN 0 STORED]"), std::string::npos) << chosen;
  EXPECT_NE(chosen.find("[DIALOG: OPTIONS SOUNDIN alsa:pulse]"), std::string::npos) << chosen;
  EXPECT_NE(chosen.find("[DIALOG: OPTIONS REFUSED: SOUNDOUT 1 is no sound device"), std::string::npos) << chosen;
}

}  // namespace
}  // namespace vesk
