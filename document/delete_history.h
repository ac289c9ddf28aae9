#pragma once
// The steps of Delete, so that each can be taken back. Deleted rows never
// leave the working copy, so a step only keeps the rows themselves and where
// they stood.
#include <cstdint>
#include <vector>

#include "document/record_row.h"

namespace qm {

class DeleteHistory {
public:
    // Removes every marked row from `rows`, keeping the others' order, and
    // remembers them as one step together with `rewritten`, the sequence
    // numbers of rows the same Delete rewrote instead (see RecordRewrites).
    // Returns how many rows went; a Delete that removes and rewrites nothing
    // is no step.
    size_t DeleteMarked(std::vector<RecordRow>& rows, std::vector<int64_t> rewritten = {});

    // Brings back the rows of the last step, marked as they were, each run of
    // them in front of the row that followed it when it was removed (or at the
    // end), wherever a sort has moved that row since; `rewritten`, when given,
    // gets the step's rewritten rows. False when there is no step.
    bool Undo(std::vector<RecordRow>& rows, std::vector<int64_t>* rewritten = nullptr);

    size_t Depth() const { return steps_.size(); }
    // Names the rows' state after the steps taken so far: 0 with no step, and
    // a number of its own for every Delete. Saved documents remember it.
    uint64_t StateId() const { return steps_.empty() ? 0 : steps_.back().id; }
    void Clear() { steps_.clear(); }

private:
    // Rows removed side by side, and the sequence number of the row that
    // followed them (none when they ended the list).
    struct Run {
        bool atEnd = false;
        int64_t nextSequence = 0;
        std::vector<RecordRow> rows;
    };
    struct Step {
        uint64_t id = 0;
        std::vector<Run> runs;
        std::vector<int64_t> rewritten;
    };

    std::vector<Step> steps_;
    uint64_t nextId_ = 1;
};

}  // namespace qm
