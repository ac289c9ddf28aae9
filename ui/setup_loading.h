#pragma once
// Reading a whole setup for the load-order window: the load order, the
// record index and the list of shared records, in one pass over the files.
// Plain work with no widgets, so that it can run off the GUI thread.
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "document/text_encoding.h"
#include "setup/load_order.h"
#include "setup/record_index.h"
#include "ui/conflict_list_model.h"

namespace qm::ui {

struct LoadedSetup {
    setup::LoadOrder order;
    setup::RecordIndex index;
    std::vector<ConflictRow> conflicts;
    std::exception_ptr error;  // the setup could not be read: nothing else is set
};

// Reads `setup` (an openmw.cfg, a Morrowind.ini read in `iniEncoding`, or a
// folder). Never throws: a failure is kept in `error`.
LoadedSetup LoadSetup(const std::filesystem::path& setup, TextEncoding iniEncoding);

}  // namespace qm::ui
