// ALFA, BRAVO and CHARLIE (or the stations named), each knowing the others, on one channel (7 MHz) with the
// FED-STD-1052 data link and TWX mode on, scanning, each in its own folder with a download folder:
// the three stations of the data-link tests on the simulated ether.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ale/frames/pid_dispatch.h"
#include "db/options.h"
#include "tests/sim/sim_run.h"
#include "tests/support/child_process.h"

namespace vesk::test {

class DataLinkTrio : public ::testing::Test {
 protected:
  void stations(const std::vector<std::string>& names = {"ALFA", "BRAVO", "CHARLIE"}) {
    for (const std::string& own : names) {
      std::string config = std::string("ADD OWN ") + own + "\nADD CHANNEL 7000000\n";
      for (const std::string& other : names)
        if (other != own) config += "ADD OTHER " + other + "\n";
      make_station_folder(dir(own), [] {
        db_set_data_link_mode(kDataLinkFs1052);
        db_set_twx_mode(1);
        db_set_ptt_status_display(1);
      }, config + "ENABLE SCANNING\n");
      std::filesystem::create_directories(dir(own) / "download");
    }
  }
  std::filesystem::path dir(const std::string& who) const { return std::filesystem::path(root_.path()) / who; }
  TempDir root_;
};

}  // namespace vesk::test
