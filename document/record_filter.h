#pragma once
// The record list's filter: which rows hold a text, ignoring letter case, in
// their type, tag, ID or name as shown (up to the first NUL), or in their
// label (see RecordLabel) when one is given.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/record_row.h"
#include "document/text_encoding.h"

namespace qm {

class RecordMatcher {
public:
    // `text` is UTF-8; the rows' bytes are read in `encoding`. A text with a
    // character the encoding lacks matches no row.
    RecordMatcher(std::string_view text, TextEncoding encoding);

    // An empty text matches every row.
    bool MatchesAll() const { return needle_.empty() && !impossible_; }
    bool Matches(const RecordRow& row) const;
    // Whether a row's label holds the text; the label alone does not say
    // whether the row matches (see Matches).
    bool LabelMatches(std::string_view label) const { return !impossible_ && contains(label); }

private:
    bool contains(std::string_view haystack) const;
    // contains() of the text up to its first NUL, as the lists show it.
    bool containsShown(std::string_view raw) const;
    bool typeOrTagMatches(const RecordRow& row) const;

    std::string needle_;  // the text's bytes, lower case
    const CaseFoldTable* fold_;
    bool impossible_ = false;
    // Type and tag are the same for every row of a tag, and a plugin has few
    // tags: their answer is kept per tag (a small direct-mapped cache).
    struct TagAnswer {
        uint32_t tag = 0;
        bool known = false;
        bool matches = false;
    };
    mutable std::array<TagAnswer, 64> tagAnswers_{};
    // Rows of a known type answer by their type index, without hashing the
    // tag: -1 not asked yet, else 0 or 1.
    mutable std::array<int8_t, 256> typeAnswers_;
};

// Labels by sequence number (ScanResult::labels).
using RowLabels = std::unordered_map<int64_t, std::string>;

// The labels laid out for searching: every label's text in one block, in
// the order of their sequence numbers. A plugin with 100,000 exterior cells
// has as many labels; searching them where they lie in a hash map costs a
// cache miss or two per label on every keystroke.
class LabelIndex {
public:
    LabelIndex() = default;
    explicit LabelIndex(const RowLabels& labels);

    size_t Size() const { return entries_.size(); }
    // The sequence numbers whose label holds the text, ascending.
    std::vector<int64_t> Matching(const RecordMatcher& matcher) const;
    // Whether the label of this sequence number holds the text (false without one).
    bool Matches(int64_t sequence, const RecordMatcher& matcher) const;

private:
    struct Entry {
        int64_t sequence;
        size_t offset;
        size_t size;
    };
    std::string text_;
    std::vector<Entry> entries_;  // ascending by sequence
};

// The indices of the rows that match, in row order; with `labels`, a row
// whose label holds the text matches too.
std::vector<uint32_t> MatchingRows(const std::vector<RecordRow>& rows, const RecordMatcher& matcher,
                                   const LabelIndex* labels = nullptr);
// The same among `candidates` only: a text that contains an earlier one
// matches only rows that the earlier one matched, so typing on narrows the
// last result instead of searching every row again.
std::vector<uint32_t> MatchingRows(const std::vector<RecordRow>& rows, const std::vector<uint32_t>& candidates,
                                   const RecordMatcher& matcher, const LabelIndex* labels = nullptr);

}  // namespace qm
