// vesk-ale-headless with --audio-in and --audio-out, as a user runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "db/database.h"
#include "db/options.h"
#include "platform/station.h"
#include "platform/wav.h"
#include "tests/support/alsa_config.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

using test::ChildProcess;

// A capture device named that is not there is missing, tried again, and no other device takes its
// place; the output plays into its file all the same.
TEST(HeadlessAudio, PlaysIntoAFileWhileANamedInputIsMissing) {
  test::TempDir dir;
  test::use_alsa_config(dir.path());
  const std::string out = dir.path() + "/out.wav";
  {
    // The options name a capture device that is not there.
    Station st(dir.path(), std::make_unique<SimClock>());
    StationScope scope(st);
    db_open();
    db_set_wave_in_device(5);
    ASSERT_EQ(db_save(), 1);
  }
  {
    ChildProcess p({test::program_path("app/vesk-ale-headless"), "--dir", dir.path(), "--audio-in", "alsa:hw:99",
                    "--audio-out", "wav:" + out});
    ASSERT_TRUE(p.wait_for_output("SOUNDCARD: output wav:", 10000)) << p.output();
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(20000), 0) << p.output();
    EXPECT_NE(p.output().find("[SOUNDCARD: input alsa:hw:99 missing ("), std::string::npos) << p.output();
    EXPECT_NE(p.output().find("): tried again until it opens]"), std::string::npos) << p.output();
    EXPECT_EQ(p.output().find("alsa:default"), std::string::npos) << p.output();
    EXPECT_EQ(p.output().find("running without one"), std::string::npos) << p.output();
  }
  // The output starts with two blocks of silence queued.
  WavReader r;
  ASSERT_EQ(r.open(out), 1);
  EXPECT_GE(r.format().frames, 2 * 18816);
  EXPECT_EQ(r.format().frames % 18816, 0);
  // The saved options keep the device the operator chose, usable or not.
  Station st(dir.path(), std::make_unique<SimClock>());
  StationScope scope(st);
  db_open();
  EXPECT_EQ(db_get_wave_in_device(), 5);
}

TEST(HeadlessAudio, RefusesAnUnknownDevice) {
  for (const char* spec : {"jack:x", "wav:", "alsa:", "pulse:"}) {
    ChildProcess p({test::program_path("app/vesk-ale-headless"), "--audio-in", spec});
    EXPECT_EQ(p.wait(10000), 2) << spec;
  }
}

}  // namespace
}  // namespace vesk
