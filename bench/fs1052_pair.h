// The two stations of the data-link benches, ALFA and BRAVO, each in its folder below `root`:
// the data link on the serial-tone modem, scanning `channels` (CONFIG.DAT lines) and knowing the
// other. Adds them to `options`; false when a station's settings cannot be saved.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "db/options.h"
#include "platform/station.h"
#include "sim/multi_station.h"

namespace vesk {

inline bool fs1052_bench_pair(const std::filesystem::path& root, const std::string& channels, bool ptt_display,
                              SimOptions& options) {
  const char* names[2] = {"ALFA", "BRAVO"};
  for (int i = 0; i < 2; ++i) {
    const std::filesystem::path dir = root / names[i];
    std::filesystem::create_directories(dir);
    {
      Station st(dir.string());
      StationScope scope(st);
      db_open();
      sim_station_keying();
      db_set_data_link_mode(1);  // FED-STD-1052
      db_set_twx_mode(1);        // the serial-tone modem in the sound path while linked
      if (ptt_display) db_set_ptt_status_display(1);
      if (db_save() != 1) return false;
    }
    std::ofstream(dir / "CONFIG.DAT") << "ADD OWN " << names[i] << "\n" << channels << "ADD OTHER " << names[1 - i]
                                      << "\nENABLE SCANNING\n";
    options.stations.push_back({names[i], dir.string()});
  }
  return true;
}

}  // namespace vesk
