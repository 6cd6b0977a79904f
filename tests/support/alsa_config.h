// The tests' own ALSA configuration: every test runs with ALSA_CONFIG_PATH on
// tests/support/asound.conf (set by ctest), never on the system's files; a test that needs
// another one writes it here.
#pragma once

#include <string>

namespace vesk::test {

// The configuration every test starts with.
std::string default_alsa_config();
// Points ALSA at a configuration of its own written into `dir`: the tests' default one, or
// (with_default false) one whose "default" is a card that does not exist.
void use_alsa_config(const std::string& dir, bool with_default = true);

}  // namespace vesk::test
