/*
 * Turns the results of a cleaning, a header synchronization or a merge into English text for the
 * user. The helpers in the unnamed namespace supply the recurring pieces: a grouped number with
 * its noun, and the notes on masters that were missing or unusable. Those notes start with a line
 * break and are empty when there is nothing to tell, so the public functions append them without a
 * test.
 */
#include "cleaning/cleaning_messages.h"

namespace qm::cleaning {
namespace {

// Only exactly 1 takes the singular: 0 gives "0 records" and 1234 gives "1,234 records".
std::string Counted(int64_t n, const std::string& one, const std::string& many) {
    return GroupedNumber(n) + " " + (n == 1 ? one : many);
}

// The number of names picks the heading and the bracketed consequence: one name gives "\nMaster
// not found: A.esm (records were not compared with it)".
std::string MissingNote(const std::vector<std::string>& names, const std::string& forOne, const std::string& forMany) {
    if (names.empty())
        return "";
    std::string note = names.size() == 1 ? "\nMaster not found: " : "\nMasters not found: ";
    for (size_t i = 0; i < names.size(); ++i)
        note += (i ? ", " : "") + names[i];
    return note + " (" + (names.size() == 1 ? forOne : forMany) + ")";
}

// Takes only NotFound; UnusableNote covers the other problems, so no entry is reported twice.
std::vector<std::string> MissingNames(const std::vector<MasterFile>& masters) {
    std::vector<std::string> names;
    for (const MasterFile& m : masters)
        if (m.problem == MasterProblem::NotFound)
            names.push_back(m.name);
    return names;
}

// A line for each master that was found but cannot be used.
std::string UnusableNote(const std::vector<MasterFile>& masters) {
    std::string note;
    for (const MasterFile& m : masters)
        if (m.problem != MasterProblem::None && m.problem != MasterProblem::NotFound)
            note += "\nMaster " + m.name + " not used: " + ProblemText(m);
    return note;
}

}  // namespace

std::string GroupedNumber(int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Works from the right, so a comma put in does not shift the places still to come: 1234567 has
    // 7 digits and gets commas at 4, then at 1. Stopping before 0 keeps 123 from becoming ",123".
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<size_t>(i), ",");
    return value < 0 ? "-" + digits : digits;
}

std::string MarkedMessage(const DirtCounts& counts, const std::vector<MasterFile>& masters) {
    std::string text;
    if (counts.total() == 0 && counts.cells == 0) {
        text = "No dirty records found";
    } else if (counts.total() > 0) {
        text = "Marked " + Counted(counts.total(), "record", "records") + ":";
        // A space until the first kind is written, a comma after it, so kinds with a zero count
        // leave no stray comma: "Marked 5 records: 3 evil GMSTs, 2 junk cells".
        std::string sep = " ";
        if (counts.identical) {
            text += sep + Counted(counts.identical, "identical to a master", "identical to a master");
            sep = ", ";
        }
        if (counts.evilGmsts) {
            text += sep + Counted(counts.evilGmsts, "evil GMST", "evil GMSTs");
            sep = ", ";
        }
        if (counts.junkCells)
            text += sep + Counted(counts.junkCells, "junk cell", "junk cells");
    }
    // Cells that stay are not part of total(), so this can be the whole message; the line break
    // goes in only when a line on records precedes it.
    if (counts.cells)
        text += std::string(text.empty() ? "" : "\n") + "Marked " + Counted(counts.cells, "cell", "cells") +
                (counts.cells == 1 ? " in grey that keeps something of its own: Delete and the saves leave out only the "
                                   : " in grey that keep something of their own: Delete and the saves leave out only the ") +
                Counted(counts.references, "reference", "references") + (counts.cells == 1 ? " in it" : " in them") +
                (counts.references == 1 ? " that repeats a master" : " that repeat their masters");
    return text + MissingNote(MissingNames(masters), "records were not compared with it",
                              "records were not compared with them") +
           UnusableNote(masters);
}

// The record count is given even at zero: "0 dirty records and 5 references in 1 cell".
std::string DirtSummary(const DirtCounts& counts) {
    std::string text = Counted(counts.total(), "dirty record", "dirty records");
    if (counts.cells)
        text += " and " + Counted(counts.references, "reference", "references") + " in " +
                Counted(counts.cells, "cell", "cells");
    return text;
}

std::string RemovedMessage(const DirtCounts& counts) {
    if (counts.total() == 0 && counts.cells == 0)
        return "No dirty records found";
    return "Removed " + DirtSummary(counts);
}

std::string SyncMessage(const HeaderSync& sync) {
    std::string text;
    if (!sync.changed()) {
        text = "The header was already up to date";
    } else {
        text = "Synchronized the header:";
        for (const SizeChange& change : sync.sizes)
            text += "\n" + change.master + ": size " + GroupedNumber(static_cast<int64_t>(change.now)) + " (was " +
                    GroupedNumber(static_cast<int64_t>(change.was)) + ")";
        if (sync.countChanged)
            text += "\nRecord count: " + GroupedNumber(sync.countNow) + " (was " + GroupedNumber(sync.countWas) + ")";
    }
    // Gathered whether or not the header changed, so an up-to-date header still reports sizes that
    // could not be set. Masters not found share one note; the others get a line each, where
    // `reason` must read on after "it".
    std::vector<std::string> missing;
    std::string others;
    for (const SizeNotSet& master : sync.notSet) {
        if (master.notFound)
            missing.push_back(master.master);
        else
            others += "\nSize of " + master.master + " not set: it " + master.reason;
    }
    return text + MissingNote(missing, "its size was left as it was", "their sizes were left as they were") + others;
}

std::string MergeMastersNote(const std::string& primaryName, const std::string& secondaryName,
                             const std::vector<std::string>& notListed) {
    if (notListed.empty())
        return "";
    std::string note = "\n" + secondaryName + " needs masters that " + primaryName + " does not list: ";
    for (size_t i = 0; i < notListed.size(); ++i)
        note += (i ? ", " : "") + notListed[i];
    return note + "; its references to them will not load";
}

std::string ReasonText(const DirtyRecord& record, const std::vector<MasterFile>& masters) {
    // `masters` must be the list that `record.master` indexes. An evil GMST carries -1, and its
    // text names no master.
    const std::string master = record.master >= 0 ? masters[static_cast<size_t>(record.master)].name : "";
    switch (record.reason) {
    case DirtyReason::Identical:
        return "Identical to " + master;
    case DirtyReason::EvilGmst:
        return "Evil GMST (written with its default value)";
    case DirtyReason::JunkCell:
        return "Junk cell (nothing of its own beside what " + master + " holds)";
    case DirtyReason::References: {
        // `cell` must be set for this reason, as FindDirtyRecords does.
        const CellCleaning& cell = *record.cell;
        // The count does not tell which of the two subrecords repeats, so a single one is worded
        // with "or".
        const std::string subrecords =
            cell.repeatedSubrecords == 1 ? "its ambient light or water height" : "its ambient light and water height";
        if (cell.references.empty())
            return "Keeps its own; " + subrecords + " repeat" + (cell.repeatedSubrecords == 1 ? "s " : " ") + master;
        std::string text = GroupedNumber(static_cast<int64_t>(cell.references.size())) + " of " +
                           GroupedNumber(static_cast<int64_t>(cell.totalReferences)) + " references";
        if (cell.repeatedSubrecords)
            text += " and " + subrecords;
        return text + " repeat " + master;
    }
    }
    return "";
}

}  // namespace qm::cleaning
