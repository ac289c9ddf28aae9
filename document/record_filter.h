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
#include "platform/large_memory.h"

namespace qm {

// Row numbers, for lists of up to millions of rows: in memory the system can
// back with large pages, as a million rows' numbers in fresh small pages
// cost about 1,100 page faults, more than finding them.
using RowNumbers = std::vector<uint32_t, LargeAllocator<uint32_t>>;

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

    // The folding the search applies (that of the encoding).
    const CaseFoldTable& Fold() const { return *fold_; }
    // The letter bits (see RowLetterSets) every row that matches holds.
    uint64_t LetterBits() const { return letterBits_; }
    // Whether holding the letters is enough: a text of one character with a bit of its own.
    bool LetterBitsSuffice() const { return lettersSuffice_; }
    // A text with a character the encoding lacks matches no row.
    bool MatchesNone() const { return impossible_; }
    // Whether the row's ID or name as shown holds the text (not its type, tag or label).
    bool IdOrNameMatches(const RecordRow& row) const {
        return !impossible_ && (needle_.empty() || containsShown(row.id.view()) || containsShown(row.name.view()));
    }
    // For each type index, whether the type or tag of the rows of that type
    // holds the text; false for kUnknownType, whose rows' tags differ.
    std::array<bool, 256> KnownTypeAnswers() const;

private:
    bool contains(std::string_view haystack) const;
    // contains() of the text up to its first NUL, as the lists show it.
    bool containsShown(std::string_view raw) const;
    bool typeOrTagMatches(const RecordRow& row) const;

    std::string needle_;  // the text's bytes, lower case
    const CaseFoldTable* fold_;
    bool impossible_ = false;
    uint64_t letterBits_ = 0;
    bool lettersSuffice_ = false;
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
    // The label of this sequence number; empty without one.
    std::string_view Find(int64_t sequence) const;

private:
    struct Entry {
        int64_t sequence;
        size_t offset;
        size_t size;
    };
    std::string text_;
    std::vector<Entry> entries_;  // ascending by sequence
};

// Which characters the texts a row is searched by hold (ID and name as
// shown, the label, and type and tag where the type is not a known one),
// folded, one bit per character, beside the row's type index: the 26
// letters, the digits and the signs IDs and labels use most have a bit each,
// every other byte shares one of the remaining bits with others. A search of
// every row then reads 8 bytes per row instead of the rows themselves (128
// bytes, at a million rows more than the memory delivers in a keystroke's
// time): the type answers for all rows of a type at once, the bits leave
// only rows that hold every character of the text, and for one character
// typed they are the answer.
class RowLetterSets {
public:
    // The bit of a folded byte; those below kOwnBits belong to one byte only.
    static int Bit(unsigned char folded);
    static constexpr int kOwnBits = 44;
    // Set for a row that may have a label (see MayHaveLabel).
    static constexpr uint64_t kMayHaveLabel = uint64_t{1} << 55;
    static constexpr int kTypeShift = 56;  // the type index stands above the letters

    // For `rows` as they are now, read in `encoding`, with the labels of
    // `labels` (which must then be given to the search too). The memory is
    // kept for the next build.
    void Build(const std::vector<RecordRow>& rows, TextEncoding encoding, const LabelIndex* labels);
    // Whether these sets answer for `rows` searched with `matcher` and `labels`.
    bool Fit(const std::vector<RecordRow>& rows, const RecordMatcher& matcher, const LabelIndex* labels) const {
        return built_ && sets_.size() == rows.size() && fold_ == &matcher.Fold() && labels_ == labels;
    }
    uint64_t operator[](size_t row) const { return sets_[row]; }

private:
    std::vector<uint64_t, LargeAllocator<uint64_t>> sets_;
    const CaseFoldTable* fold_ = nullptr;
    const LabelIndex* labels_ = nullptr;
    bool built_ = false;
};

// The indices of the rows that match, in row order; with `labels`, a row
// whose label holds the text matches too. `letters`, when they fit (see
// RowLetterSets::Fit), spare reading the rows that cannot match.
RowNumbers MatchingRows(const std::vector<RecordRow>& rows, const RecordMatcher& matcher,
                        const LabelIndex* labels = nullptr, const RowLetterSets* letters = nullptr);
// The same among `candidates` only: a text that contains an earlier one
// matches only rows that the earlier one matched, so typing on narrows the
// last result instead of searching every row again.
RowNumbers MatchingRows(const std::vector<RecordRow>& rows, const RowNumbers& candidates, const RecordMatcher& matcher,
                        const LabelIndex* labels = nullptr, const RowLetterSets* letters = nullptr);

}  // namespace qm
