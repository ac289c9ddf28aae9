#pragma once
// Checking a whole setup: over its load order's merged view (each record's
// last version, and every plugin's version of a cell, whose references all
// reach the game), the IDs that name no usable record, the assets that no
// data folder and no archive holds, and the values the game cannot use.
// Deleted records are not checked; naming one is a finding. A check that
// needs what the setup lacks (its game master, any archive) is skipped and
// says so once.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "setup/asset_table.h"
#include "setup/load_order.h"
#include "setup/record_index.h"
#include "verify/finding.h"

namespace qm::verify {

struct VerifyOptions {
    std::string plugin;               // not empty: only what this plugin brings (any letter case)
    std::vector<CheckKind> checks;    // empty: every kind
    unsigned threads = 0;             // 0: the cores
    // Records checked so far of `total`; called from the working threads,
    // one at a time, about once per plugin.
    std::function<void(size_t done, size_t total)> progress;
    const std::atomic<bool>* cancel = nullptr;  // set: the check stops with VerifyCancelled
};

struct VerifyReport {
    // By plugin in load order, then kind of check, then the record's place.
    std::vector<Finding> findings;
    std::vector<std::string> skipped;  // a check not made, with why; for people
    size_t recordsChecked = 0;
    size_t errors() const;
};

struct VerifyCancelled {};

// Every asset the setup's game can load: its data folders and its archives
// that were found and read.
setup::AssetTable BuildAssetTable(const setup::LoadOrder& order);

// Throws FileError when a plugin cannot be read again, VerifyCancelled
// when `options.cancel` is set while it runs.
VerifyReport VerifySetup(const setup::LoadOrder& order, const setup::RecordIndex& index, const setup::AssetTable& assets,
                         const VerifyOptions& options = {});

}  // namespace qm::verify
