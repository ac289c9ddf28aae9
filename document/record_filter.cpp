#include "document/record_filter.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <thread>

#include "document/record_label.h"

namespace qm {

RecordMatcher::RecordMatcher(std::string_view text, TextEncoding encoding) : fold_(&LowerCaseTable(encoding)) {
    typeAnswers_.fill(-1);
    EncodedText encoded = EncodeFromUtf8(text, encoding);
    if (!encoded.ok()) {
        impossible_ = true;
        return;
    }
    needle_ = std::move(encoded.bytes);
    for (char& c : needle_)
        c = static_cast<char>((*fold_)[static_cast<unsigned char>(c)]);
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

bool RecordMatcher::typeOrTagMatches(const RecordRow& row) const {
    // A known type index stands for one tag, up to letter case, which the
    // search ignores.
    if (row.typeIndex != kUnknownType) {
        int8_t& answer = typeAnswers_[row.typeIndex];
        if (answer < 0)
            answer = contains(DisplayText(row.type())) || contains(DisplayText(row.tag())) ? 1 : 0;
        return answer == 1;
    }
    uint32_t tag = 0;
    std::memcpy(&tag, row.tagBytes.data(), sizeof tag);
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

// The rows among `count` candidates (`rowAt(i)` gives the i-th's row number)
// that match. A search of a large list is split over two threads: every row
// of a plugin of a million records is searched when the first letter is
// typed. Each share has its own copy of the matcher, which notes its answers
// per type as it goes; the label answers are only read.
template <typename RowAt>
std::vector<uint32_t> MatchInShares(const std::vector<RecordRow>& rows, size_t count, const RecordMatcher& matcher,
                                    const LabelAnswers& labelAnswers, RowAt rowAt) {
    const auto search = [&](const RecordMatcher& own, size_t begin, size_t end, size_t room) {
        std::vector<uint32_t> out;
        out.reserve(room);
        for (size_t i = begin; i < end; ++i) {
            const uint32_t row = rowAt(i);
            if (row < rows.size() && (own.Matches(rows[row]) || labelAnswers.Matches(rows[row])))
                out.push_back(row);
        }
        return out;
    };
    constexpr size_t kLeastShared = 200000;
    if (count < kLeastShared || std::thread::hardware_concurrency() < 2)
        return search(matcher, 0, count, count);
    const size_t half = count / 2;
    const RecordMatcher secondMatcher = matcher;
    auto second = std::async(std::launch::async, [&] { return search(secondMatcher, half, count, count - half); });
    // The first share has room for the second's rows, which join it without a copy of its own.
    std::vector<uint32_t> out = search(matcher, 0, half, count);
    const std::vector<uint32_t> rest = second.get();
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

}  // namespace

std::vector<uint32_t> MatchingRows(const std::vector<RecordRow>& rows, const RecordMatcher& matcher,
                                   const LabelIndex* labels) {
    const LabelAnswers labelAnswers(matcher, labels, rows.size());
    return MatchInShares(rows, rows.size(), matcher, labelAnswers, [](size_t i) { return static_cast<uint32_t>(i); });
}

std::vector<uint32_t> MatchingRows(const std::vector<RecordRow>& rows, const std::vector<uint32_t>& candidates,
                                   const RecordMatcher& matcher, const LabelIndex* labels) {
    const LabelAnswers labelAnswers(matcher, labels, candidates.size());
    return MatchInShares(rows, candidates.size(), matcher, labelAnswers, [&](size_t i) { return candidates[i]; });
}

}  // namespace qm
