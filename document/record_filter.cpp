#include "document/record_filter.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <thread>

#include "records/record_label.h"
#include "platform/usable_cpus.h"

namespace qm {
namespace {

// A walk over the rows of a list this long, or longer, is split over two
// threads where the machine has them.
bool SplitOverTwoThreads(size_t rows) {
    constexpr size_t kLeastShared = 200000;
    return rows >= kLeastShared && UsableCpuCount() >= 2;
}

}  // namespace

RecordMatcher::RecordMatcher(std::string_view text, TextEncoding encoding) : fold_(&LowerCaseTable(encoding)) {
    typeAnswers_.fill(-1);
    EncodedText encoded = EncodeFromUtf8(text, encoding);
    if (!encoded.ok()) {
        impossible_ = true;
        return;
    }
    needle_ = std::move(encoded.bytes);
    for (char& c : needle_) {
        c = static_cast<char>((*fold_)[static_cast<unsigned char>(c)]);
        letterBits_ |= uint64_t{1} << RowLetterSets::Bit(static_cast<unsigned char>(c));
    }
    lettersSuffice_ =
        needle_.size() == 1 && RowLetterSets::Bit(static_cast<unsigned char>(needle_[0])) < RowLetterSets::kOwnBits;
}

bool RecordMatcher::contains(std::string_view haystack) const {
    const size_t n = needle_.size();
    if (haystack.size() < n)
        return false;
    const CaseFoldTable& fold = *fold_;
    const auto first = static_cast<unsigned char>(needle_[0]);
    const size_t last = haystack.size() - n;
    for (size_t i = 0; i <= last; ++i) {
        if (fold[static_cast<unsigned char>(haystack[i])] != first)
            continue;
        size_t k = 1;
        while (k < n && fold[static_cast<unsigned char>(haystack[i + k])] == static_cast<unsigned char>(needle_[k]))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

bool RecordMatcher::containsShown(std::string_view raw) const {
    // The search stops at the first NUL itself, where the shown text ends,
    // instead of looking for the NUL first: one pass over the bytes.
    const size_t n = needle_.size();
    const CaseFoldTable& fold = *fold_;
    const auto first = static_cast<unsigned char>(needle_[0]);
    for (size_t i = 0; i + n <= raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (c == 0)
            return false;
        if (fold[c] != first)
            continue;
        size_t k = 1;
        while (k < n && raw[i + k] != '\0' &&
               fold[static_cast<unsigned char>(raw[i + k])] == static_cast<unsigned char>(needle_[k]))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

bool RecordMatcher::Matches(const RecordRow& row) const {
    if (impossible_)
        return false;
    if (needle_.empty())
        return true;
    return typeOrTagMatches(row) || containsShown(row.id.view()) || containsShown(row.name.view());
}

std::array<bool, 256> RecordMatcher::KnownTypeAnswers() const {
    std::array<bool, 256> answers{};
    if (impossible_)
        return answers;
    // A known type index stands for one tag, up to letter case, which the
    // search ignores.
    for (int i = 0; i < 256; ++i) {
        const auto index = static_cast<uint8_t>(i);
        if (index != kUnknownType && !TypeName(index).empty())
            answers[index] = needle_.empty() || contains(TypeName(index)) || contains(TypeTag(index));
    }
    return answers;
}

bool RecordMatcher::typeOrTagMatches(const RecordRow& row) const {
    // A known type index stands for one tag, up to letter case, which the
    // search ignores.
    if (row.typeIndex != kUnknownType) {
        int8_t& answer = typeAnswers_[row.typeIndex];
        if (answer < 0)
            answer = contains(DisplayText(row.type())) || contains(DisplayText(row.tag())) ? 1 : 0;
        return answer == 1;
    }
    const uint32_t tag = TagNumber(row.tag());
    TagAnswer& answer = tagAnswers_[(tag ^ (tag >> 11) ^ (tag >> 22)) % tagAnswers_.size()];
    if (!answer.known || answer.tag != tag) {
        answer.tag = tag;
        answer.known = true;
        answer.matches = contains(DisplayText(row.type())) || contains(DisplayText(row.tag()));
    }
    return answer.matches;
}

LabelIndex::LabelIndex(const RowLabels& labels) {
    // One walk over the map; the texts are copied in sequence order from
    // pointers, without looking any label up again.
    std::vector<std::pair<int64_t, const std::string*>> order;
    order.reserve(labels.size());
    size_t bytes = 0;
    for (const auto& [sequence, label] : labels) {
        order.emplace_back(sequence, &label);
        bytes += label.size();
    }
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    text_.reserve(bytes);
    entries_.reserve(order.size());
    for (const auto& [sequence, label] : order) {
        entries_.push_back({sequence, text_.size(), label->size()});
        text_ += *label;
    }
}

std::vector<int64_t> LabelIndex::Matching(const RecordMatcher& matcher) const {
    std::vector<int64_t> out;
    const std::string_view text(text_);
    for (const Entry& entry : entries_)
        if (matcher.LabelMatches(text.substr(entry.offset, entry.size)))
            out.push_back(entry.sequence);
    return out;
}

bool LabelIndex::Matches(int64_t sequence, const RecordMatcher& matcher) const {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), sequence,
                                     [](const Entry& entry, int64_t s) { return entry.sequence < s; });
    return at != entries_.end() && at->sequence == sequence &&
           matcher.LabelMatches(std::string_view(text_).substr(at->offset, at->size));
}

std::string_view LabelIndex::Find(int64_t sequence) const {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), sequence,
                                     [](const Entry& entry, int64_t s) { return entry.sequence < s; });
    if (at == entries_.end() || at->sequence != sequence)
        return {};
    return std::string_view(text_).substr(at->offset, at->size);
}

int RowLetterSets::Bit(unsigned char folded) {
    if (folded >= 'a' && folded <= 'z')
        return folded - 'a';
    if (folded >= '0' && folded <= '9')
        return 26 + (folded - '0');
    // The signs of IDs ("bk_", "T_Com") and of labels ("Seyda Neen (-2, -9)").
    static constexpr std::string_view kSigns = "_ -.,()'";
    if (const size_t sign = kSigns.find(static_cast<char>(folded)); sign != std::string_view::npos)
        return 36 + static_cast<int>(sign);
    return kOwnBits + folded % (kTypeShift - 1 - kOwnBits);
}

namespace {

// The letter sets of rows [begin, end).
void BuildLetterSets(const std::vector<RecordRow>& rows, size_t begin, size_t end,
                     const std::array<uint64_t, 256>& bitOf, const LabelIndex* labels, uint64_t* sets) {
    const auto textBits = [&](std::string_view text, bool toNul) {
        uint64_t bits = 0;
        for (const char c : text) {
            if (toNul && c == '\0')
                break;
            bits |= bitOf[static_cast<unsigned char>(c)];
        }
        return bits;
    };
    for (size_t i = begin; i < end; ++i) {
        const RecordRow& row = rows[i];
        uint64_t bits = textBits(row.id.view(), true) | textBits(row.name.view(), true);
        // A known type answers by its index; any other by its tag's letters.
        if (row.typeIndex == kUnknownType)
            bits |= textBits(row.tag(), true);
        if (MayHaveLabel(row.tag())) {
            bits |= RowLetterSets::kMayHaveLabel;
            if (labels)
                bits |= textBits(labels->Find(row.sequence), false);
        }
        sets[i] = bits | (uint64_t{row.typeIndex} << RowLetterSets::kTypeShift);
    }
}

}  // namespace

void RowLetterSets::Build(const std::vector<RecordRow>& rows, TextEncoding encoding, const LabelIndex* labels) {
    const CaseFoldTable& fold = LowerCaseTable(encoding);
    std::array<uint64_t, 256> bitOf{};
    for (int b = 0; b < 256; ++b)
        bitOf[static_cast<size_t>(b)] = uint64_t{1} << Bit(fold[static_cast<size_t>(b)]);
    const LabelIndex* searched = labels && labels->Size() > 0 ? labels : nullptr;
    sets_.resize(rows.size());
    const auto build = [&](size_t begin, size_t end) {
        BuildLetterSets(rows, begin, end, bitOf, searched, sets_.data());
    };
    // Built after each change of a large list: split over two threads as its search is.
    if (!SplitOverTwoThreads(rows.size())) {
        build(0, rows.size());
    } else {
        const size_t half = rows.size() / 2;
        auto second = std::async(std::launch::async, [&] { build(half, rows.size()); });
        build(0, half);
        second.get();
    }
    fold_ = &fold;
    labels_ = labels;
    built_ = true;
}

namespace {

// Which rows' labels hold the text. When the labels are fewer than the rows
// searched, each label is asked once and the rows look their sequence
// numbers up among the answers; else each row that may have a label asks
// for its own.
class LabelAnswers {
public:
    LabelAnswers(const RecordMatcher& matcher, const LabelIndex* labels, size_t rowsSearched)
        : matcher_(matcher), labels_(labels && labels->Size() > 0 ? labels : nullptr) {
        if (!labels_ || labels_->Size() > rowsSearched)
            return;
        answered_ = true;
        matching_ = labels_->Matching(matcher);
    }

    bool Matches(const RecordRow& row) const {
        // Most rows cannot have a label at all.
        if (!labels_ || !MayHaveLabel(row.tag()))
            return false;
        if (answered_)
            return std::binary_search(matching_.begin(), matching_.end(), row.sequence);
        return labels_->Matches(row.sequence, matcher_);
    }

private:
    const RecordMatcher& matcher_;
    const LabelIndex* labels_;
    bool answered_ = false;
    std::vector<int64_t> matching_;  // ascending sequence numbers
};

}  // namespace

namespace {

// The first `size` numbers of `out`, which has room for every row searched;
// a result that needs far less memory is copied into as much as it needs.
RowNumbers Fitted(RowNumbers out, size_t size) {
    out.resize(size);
    if (size < out.capacity() / 2)
        out.shrink_to_fit();
    return out;
}

// The rows among `count` candidates (`rowAt(i)` gives the i-th's row number)
// that match. A search that reads the rows of a large list is split over two
// threads, each share writing its rows where it starts in the result. Each
// share has its own copy of the matcher, which notes its answers per type as
// it goes; the label answers are only read.
template <typename RowAt>
RowNumbers MatchInShares(const std::vector<RecordRow>& rows, size_t count, const RecordMatcher& matcher,
                         const LabelIndex* labels, const RowLetterSets* letters, RowAt rowAt) {
    RowNumbers out;
    if (matcher.MatchesNone())
        return out;
    if (letters && !letters->Fit(rows, matcher, labels))
        letters = nullptr;
    const uint64_t needed = matcher.LetterBits();
    const bool lettersSuffice = letters && matcher.LetterBitsSuffice();
    // Where the letters suffice the labels are never asked.
    const LabelAnswers labelAnswers(matcher, lettersSuffice ? nullptr : labels, count);
    const std::array<bool, 256> typeAnswers = letters ? matcher.KnownTypeAnswers() : std::array<bool, 256>{};
    // Room for every candidate: the shares write their rows where they start.
    out.resize(count);
    uint32_t* const found = out.data();

    // Answered by the letters alone: a row matches by its type or its letters,
    // and every row is written past the last match, which moves on only for a
    // match: no branch to mispredict, a million rows in a few milliseconds.
    if (lettersSuffice) {
        size_t n = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t row = rowAt(i);
            const bool exists = row < rows.size();
            const uint64_t set = exists ? (*letters)[row] : 0;
            found[n] = row;
            n += static_cast<size_t>(exists & (typeAnswers[set >> RowLetterSets::kTypeShift] | ((set & needed) == needed)));
        }
        return Fitted(std::move(out), n);
    }
    const auto search = [&](const RecordMatcher& own, size_t begin, size_t end) {
        size_t n = begin;
        for (size_t i = begin; i < end; ++i) {
            // The rows ahead are asked for while this one is searched: read
            // one after another, each would wait for the memory in turn.
            constexpr size_t kAhead = 8;
            if (i + kAhead < end)
                if (const uint32_t ahead = rowAt(i + kAhead); ahead < rows.size())
                    __builtin_prefetch(&rows[ahead]);
            const uint32_t row = rowAt(i);
            if (row >= rows.size())
                continue;
            if (letters) {
                // The row is read only when its letters hold the text's but
                // do not say whether the text itself is there; then its
                // type, known, and whether it may have a label are not read
                // again (they lie in the row's second cache line).
                const uint64_t set = (*letters)[row];
                const auto type = static_cast<uint8_t>(set >> RowLetterSets::kTypeShift);
                if (typeAnswers[type]) {
                    found[n++] = row;
                    continue;
                }
                if ((set & needed) != needed)
                    continue;
                const bool text = type == kUnknownType ? own.Matches(rows[row]) : own.IdOrNameMatches(rows[row]);
                if (text || ((set & RowLetterSets::kMayHaveLabel) && labelAnswers.Matches(rows[row])))
                    found[n++] = row;
                continue;
            }
            if (own.Matches(rows[row]) || labelAnswers.Matches(rows[row]))
                found[n++] = row;
        }
        return n - begin;
    };
    if (!SplitOverTwoThreads(count))
        return Fitted(std::move(out), search(matcher, 0, count));
    const size_t half = count / 2;
    const RecordMatcher secondMatcher = matcher;
    auto second = std::async(std::launch::async, [&] { return search(secondMatcher, half, count); });
    const size_t first = search(matcher, 0, half);
    const size_t rest = second.get();
    std::memmove(found + first, found + half, rest * sizeof *found);
    return Fitted(std::move(out), first + rest);
}

}  // namespace

RowNumbers MatchingRows(const std::vector<RecordRow>& rows, const RecordMatcher& matcher, const LabelIndex* labels,
                        const RowLetterSets* letters) {
    return MatchInShares(rows, rows.size(), matcher, labels, letters, [](size_t i) { return static_cast<uint32_t>(i); });
}

RowNumbers MatchingRows(const std::vector<RecordRow>& rows, const RowNumbers& candidates, const RecordMatcher& matcher,
                        const LabelIndex* labels, const RowLetterSets* letters) {
    return MatchInShares(rows, candidates.size(), matcher, labels, letters, [&](size_t i) { return candidates[i]; });
}

}  // namespace qm
