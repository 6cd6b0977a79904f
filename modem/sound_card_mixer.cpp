/*
 * Keeps the sound card's output level, recording level and input source in step with the options,
 * splitting each level between a card volume control and a factor that the audio thread applies to
 * the samples. The setup functions open or take the two mixers and store them in the station's
 * shared MixerState. apply_options then finds the source items and applies the levels and the
 * selection, in that order. set_level puts as much of a level on a control as its dB range allows
 * and returns what is left over. That remainder ends up in tx_gain, or for recording in one of the
 * per-source rests that rx_gain follows. mixer_close returns every factor to 1.
 */
#include "modem/sound_card_mixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "modem/sound_card.h"
#include "platform/station.h"

namespace vesk {

namespace {

void trace(const std::string& line) {
  const auto& t = sound_card().trace_hooks.net_trace;
  if (t) t(line);
}

// Sets `control` to `percent` of amplitude as near as its dB scale allows and returns the
// factor left to the samples: all of it without a mixer, a control or a dB scale, the
// remainder where the control's range ends above the gain, 1 where the control gives it.
float set_level(AudioMixer* mixer, MixerControl control, int percent, const char* failure) {
  // The gain is in hundredths of a dB: 10% gives 2000·log10(0.1) = -2000, which is -20 dB.
  const double want = std::clamp(percent, 0, 100) / 100.0;
  if (mixer == nullptr) return static_cast<float>(want);
  long min = 0, max = 0;
  // A missing control fails the check below instead, so the failure is traced.
  if (mixer->has_control(control) && !mixer->control_db_range(control, &min, &max))
    return static_cast<float>(want);  // a control without a dB scale is left as it is
  long reached = 0;
  // Zero percent has no logarithm, so it asks for the control's lowest setting and returns 0
  // below.
  const long gain = want > 0 ? std::lround(2000.0 * std::log10(want)) : kMixerLowest;
  if (!mixer->has_control(control) || !mixer->set_control_db(control, gain, &reached)) {
    trace(failure);
    return static_cast<float>(want);
  }
  if (want <= 0) return 0.0f;
  // If the control stops above the gain, the samples take the rest. For example, 1% gives -4000; a
  // control that bottoms out at -3000 leaves 10^(-1000/2000) ≈ 0.316.
  return reached <= gain ? 1.0f : static_cast<float>(std::pow(10.0, (gain - reached) / 2000.0));
}

void update_rx_gain(MixerState& m) {
  // Any option value other than 1 follows the line source's rest.
  m.rx_gain.store(snd_option_mixer_input() == 1 ? m.mic_rest : m.line_rest, std::memory_order_relaxed);
}

// The controls of the two mixers, then the three options.
void apply_options(MixerState& m) {
  // Each pass takes the last matching item, so a later "Mic…" or "Lin…" entry replaces an earlier
  // one.
  m.mic_item = m.line_item = -1;
  if (m.input) {
    const std::vector<std::string> items = m.input->input_sources();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].compare(0, 3, "Mic") == 0) m.mic_item = static_cast<int>(i);
      if (items[i].compare(0, 3, "Lin") == 0) m.line_item = static_cast<int>(i);
    }
    if (!m.input->has_control(MixerControl::LineIn)) trace("Error getLineControls 201\n");
    if (!m.input->has_control(MixerControl::MicIn)) trace("Error getLineControls 217\n");
  }
  if (m.output && !m.output->has_control(MixerControl::WaveOut)) trace("Error getLineControls 288\n");
  // The mixers are stored before this point because both the levels and the selection read them.
  mixer_set_wave_out_level(snd_option_tx_audio_level());
  mixer_set_input_level(snd_option_rx_audio_level());
  mixer_apply_input_selection();
}

}  // namespace

MixerState& mixer_state() { return station().state<MixerState>(); }

void mixer_setup(const AudioDevice* input, const AudioDevice* output) {
  MixerState& m = mixer_state();
  // Devices that are not sound cards keep their levels off, so the setters below leave their
  // factors alone.
  m.input_levels = input != nullptr && input->is_sound_card();
  m.output_levels = output != nullptr && output->is_sound_card();
  const std::string in_ctl = m.input_levels ? input->card_mixer() : std::string();
  const std::string out_ctl = m.output_levels ? output->card_mixer() : std::string();
  // A device with no card of its own has no mixer: its levels act on the samples.
  if (m.input_levels && in_ctl.empty()) trace("Error getting Input Mixer ID\n");
  if (m.output_levels && out_ctl.empty()) trace("Error getting Output Mixer ID\n");
  m.input = in_ctl.empty() ? nullptr : mixer_open_alsa(in_ctl, nullptr);
  m.output = out_ctl.empty() ? nullptr : mixer_open_alsa(out_ctl, nullptr);
  if (!in_ctl.empty() && !m.input) trace("Error Opening Input Mixer ID\n");
  if (!out_ctl.empty() && !m.output) trace("Error Opening Output Mixer ID\n");
  apply_options(m);
}

void mixer_setup_with(std::unique_ptr<AudioMixer> input, std::unique_ptr<AudioMixer> output) {
  MixerState& m = mixer_state();
  // With a null mixer, set_level returns the whole level, so it acts on the samples.
  m.input_levels = m.output_levels = true;
  if (!input) trace("Error Opening Input Mixer ID\n");
  if (!output) trace("Error Opening Output Mixer ID\n");
  m.input = std::move(input);
  m.output = std::move(output);
  apply_options(m);
}

void mixer_set_wave_out_level(int percent) {
  MixerState& m = mixer_state();
  if (!m.output_levels) return;
  m.tx_gain.store(set_level(m.output.get(), MixerControl::WaveOut, percent, "Wave-out to speaker level failed\n"),
                  std::memory_order_relaxed);
}

void mixer_set_input_level(int percent) {
  MixerState& m = mixer_state();
  if (!m.input_levels) return;
  // Both rests are set, so switching source later needs only update_rx_gain and no call to the
  // mixer.
  m.mic_rest = set_level(m.input.get(), MixerControl::MicIn, percent, "Mic to Wavein Level failed\n");
  m.line_rest = set_level(m.input.get(), MixerControl::LineIn, percent, "Line to Wavein Level failed\n");
  update_rx_gain(m);
}

void mixer_select_line_input() {
  MixerState& m = mixer_state();
  if (!m.input) return;
  if (m.line_item < 0 || !m.input->select_input_source(m.line_item)) trace("Unable to Select Line Input\n");
}

void mixer_select_mic_input() {
  MixerState& m = mixer_state();
  if (!m.input) return;
  if (m.mic_item < 0 || !m.input->select_input_source(m.mic_item)) trace("Unable to Select Mic Input\n");
}

int mixer_apply_input_selection() {
  const int choice = snd_option_mixer_input();
  if (choice == 1) mixer_select_mic_input();
  if (choice == 0) mixer_select_line_input();
  MixerState& m = mixer_state();
  if (m.input_levels) update_rx_gain(m);
  return choice;
}

void mixer_select_input(int choice) {
  if (choice == 1) mixer_select_mic_input();
  if (choice == 0) mixer_select_line_input();
  // The option is stored before update_rx_gain reads it; otherwise rx_gain would follow the
  // previous source.
  snd_set_option_mixer_input(choice);
  MixerState& m = mixer_state();
  if (m.input_levels) update_rx_gain(m);
}

void mixer_close() {
  MixerState& m = mixer_state();
  m.input.reset();
  m.output.reset();
  m.input_levels = m.output_levels = false;
  // After close, samples pass at full scale until the next setup.
  m.mic_rest = m.line_rest = 1.0f;
  m.tx_gain.store(1.0f, std::memory_order_relaxed);
  m.rx_gain.store(1.0f, std::memory_order_relaxed);
}

void mixer_scale(int16_t* samples, int count, float gain) {
  // A gain of 1 or more leaves the samples untouched.
  if (gain >= 1.0f) return;
  // A gain between 0 and 1 cannot push a result out of the int16 range: -32768 × 0.5 rounds to
  // -16384.
  for (int i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(std::lrintf(samples[i] * gain));
}

}  // namespace vesk
