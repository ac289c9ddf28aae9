#pragma once
// What the load-order window's sorter thread hands back: the rules read, the
// sort, or why it failed.
#include <exception>

#include "sorting/sorter.h"

namespace qm::ui {

struct SortRun {
    sorting::RulesBase rules;
    sorting::SortResult result;
    std::exception_ptr error;
};

}  // namespace qm::ui
