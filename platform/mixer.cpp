/*
 * Sets a sound card's volumes and capture source through ALSA's simple mixer. mixer_open_alsa
 * loads the card's elements and hands the handle to an AlsaMixer, which owns and closes it. Each
 * call looks its control up anew by trying names in order, on the playback side for WaveOut and
 * the capture side for both inputs. A gain is set by asking ALSA for the raw steps on either side
 * of it and keeping the nearer.
 */
#include "platform/mixer.h"

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <cstring>

namespace vesk {

namespace {

// Installed as ALSA's process-wide error handler, so the library prints nothing and failures reach
// callers only as return codes.
void quiet_alsa_errors(const char*, int, const char*, int, const char*, ...) {}

// Element names tried for each control, most specific first.
constexpr const char* kWaveOutNames[] = {"PCM", "Master", "Speaker", "Headphone"};
// Capture is in both this list and the mic list, so a card with only that capture element gives
// both inputs the same one.
constexpr const char* kLineNames[] = {"Line", "Line Capture", "Capture"};
constexpr const char* kMicNames[] = {"Mic", "Mic Capture", "Capture"};
constexpr const char* kSourceNames[] = {"Capture Source", "Input Source", "PCM Capture Source"};

class AlsaMixer : public AudioMixer {
 public:
  AlsaMixer(snd_mixer_t* handle, std::string name) : handle_(handle), name_(std::move(name)) {}
  ~AlsaMixer() override { snd_mixer_close(handle_); }

  int has_control(MixerControl control) override { return find(control) != nullptr ? 1 : 0; }

  int control_db_range(MixerControl control, long* min, long* max) override {
    snd_mixer_elem_t* e = find(control);
    if (e == nullptr) return 0;
    const int rc = playback(control) ? snd_mixer_selem_get_playback_dB_range(e, min, max)
                                     : snd_mixer_selem_get_capture_dB_range(e, min, max);
    // A range whose top is not above its bottom counts as no dB scale.
    return rc == 0 && *max > *min ? 1 : 0;
  }

  int set_control_db(MixerControl control, long gain, long* reached) override {
    snd_mixer_elem_t* e = find(control);
    long lo = 0, hi = 0;
    if (e == nullptr || !control_db_range(control, &lo, &hi)) return 0;
    const bool out = playback(control);
    long vmin = 0, vmax = 0;
    if ((out ? snd_mixer_selem_get_playback_volume_range(e, &vmin, &vmax)
             : snd_mixer_selem_get_capture_volume_range(e, &vmin, &vmax)) != 0)
      return 0;
    long value = vmin;
    if (gain != kMixerLowest) {
      // The steps just below and just above the gain; the nearer one wins.
      const long want = gain < lo ? lo : gain > hi ? hi : gain;
      long below = vmin, above = vmax, db_below = 0, db_above = 0;
      const bool have_below = (out ? snd_mixer_selem_ask_playback_dB_vol(e, want, -1, &below)
                                   : snd_mixer_selem_ask_capture_dB_vol(e, want, -1, &below)) == 0 &&
                              step_db(e, out, below, &db_below);
      const bool have_above = (out ? snd_mixer_selem_ask_playback_dB_vol(e, want, 1, &above)
                                   : snd_mixer_selem_ask_capture_dB_vol(e, want, 1, &above)) == 0 &&
                              step_db(e, out, above, &db_above);
      if (!have_below && !have_above) return 0;
      // Example: want -2050 between steps at -2100 and -2000 is 50 from each; the strict less-than
      // gives the tie to the step below.
      value = !have_below || (have_above && std::labs(db_above - want) < std::labs(want - db_below)) ? above : below;
    }
    const int rc = out ? snd_mixer_selem_set_playback_volume_all(e, value)
                       : snd_mixer_selem_set_capture_volume_all(e, value);
    // reached is read back from the step actually set, so it shows the rounding.
    if (rc != 0 || !step_db(e, out, value, reached)) return 0;
    return 1;
  }

  std::vector<std::string> input_sources() override {
    std::vector<std::string> items;
    snd_mixer_elem_t* e = source_selector();
    if (e == nullptr) return items;
    const int n = snd_mixer_selem_get_enum_items(e);
    for (int i = 0; i < n; ++i) {
      char buf[64] = {};
      // An unreadable name becomes an empty string rather than a gap, so each entry's index stays
      // its item number; names are cut at 63 characters.
      if (snd_mixer_selem_get_enum_item_name(e, static_cast<unsigned>(i), sizeof buf - 1, buf) < 0) buf[0] = 0;
      items.emplace_back(buf);
    }
    return items;
  }

  int select_input_source(int item) override {
    snd_mixer_elem_t* e = source_selector();
    if (e == nullptr || item < 0 || item >= snd_mixer_selem_get_enum_items(e)) return 0;
    // Channels whose current item cannot be read are skipped; a failure to set any other channel
    // fails the call.
    for (int ch = 0; ch <= SND_MIXER_SCHN_LAST; ++ch) {
      const auto c = static_cast<snd_mixer_selem_channel_id_t>(ch);
      unsigned cur = 0;
      if (snd_mixer_selem_get_enum_item(e, c, &cur) < 0) continue;
      if (snd_mixer_selem_set_enum_item(e, c, static_cast<unsigned>(item)) < 0) return 0;
    }
    return 1;
  }

  std::string name() const override { return "alsa:" + name_; }

 private:
  static bool playback(MixerControl control) { return control == MixerControl::WaveOut; }

  static bool step_db(snd_mixer_elem_t* e, bool out, long value, long* db) {
    return (out ? snd_mixer_selem_ask_playback_vol_dB(e, value, db) : snd_mixer_selem_ask_capture_vol_dB(e, value, db)) ==
           0;
  }

  snd_mixer_elem_t* by_name(const char* name, bool playback) {
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(handle_); e != nullptr; e = snd_mixer_elem_next(e)) {
      // Inactive elements and those without volume on the asked side are passed over.
      if (!snd_mixer_selem_is_active(e) || std::strcmp(snd_mixer_selem_get_name(e), name) != 0) continue;
      if (playback ? snd_mixer_selem_has_playback_volume(e) : snd_mixer_selem_has_capture_volume(e)) return e;
    }
    return nullptr;
  }

  snd_mixer_elem_t* find(MixerControl control) {
    auto first = [&](const auto& names, bool playback) -> snd_mixer_elem_t* {
      for (const char* n : names)
        if (snd_mixer_elem_t* e = by_name(n, playback)) return e;
      return nullptr;
    };
    switch (control) {
      case MixerControl::WaveOut:
        return first(kWaveOutNames, true);
      case MixerControl::LineIn:
        return first(kLineNames, false);
      case MixerControl::MicIn:
        return first(kMicNames, false);
    }
    return nullptr;
  }

  // Unlike by_name this does not require an active element; the first listed name that matches an
  // enumerated element wins.
  snd_mixer_elem_t* source_selector() {
    for (const char* n : kSourceNames)
      for (snd_mixer_elem_t* e = snd_mixer_first_elem(handle_); e != nullptr; e = snd_mixer_elem_next(e))
        if (std::strcmp(snd_mixer_selem_get_name(e), n) == 0 && snd_mixer_selem_is_enumerated(e)) return e;
    return nullptr;
  }

  snd_mixer_t* handle_;
  std::string name_;
};

}  // namespace

std::unique_ptr<AudioMixer> mixer_open_alsa(const std::string& ctl_name, std::string* error) {
  snd_lib_error_set_handler(quiet_alsa_errors);
  snd_mixer_t* h = nullptr;
  int rc = snd_mixer_open(&h, 0);
  if (rc == 0) rc = snd_mixer_attach(h, ctl_name.c_str());
  if (rc == 0) rc = snd_mixer_selem_register(h, nullptr, nullptr);
  if (rc == 0) rc = snd_mixer_load(h);
  // rc holds the first failing step, and the later steps never run; the handle is closed here
  // because no AlsaMixer took it.
  if (rc != 0) {
    if (error != nullptr) *error = snd_strerror(rc);
    if (h != nullptr) snd_mixer_close(h);
    return nullptr;
  }
  return std::make_unique<AlsaMixer>(h, ctl_name);
}

}  // namespace vesk
