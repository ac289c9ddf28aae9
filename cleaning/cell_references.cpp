#include "cleaning/cell_references.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "document/record_types.h"
#include "records/little_endian.h"
#include "records/subrecord_walk.h"

namespace qm::cleaning {
namespace {

CellPart Part(CellPartKind kind, size_t begin, std::string_view tag) {
    CellPart part;
    part.kind = kind;
    part.begin = begin;
    std::copy(tag.begin(), tag.end(), part.tag.begin());
    return part;
}

// Two references of the same owner and number, compared byte for byte but
// for FRMR's top byte, which each file writes its own way.
bool SameReference(std::string_view a, const CellPart& pa, std::string_view b, const CellPart& pb) {
    if (pa.end - pa.begin != pb.end - pb.begin || pa.masterByteAt - pa.begin != pb.masterByteAt - pb.begin)
        return false;
    const std::string_view x = a.substr(pa.begin, pa.end - pa.begin), y = b.substr(pb.begin, pb.end - pb.begin);
    const size_t skip = pa.masterByteAt - pa.begin;
    return x.substr(0, skip) == y.substr(0, skip) && x.substr(skip + 1) == y.substr(skip + 1);
}

bool Comparable(const CellPart& part) {
    return part.kind == CellPartKind::Reference && part.hasNumber && !part.moved && !part.deleted;
}

}  // namespace

std::vector<CellPart> SplitCell(std::string_view data) {
    std::vector<CellPart> parts;
    constexpr size_t kSmallestPart = 12;  // a subrecord's header and a few bytes
    parts.reserve(std::min<size_t>(data.size() / kSmallestPart + 1, 64));
    bool inReference = false;
    SubrecordWalk walk(data);
    SubrecordView sub;
    while (walk.Next(sub)) {
        const std::string_view tag = sub.tag;
        const size_t p = sub.offset;
        const size_t size = sub.data.size();
        const size_t end = walk.Position();
        CellPart* current = inReference ? &parts.back() : nullptr;
        if (tag == "NAM0") {
            CellPart counter = Part(CellPartKind::Counter, p, tag);
            counter.end = end;
            counter.counter = size >= 4 ? ReadLittleEndian32(sub.data.data()) : 0;
            parts.push_back(counter);
            inReference = false;
        } else if (tag == "MVRF" || (tag == "FRMR" && !(current && current->moved && !current->hasNumber))) {
            parts.push_back(Part(CellPartKind::Reference, p, tag));
            parts.back().moved = tag == "MVRF";
            current = &parts.back();
            inReference = true;
        } else if (!current) {
            parts.push_back(Part(CellPartKind::Head, p, tag));
            current = &parts.back();
        }
        if (inReference) {
            if (tag == "FRMR" && size >= 4 && !current->hasNumber) {
                current->hasNumber = true;
                current->frmr = ReadLittleEndian32(sub.data.data());
                current->masterByteAt = p + kSubrecordHeaderSize + 3;
            } else if (tag == "DELE") {
                current->deleted = true;
            }
        }
        parts.back().end = end;
    }
    if (!walk.AtEnd()) {
        CellPart rest = Part(CellPartKind::Head, walk.Position(), "\0\0\0\0");
        rest.end = data.size();
        parts.push_back(rest);
    }
    return parts;
}

std::vector<int> MasterPositions(const std::vector<std::string>& fileMasters, const std::vector<std::string>& pluginMasters) {
    std::vector<int> positions;
    positions.reserve(fileMasters.size());
    for (const std::string& name : fileMasters) {
        int found = kElsewhere;
        for (size_t i = 0; i < pluginMasters.size(); ++i)
            if (EqualIgnoringAsciiCase(name, pluginMasters[i])) {
                found = static_cast<int>(i);
                break;
            }
        positions.push_back(found);
    }
    return positions;
}

int OwnerOf(uint32_t frmr, const std::vector<int>& positions, int self) {
    const uint32_t top = frmr >> 24;
    if (top == 0 || top > positions.size())
        return self;
    return positions[top - 1];
}

CellVerdict JudgeCell(std::string_view data, uint32_t flags, const std::vector<int>& pluginPositions,
                      const std::vector<MasterCell>& masterCells) {
    CellVerdict verdict;
    verdict.parts = SplitCell(data);
    for (const CellPart& part : verdict.parts)
        if (part.kind == CellPartKind::Reference)
            ++verdict.references;
    // A cell whose subrecords do not read whole holds what nobody knows: it stays as it is.
    const bool whole = verdict.parts.empty() || verdict.parts.back().tag != std::array<char, 4>{};
    if (masterCells.empty() || !whole)
        return verdict;
    const MasterCell& last = masterCells.back();
    verdict.master = last.master;

    // Each master reference by owner and number; a later master's replaces
    // an earlier one's. Gathered in load order, then sorted by owner and
    // number with the last of each kept: a cell holds dozens to thousands.
    struct Held {
        std::pair<int, uint32_t> key;
        const MasterCell* cell;
        CellPart part;
    };
    std::vector<Held> held;
    std::vector<std::vector<CellPart>> masterParts;
    masterParts.reserve(masterCells.size());
    for (const MasterCell& cell : masterCells) {
        masterParts.push_back(SplitCell(cell.data));
        for (const CellPart& part : masterParts.back())
            if (part.kind == CellPartKind::Reference && part.hasNumber) {
                const int owner = OwnerOf(part.frmr, cell.positions, cell.master);
                if (owner >= 0)
                    held.push_back({{owner, part.number()}, &cell, part});
            }
    }
    std::stable_sort(held.begin(), held.end(), [](const Held& a, const Held& b) { return a.key < b.key; });
    // The last of each run of one key, moved to the front.
    size_t kept = 0;
    for (size_t i = 0; i < held.size(); ++i)
        if (i + 1 == held.size() || held[i + 1].key != held[i].key)
            held[kept++] = held[i];
    held.resize(kept);
    const auto heldAs = [&](const std::pair<int, uint32_t>& key) -> const Held* {
        const auto at = std::lower_bound(held.begin(), held.end(), key, [](const Held& h, const auto& k) { return h.key < k; });
        return at != held.end() && at->key == key ? &*at : nullptr;
    };

    for (size_t i = 0; i < verdict.parts.size(); ++i) {
        const CellPart& part = verdict.parts[i];
        if (!Comparable(part))
            continue;
        const int owner = OwnerOf(part.frmr, pluginPositions, kOwn);
        if (owner < 0)
            continue;
        const Held* found = heldAs({owner, part.number()});
        if (found && SameReference(data, part, found->cell->data, found->part))
            verdict.dirty.push_back({i, owner, part.number(), found->cell->master});
    }

    // The cell's own subrecords against the last master's.
    const std::vector<CellPart>& lastParts = masterParts.back();
    const auto inLast = [&](const CellPart& part) {
        const std::string_view bytes = data.substr(part.begin, part.end - part.begin);
        return std::any_of(lastParts.begin(), lastParts.end(), [&](const CellPart& other) {
            return other.kind == CellPartKind::Head && other.tag == part.tag &&
                   last.data.substr(other.begin, other.end - other.begin) == bytes;
        });
    };
    bool ownLeft = flags != last.flags;
    size_t nextDirty = 0;
    for (size_t i = 0; i < verdict.parts.size(); ++i) {
        const CellPart& part = verdict.parts[i];
        if (part.kind == CellPartKind::Reference) {
            if (nextDirty < verdict.dirty.size() && verdict.dirty[nextDirty].part == i)
                ++nextDirty;
            else
                ownLeft = true;
        } else if (part.kind == CellPartKind::Head) {
            const bool same = inLast(part);
            if (same && (part.tagView() == "AMBI" || part.tagView() == "WHGT"))
                verdict.repeated.push_back(i);
            if (!same)
                ownLeft = true;
        }
    }
    verdict.junk = !ownLeft;
    return verdict;
}

namespace {

// What a clean does to each part: keeps it, leaves it out, or (a NAM0)
// writes it with a smaller count.
struct PartPlan {
    std::vector<bool> goes;
    std::vector<uint32_t> counts;  // Counter parts that are rewritten: their new count, else 0
};

PartPlan PlanParts(const CellVerdict& verdict) {
    PartPlan plan;
    plan.goes.assign(verdict.parts.size(), false);
    plan.counts.assign(verdict.parts.size(), 0);
    for (const DirtyReference& reference : verdict.dirty)
        plan.goes[reference.part] = true;
    for (size_t i : verdict.repeated)
        plan.goes[i] = true;

    // References removed and kept after each part, counted from the end.
    // Moved references, which the kit writes last, are not temporary ones.
    std::vector<uint32_t> removedAfter(verdict.parts.size() + 1, 0), keptAfter(verdict.parts.size() + 1, 0);
    for (size_t i = verdict.parts.size(); i-- > 0;) {
        removedAfter[i] = removedAfter[i + 1];
        keptAfter[i] = keptAfter[i + 1];
        if (verdict.parts[i].kind == CellPartKind::Reference && !verdict.parts[i].moved)
            ++(plan.goes[i] ? removedAfter[i] : keptAfter[i]);
    }
    for (size_t i = 0; i < verdict.parts.size(); ++i) {
        const CellPart& part = verdict.parts[i];
        if (plan.goes[i] || part.kind != CellPartKind::Counter || removedAfter[i] == 0 || part.end - part.begin != 12)
            continue;
        // The kit's count may run ahead of the references; it keeps that lead.
        const uint32_t removed = removedAfter[i + 1], kept = keptAfter[i + 1];
        if (kept == 0)
            plan.goes[i] = true;
        else
            plan.counts[i] = std::max(part.counter > removed ? part.counter - removed : 0, kept);
    }
    return plan;
}

}  // namespace

std::string CleanedCellData(std::string_view data, const CellVerdict& verdict) {
    const PartPlan plan = PlanParts(verdict);
    std::string out;
    out.reserve(data.size());
    for (size_t i = 0; i < verdict.parts.size(); ++i) {
        const CellPart& part = verdict.parts[i];
        if (plan.goes[i])
            continue;
        const std::string_view bytes = data.substr(part.begin, part.end - part.begin);
        if (plan.counts[i] == 0) {
            out.append(bytes);
            continue;
        }
        out.append(bytes.substr(0, 8));
        AppendLittleEndian32(out, plan.counts[i]);
    }
    return out;
}

std::vector<std::pair<size_t, size_t>> PartsLeftOut(const CellVerdict& verdict) {
    const PartPlan plan = PlanParts(verdict);
    std::vector<std::pair<size_t, size_t>> ranges;
    for (size_t i = 0; i < verdict.parts.size(); ++i)
        if (plan.goes[i])
            ranges.emplace_back(verdict.parts[i].begin, verdict.parts[i].end);
    return ranges;
}

}  // namespace qm::cleaning
