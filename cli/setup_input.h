#pragma once
// A setup named on the command line (an openmw.cfg, a Morrowind.ini or a
// folder), read for the setup commands, its configuration notes and its
// archives' problems told on standard error.
#include <string>

#include "setup/load_order.h"

namespace qm::cli {

// What SETUP is, for the commands' help.
extern const char* const kSetupHelp;

// Reads the setup; throws CommandFailure naming it when it cannot be read.
setup::LoadOrder ReadSetup(const std::string& text, bool checkRecords);

}  // namespace qm::cli
