#pragma once
// What a merge over a setup (merge-lists, merge-objects) refuses before it
// writes: a setup with missing or damaged plugins not left out, and an OUT
// that is one of the setup's plugins rather than an earlier result.
#include <filesystem>
#include <string>
#include <vector>

#include "setup/load_order.h"

namespace qm::cli {

// A missing or damaged plugin would leave its changes out unseen: each is
// named on standard error, then CommandFailure, unless it is excluded.
void RefuseIncompleteSetup(const setup::LoadOrder& order, const std::vector<bool>& excluded, const std::string& setup);

// OUT may replace an earlier result (a plugin for which `isResult` is true),
// never another plugin of the setup: not the same file under any name or
// link, nor one of the same name elsewhere, which the patch would list as
// its own master. `kind` names the result: "merged-lists".
void RefuseOutputThatIsAPlugin(const std::filesystem::path& out, const setup::LoadOrder& order,
                               bool (*isResult)(const setup::SetupPlugin&), const char* kind);

}  // namespace qm::cli
