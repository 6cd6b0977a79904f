// AudioMixer: the volume controls and the capture source selector of a sound card.
//
// The ALSA back end uses the simple-mixer interface of a card's control device ("hw:0"). A
// control is set through its dB scale; gains are in hundredths of a dB relative to unity (0:
// the card passes the samples at the level they are written or recorded).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vesk {

enum class MixerControl { WaveOut, LineIn, MicIn };

class AudioMixer {
 public:
  virtual ~AudioMixer() = default;
  // Whether the card has the control; 0 when it has none.
  virtual int has_control(MixerControl control) = 0;
  // The control's gain range; 0 when it has no dB scale (its steps mean no known gain).
  virtual int control_db_range(MixerControl control, long* min, long* max) = 0;
  // Sets the control (all its channels) to the step whose gain is nearest `gain` within its
  // range, and gives that step's gain in `reached`; 1 on success. `kMixerLowest` asks for the
  // lowest step.
  virtual int set_control_db(MixerControl control, long gain, long* reached) = 0;
  // The item names of the capture source selector, in order; empty without a selector.
  virtual std::vector<std::string> input_sources() = 0;
  // Makes `item` the one capture source; 1 on success.
  virtual int select_input_source(int item) = 0;
  virtual std::string name() const = 0;
};

inline constexpr long kMixerLowest = -9999999;  // ALSA's gain of a muting step

// The simple mixer of an ALSA control device ("hw:1"); null when it cannot be opened, with
// the reason in `error`.
std::unique_ptr<AudioMixer> mixer_open_alsa(const std::string& ctl_name, std::string* error);

}  // namespace vesk
