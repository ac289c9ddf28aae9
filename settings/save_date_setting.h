#pragma once
// Which modification date a plugin saved under a new name gets: its
// original's (the game orders plugins by date, so a cleaned copy swapped in
// keeps its place) or today's. Kept in the settings file as "0" or "1".
#include "settings/save_stuff.h"

namespace qm {

inline constexpr const char* kTodaysDateSetting = "SaveWithTodaysDate";

// False (keep the original's date) when the file has no such key.
bool StoredTodaysDate(const TSavestuff& settings);
void StoreTodaysDate(TSavestuff& settings, bool todaysDate);

}  // namespace qm
