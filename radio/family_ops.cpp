/*
 * Makes each driver family in the radio type table forget its identified model when a set-up
 * begins, and looks up the configured radio type's row.
 */
#include "radio/family_ops.h"

#include <algorithm>

#include "radio/drivers/cat_contract.h"

namespace vesk {

void radio_forget_identities() {
  // Each family once, whatever its place in the table.
  const std::span<const RadioTypeRow> table = radio_type_table();
  for (auto row = table.begin(); row != table.end(); ++row) {
    const FamilyOps* ops = row->family.ops;
    if (ops == nullptr || ops->forget_identity == nullptr) continue;
    const auto same = [ops](const RadioTypeRow& r) { return r.family.ops == ops; };
    // Only earlier rows are searched: if rows 0 and 2 share ops, row 0 calls forget_identity and
    // row 2 finds row 0 and skips it.
    if (std::find_if(table.begin(), row, same) == row) ops->forget_identity();
  }
}

const RadioTypeRow& configured_radio() { return radio_type_row(driver_radio_type()); }

}  // namespace vesk
