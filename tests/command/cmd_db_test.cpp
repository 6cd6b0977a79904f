/*
 * Runs database commands as typed lines through the fixture's run(), which returns what the
 * command wrote, and checks the tables through the db_ accessors. The channel tests count rows in
 * use before and after, to prove that refused lines add nothing and that re-adding the same
 * channel updates its row. Address and net tests show that deletion is refused while a net still
 * names an address. The load test shows that a missing or malformed ALE.DAT leaves the live tables
 * in place. A round trip builds a database from a script, dumps it, replays the dump in a second
 * station and compares the two dumps.
 */
#include "command/cmd_db.h"

#include "command/scripts.h"
#include "db/options.h"
#include "db/tables.h"
#include "tests/command/command_fixture.h"

namespace vesk {
namespace {

using DbCommands = test::CommandFixture;

// Only rows whose copy succeeds (return 0) and that are marked in use count toward the result.
int channels_in_use() {
  int n = 0;
  for (int i = 0; i < kChannelCount; ++i) {
    ChannelRecord ch{};
    if (db_copy_channel(i, &ch) == 0 && ch.in_use == 1) ++n;
  }
  return n;
}

TEST_F(DbCommands, AddChannelDefaultsAndRefusals) {
  EXPECT_EQ(run("ADD OWN ALPHA"), "");
  EXPECT_EQ(run("ADD CHANNEL 7000000"), "");
  // The first added channel is read from row 1; the single-frequency form supplies everything
  // else: transmit equal to receive, both modes 1, scan group 1, CHANNEL_BX and own index 0.
  ChannelRecord ch{};
  ASSERT_EQ(db_copy_channel(1, &ch), 0);
  EXPECT_EQ(ch.in_use, 1);
  EXPECT_EQ(ch.rx_freq_hz, 7000000);
  EXPECT_EQ(ch.tx_freq_hz, 7000000);
  EXPECT_EQ(ch.rx_mode, 1);
  EXPECT_EQ(ch.tx_mode, 1);
  EXPECT_EQ(ch.scan_groups, 1);
  EXPECT_EQ(ch.permission, CHANNEL_BX);
  EXPECT_EQ(ch.own_index, 0);

  // Counted before the refusals, so the count after the loop shows that no refused line added a
  // row.
  const int before = channels_in_use();
  struct Case {
    const char* line;
    const char* error;
  } refused[] = {
      {"ADD CHANNEL 7000000 CW 7000000 CWR", "NO MMI COMMAND => CWR]"},
      {"ADD CHANNEL 7000000 USB 0", "[MMI ERROR: ADD CHANNEL TX FREQUENCY (HZ) OF 0 IS OUT OF RANGE]"},
      {"ADD CHANNEL 7000000 usb", "NO MMI COMMAND => USB]"},  // upper-cased, so still a mode (and the same channel)
      {"ADD CHANNEL 7000000 \"usb\"", "NO MMI COMMAND => usb]"},
      {"ADD CHANNEL", "NOT ENOUGH PARAMETERS"},
      // Each number whole and within the channel dialog's ranges, or the line is refused with
      // a line naming the field and the word: no 32-bit wrap, no fraction cut off (7.102 is no
      // 7 Hz, nor a command), no word read as 0.
      {"ADD CHANNEL 99999999999", "[MMI ERROR: ADD CHANNEL RX FREQUENCY (HZ) OF 99999999999 IS OUT OF RANGE]"},
      {"ADD CHANNEL 7.102", "[MMI ERROR: ADD CHANNEL RX FREQUENCY (HZ) OF 7.102 IS NOT A NUMBER]"},
      {"ADD CHANNEL 7000000X", "RX FREQUENCY (HZ) OF 7000000X IS NOT A NUMBER]"},
      {"ADD CHANNEL -7000000", "RX FREQUENCY (HZ) OF -7000000 IS OUT OF RANGE]"},
      {"ADD CHANNEL 1499999", "RX FREQUENCY (HZ) OF 1499999 IS OUT OF RANGE]"},
      {"ADD CHANNEL 7000000 USB 88000001", "TX FREQUENCY (HZ) OF 88000001 IS OUT OF RANGE]"},
      {"ADD CHANNEL 7000000 USB 7000000 USB 65536", "SCAN GROUPS OF 65536 IS OUT OF RANGE]"},
      {"ADD CHANNEL 7000000 USB 7000000 USB 1 4", "PERMISSION OF 4 IS OUT OF RANGE]"},
      {"ADD CHANNEL 7000000 USB 7000000 USB 1 3 ALPHA 11", "ANTENNA OF 11 IS OUT OF RANGE]"},
      {"ADD CHANNEL 7000000 USB 7000000 USB 1 3 ALPHA 0 101", "TX AUDIO LEVEL OF 101 IS OUT OF RANGE]"},
      {"ADD CHANNEL 7000000 USB 7000000 USB 1 3 ALPHA 0 0 3", "USAGE OF 3 IS OUT OF RANGE]"},
      {"ADD CHANNEL 7000000 USB 7000000 USB 1 3 ALPHA 0 0 0 5", "LP KEY OF 5 IS OUT OF RANGE]"},
      {"ADD CHANNEL 7000000 USB 7000000 USB 1 3 ALPHA 0 0 0 0 2", "TUNER OF 2 IS OUT OF RANGE]"},
      {"ADD CHANNEL 7000000 USB 7000000 USB 1 3 ALPHA 0 0 0 0 0 1E", "ATTENUATOR OF 1E IS NOT A NUMBER]"},
  };
  for (const Case& c : refused) {
    const std::string out = run(c.line);
    // This line sits in the refused table but is accepted: it matches the existing 7000000 USB
    // channel, so it writes nothing and leaves the count unchanged.
    if (std::string(c.line) == "ADD CHANNEL 7000000 usb") {
      EXPECT_EQ(out, "");  // the plain word is upper-cased: USB
      continue;
    }
    EXPECT_NE(out.find(c.error), std::string::npos) << c.line << ": " << out;
  }
  EXPECT_EQ(channels_in_use(), before);
}

// The same channel (frequencies and modes) added again keeps one, with the new settings; a full
// table is an error line.
TEST_F(DbCommands, AddChannelTwiceKeepsOneAndAFullTableIsAnError) {
  // Worked count: the first three lines give two rows (the same frequencies and modes again update
  // one row, and LSB adds another), then n = 3 to 256 adds 254 more, for base + 256.
  const int base = channels_in_use();
  EXPECT_EQ(run("ADD CHANNEL 7000000"), "");
  EXPECT_EQ(run("ADD CHANNEL 7000000 USB 7000000 USB 3"), "");
  EXPECT_EQ(run("ADD CHANNEL 7000000 LSB"), "");
  EXPECT_EQ(channels_in_use(), base + 2);
  ChannelRecord ch{};
  ASSERT_EQ(db_copy_channel(1, &ch), 0);
  EXPECT_EQ(ch.scan_groups, 3);
  for (int n = 3; n <= 256; ++n) EXPECT_EQ(run("ADD CHANNEL " + std::to_string(8000000 + n)), "");
  // Accepted on a full table because it matches an existing row; 9000000 would need a new row and
  // is refused.
  EXPECT_EQ(run("ADD CHANNEL 7000000"), "");
  EXPECT_NE(run("ADD CHANNEL 9000000").find("[ADD CHANNEL: CHANNEL TABLE FULL => 9000000]"), std::string::npos);
  EXPECT_EQ(channels_in_use(), base + 256);
}

TEST_F(DbCommands, AddressesAndNets) {
  struct Case {
    const char* line;
    const char* out;  // a piece of what is written, "" for nothing
  } cases[] = {
      {"ADD OWN ABCDEFGHIJKLMNOP", "NOT ENOUGH PARAMETERS"},  // 16 characters
      {"ADD OWN ALPHA", ""},
      {"ADD OTHER K1-ABC", ""},  // invalid: nothing at all
      {"ADD OTHER K1ABC 2500", "NOT ENOUGH PARAMETERS"},
      {"ADD OTHER K1ABC 2500 3500", ""},
      {"ADD NET NETA", "NOT ENOUGH PARAMETERS"},
      {"ADD NET NETA ALPHA K1ABC", ""},
      {"ADD RADIO X", "AMBIGUOUS COMMAND"},
      {"ADD FOO X", "NO MMI COMMAND => FOO]"},
      {"RESET RADIO", "AMBIGUOUS COMMAND"},
      {"RESET", "NOT ENOUGH PARAMETERS"},
      {"DELETE OWN", "NOT ENOUGH PARAMETERS"},
      {"DELETE OWN ALPHA", "OWN ADDRESS IN USE => ALPHA]"},  // the net uses it
      {"DELETE OTHER K1ABC", "OTHER ADDRESS IN USE => K1ABC]"},
      {"DELETE OTHER NOBODY", ""},
      {"SAVE", "NOT ENOUGH PARAMETERS"},
      {"SAVE FOO", "NO MMI COMMAND => FOO]"},
  };
  for (const Case& c : cases) {
    const std::string out = run(c.line);
    // An empty expected text must compare the whole output, since finding an empty string always
    // succeeds.
    if (c.out[0] == '\0')
      EXPECT_EQ(out, "") << c.line;
    else
      EXPECT_NE(out.find(c.out), std::string::npos) << c.line << ": " << out;
  }
  EXPECT_GE(db_find_own_address_index("ALPHA"), 0);
  EXPECT_GE(db_find_other_address_index("K1ABC"), 0);
  EXPECT_GE(db_find_net_index("NETA"), 0);
  // The net goes first; only then can its members be deleted, as DELETE OWN ALPHA was refused
  // while NETA used it.
  EXPECT_EQ(run("DELETE NET NETA"), "");
  EXPECT_EQ(run("DELETE OWN ALPHA"), "");
  EXPECT_EQ(run("DELETE OTHER K1ABC"), "");
  EXPECT_LT(db_find_own_address_index("ALPHA"), 0);
  EXPECT_LT(db_find_other_address_index("K1ABC"), 0);
}

TEST_F(DbCommands, ScanGroupLabels) {
  // Group 1's label lives at index 0; neither of the following lines writes anything or changes
  // it, and neither does any refused group number.
  const std::string before = db_get_scan_group_label(0);
  for (const char* line : {"SCANGROUP 1 LABEL", "SCANGROUP 1 LABEL 1234567890123456789012345678901234567890"})
    EXPECT_EQ(run(line), "") << line;
  for (const char* n : {"0", "17", "-1", "1X"})
    EXPECT_NE(run(std::string("SCANGROUP ") + n + " LABEL x").find(std::string("[MMI ERROR: SCANGROUP OF ") + n + " IS "),
              std::string::npos)
        << n;
  EXPECT_EQ(db_get_scan_group_label(0), before);
  // Group 3 is read at index 2; the quoted text keeps its lower case, and the word after the
  // number is not LABEL, yet the label is set.
  run("SCANGROUP 3 ANYTHING \"Net Three\"");
  EXPECT_EQ(db_get_scan_group_label(2), "Net Three");
}

TEST_F(DbCommands, LoadDatabaseKeepsTheLiveImageOnABadOrMissingFile) {
  run("ADD OWN ALPHA");
  std::filesystem::remove(st_->path("ALE.DAT"));
  EXPECT_NE(run("LOAD DATABASE").find("[FILE NOT FOUND ERROR: ALE.DAT]"), std::string::npos);
  EXPECT_GE(db_find_own_address_index("ALPHA"), 0);
  // A 1000-byte file of 'x' is rejected, and ALPHA stays in the live tables.
  write_file("ALE.DAT", std::string(1000, 'x'));
  EXPECT_NE(run("LOAD DATABASE").find("REJECTED"), std::string::npos);
  EXPECT_GE(db_find_own_address_index("ALPHA"), 0);
  // A good file replaces the live tables.
  std::filesystem::remove(st_->path("ALE.DAT"));
  // The saved file holds ALPHA, which RESET OWN then removes from the live tables only, so
  // restoring it by loading shows that a good file replaces them.
  ASSERT_EQ(db_save(), 1);
  run("RESET OWN");
  EXPECT_LT(db_find_own_address_index("ALPHA"), 0);
  run("LOAD DATABASE");
  EXPECT_GE(db_find_own_address_index("ALPHA"), 0);
}

// A frequency file with an own address, entered and learned stations, nets, 256 channels and
// labels, loaded into a fresh station and dumped again, gives the same file.
TEST_F(DbCommands, FrequencyFileRoundTrip) {
  std::string script = "ADD OWN ALPHA\nADD OWN BRAVO\nADD OTHER K1ABC 2500 3500\nADD OTHER W2XYZ\n"
                       "ADD NET NETA K1ABC BRAVO W2XYZ\nSCANGROUP 2 LABEL \"Second Group\"\n";
  // Frequencies run from 3001000 to 3256000, all distinct, so each line takes its own row; every
  // field is set away from its default so the dump must carry each one.
  for (int i = 1; i <= 256; ++i)
    script += "ADD CHANNEL " + std::to_string(3000000 + i * 1000) + " USB-D " + std::to_string(3000000 + i * 1000) +
              " LSB 3 3 BRAVO 1 20 2 0 1 0\n";
  write_file("in.qrg", script);
  ASSERT_EQ(script_run_file("in.qrg"), 1);
  // The script writes nothing: every line is accepted.
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(channels_in_use(), 256);  // channels 1 to 256, none lost
  ASSERT_EQ(script_dump_database("first.qrg"), 1);

  test::TempDir other_dir;
  // A second station in its own temporary directory; the scope below makes it current for the db_
  // and script calls, leaving the first station's tables and files alone.
  Station other(other_dir.path(), std::make_unique<SimClock>());
  std::string second;
  {
    StationScope s(other);
    // The fresh station's database is opened before the dump is replayed into it.
    db_open();
    std::filesystem::copy_file(st_->path("first.qrg"), other.path("first.qrg"));
    ASSERT_EQ(script_run_file("first.qrg"), 1);
    ASSERT_EQ(script_dump_database("second.qrg"), 1);
    std::ifstream in(other.path("second.qrg"));
    second.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string first = read_file("first.qrg");
  // Equal dumps show that dumping and replaying lose no field.
  EXPECT_EQ(first, second);
  // The last channel, i = 256, gives 3000000 + 256 × 1000 = 3256000.
  EXPECT_NE(first.find("ADD CHANNEL 3256000 USB-D 3256000 LSB 3 3 BRAVO 1 20 2 0 1 0\n"), std::string::npos);
}

}  // namespace
}  // namespace vesk
