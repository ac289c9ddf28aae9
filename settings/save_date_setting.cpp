/*
 * Stores the choice as text; any value but "1" reads as false.
 */
#include "settings/save_date_setting.h"

namespace qm {

bool StoredTodaysDate(const TSavestuff& settings) { return settings.GetItem(kTodaysDateSetting) == "1"; }

void StoreTodaysDate(TSavestuff& settings, bool todaysDate) {
    settings.SetItem(kTodaysDateSetting, todaysDate ? "1" : "0");
}

}  // namespace qm
