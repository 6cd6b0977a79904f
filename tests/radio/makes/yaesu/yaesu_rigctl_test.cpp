// Hamlib's rigctl as an independent reference for the Yaesu blocks and text commands:
// rigctl drives a pseudo-terminal whose other end records every byte (and, for the text
// radios, answers the frequency read that rigctl makes before it sets one), and the
// frequency, mode and keying commands it writes must equal catgen's. Where the two differ,
// the row says what rigctl writes (see the note on the issue for why the station keeps its
// own bytes).
// First: <termios.h> defines macros (ECHO) that the options header uses as names.
#include "tests/radio/drivers/driver_fixture.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/rigctl.h"

namespace vesk {
namespace {

// The commands of rigctl's stream that the comparison covers, repeats in a row counted once:
// five-byte blocks with one of `opcodes`; text commands that set the frequency or the mode or
// key ("FA" with digits, "MD0" with a mode, "TX" with a digit).
std::vector<std::string> compared(const std::vector<uint8_t>& stream, bool text, const std::set<uint8_t>& opcodes) {
  std::vector<std::string> out;
  auto keep = [&out](const std::string& h) {
    if (out.empty() || out.back() != h) out.push_back(h);
  };
  if (!text) {
    for (std::size_t i = 0; i + 5 <= stream.size(); i += 5)
      if (opcodes.count(stream[i + 4])) keep(test::hex(&stream[i], 5));
    return out;
  }
  std::string c;
  for (uint8_t b : stream) {
    c += static_cast<char>(b);
    if (b != ';') continue;
    const bool set = (c.rfind("FA", 0) == 0 && c.size() == 11) || (c.rfind("MD0", 0) == 0 && c.size() == 5) ||
                     (c.rfind("TX", 0) == 0 && c.size() == 4);
    if (set) keep(test::hex(reinterpret_cast<const uint8_t*>(c.data()), static_cast<int>(c.size())));
    c.clear();
  }
  return out;
}

// The reads a text radio's rigctl makes before it sets a frequency (power, auto-information,
// VFO, frequency), answered.
const test::RecordingPeer::Answers kAnswers = {
    {"PS;", "PS1;"}, {"AI;", "AI0;"}, {"VS;", "VS0;"}, {"FA;", "FA014250000;"}};

struct Op {
  std::vector<std::string> catgen;  // after the type
  std::vector<std::string> rigctl;
  const char* rigctl_writes = nullptr;  // where rigctl differs: what it writes ("" nothing)
};

const Op kFreq{{"freq", "14250000"}, {"F", "14250000"}};
Op mode(const char* m, const char* differs = nullptr) { return {{"mode", m}, {"M", m, "0"}, differs}; }
const Op kPttOn{{"ptt-on"}, {"T", "1"}};
const Op kPttOff{{"ptt-off"}, {"T", "0"}};

TEST(YaesuAgainstRigctl, FrequencyModeAndPttCommandsMatch) {
  if (!test::have_rigctl()) GTEST_SKIP() << "rigctl (libhamlib-utils) is not installed";
  const struct {
    const char* type;
    const char* hamlib_model;
    bool text;
    std::set<uint8_t> opcodes;
    std::vector<Op> ops;
  } radios[] = {
      {"FT817", "1020", false, {0x01, 0x07, 0x08, 0x88},
       {kFreq, mode("USB"), mode("LSB"), mode("CW"), mode("FM"), mode("AM"), kPttOn, kPttOff}},
      // rigctl puts 01 in the unused fourth byte of the unkey block.
      {"FT847", "1001", false, {0x01, 0x07, 0x08, 0x88},
       {kFreq, mode("USB"), mode("LSB"), mode("CW"), mode("FM"), mode("AM"), kPttOn,
        {{"ptt-off"}, {"T", "0"}, "00 00 00 01 88"}}},
      // rigctl sets USB, LSB and FM only after reading the radio's status, which this peer
      // does not answer.
      {"FT890", "1015", false, {0x0A, 0x0C, 0x0F}, {kFreq, mode("CW"), mode("AM"), kPttOn, kPttOff}},
      // rigctl's CW is the other CW sideband (the station's CW_R value).
      {"FT920", "1014", false, {0x0A, 0x0C, 0x0F},
       {kFreq, mode("USB"), mode("LSB"), mode("CW", "00 00 00 02 0C"), mode("FM"), mode("AM"), kPttOn, kPttOff}},
      {"FT950", "1028", true, {}, {kFreq, mode("USB"), mode("CW"), kPttOn, kPttOff}},
      // No mode and no keying command on either side but rigctl's own mode set-up.
      {"FT757GX", "1006", false, {0x0A, 0x0C, 0x0F}, {kFreq, mode("USB", ""), kPttOn, kPttOff}},
      // rigctl's FM and AM are the FMW and the narrow AM values of the receiver's table.
      {"FRG100", "1017", false, {0x0A, 0x0C},
       {kFreq, mode("USB"), mode("LSB"), mode("CW"), mode("FM", "00 00 00 07 0C"), mode("AM", "00 00 00 05 0C")}},
  };
  // All radios at once, each on its own terminal: rigctl waits out every read nobody answers.
  std::vector<std::unique_ptr<test::RigctlRun>> runs;
  std::vector<std::vector<std::string>> wants;
  for (const auto& r : radios) {
    std::vector<std::string> commands;
    std::vector<std::string> want;
    for (const Op& op : r.ops) {
      commands.insert(commands.end(), op.rigctl.begin(), op.rigctl.end());
      if (op.rigctl_writes != nullptr) {
        if (*op.rigctl_writes != '\0') want.push_back(op.rigctl_writes);
        continue;
      }
      std::vector<std::string> args{r.type};
      args.insert(args.end(), op.catgen.begin(), op.catgen.end());
      for (const std::string& c : test::catgen_commands(args)) want.push_back(c);
    }
    runs.push_back(std::make_unique<test::RigctlRun>(r.hamlib_model, commands,
                                                     r.text ? kAnswers : test::RecordingPeer::Answers{}, ';'));
    ASSERT_TRUE(runs.back()->ok());
    wants.push_back(want);
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(radios[i].type);
    EXPECT_EQ(compared(runs[i]->bytes(60000), radios[i].text, radios[i].opcodes), wants[i]) << runs[i]->output();
  }
}

}  // namespace
}  // namespace vesk
