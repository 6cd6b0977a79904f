/*
 * Maps stored modem and link option values to status-bar pane texts. The "or_empty" forms return
 * "" for a value without a text, and pane_set_if then leaves that pane as it was.
 * panes_from_m110_params fills panes 8 and 10 to 16 from a ten-value array, reading indices 0 to
 * 5, 8 and 9.
 */
#include "ui/status_texts.h"

#include "command/listings.h"

namespace vesk {

std::string pane_twx_mode(int mode) { return mode == 1 ? " LINKED   " : mode == 2 ? " ALWAYS   " : " OFF      "; }
std::string pane_data_link_mode(int mode) { return mode == 1 ? " FS1052   " : mode == 2 ? " 5066     " : " ASYNC    "; }

std::string pane_carrier_or_empty(int hz) {
  // Any other value, such as 2400, gives "", so the pane keeps its text.
  return hz == 1200 || hz == 1500 || hz == 1800 ? std::to_string(hz) + "hz" : std::string();
}

std::string pane_bandwidth_or_empty(int value) {
  switch (value) {
    // The shorter texts are padded with a space to the seven characters of "2.25Khz".
    case 6400: return "2.0Khz ";
    case 7200: return "2.25Khz";
    case 8000: return "2.5Khz ";
    case 9600: return "3.0Khz ";
    default: return {};
  }
}

// A stored 2 shows "BRDT=3".
std::string pane_broadcast_transmissions(int stored) { return "BRDT=" + std::to_string(static_cast<long>(stored) + 1); }

std::string pane_broadcast_rate_or_empty(int index) {
  // The range check keeps reads within kBroadcastRates' 14 entries; index 0 gives " BRD75S ".
  return index >= 0 && index <= 13 ? std::string(" BRD") + kBroadcastRates[index] + " " : std::string();
}

std::string pane_arq_mode_or_empty(int mode) { return mode == 0 ? "V" : mode == 2 ? "C" : mode == 3 ? "F" : ""; }
std::string pane_interleave_or_empty(int interleave) { return interleave == 6 ? "S" : interleave == 7 ? "L" : ""; }

void pane_set_if(int pane, const std::string& text) {
  if (!text.empty()) report_set_status_pane(pane, text);
}

void panes_from_m110_params(const int* p) {
  report_set_status_pane(8, pane_broadcast_transmissions(p[8]));
  // Unlike panes 12 and 13, these always set a blank when not 1, clearing the pane.
  report_set_status_pane(10, p[0] == 1 ? "I" : " ");
  report_set_status_pane(11, p[1] == 1 ? "N" : " ");
  pane_set_if(12, pane_arq_mode_or_empty(p[2]));
  pane_set_if(13, pane_interleave_or_empty(p[3]));
  report_set_status_pane(14, "MIN=" + std::to_string(p[9]));
  report_set_status_pane(15, "FS=" + std::to_string(p[4]));
  report_set_status_pane(16, "RC=" + std::to_string(p[5]));
}

}  // namespace vesk
