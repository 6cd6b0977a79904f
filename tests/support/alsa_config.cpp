/*
 * Points ALSA_CONFIG_PATH at a configuration file: the tests' shared one in the source tree, or
 * one written into a given folder. setenv overwrites any path already set, so the latest call
 * wins.
 */
#include "tests/support/alsa_config.h"

#include <cstdlib>
#include <fstream>

namespace vesk::test {

std::string default_alsa_config() { return std::string(VESK_SOURCE_DIR) + "/tests/support/asound.conf"; }

void use_alsa_config(const std::string& dir, bool with_default) {
  if (with_default) {
    setenv("ALSA_CONFIG_PATH", default_alsa_config().c_str(), 1);
    return;
  }
  const std::string path = dir + "/asound.conf";
  std::ofstream(path) << "pcm.!default { type hw card 99 }\n";
  setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
}

}  // namespace vesk::test
