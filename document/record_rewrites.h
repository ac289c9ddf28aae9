#pragma once
// Records that a save writes with other bytes than the working copy holds:
// a cell without the references it repeats from its masters. A rewrite is
// first offered, its row marked for review; Delete takes it in place of
// removing the row, and Undo Delete gives it back as an offer.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "document/record_row.h"

namespace qm {

struct RecordRewrite {
    std::string bytes;  // the whole record as a save writes it
    // The subrecords that go, as [begin, end) byte ranges of the record's data.
    std::vector<std::pair<size_t, size_t>> leftOut;
    std::string summary;  // for the user, raw: "12 of 40 references repeat Morrowind.esm"
};

class RecordRewrites {
public:
    // Offers `rewrite` for the row with this sequence number, replacing any
    // earlier offer; a row whose rewrite was taken keeps it.
    void Offer(int64_t sequence, RecordRewrite rewrite);
    void Withdraw(int64_t sequence) { offered_.erase(sequence); }
    void Clear() {
        offered_.clear();
        taken_.clear();
    }

    const RecordRewrite* Offered(int64_t sequence) const { return find(offered_, sequence); }
    const RecordRewrite* Taken(int64_t sequence) const { return find(taken_, sequence); }
    bool AnyTaken() const { return !taken_.empty(); }

    // Takes the offers of the marked rows, which lose their marks: the rows
    // stay and stand for the rewritten records. Returns their sequence numbers.
    std::vector<int64_t> Take(std::vector<RecordRow>& rows);
    // Gives taken rewrites back as offers and marks their rows again.
    void GiveBack(const std::vector<int64_t>& sequences, std::vector<RecordRow>& rows);

    // The bytes a save writes for each taken rewrite, by sequence number.
    std::map<int64_t, std::string> TakenBytes() const;

private:
    static const RecordRewrite* find(const std::map<int64_t, RecordRewrite>& map, int64_t sequence) {
        const auto it = map.find(sequence);
        return it == map.end() ? nullptr : &it->second;
    }

    std::map<int64_t, RecordRewrite> offered_;
    std::map<int64_t, RecordRewrite> taken_;
};

}  // namespace qm
