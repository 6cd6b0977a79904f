// The type table and the set-up rows, assembled once from the station's own types (no radio,
// the generic and the plug-in radio) and the makes' (radio/makes/radio_makes.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "radio/family_ops.h"
#include "radio/makes/radio_makes.h"

namespace vesk {

namespace {
using namespace setup_steps;

// The types that belong to no make.
constexpr RadioTypeEntry kStationTypes[] = {
    {.row = {.number = 0, .make_model = "no radio type known"}},
    {.row = {.number = DB_TT550_EMUL, .make_model = "none (only the emulator sets a TT-550 mode for it)",
             .panel_af_max = 255}},
    {.row = {.number = 133, .options_keyword = "NONE", .options_alias = "FT100", .command_keyword = "NONE",
        .report_name = "YAESU FT100", .make_model = "no radio", .own_reply = radio_reply_ack_any},
     .setup = {.settings = "4800,N,8,2", .term_first = '\n', .term_second = '\n', .after = {P(200), D(0)},
      .lines_only = true}},
    {.row = {.number = 135, .options_keyword = "GENERIC", .make_model = "generic radio described by a command file",
        .family = {.ops = &kGenericFileOps}, .shutdown_steps = kReleaseFamilyShutdown},
     .setup = {.term_first = '\r', .term_second = '\r', .after = {P(200)}}},
    {.row = {.number = 136, .options_keyword = "DLL-RADIO", .make_model = "plug-in radio library",
        .family = {.ops = &kPluginLibraryOps}, .ptt_command = true, .shutdown_steps = kReleaseFamilyShutdown},
     .setup = {.term_first = kTermFromDriver, .term_second = kTermFromDriver}},
};

// Flags reserved numbers whose row was filled with a radio: any keyword or any family operations
// count.
bool names_a_radio(const RadioTypeRow& row) {
  return row.options_keyword != nullptr || row.command_keyword != nullptr || row.family.ops != nullptr;
}

// Faults pile up one line each, so a single run reports every wrong number together.
void add_fault(std::string& fault, int number, const char* what) {
  fault += "radio type " + std::to_string(number) + ": " + what + "\n";
}

// Never destroyed: a station ended from an exit handler (the window's) still reads its radio
// type at its shut-down, after the statics made since that handler was registered are gone.
const RadioTypeTables& tables() {
  static const RadioTypeTables& assembled = *new RadioTypeTables([] {
#define VESK_RADIO_MAKE_LIST(types) types,
    // Station types come first and each make's list follows; order matters only for duplicates,
    // where the later entry replaces the earlier.
    const std::span<const RadioTypeEntry> lists[] = {kStationTypes, VESK_RADIO_MAKES(VESK_RADIO_MAKE_LIST)};
#undef VESK_RADIO_MAKE_LIST
    RadioTypeTables t = radio_type_tables_assemble(lists, kRadioTypesReserved);
    if (!t.fault.empty()) {
      // A make's numbers are wrong: no station may run on a table that misreads "ALE.DAT".
      std::fprintf(stderr, "The radio type table is wrong:\n%s", t.fault.c_str());
      // Stops before any look-up can return a table with a gap or a clash.
      std::abort();
    }
    return t;
  }());
  return assembled;
}
}  // namespace

// `count` is one above the highest number among the entries and the reserved list. For example,
// entries 0–3 and reserved {5} give 6 slots: slot 4 is then a fault, and slot 5 gets the
// placeholder row.
RadioTypeTables radio_type_tables_assemble(std::span<const std::span<const RadioTypeEntry>> lists,
                                           std::span<const int> reserved) {
  RadioTypeTables t;
  const auto is_reserved = [reserved](int n) {
    for (int r : reserved)
      if (r == n) return true;
    return false;
  };
  int count = 0;
  for (int r : reserved) count = std::max(count, r + 1);
  for (const auto& list : lists)
    for (const RadioTypeEntry& e : list) count = std::max(count, e.row.number + 1);

  std::vector<const RadioTypeEntry*> by_number(static_cast<std::size_t>(count), nullptr);
  for (const auto& list : lists) {
    for (const RadioTypeEntry& e : list) {
      const int n = e.row.number;
      // Negative numbers are reported and skipped so they never index `by_number`.
      if (n < 0) {
        add_fault(t.fault, n, "below 0");
        continue;
      }
      const RadioTypeEntry*& at = by_number[static_cast<std::size_t>(n)];
      // Reports the clash; the current entry still takes the slot.
      if (at != nullptr) add_fault(t.fault, n, "given twice");
      at = &e;
    }
  }
  t.types.reserve(by_number.size());
  // Fills every slot from 0 to count − 1, so a row's index equals its type number, which
  // `radio_type_row` relies on.
  for (int n = 0; n < count; ++n) {
    const RadioTypeEntry* e = by_number[static_cast<std::size_t>(n)];
    if (e == nullptr) {
      if (!is_reserved(n)) add_fault(t.fault, n, "neither given nor reserved");
      // Missing and reserved numbers both get a placeholder row, keeping the numbering dense.
      t.types.push_back({.number = n, .make_model = "none"});
      continue;
    }
    t.types.push_back(e->row);
    if (is_reserved(n) && names_a_radio(e->row)) add_fault(t.fault, n, "reserved, yet its row names a radio");
    // Number 0 may lack a keyword without being reserved.
    if (!is_reserved(n) && n != 0 && e->row.options_keyword == nullptr)
      add_fault(t.fault, n, "names no radio, yet is not reserved");
    // Only types with an options keyword get a set-up row; set-up rows follow number order, and
    // each is stamped with its own number.
    if (e->row.options_keyword == nullptr) continue;
    RadioSetupRow setup = e->setup;
    setup.type = n;
    t.setups.push_back(setup);
  }
  return t;
}

// Each accessor assembles the tables on its first call.
std::span<const RadioTypeRow> radio_type_table() { return tables().types; }
int radio_type_count() { return static_cast<int>(tables().types.size()); }
std::span<const RadioSetupRow> radio_setup_rows() { return tables().setups; }

}  // namespace vesk
