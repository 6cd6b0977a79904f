/*
 * Carries out the main frame's controls with no window code. The status-bar switches read and
 * write options through a table of getter and setter pairs. The TWA and SCLC lists map a list
 * index to a stored value and log the choice. Macros, DO CMD and RESOURCES only post tasks with
 * window_post and never run the work here. The help lookup and the document opener return a path
 * or a message for the window to show.
 */
#include "ui/frame_actions.h"

#include <string>
#include <system_error>
#include <vector>

#include "command/host_port.h"
#include "db/log.h"
#include "db/options.h"
#include "platform/shell.h"
#include "ui/window_tasks.h"

namespace vesk {

namespace {

// One status-bar switch: the option it reads and writes, and the name used in its log line.
struct SwitchRow {
  FrameSwitch which;
  int (*get)();
  void (*set)(int on);
  const char* name;
};

// Sounding has no single setter, so a lambda chooses between enable and disable.
const SwitchRow kSwitchRows[] = {
    {FrameSwitch::AqcAle, db_get_aqc_mode, db_set_aqc_mode, "AQC MODE"},
    {FrameSwitch::Sounding, db_get_sounding,
     [](int on) {
       if (on)
         db_enable_sounding();
       else
         db_disable_sounding();
     },
     "SOUNDING MODE"},
    {FrameSwitch::AqcBurst, db_get_aqc_burst, db_set_aqc_burst, "AQC BURST MODE"},
    {FrameSwitch::LinkedTwx, db_get_linked_twx, db_set_linked_twx, "LINKED TWX"},
};

}  // namespace

std::string frame_minimised_title(const std::string& text0, const std::string& text1, const std::string& text2) {
  // Drops the four-character prefix: "CHN 05", "A", "B" gives "05 A B", while "CHN" alone gives an
  // empty field, so the title is " A B".
  const std::string field = text0.size() > 4 ? text0.substr(4) : std::string();
  return field + " " + text1 + " " + text2;
}

void frame_toggle(FrameSwitch which) {
  for (const SwitchRow& row : kSwitchRows) {
    if (row.which != which) continue;
    const int now = row.get();
    // Only 0 and 1 are flipped; the log line reads DISABLED when the old value was 1.
    if (now != 0 && now != 1) return;  // an unknown value is left alone
    row.set(now == 1 ? 0 : 1);
    log_stamped_line(std::string("OPTIONS: ") + row.name + (now == 1 ? " DISABLED" : " ENABLED"));
    return;
  }
}

bool frame_switch_on(FrameSwitch which) {
  for (const SwitchRow& row : kSwitchRows)
    if (row.which == which) return row.get() == 1;
  // A switch with no row in the table reads as off.
  return false;
}

void frame_choose_twa(int index) {
  // An index out of range, including -1 for no selection, stores 180 seconds and logs an error.
  // Index 3 also gives 180, and index 0 logs that the timeout is disabled.
  if (index < 0 || index >= static_cast<int>(kFrameTwaSecs.size())) {
    db_set_twa_secs(180);
    log_stamped_line("OPTIONS: ERROR. TWA SET TO 180 BY DEFAULT.");
    return;
  }
  const int secs = kFrameTwaSecs[static_cast<std::size_t>(index)];
  db_set_twa_secs(secs);
  log_stamped_line(secs == 0 ? "OPTIONS: TWA SET TO 0. TIMEOUT DISABLED" : "OPTIONS: TWA SET TO " + std::to_string(secs) + ".");
}

void frame_choose_sclc(int index) {
  // Same rule as TWA: the fallback is 4, and a chosen 0 is logged as automatic mode.
  if (index < 0 || index >= static_cast<int>(kFrameSclc.size())) {
    db_set_sclc(4);
    log_stamped_line("OPTIONS: ERROR. SCLC SET TO 4 BY DEFAULT.");
    return;
  }
  const int value = kFrameSclc[static_cast<std::size_t>(index)];
  db_set_sclc(value);
  log_stamped_line(value == 0 ? "OPTIONS: SCLC SET TO 0. AUTOMATIC MODE" : "OPTIONS: SCLC SET TO " + std::to_string(value) + ".");
}

void frame_run_macro(int index) {
  if (index < 0 || index >= kFrameMacros) return;
  // List indexes start at 0 and macro numbers at 1, so index 0 posts RunMacro{1}.
  const int n = index + 1;
  window_post(RunMacro{n});
}

void frame_do_cmd(const std::string& text) {
  window_post(HostLine{text});
}

std::filesystem::path frame_help_document(const std::filesystem::path& station_dir) {
  std::error_code ec;
  // The candidates are kept in order of preference and the first regular file wins. When
  // read_symlink fails, the installed README is simply not tried; otherwise it is looked for two
  // levels above the executable, under share/doc/vesk-ale.
  std::vector<std::filesystem::path> candidates = {station_dir / "vudadiravudav.pdf"};
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) candidates.push_back(exe.parent_path().parent_path() / "share" / "doc" / "vesk-ale" / "README.md");
#ifdef VESK_SOURCE_README
  candidates.emplace_back(VESK_SOURCE_README);
#endif
  for (const std::filesystem::path& p : candidates)
    if (std::filesystem::is_regular_file(p, ec)) return p;
  return {};
}

std::string frame_open_document(const std::filesystem::path& document, const std::string& name) {
  std::error_code ec;
  if (document.empty() || !std::filesystem::exists(document, ec)) {
    log_stamped_line("SHELL OPEN: " + name + " NOT FOUND");
    return name + " was not found in the station folder.";
  }
  // Any result from shell_open other than 1 is reported as a missing opener.
  if (shell_open(document.string()) != 1) {
    log_stamped_line("SHELL OPEN: NO DESKTOP OPENER (xdg-open) FOR " + name);
    return document.string() + " cannot be opened: xdg-open, the desktop's opener, is not installed.";
  }
  return {};
}

void frame_resources() { window_post(ToggleResources{}); }

}  // namespace vesk
