#include "cleaning/cell_references.h"

#include <algorithm>
#include <utility>

#include "records/little_endian.h"

namespace qm::cleaning {

using records::CellPart;
using records::CellPartKind;
using records::IdOf;
using records::kOwn;
using records::ReferenceId;
using records::SplitCell;

namespace {

// Two references of the same owner and number, compared byte for byte but
// for FRMR's top byte, which each file writes its own way.
bool SameReference(std::string_view a, const CellPart& pa, std::string_view b, const CellPart& pb) {
    // Equal offsets let one `skip` serve both sides. A plain reference has its top byte at offset
    // 11 (8 of header, then the fourth byte of the number); a master's moved one has it further
    // on, behind MVRF, and so never matches.
    if (pa.end - pa.begin != pb.end - pb.begin || pa.masterByteAt - pa.begin != pb.masterByteAt - pb.begin)
        return false;
    const std::string_view x = a.substr(pa.begin, pa.end - pa.begin), y = b.substr(pb.begin, pb.end - pb.begin);
    const size_t skip = pa.masterByteAt - pa.begin;
    return x.substr(0, skip) == y.substr(0, skip) && x.substr(skip + 1) == y.substr(skip + 1);
}

bool Comparable(const CellPart& part) {
    return part.kind == CellPartKind::Reference && part.hasNumber && !part.moved && !part.deleted && !part.holdsCounter;
}

// Head subrecords that set one value of the cell: the game keeps the last
// one given, WHGT and INTV alike.
std::string_view ValueGroup(std::string_view tag) { return tag == "INTV" ? std::string_view("WHGT") : tag; }

}  // namespace

std::vector<CellVerdict> JudgeCellCopies(const std::vector<CellCopy>& copies, const std::vector<int>& pluginPositions,
                                         const std::vector<MasterCell>& masterCells) {
    std::vector<CellVerdict> verdicts(copies.size());
    bool whole = true;
    for (size_t c = 0; c < copies.size(); ++c) {
        CellVerdict& verdict = verdicts[c];
        verdict.parts = SplitCell(copies[c].data);
        for (const CellPart& part : verdict.parts)
            if (part.kind == CellPartKind::Reference)
                ++verdict.references;
        // A cell whose subrecords do not read whole holds what nobody knows: it stays as it is.
        if (!verdict.parts.empty() && verdict.parts.back().tag == std::array<char, 4>{})
            whole = false;
    }
    if (masterCells.empty() || !whole)
        return verdicts;
    const MasterCell& last = masterCells.back();

    // Each master reference by owner and number; a later master's replaces
    // an earlier one's. Gathered in load order, then sorted by owner and
    // number with the last of each kept: a cell holds dozens to thousands.
    struct Held {
        ReferenceId key;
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
                const ReferenceId id = IdOf(part.frmr, cell.positions, cell.master);
                if (id.owner >= 0)
                    held.push_back({id, &cell, part});
            }
    }
    std::stable_sort(held.begin(), held.end(), [](const Held& a, const Held& b) { return a.key < b.key; });
    // The last of each run of one key, moved to the front.
    size_t kept = 0;
    for (size_t i = 0; i < held.size(); ++i)
        if (i + 1 == held.size() || held[i + 1].key != held[i].key)
            held[kept++] = held[i];
    held.resize(kept);
    const auto heldAs = [&](const ReferenceId& key) -> const Held* {
        const auto at = std::lower_bound(held.begin(), held.end(), key, [](const Held& h, const auto& k) { return h.key < k; });
        return at != held.end() && at->key == key ? &*at : nullptr;
    };

    // Every reference of every copy by its number, with whether it repeats
    // the master's: the game keeps the plugin's last reference of a number,
    // so a repeat may go only when every reference of that number in the
    // plugin is one (else the removal would bring an earlier, changed or
    // deleted, one back).
    struct Seen {  // small: a cell holds up to thousands
        ReferenceId id;
        uint32_t copy = 0, part = 0;
        int32_t master = 0;
        bool repeats = false;
    };
    std::vector<Seen> seen;
    size_t references = 0;
    for (const CellVerdict& verdict : verdicts)
        references += verdict.references;
    seen.reserve(references);
    for (size_t c = 0; c < copies.size(); ++c) {
        const std::vector<CellPart>& parts = verdicts[c].parts;
        for (size_t i = 0; i < parts.size(); ++i) {
            const CellPart& part = parts[i];
            if (part.kind != CellPartKind::Reference || !part.hasNumber)
                continue;
            Seen entry{IdOf(part.frmr, pluginPositions, kOwn), static_cast<uint32_t>(c), static_cast<uint32_t>(i)};
            if (Comparable(part) && entry.id.owner >= 0)
                if (const Held* found = heldAs(entry.id);
                    found && SameReference(copies[c].data, part, found->cell->data, found->part)) {
                    entry.repeats = true;
                    entry.master = found->cell->master;
                }
            seen.push_back(entry);
        }
    }
    // References mostly come in ascending order, each number once: then no sort is needed.
    const bool reordered =
        std::adjacent_find(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return !(a.id < b.id); }) !=
        seen.end();
    if (reordered)
        std::stable_sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.id < b.id; });
    for (size_t run = 0; run < seen.size();) {
        size_t end = run;
        bool all = true;
        for (; end < seen.size() && seen[end].id == seen[run].id; ++end)
            all = all && seen[end].repeats;
        if (all)
            for (size_t i = run; i < end; ++i)
                verdicts[seen[i].copy].dirty.push_back({seen[i].part, seen[i].id.owner, seen[i].id.number, seen[i].master});
        run = end;
    }
    if (reordered)  // else they were found in the order of the parts
        for (CellVerdict& verdict : verdicts)
            std::sort(verdict.dirty.begin(), verdict.dirty.end(),
                      [](const DirtyReference& a, const DirtyReference& b) { return a.part < b.part; });

    // The cells' own subrecords against the last master's, each value
    // judged over every copy for the same reason: one that is the master's
    // may go only when every subrecord giving that value is.
    const std::vector<CellPart>& lastParts = masterParts.back();
    const auto inLast = [&](std::string_view data, const CellPart& part) {
        const std::string_view bytes = data.substr(part.begin, part.end - part.begin);
        return std::any_of(lastParts.begin(), lastParts.end(), [&](const CellPart& other) {
            return other.kind == CellPartKind::Head && other.tag == part.tag &&
                   last.data.substr(other.begin, other.end - other.begin) == bytes;
        });
    };
    // Whether each head subrecord is the last master's, found once; and the
    // values some copy changes, a handful of tags at most however many copies.
    std::vector<std::vector<char>> inLastMaster(copies.size());
    std::vector<std::string_view> changedValues;
    for (size_t c = 0; c < copies.size(); ++c) {
        const std::vector<CellPart>& parts = verdicts[c].parts;
        inLastMaster[c].assign(parts.size(), 0);
        for (size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].kind != CellPartKind::Head)
                continue;
            inLastMaster[c][i] = inLast(copies[c].data, parts[i]);
            const std::string_view group = ValueGroup(parts[i].tagView());
            if (!inLastMaster[c][i] && std::find(changedValues.begin(), changedValues.end(), group) == changedValues.end())
                changedValues.push_back(group);
        }
    }
    const auto sameValue = [&](size_t c, size_t i) {
        return inLastMaster[c][i] &&
               std::find(changedValues.begin(), changedValues.end(), ValueGroup(verdicts[c].parts[i].tagView())) ==
                   changedValues.end();
    };

    for (size_t c = 0; c < copies.size(); ++c) {
        CellVerdict& verdict = verdicts[c];
        verdict.master = last.master;
        bool ownLeft = copies[c].flags != last.flags;
        size_t nextDirty = 0;
        for (size_t i = 0; i < verdict.parts.size(); ++i) {
            const CellPart& part = verdict.parts[i];
            if (part.kind == CellPartKind::Reference) {
                if (nextDirty < verdict.dirty.size() && verdict.dirty[nextDirty].part == i)
                    ++nextDirty;
                else
                    ownLeft = true;
            } else if (part.kind == CellPartKind::Head) {
                const bool same = sameValue(c, i);
                if (same && (part.tagView() == "AMBI" || part.tagView() == "WHGT"))
                    verdict.repeated.push_back(i);
                if (!same)
                    ownLeft = true;
            }
        }
        verdict.junk = !ownLeft;
    }
    return verdicts;
}

CellVerdict JudgeCell(std::string_view data, uint32_t flags, const std::vector<int>& pluginPositions,
                      const std::vector<MasterCell>& masterCells) {
    return std::move(JudgeCellCopies({CellCopy{data, flags}}, pluginPositions, masterCells).front());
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
    // Each entry includes its own part, so what follows part i is read at i + 1; the extra last
    // entry stays 0 for a NAM0 at the very end.
    for (size_t i = verdict.parts.size(); i-- > 0;) {
        removedAfter[i] = removedAfter[i + 1];
        keptAfter[i] = keptAfter[i + 1];
        if (verdict.parts[i].kind == CellPartKind::Reference && !verdict.parts[i].moved)
            ++(plan.goes[i] ? removedAfter[i] : keptAfter[i]);
    }
    for (size_t i = 0; i < verdict.parts.size(); ++i) {
        const CellPart& part = verdict.parts[i];
        // Only a NAM0 of 12 bytes (8 of header, 4 of count) can be rewritten in place. Without
        // removals after it, its count stays even if it does not fit the references.
        if (plan.goes[i] || part.kind != CellPartKind::Counter || removedAfter[i] == 0 || part.end - part.begin != 12)
            continue;
        // The kit's count may run ahead of the references; it keeps that lead.
        const uint32_t removed = removedAfter[i + 1], kept = keptAfter[i + 1];
        // With a count of 5 before four references, one of them removed, 5 - 1 = 4 is written,
        // still one ahead of the three kept. A count of 1 would drop to 0 and is raised to 3. Once
        // no reference is kept, the NAM0 goes too.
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

// The ranges come in rising order, and neighbours are not merged. A NAM0 that only gets a new
// count is not among them.
std::vector<std::pair<size_t, size_t>> PartsLeftOut(const CellVerdict& verdict) {
    const PartPlan plan = PlanParts(verdict);
    std::vector<std::pair<size_t, size_t>> ranges;
    for (size_t i = 0; i < verdict.parts.size(); ++i)
        if (plan.goes[i])
            ranges.emplace_back(verdict.parts[i].begin, verdict.parts[i].end);
    return ranges;
}

}  // namespace qm::cleaning
