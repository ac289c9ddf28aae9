#include "document/delete_history.h"

#include <unordered_map>

namespace qm {

size_t DeleteHistory::DeleteMarked(std::vector<RecordRow>& rows, std::vector<int64_t> rewritten) {
    Step step;
    step.rewritten = std::move(rewritten);
    std::vector<RecordRow> kept;
    kept.reserve(rows.size());
    Run* open = nullptr;  // the run that the next unmarked row closes
    size_t removed = 0;
    for (RecordRow& row : rows) {
        if (row.marked) {
            if (!open)
                open = &step.runs.emplace_back();
            open->rows.push_back(std::move(row));
            ++removed;
            continue;
        }
        if (open) {
            open->nextSequence = row.sequence;
            open = nullptr;
        }
        kept.push_back(std::move(row));
    }
    if (open)
        open->atEnd = true;
    if (removed == 0 && step.rewritten.empty()) {
        // Nothing moved out of `rows` (only unmarked rows were moved, into kept).
        rows.swap(kept);
        return 0;
    }
    rows.swap(kept);
    step.id = nextId_++;
    steps_.push_back(std::move(step));
    return removed;
}

bool DeleteHistory::Undo(std::vector<RecordRow>& rows, std::vector<int64_t>* rewritten) {
    if (steps_.empty())
        return false;
    Step step = std::move(steps_.back());
    steps_.pop_back();
    if (rewritten)
        *rewritten = std::move(step.rewritten);

    std::unordered_map<int64_t, Run*> before;  // by the sequence of the row they go in front of
    std::vector<Run*> atEnd;
    size_t total = rows.size();
    for (Run& run : step.runs) {
        total += run.rows.size();
        if (run.atEnd)
            atEnd.push_back(&run);
        else
            before.emplace(run.nextSequence, &run);
    }

    std::vector<RecordRow> restored;
    restored.reserve(total);
    auto putBack = [&](Run& run) {
        for (RecordRow& r : run.rows)
            restored.push_back(std::move(r));
        run.rows.clear();
    };
    for (RecordRow& row : rows) {
        if (!before.empty()) {
            if (auto it = before.find(row.sequence); it != before.end()) {
                putBack(*it->second);
                before.erase(it);
            }
        }
        restored.push_back(std::move(row));
    }
    // A run whose follower is gone (it cannot be while steps are taken back
    // in order) still comes back, at the end.
    for (auto& [sequence, run] : before)
        putBack(*run);
    for (Run* run : atEnd)
        putBack(*run);
    rows.swap(restored);
    return true;
}

}  // namespace qm
