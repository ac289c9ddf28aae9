#pragma once
// A setup read for a command: its load order, with the configuration's
// notes and the archives' problems printed as warnings on standard error.
#include <optional>
#include <string>

#include "document/text_encoding.h"
#include "setup/load_order.h"

namespace qm::cli {

// What SETUP is, for the setup commands' help.
extern const char* const kSetupHelp;

// `encoding`: the code page of a Morrowind.ini (default cp1252). Throws
// CommandFailure naming the file when the configuration cannot be read.
setup::LoadOrder ReadSetup(const std::string& text, bool checkRecords, std::optional<TextEncoding> encoding);

}  // namespace qm::cli
