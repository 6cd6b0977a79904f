// The makes whose radio types the station knows: one line each below. A make's types are an
// array of entries in its own folder (radio/makes/<make>/<make>_types.cpp), each a type's row
// and its port set-up row; radio/drivers/radio_type_table.cpp assembles the type table and the
// set-up rows from them, in number order, and refuses numbers given twice or missing.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "radio/drivers/radio_types.h"
#include "radio/setup_table.h"

// The registration: one line per make, naming its array of entries.
#define VESK_RADIO_MAKES(MAKE) \
  MAKE(kAlincoSkantiTypes)     \
  MAKE(kFramedTypes)           \
  MAKE(kHarrisTypes)           \
  MAKE(kIcomTypes)             \
  MAKE(kKenwoodTypes)          \
  MAKE(kTenTecTypes)           \
  MAKE(kTextTypes)             \
  MAKE(kYaesuTypes)            \
  /* the list ends here */

namespace vesk {

// One radio type: its row, with its fixed number (the one "ALE.DAT" stores, never changed), and
// its port set-up block (its `type` is filled in from the row's number). A row that names no
// radio (no options keyword) has no set-up block.
struct RadioTypeEntry {
  RadioTypeRow row;
  RadioSetupRow setup{};
};

#define VESK_RADIO_MAKE_DECLARE(types) extern const std::span<const RadioTypeEntry> types;
VESK_RADIO_MAKES(VESK_RADIO_MAKE_DECLARE)
#undef VESK_RADIO_MAKE_DECLARE

// The type table and the set-up rows assembled from lists of entries: a row for every number from
// 0 to the highest given or reserved, a reserved number not given reading as a row that names no
// radio; a set-up row for every row that names a radio, in number order.
struct RadioTypeTables {
  std::vector<RadioTypeRow> types;
  std::vector<RadioSetupRow> setups;
  // What is wrong with the numbers, one line each: a number below 0 or given twice, one neither
  // given nor reserved, a reserved one whose row names a radio, another that names none. Empty
  // when nothing is.
  std::string fault;
};
RadioTypeTables radio_type_tables_assemble(std::span<const std::span<const RadioTypeEntry>> lists,
                                           std::span<const int> reserved);

}  // namespace vesk
