#include "radio/drivers/radio_types.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "radio/drivers/driver_steps.h"
#include "radio/makes/icom/icom_civ_record.h"
#include "radio/makes/kenwood/kenwood_record.h"
#include "radio/makes/radio_makes.h"
#include "radio/makes/text/text_radio_record.h"
#include "tests/radio/drivers/driver_fixture.h"

namespace vesk {
namespace {

TEST(RadioTypes, TableHasOneRowPerNumberInOrder) {
  ASSERT_EQ(radio_type_table().size(), static_cast<std::size_t>(radio_type_count()));
  for (int n = 0; n < radio_type_count(); ++n) EXPECT_EQ(radio_type_table()[static_cast<std::size_t>(n)].number, n);
  EXPECT_EQ(kRadioTypeDefault, DB_NONE);
}

// The table is assembled from the makes' lists: every number once, none missing below the highest
// but a reserved one (which reads as naming no radio), a reserved number never naming a radio.
TEST(RadioTypes, AssemblyRefusesNumbersTwiceMissingOrWronglyReserved) {
  const RadioTypeEntry none{.row = {.number = 0}};
  const auto named = [](int n) {
    return RadioTypeEntry{.row = {.number = n, .options_keyword = "X"}, .setup = {.settings = "9600,N,8,1"}};
  };
  const RadioTypeEntry unnamed{.row = {.number = 1}};
  struct Case {
    std::vector<RadioTypeEntry> first, second;
    std::vector<int> reserved;
    std::string fault;
  };
  const Case cases[] = {
      {{none, named(1)}, {named(3)}, {2}, ""},
      {{none, named(1)}, {}, {2}, ""},  // the count reaches the highest reserved number
      {{none, named(1)}, {named(1)}, {}, "radio type 1: given twice\n"},
      {{none, named(1)}, {named(3)}, {}, "radio type 2: neither given nor reserved\n"},
      {{named(1)}, {}, {}, "radio type 0: neither given nor reserved\n"},
      {{none, named(1)}, {}, {1}, "radio type 1: reserved, yet its row names a radio\n"},
      {{none, unnamed}, {}, {}, "radio type 1: names no radio, yet is not reserved\n"},
      {{none, named(-1)}, {}, {}, "radio type -1: below 0\n"},
  };
  for (const Case& c : cases) {
    const std::span<const RadioTypeEntry> lists[] = {c.first, c.second};
    const RadioTypeTables t = radio_type_tables_assemble(lists, c.reserved);
    EXPECT_EQ(t.fault, c.fault);
    if (!c.fault.empty()) continue;
    ASSERT_EQ(t.types.size(), 3u + static_cast<std::size_t>(!c.second.empty()));
    for (std::size_t n = 0; n < t.types.size(); ++n) EXPECT_EQ(t.types[n].number, static_cast<int>(n));
    EXPECT_STREQ(t.types[2].make_model, "none");
    EXPECT_EQ(t.types[2].options_keyword, nullptr);
    // The set-up rows: the named types', in number order, each knowing its number.
    std::vector<int> setups;
    for (const RadioSetupRow& r : t.setups) {
      setups.push_back(r.type);
      EXPECT_STREQ(r.settings, "9600,N,8,1");
    }
    EXPECT_EQ(setups, (c.second.empty() ? std::vector<int>{1} : std::vector<int>{1, 3}));
  }
}

// A reserved number names no radio: no keyword of either kind, no family, no set-up block.
TEST(RadioTypes, ReservedNumbersNameNoRadio) {
  for (int n : kRadioTypesReserved) {
    ASSERT_TRUE(radio_type_valid(n)) << n;
    const RadioTypeRow& r = radio_type_row(n);
    EXPECT_EQ(r.options_keyword, nullptr) << n;
    EXPECT_EQ(r.command_keyword, nullptr) << n;
    EXPECT_EQ(r.family.ops, nullptr) << n;
  }
}

TEST(RadioTypes, OutOfRangeNumbersReadAsUnknown) {
  for (int n : {-1, radio_type_count(), 1000, INT_MIN, INT_MAX}) {
    EXPECT_FALSE(radio_type_valid(n));
    EXPECT_EQ(radio_type_row(n).number, 0) << n;
    EXPECT_EQ(radio_type_row(n).family.ops, nullptr) << n;
    EXPECT_STREQ(radio_type_options_text(n), "UNKNOWN");
  }
}

// The options dialog shows a number's keyword and reads it back: every keyword must lead back
// to its own number, so a reopened and unchanged dialog keeps the type.
TEST(RadioTypes, OptionsKeywordsReadBackToTheirNumber) {
  int with_keyword = 0;
  for (const RadioTypeRow& r : radio_type_table()) {
    if (r.options_keyword == nullptr) {
      EXPECT_STREQ(radio_type_options_text(r.number), "UNKNOWN");
      continue;
    }
    ++with_keyword;
    EXPECT_EQ(radio_type_from_options_keyword(r.options_keyword), r.number) << r.options_keyword;
  }
  EXPECT_EQ(with_keyword, radio_types_named());
  EXPECT_EQ(radio_type_from_options_keyword("FT100"), 133);
  EXPECT_EQ(radio_type_from_options_keyword("ic7000"), 0);  // case-sensitive, whole text
  EXPECT_EQ(radio_type_from_options_keyword("IC700"), 0);
}

TEST(RadioTypes, CommandKeywordsDifferWhereTheTableSays) {
  const struct {
    const char* keyword;
    int number;
  } cases[] = {{"IC7751", 28}, {"FT1000", 79}, {"FT1000_QSS", 80}, {"PRC150", 138}, {"AR1", 140},
               {"R3030STX4", 116}, {"RF350ALK_AUD2", 98}, {"SKANTI8250", 126}, {"TT588rad", 151},
               {"TT588rem", 152}, {"IC7000", 30}, {"NONE", 133}};
  for (const auto& c : cases) EXPECT_EQ(radio_type_from_command_keyword(c.keyword), c.number) << c.keyword;
  for (int n : {0, 1, 56, 58, 95, 135, 136, 147, 148}) EXPECT_EQ(radio_type_row(n).command_keyword, nullptr) << n;
  EXPECT_STREQ(radio_type_row(56).report_name, "KENWOOD_HD 57600 baud");
  EXPECT_STREQ(radio_type_row(133).report_name, "YAESU FT100");
}

TEST(RadioTypes, FamiliesCoverTheDriverGroups) {
  std::set<int> civ, kenwood, tk;
  for (const RadioTypeRow& r : radio_type_table()) {
    if (r.family.ops == &kIcomCivOps) civ.insert(r.number);
    if (r.family.ops == &kKenwoodOps) kenwood.insert(r.number);
    if (r.family.ops == &kKenwoodTkOps) tk.insert(r.number);
  }
  EXPECT_EQ(civ.size(), 42u);
  EXPECT_TRUE(civ.count(DB_TT586) && civ.count(DB_R10) && civ.count(DB_IC7200) && civ.count(DB_GENERIC_ICOM));
  EXPECT_EQ(kenwood, (std::set<int>{51, 52, 53, 54, 55, 56, 57, 58}));
  EXPECT_EQ(tk, (std::set<int>{142, 143, 144}));
  for (int n : {0, DB_NONE}) EXPECT_EQ(radio_type_row(n).family.ops, nullptr) << n;
}

// A make reads its record only from its own family's rows: a row of another family, with a
// record of another type, reads the make's defaults. A family names its record whenever it
// names one at all.
TEST(RadioTypes, AFamilyRecordIsReadFromItsOwnRowsOnly) {
  EXPECT_EQ(civ_record(radio_type_row(DB_IC78)).address, 0x62);
  EXPECT_EQ(kenwood_record(radio_type_row(DB_KENWOOD4)).group, KenwoodGroup::Kenwood4);
  for (int other : {DB_KENWOOD, DB_NONE, 0}) EXPECT_EQ(&civ_record(radio_type_row(other)), &kIcomCivDefaults) << other;
  EXPECT_EQ(&kenwood_record(radio_type_row(DB_IC78)), &kKenwoodDefaults);
  for (const RadioTypeRow& r : radio_type_table()) {
    EXPECT_EQ(r.family.record == nullptr, r.family.kind == nullptr) << r.number;
    if (r.family.ops == nullptr) {
      EXPECT_EQ(r.family.record, nullptr) << r.number;
    }
  }
}

// The text families read their command forms from the row: a row of theirs without its text
// set or channel set would send nothing, and a make's set-up without the texts it sends would
// send a null text. A mode listed twice in a set would never reach its second text.
TEST(RadioTypes, TextFamilyRowsNameTheirForms) {
  std::set<int> jrc, text, channel;
  for (const RadioTypeRow& r : radio_type_table()) {
    if (r.family.ops == &kJrcReceiverOps) jrc.insert(r.number);
    if (r.family.ops == &kTextRadioOps) text.insert(r.number);
    if (r.family.ops == &kChannelRadioOps) channel.insert(r.number);
    if (r.family.ops == &kJrcReceiverOps || r.family.ops == &kTextRadioOps) {
      EXPECT_NE(text_record(r).set, nullptr) << r.number;
    }
    EXPECT_EQ(r.family.ops == &kChannelRadioOps, text_record(r).channel_set != ChannelSet::None) << r.number;
    if (text_record(r).set != nullptr) {
      std::set<int> modes;
      for (const TextModeText& m : text_record(r).set->modes) EXPECT_TRUE(modes.insert(m.mode).second) << r.number;
    }
    if (text_record(r).make != ReceiverMake::None && text_record(r).make != ReceiverMake::Drake) {
      EXPECT_NE(r.setup_label, nullptr) << r.number;
      EXPECT_NE(text_record(r).attenuator_off_text, nullptr) << r.number;
      if (text_record(r).make != ReceiverMake::Aor) {
        EXPECT_NE(text_record(r).agc_fast_text, nullptr) << r.number;
      }
    }
  }
  EXPECT_EQ(jrc, (std::set<int>{DB_JST245, DB_NRD345, DB_NRD525, DB_NRD535, DB_NRD535D, DB_NRD545}));
  EXPECT_EQ(channel, (std::set<int>{DB_HF90M, DB_XK2100, DB_EK890, DB_EK896, DB_SEA235}));
  EXPECT_EQ(text.size(), 19u);
  EXPECT_TRUE(text.count(DB_CODAN) && text.count(DB_SDR1000) && text.count(DB_TCI8174) && text.count(DB_EK2000));
}

TEST(RadioTypes, ModeKeywords) {
  for (const ModeCodeName& m : kModeCodeNames) {
    EXPECT_EQ(mode_code_from_keyword(m.keyword), m.code);
    EXPECT_STREQ(mode_code_keyword(m.code), m.keyword);
  }
  EXPECT_EQ(mode_code_from_keyword("USBD"), 25);
  EXPECT_EQ(mode_code_from_keyword("usb"), 25);
  EXPECT_EQ(mode_code_keyword(15), nullptr);
}

using DriverStepsTest = test::DriverTest;

// A type without a driver, or a number "ALE.DAT" should never hold, sends nothing at all.
TEST_F(DriverStepsTest, TypesWithoutDriverSendNothing) {
  std::vector<int> types{0, DB_NONE, -5, radio_type_count(), 100000};
  types.insert(types.end(), kRadioTypesReserved.begin(), kRadioTypesReserved.end());
  for (int type : types) {
    set_type(type);
    EXPECT_EQ(driver_step_set_freq(SerialLane::here(), 14250000), 0);
    EXPECT_EQ(driver_step_set_mode(SerialLane::here(), MODE_USB), 0);
    EXPECT_EQ(driver_step_tune(SerialLane::here(), 14250000, MODE_USB), 0);
    EXPECT_EQ(driver_step_ptt_on(key_pass_outside_the_station(), SerialLane::here(), MODE_USB), 0);
    EXPECT_EQ(driver_step_ptt_off(key_pass_outside_the_station(), SerialLane::here()), 0);
  }
  EXPECT_TRUE(sent.empty());
}

}  // namespace
}  // namespace vesk
