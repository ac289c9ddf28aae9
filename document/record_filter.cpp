#include "document/record_filter.h"

#include <cstring>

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

bool RecordMatcher::Matches(const RecordRow& row) const {
    if (impossible_)
        return false;
    if (needle_.empty())
        return true;
    return typeOrTagMatches(row) || contains(DisplayText(row.id)) || contains(DisplayText(row.name));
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

namespace {

bool RowMatches(const RecordRow& row, const RecordMatcher& matcher, const RowLabels* labels) {
    if (matcher.Matches(row))
        return true;
    // Most rows cannot have a label: they skip the lookup, a hash probe that
    // would otherwise cost more than the match itself on a large plugin.
    if (!labels || labels->empty() || !MayHaveLabel(row.tag()))
        return false;
    const auto it = labels->find(row.sequence);
    return it != labels->end() && matcher.LabelMatches(it->second);
}

}  // namespace

std::vector<uint32_t> MatchingRows(const std::vector<RecordRow>& rows, const RecordMatcher& matcher,
                                   const RowLabels* labels) {
    std::vector<uint32_t> out;
    out.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        if (RowMatches(rows[i], matcher, labels))
            out.push_back(static_cast<uint32_t>(i));
    return out;
}

std::vector<uint32_t> MatchingRows(const std::vector<RecordRow>& rows, const std::vector<uint32_t>& candidates,
                                   const RecordMatcher& matcher, const RowLabels* labels) {
    std::vector<uint32_t> out;
    out.reserve(candidates.size());
    for (uint32_t i : candidates)
        if (i < rows.size() && RowMatches(rows[i], matcher, labels))
            out.push_back(i);
    return out;
}

}  // namespace qm
