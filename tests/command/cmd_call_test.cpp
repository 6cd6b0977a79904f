#include "command/cmd_call.h"

#include <string>
#include <vector>

#include "ale/engine/requests.h"
#include "ale/frames/frame_sections.h"
#include "ale/frames/pid_dispatch.h"
#include "datalink/fs1052_binding.h"
#include "datalink/fs1052_link.h"
#include "ale/messages/file_transfer.h"
#include "ale/link/amd_retry.h"
#include "db/log_lines.h"
#include "db/options.h"
#include "tests/command/command_fixture.h"

namespace vesk {
namespace {

class CallCommands : public test::CommandFixture {
 protected:
  CallCommands() {
    api_queue_create();
    // The data link's layer sends a modem text, bound as the station's wiring binds it.
    api_state().hooks.modem_text = xfer_modem_text_request;
  }
  // The requests posted, each as its one line.
  std::vector<std::string> posted() {
    std::vector<std::string> out;
    EngineRequest r;
    while (api_take_request(&r)) out.push_back(engine_request_text(r));
    return out;
  }
};

TEST_F(CallCommands, PostedRequests) {
  const std::string long_text(120, 'x');
  struct Case {
    std::string line;
    std::string request;
  } cases[] = {
      {"CALL A B C", "call addresses=A,B,C text=\"\""},
      {"CLEAR K1ABC", "clear addresses=K1ABC text=\"\""},
      {"GLOBAL ALLCALL 5 \"hello there\"", "allcall channel=5 selector= text=\"HELLO THERE\""},
      {"GLOBAL ALLCALL 5 hello there", "allcall channel=5 selector= text=\"\""},
      {"GLOBAL ANYCALL 5 text", "anycall channel=5 selector="},
      {"SELECTIVE ALLCALL A 5", "allcall channel=5 selector=A text=\"\""},
      {"SELECTIVE ANYCALL AB 7 x", "anycall channel=7 selector=AB"},
      {"AMD A B hi", "amd addresses=A,B text=\"HI\""},
      {"AMD A \"quoted text\"", "amd addresses=A text=\"QUOTED TEXT\""},
      {"AMD A " + long_text, "amd addresses=A text=\"" + std::string(90, 'X') + "\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.line), "") << c.line;
    EXPECT_EQ(posted(), std::vector<std::string>{c.request}) << c.line;
  }
}

TEST_F(CallCommands, RefusedRequestsPostNothing) {
  std::string many = "CALL";
  for (int i = 0; i < 21; ++i) many += " A" + std::to_string(i);
  struct Case {
    std::string line;
    const char* error;
  } cases[] = {
      {"CALL", "NOT ENOUGH PARAMETERS"},
      {"AMD A", "NOT ENOUGH PARAMETERS"},
      {"GLOBAL ALLCALL", "NOT ENOUGH PARAMETERS"},
      {"GLOBAL FOO 5", "NO MMI COMMAND => FOO]"},
      {"GLOBAL A 5", "AMBIGUOUS COMMAND"},
      {"SELECTIVE ALLCALL ABC 5", "NOT ENOUGH PARAMETERS"},
      {"SELECTIVE ALLCALL A", "NOT ENOUGH PARAMETERS"},
      {many, "TOO MANY PARAMETERS"},
      {"CALL ABCDEFGHIJKLMNOP", "INVALID ADDRESS => ABCDEFGHIJKLMNOP]"},
      {"CLEAR K1-ABC", "INVALID ADDRESS => K1-ABC]"},
      {"AMD \"abc\" hello", "INVALID ADDRESS => abc]"},
      {"DBMFTP X", "NOT ENOUGH PARAMETERS"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(run(c.line).find(c.error), std::string::npos) << c.line;
    EXPECT_TRUE(posted().empty()) << c.line;
  }
}

// The data-message commands make their settings and lines; the transfers themselves are not
// part of the station yet, so nothing is posted.
TEST_F(CallCommands, DataMessageSettings) {
  struct Case {
    std::string line;
    int linked_twx_before;
    std::vector<std::string> want_lines;  // each found in the output, in this order
    bool quiet;                           // nothing written at all
    int dbm_mode, dtm_mode;               // 2 (broadcast): left as it was
    int linked_twx, retry_counter;        // retry counter 0: left as it was
    std::string data;                     // the data request handed to the engine, "" none
  } cases[] = {
      {"DBMARQ X hello world", 0, {"[OPTIONS: LINKED TWX AUTOMATICALLY ENABLED FOR DBM ARQ]"}, false, 1, 2, 1, -1,
       "dbm text to=X text=\"HELLO WORLD \n\n\""},
      {"DBMARQ X", 1, {}, true, 1, 2, 1, -1, "dbm text to=X text=\"\n\n\""},  // LINKED TWX already on: no line
      {"DTMARQ Y", 0, {"[OPTIONS: LINKED TWX AUTOMATICALLY ENABLED FOR DTM ARQ]"}, false, 2, 1, 1, -1,
       "dtm text to=Y text=\"\n\n\""},
      {"DTMARQ Y", 1, {}, true, 2, 1, 1, -1, "dtm text to=Y text=\"\n\n\""},
      {"DBMARQ", 0, {}, true, 2, 2, 0, 0, ""},
      {"DTMARQ", 0, {}, true, 2, 2, 0, 0, ""},
      {"DBMFTP K1ABC \"/tmp/file.txt\"", 0,
       {"[OPTIONS: LINKED TWX AUTOMATICALLY ENABLED FOR DBM FTP]"},
       false, 2, 2, 1, -1, ""},
      // 1052ARQ touches none of these (its message: Fs1052ArqQueuesTheTextOnTheDataLink).
      {"1052ARQ Z a b", 0, {}, true, 2, 2, 0, 0, ""},
      {"1052ARQ", 0, {}, true, 2, 2, 0, 0, ""},
  };
  for (const Case& c : cases) {
    db_set_linked_twx(c.linked_twx_before);
    db_set_dbm_broadcast();
    db_set_dtm_broadcast();
    ale_set_amd_retry_counter(0);
    const std::string out = run(c.line);
    if (c.quiet) {
      EXPECT_EQ(out, "") << c.line;
    }
    std::size_t at = 0;
    for (const std::string& want : c.want_lines) {
      at = out.find(want, at);
      ASSERT_NE(at, std::string::npos) << c.line << ": " << want << "\n" << out;
    }
    EXPECT_EQ(db_get_dbm_mode(), c.dbm_mode) << c.line;
    EXPECT_EQ(db_get_dtm_mode(), c.dtm_mode) << c.line;
    EXPECT_EQ(db_get_linked_twx(), c.linked_twx) << c.line;
    EXPECT_EQ(ale_amd_retry_counter(), c.retry_counter) << c.line;
    const auto p = posted();
    if (c.data.empty()) {
      EXPECT_TRUE(p.empty()) << c.line;
      continue;
    }
    EXPECT_EQ(p, std::vector<std::string>{c.data}) << c.line;
  }
}

// 1052ARQ hands the text (PID 4, the words each with a blank, two line feeds) to the
// FED-STD-1052 link for the address, on the modem path.
TEST_F(CallCommands, Fs1052ArqQueuesTheTextOnTheDataLink) {
  db_set_data_link_mode(kDataLinkFs1052);
  run("1052ARQ BRAVO hello there");
  EXPECT_EQ(xfer_path(), XFER_PATH_MODEM);
  EXPECT_STREQ(xfer_dest_address(), "BRAVO");
  Fs1052Link& link = fs1052_station_link();
  EXPECT_EQ(link.remote_address(), "BRAVO");
  ASSERT_EQ(link.tx_slots_in_use(), 1);
  link.disable();  // reports the queued message back, with its bytes
  Fs1052Indication ind;
  ASSERT_TRUE(link.pop_indication(&ind));
  EXPECT_EQ(ind.type, FS_IND_MESSAGE_FAILED);
  EXPECT_EQ(std::string(ind.data.begin(), ind.data.end()), std::string("\x04HELLO THERE \n\n"));
  posted();
}

TEST_F(CallCommands, DbmFtpPreparesTheTransfer) {
  xfer_select_dtm_path();
  run("DBMFTP K1ABC \"/tmp/file.txt\"");
  EXPECT_EQ(xfer_file_path(), "/tmp/file.txt");
  EXPECT_STREQ(xfer_dest_address(), "K1ABC");
  EXPECT_EQ(xfer_path(), XFER_PATH_DBM);
  EXPECT_TRUE(posted().empty());  // the transfer starts only when a file send is requested
}

TEST_F(CallCommands, AmdArmsTheAutomaticRetry) {
  ale_set_amd_retry_counter(-1);
  run("AMD A HI");
  EXPECT_EQ(ale_amd_retry_counter(), 0);
  posted();
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// mmi-run with a stub engine that prints each posted request, and with the real dispatch
// and the frequency-file dump.
TEST(MmiRunTool, PrintsPostedRequestsAndDumpsTables) {
  std::string many = "CALL";
  for (int i = 0; i < 21; ++i) many += " A" + std::to_string(i);
  test::ChildProcess api({test::program_path("tools/mmi-run"), "--api"},
                         "CALL A B C\nGLOBAL ALLCALL 5 \"hello there\"\nGLOBAL A 5\nSELECTIVE ALLCALL ABC 5\n"
                         "AMD A " + std::string(120, 'y') + "\n" + many + "\n");
  ASSERT_EQ(api.wait(20000), 1);  // lines were refused
  const std::string out = api.output();
  EXPECT_NE(out.find("request call addresses=A,B,C text=\"\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("request allcall channel=5 selector= text=\"HELLO THERE\"\n"), std::string::npos);
  EXPECT_NE(out.find("AMBIGUOUS COMMAND"), std::string::npos);
  EXPECT_NE(out.find("NOT ENOUGH PARAMETERS"), std::string::npos);
  EXPECT_NE(out.find("request amd addresses=A text=\"" + std::string(90, 'Y') + "\"\n"), std::string::npos);
  EXPECT_NE(out.find("TOO MANY PARAMETERS"), std::string::npos);
  EXPECT_EQ(out.find("A20"), std::string::npos);

  test::TempDir dir;
  test::ChildProcess dump({test::program_path("tools/mmi-run"), "--dir", dir.path(), "--dump", "x.qrg"},
                          "ADD OWN ALPHA\nADD CHANNEL 7000000\nADD CHANNEL 7000000 XYZ\n");
  ASSERT_EQ(dump.wait(20000), 1);  // the last line was refused
  EXPECT_NE(dump.output().find("NO MMI COMMAND => XYZ]"), std::string::npos);
  std::ifstream in(dir.path() + "/x.qrg");
  const std::string qrg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(qrg.find("RESET CHANNELS\nADD CHANNEL 7000000 USB 7000000 USB 1 3 ALPHA 0 0 0 0 0 0\nSCANGROUP 1"),
            std::string::npos)
      << qrg;
}

}  // namespace
}  // namespace vesk
