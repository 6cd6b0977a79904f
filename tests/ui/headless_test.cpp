// The headless program as a user runs it: start in a station folder, stop with a signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/child_process.h"

namespace vesk {
namespace {

using test::ChildProcess;

// Each stop signal, a hang-up too (the terminal that started the station closed), saves
// "ALE.DAT" and ends the program cleanly.
TEST(Headless, StopsCleanlyOnSignal) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    test::TempDir dir;
    ChildProcess p({test::program_path("app/vesk-ale-headless"), "--dir", dir.path()});
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for_output("started", 10000)) << p.output();
    p.signal(sig);
    EXPECT_EQ(p.wait(20000), 0) << p.output();
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.path()) / "ALE.DAT")) << sig;
    EXPECT_NE(p.output().find(std::string("stopped (SIG") + sigabbrev_np(sig)), std::string::npos) << p.output();
  }
}

// The final save fails (a directory holds the temporary file's name): the failure is logged
// and the program ends with a failure status for its service manager, whether a stop signal
// or the EXIT command ends it.
TEST(Headless, FailedFinalSaveEndsWithFailure) {
  for (const bool by_exit : {false, true}) {
    SCOPED_TRACE(by_exit ? "EXIT" : "SIGTERM");
    test::TempDir dir;
    const std::filesystem::path d(dir.path());
    if (by_exit) {
      std::FILE* f = std::fopen((d / "CONFIG.DAT").c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs("EXIT\n", f);
      std::fclose(f);
      ASSERT_TRUE(std::filesystem::create_directory(d / "ALE.DAT.tmp"));
    }
    ChildProcess p({test::program_path("app/vesk-ale-headless"), "--dir", dir.path()});
    ASSERT_TRUE(p.started());
    if (!by_exit) {
      ASSERT_TRUE(p.wait_for_output("started", 10000)) << p.output();
      ASSERT_TRUE(std::filesystem::create_directory(d / "ALE.DAT.tmp"));
      p.signal(SIGTERM);
    }
    EXPECT_EQ(p.wait(20000), 1) << p.output();
    EXPECT_NE(p.output().find("FILE ERROR: CANNOT CREATE ALE.DAT.tmp"), std::string::npos) << p.output();
    EXPECT_NE(p.output().find("ALE.DAT could not be saved"), std::string::npos) << p.output();
  }
}

// One program at a time holds a station folder: a second station and mmi-run are refused with
// the holder's process number (mmi-run pointing at the host port), and a holder killed outright
// leaves the folder free for the next start.
TEST(Headless, SecondProgramOnAHeldFolderIsRefusedWithTheHoldersPid) {
  test::TempDir dir;
  const std::vector<std::string> station = {test::program_path("app/vesk-ale-headless"), "--dir", dir.path(),
                                            "--audio-in", "null", "--audio-out", "null"};
  ChildProcess first(station);
  ASSERT_TRUE(first.wait_for_output("started", 10000)) << first.output();
  const std::string held = "is in use by vesk-ale-headless (PID " + std::to_string(first.pid()) + ")";

  ChildProcess second(station);
  EXPECT_EQ(second.wait(10000), 1) << second.output();
  EXPECT_NE(second.output().find(held), std::string::npos) << second.output();
  EXPECT_EQ(second.output().find("started"), std::string::npos) << second.output();

  ChildProcess mmi({test::program_path("tools/mmi-run"), "--dir", dir.path()}, "@OPTIONS RADIO KENWOOD\n");
  EXPECT_EQ(mmi.wait(10000), 1) << mmi.output();
  EXPECT_NE(mmi.output().find(held), std::string::npos) << mmi.output();
  EXPECT_NE(mmi.output().find("host port"), std::string::npos) << mmi.output();
  EXPECT_NE(mmi.output().find("CMD "), std::string::npos) << mmi.output();

  first.signal(SIGKILL);
  EXPECT_EQ(first.wait(5000), 128 + SIGKILL);
  ChildProcess third(station);
  ASSERT_TRUE(third.wait_for_output("started", 10000)) << third.output();
  third.signal(SIGTERM);
  EXPECT_EQ(third.wait(20000), 0) << third.output();
}

// The station folder as given: only its last folder is made (and said so); a path whose parent
// is missing, a file in its place and a folder the station cannot write are refused at once,
// each with the reason.
TEST(Headless, StationFolderIsMadeOnlyAsTheLastFolderAndRefusedWithTheReason) {
  test::TempDir top;
  const std::filesystem::path base(top.path());
  std::FILE* f = std::fopen((base / "file").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ASSERT_TRUE(std::filesystem::create_directory(base / "readonly"));
  ASSERT_EQ(chmod((base / "readonly").c_str(), 0555), 0);
  const std::string setpriv = test::find_program("setpriv");
  const struct {
    std::string dir;
    int status;
    std::string said;
  } cases[] = {
      {(base / "typo" / "station").string(), 1, "the folder " + (base / "typo").string() + " does not exist"},
      {(base / "file").string(), 1, "(it is a file, not a folder)"},
      {(base / "readonly").string(), 1, "cannot write in station folder " + (base / "readonly").string() + " (Permission denied)"},
      {(base / "new").string() + "/", 0, "made the station folder " + (base / "new").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    std::vector<std::string> argv = {test::program_path("app/vesk-ale-headless"), "--dir", c.dir, "--audio-in", "null",
                                     "--audio-out", "null"};
    if (c.said.find("Permission") != std::string::npos && geteuid() == 0) {
      // Permissions do not hold for root: the station runs as another user.
      if (setpriv.empty()) continue;
      ASSERT_EQ(chmod(top.path().c_str(), 0755), 0);
      argv.insert(argv.begin(), {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    ChildProcess p(argv);
    if (c.status == 0) {
      ASSERT_TRUE(p.wait_for_output("started", 10000)) << p.output();
      p.signal(SIGTERM);
    }
    EXPECT_EQ(p.wait(20000), c.status) << p.output();
    EXPECT_NE(p.output().find(c.said), std::string::npos) << p.output();
  }
  EXPECT_FALSE(std::filesystem::exists(base / "typo"));
}

// Every program says its version; the installed manual page of each reads with man, with the
// station's files, the exit status and the pages to see too. The programs target alone (the
// programs-only build) makes the pages the install takes.
TEST(Programs, VersionAndInstalledManualPages) {
  for (const char* program : {"app/vesk-ale-headless", "app/vesk-ale-sim", "tools/mmi-run", "tools/catgen", "tools/ale-wav",
                              "tools/hfsim", "tools/m110-wav"}) {
    ChildProcess p({test::program_path(program), "--version"});
    EXPECT_EQ(p.wait(10000), 0) << program;
    const std::string name = std::filesystem::path(program).filename().string();
    EXPECT_EQ(p.output().rfind(name + " ", 0), 0u) << p.output();
    EXPECT_EQ(std::count(p.output().begin(), p.output().end(), '\n'), 1) << p.output();
  }
  // The status report says the release and build --version says: "mmi-run 2.00 (build 200A6)".
  ChildProcess version({test::program_path("tools/mmi-run"), "--version"});
  ASSERT_EQ(version.wait(10000), 0);
  char release[16] = "", build[16] = "";
  ASSERT_EQ(std::sscanf(version.output().c_str(), "mmi-run %15s (build %15[^)])", release, build), 2) << version.output();
  ChildProcess report({test::program_path("tools/mmi-run")}, "OPTIONS\n");
  ASSERT_EQ(report.wait(20000), 0);
  EXPECT_NE(report.output().find(std::string("\nVESK-ALE SE v") + release + " B" + build + "\n"), std::string::npos)
      << report.output();
  if (!std::filesystem::exists(test::program_path("man/vesk-ale-headless.1")))
    GTEST_SKIP() << "help2man is not installed: no manual pages were made";
  const std::string ninja = test::find_program("ninja");
  if (std::filesystem::exists(test::program_path("build.ninja")) && !ninja.empty()) {
    // The commands that building the programs target runs (nothing is run here).
    ChildProcess commands({ninja, "-C", test::program_path(""), "-t", "commands", "programs"});
    ASSERT_EQ(commands.wait(20000), 0) << commands.output();
    for (const char* page : {"vesk-ale-headless", "mmi-run", "vesk-ale-sim", "catgen"})
      EXPECT_NE(commands.output().find(std::string("/man/") + page + ".1 "), std::string::npos)
          << page << " is not made by the programs target";
  }
  const std::string man = test::find_program("man");
  if (man.empty()) GTEST_SKIP() << "man is not installed";
  test::TempDir prefix;
  ChildProcess install({test::find_program("cmake"), "--install", test::program_path(""), "--prefix", prefix.path()});
  ASSERT_EQ(install.wait(60000), 0) << install.output();
  for (const char* page : {"vesk-ale-headless", "mmi-run", "vesk-ale-sim"}) {
    const std::string path = prefix.path() + "/share/man/man1/" + page + ".1";
    ChildProcess read({"/usr/bin/env", "MANWIDTH=80", "MANPAGER=cat", man, "-l", path});
    EXPECT_EQ(read.wait(20000), 0) << read.output();
    EXPECT_NE(read.output().find("NAME"), std::string::npos) << read.output();
    EXPECT_NE(read.output().find(std::string(page) + " - "), std::string::npos) << read.output();
    EXPECT_NE(read.output().find("--version"), std::string::npos) << read.output();
    for (const char* section : {"EXIT STATUS", "SEE ALSO"})
      EXPECT_NE(read.output().find(section), std::string::npos) << section << "\n" << read.output();
    if (std::string(page) != "vesk-ale-sim") {
      EXPECT_NE(read.output().find("CONFIG.DAT"), std::string::npos) << read.output();
    }
  }
  // The mmi-run page lists its options one by one.
  ChildProcess mmi_page(
      {"/usr/bin/env", "MANWIDTH=80", "MANPAGER=cat", man, "-l", prefix.path() + "/share/man/man1/mmi-run.1"});
  ASSERT_EQ(mmi_page.wait(20000), 0);
  EXPECT_NE(mmi_page.output().find("OPTIONS"), std::string::npos) << mmi_page.output();
  EXPECT_NE(mmi_page.output().find("\n       --dump FILE\n"), std::string::npos) << mmi_page.output();
  EXPECT_TRUE(std::filesystem::exists(prefix.path() + "/share/vesk-ale/commands.md"));
  EXPECT_TRUE(std::filesystem::exists(prefix.path() + "/share/vesk-ale/options.md"));
}

// ./run --help prints its usage and does nothing else: no set-up, no build, no station folder.
TEST(Programs, RunHelpPrintsTheUsageFirst) {
  test::TempDir home;
  ChildProcess p({"/usr/bin/env", "HOME=" + home.path(), "/bin/bash",
                  std::string(VESK_SOURCE_DIR) + "/run", "--help"});
  EXPECT_EQ(p.wait(10000), 0) << p.output();
  EXPECT_EQ(p.output().rfind("usage: ./run [--dir DIR]", 0), 0u) << p.output();
  EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

TEST(Headless, RefusesUnknownArguments) {
  ChildProcess p({test::program_path("app/vesk-ale-headless"), "--bogus"});
  EXPECT_EQ(p.wait(10000), 2);
}

}  // namespace
}  // namespace vesk
