// The menu commands without dialogs, and the update rules over the station's states.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ale/engine/requests.h"
#include "command/interpreter.h"
#include "db/database.h"
#include "db/scan.h"
#include "db/options.h"
#include "db/tables.h"
#include "tests/ui/station_fixture.h"
#include "ui/commands.h"
#include "ui/db_dialogs.h"
#include "ui/menu_commands.h"

namespace vesk {
namespace {

// The rule of each kind of row over the station's states.
TEST(CommandRules, EnabledOverTheStates) {
  // Each state pairs a name for failure messages with the context the enabled rule is checked
  // against.
  struct State {
    const char* name;
    CommandContext ctx;
  };
  // The contexts are built from eight unnamed flags in the order CommandContext declares them, so
  // reordering that struct's fields silently changes every state here.
  CommandContext not_claimed;
  CommandContext idle_stopped{true, true, false, false, false, false, true, false};
  CommandContext scanning{true, true, false, false, true, false, true, false};
  CommandContext linked_141{true, false, true, false, false, true, true, true};
  CommandContext linked_aqc{true, false, true, true, false, true, true, true};
  CommandContext twx_linked{true, false, true, false, false, false, false, true};
  CommandContext aqc_idle{true, true, false, false, false, true, true, false};
  // This order fixes the column order of every row's seven expected values below; a new state
  // needs a new column in each row and a new bound in the loop at the foot.
  const State states[] = {{"not claimed", not_claimed}, {"idle", idle_stopped}, {"scanning", scanning},
                          {"141A link", linked_141},    {"AQC link", linked_aqc}, {"TWX LINKED", twx_linked},
                          {"AQC switch idle", aqc_idle}};
  // id: expected per state, in the order above.
  const struct {
    // A menu command id, looked up in the command table through command_find.
    int id;
    std::array<bool, 7> on;
  } rows[] = {
      {32812, {true, true, false, true, true, true, true}},      // Start Scan
      {32813, {false, false, true, false, false, false, false}},  // Stop Scan
      {32849, {true, true, false, true, true, true, true}},      // Step Forward
      {32850, {true, true, false, true, true, true, true}},      // the tool bar's Step Back
      {32847, {false, false, false, false, false, false, false}},  // Scan > Step Back
      {32779, {false, true, true, false, false, false, true}},     // Call > Individual
      {32781, {true, true, true, false, false, false, false}},     // Call > Group
      {32786, {false, false, false, true, true, true, false}},     // Clear > Individual
      {32895, {false, false, false, false, true, false, false}},   // AQC > Dictionary AMD
      {32862, {false, false, false, false, false, true, false}},   // Data > FS-1052 MSG
      {166, {false, false, false, true, true, true, false}},       // Send AMD: link ready
      {32815, {true, true, true, true, true, true, true}},         // Kill
      {57635, {false, false, false, false, false, false, false}},  // Cut
  };
  // Every row is checked against all seven states with a handler present, then once with none.
  for (const auto& r : rows) {
    const CommandRow* row = command_find(r.id);
    // Stops the test before dereferencing a null row when an id is missing from the table.
    ASSERT_NE(row, nullptr) << r.id;
    for (std::size_t s = 0; s < 7; ++s)
      EXPECT_EQ(command_enabled(*row, states[s].ctx, true), r.on[s]) << r.id << " " << states[s].name;
    // With no handler every row is greyed, even Kill, which is on in all seven states.
    EXPECT_FALSE(command_enabled(*row, idle_stopped, false)) << "no handler: greyed";
  }
  // Guarded commands do nothing while not claimed; Stop Scan is not guarded.
  EXPECT_FALSE(command_may_run(*command_find(32812), not_claimed, true));
  // Only the claim is cleared from a scanning state, so the check isolates Stop Scan's unguarded
  // rule.
  CommandContext released_scanning = scanning;
  released_scanning.claimed = false;
  EXPECT_TRUE(command_may_run(*command_find(32813), released_scanning, true));
}

class MenuCommands : public test::SteppedStation {
 protected:
  // Own address ALFA, two channels and the other station BRAVO; the executor runs here so the
  // lines are applied before any test body.
  MenuCommands() : SteppedStation("ADD OWN ALFA\nADD CHANNEL 7000000\nADD CHANNEL 10145000\nADD OTHER BRAVO\n") {
    run_executor();
  }
};

TEST_F(MenuCommands, StartScanLinesInOrder) {
  // Each option is set to the value that starting a scan changes, so each change leaves its log
  // line; TWA 0 is reset to 300.
  db_set_twa_secs(0);
  db_set_listen_mode(1);
  db_set_linked_twx(0);
  EngineRequest r;
  // Drains the pending engine requests so the one taken at the end can only come from
  // app_start_scan.
  while (api_take_request(&r)) {
  }
  const std::size_t m = mark();
  app_start_scan();
  const std::string lines = since(m);  // newest first
  const std::size_t twx = lines.find("[OPTIONS: LINKED TWX AUTOMATICALLY ENABLED AT SCANNING START]");
  const std::size_t listen = lines.find("[OPTIONS: LISTEN MODE DISABLED AT SCANNING START]");
  const std::size_t twa = lines.find("[OPTIONS: TWA RESET TO 300 FROM 0 AT SCANNING START]");
  ASSERT_NE(twx, std::string::npos);
  ASSERT_NE(listen, std::string::npos);
  ASSERT_NE(twa, std::string::npos);
  // Lines are newest first, so a larger offset was logged earlier: TWX, then listen mode, then
  // TWA.
  EXPECT_GT(twx, listen);
  EXPECT_GT(listen, twa);
  ASSERT_TRUE(api_take_request(&r));
  EXPECT_TRUE(std::holds_alternative<StartScanning>(r)) << engine_request_text(r);
}

TEST_F(MenuCommands, ResetAmd) {
  AmdStoreEntry entry{};
  entry.valid = 1;
  std::snprintf(entry.text, sizeof entry.text, "KEEP");
  db_store_amd(entry);
  const std::size_t m = mark();
  app_reset_amd(false);
  // Called with false, nothing is logged and the stored KEEP entry survives.
  EXPECT_EQ(since(m), "");
  EXPECT_NE(info_amd_received().find("KEEP"), std::string::npos);
  app_reset_amd(true);
  EXPECT_TRUE(logged("[OPSEC: All stored AMD messages have been deleted by the user]"));
  EXPECT_EQ(info_amd_received(), " NO AMD HAS BEEN RECEIVED\r\n");
}

TEST_F(MenuCommands, DumpThenLoadGivesTheSameTables) {
  // A net is added so the nets table is not empty in the round trip.
  mmi_run_line(std::string("ADD NET NET1 ALFA BRAVO"));
  const std::string file = station_.path("station.qrg").string();
  ASSERT_TRUE(app_dump_qrg_now(file));
  const std::string channels = info_channels_rows(), others = info_other_addresses_all(), nets = info_nets_all(),
                    own = info_own_addresses();
  test::TempDir fresh_dir;
  // The fresh station has its own folder and clock, so nothing carries over but the dumped file.
  Station fresh(fresh_dir.path(), std::make_unique<SimClock>());
  {
    // Inside this block the db, app and info calls act on the fresh station; the strings captured
    // above came from the first one.
    StationScope scope(fresh);
    db_open();
    app_load_qrg(file);
    // Loading posts lines to the executor; they are all run before the tables are compared.
    while (mmi_executor_step()) {
    }
    EXPECT_EQ(info_channels_rows(), channels);
    EXPECT_EQ(info_other_addresses_all(), others);
    EXPECT_EQ(info_nets_all(), nets);
    EXPECT_EQ(info_own_addresses(), own);
  }
}

TEST_F(MenuCommands, FailedDumpKeepsTheOldFile) {
  const std::filesystem::path old = station_.path("old.qrg");
  std::ofstream(old) << "OLD CONTENTS\n";
  // The temporary file cannot be made (a folder has its name): the dump fails.
  std::filesystem::create_directory(station_.path("old.qrg.tmp"));
  EXPECT_FALSE(app_dump_qrg_now(old.string()));
  std::ifstream in(old);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "OLD CONTENTS\n");
  EXPECT_TRUE(logged("[FILE ERROR: QRG FILE " + old.string() + " NOT WRITTEN, THE OLD FILE IS KEPT]"));
}

// The menu's actions go to the command executor as the window's tasks: none runs on the
// caller's thread, and each runs in its place among the lines posted with them.
TEST_F(MenuCommands, ActionsRunOnTheExecutorInOrderWithItsLines) {
  const std::filesystem::path before = station_.path("before.qrg"), after = station_.path("after.qrg");
  const auto text_of = [](const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const int channel = db_current_channel_number();
  app_dump_qrg(before.string());
  app_step(true);
  mmi_post_line("ADD CHANNEL 14109000");
  app_dump_qrg(after.string());
  // Four tasks wait: two dumps, the step and the posted line.
  EXPECT_EQ(queued(), 4u);
  EXPECT_FALSE(std::filesystem::exists(before)) << "nothing runs on the caller's thread";
  EXPECT_EQ(db_current_channel_number(), channel);
  run_executor();
  EXPECT_EQ(queued(), 0u);
  EXPECT_NE(text_of(before).find("10145000"), std::string::npos);
  // The first dump ran before the posted ADD CHANNEL line, which shows the tasks keep their
  // posting order.
  EXPECT_EQ(text_of(before).find("14109000"), std::string::npos) << "dumped before the line ran";
  EXPECT_NE(text_of(after).find("14109000"), std::string::npos);
  EXPECT_NE(db_current_channel_number(), channel);
}

}  // namespace
}  // namespace vesk
