// The sound card's mixer: output level, recording level and input source from the options.
//
// A level is an amplitude in percent: 100 passes the samples at full scale, 10 is -20 dB, 0 is
// silence. It is set on the card's own volume control where that has a dB scale (to the step
// nearest the gain, 100 being 0 dB); what the control cannot give (no dB scale, a range that
// ends above the gain, no control, a device with no card of its own such as a sound server)
// is applied to the samples, so a sound server's volumes are never changed. The null, WAV
// and loopback devices take the samples as they are. Set up when the card opens with both
// devices, and again whenever the operator or a command changes a level. Failures go to the
// network trace and never stop the set-up.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/mixer.h"

namespace vesk {

struct MixerState {
  // Whether the levels act on each direction (a sound card of the machine).
  bool input_levels = false;
  bool output_levels = false;
  std::unique_ptr<AudioMixer> input;   // the mixer of the capture device's card, if it has one
  std::unique_ptr<AudioMixer> output;  // the mixer of the playback device's card, if it has one
  int mic_item = -1;                   // capture source items starting "Mic" and "Lin"
  int line_item = -1;
  float mic_rest = 1.0f;   // the part of the recording level left to the samples, for each source
  float line_rest = 1.0f;
  // The factors the audio thread applies to the samples it writes and records.
  std::atomic<float> tx_gain{1.0f};
  std::atomic<float> rx_gain{1.0f};
};

MixerState& mixer_state();

// Finds the mixers of the two open devices' cards and their controls and applies the three
// options.
void mixer_setup(const AudioDevice* input, const AudioDevice* output);
// The same with the two mixers of a sound card given (null: it could not be opened).
void mixer_setup_with(std::unique_ptr<AudioMixer> input, std::unique_ptr<AudioMixer> output);
// 0..100 percent of amplitude (values outside are clamped).
void mixer_set_wave_out_level(int percent);
void mixer_set_input_level(int percent);
void mixer_select_line_input();
void mixer_select_mic_input();
// Selects by the stored option (1 microphone, 0 line, anything else nothing); returns it.
int mixer_apply_input_selection();
// Selects as above and stores `choice` in the option.
void mixer_select_input(int choice);
void mixer_close();
// Multiplies the samples by `gain` (at most 1), rounding to the nearest.
void mixer_scale(int16_t* samples, int count, float gain);

}  // namespace vesk
