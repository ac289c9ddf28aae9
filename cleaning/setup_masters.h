#pragma once
// The masters of a plugin found in a game's setup instead of beside the
// plugin: the cleaning then compares the plugin with the files the game
// loads, wherever their data folders are.
#include <string>
#include <vector>

#include "cleaning/master_files.h"
#include "setup/load_order.h"

namespace qm::cleaning {

// The masters a plugin's header lists (`listed`, names), found among the
// setup's plugins whatever their data folder and letter case, in the setup's
// load order; those the setup lacks follow, missing (no path), as listed.
std::vector<MasterFile> MastersInLoadOrder(const setup::LoadOrder& order, const std::vector<std::string>& listed);

}  // namespace qm::cleaning
