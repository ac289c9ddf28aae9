/*
 * Checks a whole setup in one Walk, which VerifySetup builds and runs. Checks the setup cannot
 * support are dropped first; then the records are cut into shares and walked in parallel, each
 * share writing findings, resolved references, deletions and journal data to a result of its own.
 * Only when all shares are done does one thread join the results, since whether a named record is
 * deleted, or a quest index is used twice, depends on records of other shares. The joined findings
 * are sorted last, which makes the report independent of thread timing.
 */
#include "verify/setup_verifier.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

#include "document/record_types.h"
#include "platform/file_errors.h"
#include "records/decoded_record.h"
#include "records/field_list.h"
#include "records/fixed_text.h"
#include "records/record_header.h"
#include "records/record_key.h"
#include "records/subrecord_walk.h"
#include "setup/conflicts.h"
#include "setup/plugin_reader.h"
#include "verify/asset_paths.h"
#include "verify/id_table.h"
#include "verify/reference_targets.h"
#include "verify/value_checks.h"

namespace qm::verify {
namespace {

using setup::LoadOrder;
using setup::RecordIndex;
using setup::RecordPlace;

// Records this close in a file are read in one go, up to a span of this size.
constexpr int64_t kGapBytes = int64_t{64} << 10;
constexpr int64_t kSpanBytes = int64_t{1} << 20;

// The globals the game itself reads (OpenMW-CS's mandatory globals).
constexpr std::string_view kGameGlobals[] = {"Day", "DaysPassed", "GameHour", "Month", "PCRace"};

// The index key of a record of `tag` (not a cell) whose ID is `id` (records/record_key.h).
std::string KeyFor(std::string_view tag, std::string_view id) {
    std::string key(tag);
    AppendTextKey(key, id);
    return key;
}

// Whether a topic is a journal, by its dialogue type.
bool IsJournal(const records::DecodedRecord& topic) {
    // The first dialogue_type value with a name list decides; a topic without one is no journal.
    for (const records::DecodedSubrecord& sub : topic.subrecords)
        for (const records::FieldValue& value : sub.fields)
            if (value.spec->name == "dialogue_type" && value.spec->names != nullptr)
                return records::NameOf(*value.spec->names, value.Integer()) == "Journal";
    return false;
}

// A reference that found its record, to be told once every deletion is known.
struct Resolved {
    // Only numbers are kept for a reference that resolved. Run reads and decodes the naming record
    // again for the path and text when the target turns out to be deleted.
    uint32_t target;   // the record it names
    uint32_t record;   // the record that names it
    uint32_t subrecord;  // where the field lies in the record: its subrecord
    uint32_t offset;     // and its offset there
};

// One INFO record as CheckJournals needs it. Entries of every topic are gathered, since the record
// that makes the topic a journal may lie in another share.
struct JournalEntry {
    std::string topic;  // as the index keys it
    uint32_t record;
    // Whether the record has a QSTN subrecord.
    bool named;
    // The value of the disposition field, or -1 when the record has none.
    int64_t questIndex;
};

// What the walk of a share of one plugin's records gathers.
struct PluginResult {
    // Each share has its own result, so the walk appends to these lists without a lock.
    std::vector<Finding> findings;
    std::vector<Resolved> resolved;
    // Record ids of latest versions that carry a DELE subrecord.
    std::vector<uint32_t> deleted;
    std::vector<std::pair<std::string, std::string>> journals;  // topics of type journal: as keyed, as named
    std::vector<JournalEntry> entries;
    // What a worker threw, kept here so that Run can throw it again on the calling thread.
    std::exception_ptr failure;
};

class Walk;

// Turns what a check reports into findings of one record, adding plugin, offset, tag and shown ID.
// It holds a view of the record's bytes and a reference to the result's list, so it must not
// outlive the handling of that record.
class RecordSink : public FindingSink {
public:
    RecordSink(Walk& walk, uint32_t plugin, int64_t offset, std::string_view record, std::vector<Finding>& to)
        : walk_(walk), plugin_(plugin), offset_(offset), record_(record), to_(to) {}
    void Add(Severity severity, CheckKind check, std::string field, std::string message) override;

private:
    Walk& walk_;
    uint32_t plugin_;
    int64_t offset_;
    std::string_view record_;
    std::vector<Finding>& to_;
    // Worked out at the record's first finding and reused for later ones, so a record without
    // findings costs nothing here.
    std::string shownId_;
    bool hasShownId_ = false;
};

// One run over one setup. It keeps references to the constructor's arguments, which must live
// until Run returns, and its counters are never reset, so each run needs a new object.
class Walk {
public:
    Walk(const LoadOrder& order, const RecordIndex& index, const setup::AssetTable& assets, const VerifyOptions& options)
        : order_(order), index_(index), assets_(assets), options_(options) {
        // An empty list of checks asks for every kind.
        const auto wanted = [&](CheckKind kind) {
            return options.checks.empty() || std::find(options.checks.begin(), options.checks.end(), kind) != options.checks.end();
        };
        references_ = wanted(CheckKind::Reference);
        assetChecks_ = wanted(CheckKind::Asset);
        values_ = wanted(CheckKind::Value);
        // -1 stands both for "no plugin asked for" and for "not in the setup"; Run tells them
        // apart by the option's text and throws for the second.
        onlyPlugin_ = options.plugin.empty() ? -1 : order.Find(options.plugin);
    }

    VerifyReport Run();
    // Reads the flags as they stand after SkipWhatTheSetupLacks, so a dropped check counts as not
    // wanted.
    bool Wanted(CheckKind kind) const {
        return kind == CheckKind::Reference ? references_ : kind == CheckKind::Asset ? assetChecks_ : values_;
    }

private:
    void SkipWhatTheSetupLacks(VerifyReport& report);
    void WalkPlugin(const std::vector<uint32_t>& records, PluginResult& result);
    void CheckRecord(uint32_t id, const RecordPlace& place, std::string_view record, records::RecordDecoder& decoder,
                     PluginResult& result);
    using PathOf = std::function<std::string(const records::FieldValue&)>;
    void CheckFields(uint32_t id, const records::DecodedRecord& decoded, RecordSink& sink, PluginResult& result);
    void CheckId(uint32_t id, std::string_view text, std::string_view refers, uint32_t subrecord, const records::FieldValue& value,
                 const PathOf& pathOf, RecordSink& sink, PluginResult& result);
    void CheckJournals(const std::vector<PluginResult>& results, VerifyReport& report);
    void CheckGameGlobals(const std::vector<bool>& deleted, VerifyReport& report);
    // A finding about `record`, read again; its bytes to `bytes` when given.
    Finding FindingAbout(uint32_t record, setup::PluginReader& reader, std::string* bytes = nullptr) const;
    // Limits what is reported, not what is learned: deletions and journal topics are gathered from
    // every plugin.
    bool Reports(uint32_t plugin) const { return onlyPlugin_ < 0 || plugin == static_cast<uint32_t>(onlyPlugin_); }

    const LoadOrder& order_;
    const RecordIndex& index_;
    const setup::AssetTable& assets_;
    const VerifyOptions& options_;
    bool references_ = true, assetChecks_ = true, values_ = true;
    int onlyPlugin_ = -1;
    // By record id, whether the record is the version the game keeps.
    std::vector<bool> latest_;
    // Filled only when references are checked, so CheckId, which uses it without asking, may be
    // called only then.
    std::optional<IdTable> ids_;
    std::atomic<size_t> done_{0};
    // Final before the workers start, so they read it without a lock.
    size_t total_ = 0;
    std::mutex progressLock_;
};

void RecordSink::Add(Severity severity, CheckKind check, std::string field, std::string message) {
    // Checks may report any kind; those not asked for are dropped here.
    if (!walk_.Wanted(check))
        return;
    if (!hasShownId_) {
        shownId_ = setup::ShownIdOf(record_, setup::RecordIdOf(record_));
        hasShownId_ = true;
    }
    to_.push_back({severity, check, plugin_, offset_, std::string(record_.substr(0, 4)), shownId_, std::move(field), std::move(message)});
}

// Drops checks that would drown the report in false findings: with a master missing, every ID it
// defines would look unknown. Each dropped check leaves its reason in the report. Run calls this
// before it builds the ID table and starts the workers, as both go by the flags changed here.
void Walk::SkipWhatTheSetupLacks(VerifyReport& report) {
    if (references_) {
        // A set, so a master that several plugins list is named once, and the names come out
        // sorted.
        std::set<std::string> lacking;
        for (const setup::SetupPlugin& plugin : order_.plugins)
            for (const std::string& master : plugin.masters)
                if (const int at = order_.Find(master); at < 0 || !order_.plugins[static_cast<size_t>(at)].found())
                    lacking.insert(master);
        const bool anyMaster = std::any_of(order_.plugins.begin(), order_.plugins.end(),
                                           [](const setup::SetupPlugin& p) { return p.isMaster && p.found(); });
        if (!lacking.empty()) {
            // Each name is quoted, with a comma before all but the first: "A.esm", "B.esm".
            std::string names;
            for (const std::string& name : lacking)
                names += (names.empty() ? "\"" : ", \"") + name + "\"";
            report.skipped.push_back("references were not checked: the setup lacks " + names +
                                     ", which its plugins list as masters");
            references_ = false;
        } else if (!anyMaster) {
            report.skipped.push_back("references were not checked: the setup has no game master (.esm) for its plugins' IDs to name");
            references_ = false;
        }
    }
    if (assetChecks_) {
        // One archive that was found and is undamaged is enough to keep the asset check.
        const bool anyArchive = std::any_of(order_.archives.begin(), order_.archives.end(),
                                            [](const setup::SetupArchive& a) { return a.found() && !a.damaged; });
        if (!anyArchive) {
            report.skipped.push_back("assets were not checked: the setup has no archive (Morrowind.bsa), which holds the game's own");
            assetChecks_ = false;
        }
    }
}

VerifyReport Walk::Run() {
    VerifyReport report;
    if (!options_.plugin.empty() && onlyPlugin_ < 0)
        throw FileError("\"" + options_.plugin + "\" is not a plugin of the setup");
    SkipWhatTheSetupLacks(report);
    latest_ = index_.Latest();
    // Comes after the flags are settled, so that no table is built for a reference check that was
    // dropped.
    if (references_)
        ids_.emplace(index_, latest_, options_.threads);

    // The records to read: the versions the game keeps, and every version
    // of a cell; in shares of one plugin each, a large plugin in several,
    // in load order and file order (record ids ascend so).
    constexpr size_t kShareRecords = 4096;
    std::vector<std::vector<uint32_t>> shares;
    uint32_t sharePlugin = 0;
    for (uint32_t r = 0; r < index_.Records(); ++r) {
        if (!latest_[r] && !index_.KeyOf(r).starts_with("CELL"))
            continue;
        const uint32_t plugin = index_.Place(r).plugin;
        // A share ends where the plugin changes or at 4096 records: a plugin with 10000 records to
        // read gives shares of 4096, 4096 and 1808. The test for an empty list comes first because
        // sharePlugin means nothing before the first share.
        if (shares.empty() || plugin != sharePlugin || shares.back().size() == kShareRecords)
            shares.emplace_back();
        sharePlugin = plugin;
        shares.back().push_back(r);
        ++total_;
    }

    // Sized before the walk, so each task writes its own slot and nothing moves under another
    // thread.
    std::vector<PluginResult> results(shares.size());
    // Exceptions are caught inside the task and stored. If several shares fail, the first in load
    // order is the one thrown again below.
    setup::ForEachInParallel(shares.size(), options_.threads, [&](size_t s) {
        try {
            WalkPlugin(shares[s], results[s]);
        } catch (...) {
            results[s].failure = std::current_exception();
        }
    });
    for (const PluginResult& result : results)
        if (result.failure)
            std::rethrow_exception(result.failure);

    // Gathered from every share before any reference is judged, since the deletion may lie in a
    // later share than the record that names its target.
    std::vector<bool> deleted(index_.Records(), false);
    for (const PluginResult& result : results)
        for (const uint32_t r : result.deleted)
            deleted[r] = true;
    setup::PluginReader reader(order_);
    for (PluginResult& result : results) {
        for (Finding& finding : result.findings)
            report.findings.push_back(std::move(finding));
        for (const Resolved& ref : result.resolved) {
            if (!deleted[ref.target])
                continue;
            std::string bytes;
            Finding finding = FindingAbout(ref.record, reader, &bytes);
            // Key and bytes both back the views used below: the target's tag is the key's first
            // four bytes, and the decoding reads from bytes, which therefore stays alive beside
            // it.
            const std::string_view key = index_.KeyOf(ref.target);
            // The field's path, from the record decoded again.
            const records::DecodedRecord decoded = records::DecodeRecord(finding.tag, 0, std::string_view(bytes).substr(kRecordHeaderSize));
            std::string named;
            // Finds the entry whose value sits at the remembered subrecord and offset. The spec
            // must agree too, so that an entry describing something other than the value itself is
            // passed over.
            for (const records::FieldEntry& entry : records::ListFields(decoded))
                if (entry.subrecord == static_cast<int>(ref.subrecord) && entry.value != nullptr && entry.value->offset == ref.offset &&
                    entry.spec == entry.value->spec) {
                    finding.field = entry.path;
                    named = entry.value->bytes;
                    break;
                }
            finding.message = "names \"" + named + "\", " + WithArticle(TypeNameOf(key.substr(0, 4))) + " that is deleted";
            report.findings.push_back(std::move(finding));
        }
    }
    // Both of these checks need the whole setup: one compares entries across shares, the other
    // uses the deletions gathered above.
    if (values_)
        CheckJournals(results, report);
    if (references_)
        CheckGameGlobals(deleted, report);
    report.recordsChecked = total_;
    // By plugin, then kind of check, then place in the file. The sort is stable, so findings equal
    // in all three stay as they were added: one record's in field order, with those about deleted
    // targets after the rest.
    std::stable_sort(report.findings.begin(), report.findings.end(), [](const Finding& a, const Finding& b) {
        if (a.plugin != b.plugin)
            return a.plugin < b.plugin;
        if (a.check != b.check)
            return a.check < b.check;
        return a.offset < b.offset;
    });
    return report;
}

// Walks one share. Reader and decoder belong to this call, so no two threads share one.
void Walk::WalkPlugin(const std::vector<uint32_t>& records, PluginResult& result) {
    std::vector<RecordPlace> places;
    places.reserve(records.size());
    for (const uint32_t r : records)
        places.push_back(index_.Place(r));
    setup::PluginReader reader(order_);
    records::RecordDecoder decoder;
    size_t sinceProgress = 0;
    // The index passed in counts within places, which runs parallel to records, so the same index
    // finds the record id.
    reader.readSpans(places, kGapBytes, kSpanBytes, [&](size_t i, std::string_view record) {
        CheckRecord(records[i], places[i], record, decoder, result);
        // A share holds at most 4096 records, so this comes true once, at its end; cancelling
        // therefore takes effect as shares finish. It relies on the records arriving in the order
        // of places.
        if (++sinceProgress == 4096 || i + 1 == places.size()) {
            // Relaxed order is enough, as the flag guards no other data. The exception passes
            // through the share's failure to VerifySetup's caller.
            if (options_.cancel != nullptr && options_.cancel->load(std::memory_order_relaxed))
                throw VerifyCancelled{};
            // The addition returns the new sum in one step, so no two shares get the same count.
            // It happens before the lock is taken: the calls to progress come one at a time, but
            // their counts need not rise.
            const size_t done = done_ += sinceProgress;
            sinceProgress = 0;
            if (options_.progress) {
                const std::lock_guard lock(progressLock_);
                options_.progress(done, total_);
            }
        }
    });
}

// The order of steps matters: deletions and journal topics are noted before the plugin filter, as
// other plugins' records depend on them. Only then are the record's own checks chosen, and it is
// decoded only if one applies.
void Walk::CheckRecord(uint32_t id, const RecordPlace& place, std::string_view record, records::RecordDecoder& decoder,
                       PluginResult& result) {
    const std::string_view tag = record.substr(0, 4), data = record.substr(kRecordHeaderSize);
    std::string_view found;
    bool deleted = false;
    // Stopping at the first DELE is also what keeps the flag, since the next subrecord would
    // overwrite it.
    ForEachSubrecord(data, [&](std::string_view subTag, std::string_view) {
        deleted = TagNumber(subTag) == TagNumber("DELE");
        return !deleted;
    });
    if (deleted) {
        // Only the latest version makes the record deleted. Older versions, read for cells alone,
        // are overridden, and a deletion in one has no further effect.
        if (latest_[id])
            result.deleted.push_back(id);
        return;
    }
    // The decoded topic is used up before the decoder is used again below. Going through c_str()
    // keeps the ID only up to its first NUL.
    if (tag == "DIAL" && latest_[id] && IsJournal(decoder.Decode(tag, 0, data)))
        result.journals.emplace_back(index_.KeyOf(id).substr(4), setup::RecordIdOf(record).c_str());
    if (!Reports(place.plugin))
        return;
    // INFO is decoded for value checks in any case, because its journal data is gathered below.
    const bool values = values_ && (HasValueChecks(tag) || tag == "INFO");
    const bool fields = (references_ || assetChecks_) && HasCheckedFields(tag);
    if (!values && !fields)
        return;  // nothing to check: not decoded (landscapes, most of a master's bytes)
    RecordSink sink(*this, place.plugin, place.offset, record, result.findings);
    const records::DecodedRecord& decoded = decoder.Decode(tag, 0, data);
    if (values) {
        CheckValues(decoded, sink);
        if (tag == "INFO") {
            // A journal entry: whether it names the quest, and its index.
            const std::string_view key = index_.KeyOf(id).substr(4);
            int64_t questIndex = -1;
            for (const records::DecodedSubrecord& sub : decoded.subrecords)
                for (const records::FieldValue& value : sub.fields)
                    if (value.spec->name == "disposition")
                        questIndex = value.Integer();
            // The key of an INFO record begins with its topic, ended by a NUL; that part is what
            // CheckJournals matches with the topics' keys.
            result.entries.push_back({std::string(TextUpToNul(key)), id, FindSubrecordExact(data, "QSTN", found), questIndex});
        }
    }
    if (fields)
        CheckFields(id, decoded, sink, result);
}

// The IDs and asset paths of a record, by its schema's fields. IDs of a
// response's neighbours (kept by topic, not by ID), of AI packages (their
// targets may be references placed in cells) and cells named anywhere but
// as a destination (a response's cell is matched by the start of its name)
// are not looked up. A finding's field is named by its path, found only
// then.
void Walk::CheckFields(uint32_t id, const records::DecodedRecord& decoded, RecordSink& sink, PluginResult& result) {
    // Declared outside the loop because pathOf refers to it and must see the subrecord being
    // visited when a finding asks for a path.
    uint32_t subrecordIndex = 0;
    const auto pathOf = [&](const records::FieldValue& value) {
        std::string path = records::FieldPathOf(decoded, subrecordIndex, value);
        return path.empty() ? std::string(value.spec->name) : path;
    };
    for (; subrecordIndex < decoded.subrecords.size(); ++subrecordIndex) {
        const records::DecodedSubrecord& sub = decoded.subrecords[subrecordIndex];
        if (sub.tag.starts_with("AI_"))
            continue;
        // Set by the filter_type field and used by the ID after it in the same subrecord, so the
        // order of the fields matters. It starts empty for each subrecord, so no condition takes
        // over the kind of the one before.
        std::string_view filterType;
        // Gets itself as an argument so that it can descend into groups, however deep they are
        // nested.
        const auto visit = [&](const auto& self, const records::FieldValue& value) -> void {
            const records::FieldSpec& spec = *value.spec;
            if (spec.kind == records::FieldKind::Group) {
                for (const records::FieldValue& member : value.members)
                    self(self, member);
                return;
            }
            if (spec.kind == records::FieldKind::Enumeration && spec.name == "filter_type")
                filterType = records::NameOf(*spec.names, value.Integer());
            const std::string_view text = value.bytes;
            // An empty field names nothing and is no fault.
            if (text.empty())
                return;
            if (spec.kind == records::FieldKind::Id && references_) {
                if (spec.refers == "INFO" || (spec.refers == "CELL" && sub.tag != "DNAM") ||
                    (spec.name == "speaker_faction" && text == "FFFF"))
                    return;  // "FFFF": a response for those in no faction
                CheckId(id, text, spec.refers, subrecordIndex, value, pathOf, sink, result);
            } else if (spec.kind == records::FieldKind::Text && spec.name == "id" && sub.tag == "SCVR" && references_) {
                // The ID of a condition is plain text in the schema, since what it names depends
                // on the condition's kind. With the kind "NotRace" it is looked up as a RACE;
                // kinds without targets are left alone.
                if (const std::string_view refers = ConditionTargets(filterType); !refers.empty())
                    CheckId(id, text, refers, subrecordIndex, value, pathOf, sink, result);
            } else if (spec.kind == records::FieldKind::Asset && assetChecks_) {
                const std::string path = AssetPath(spec.asset, text);
                // Textures and icons are asked for through HasTexture, as a .dds may stand in for
                // them; other kinds must be there under their own path.
                if (!(IsTextureKind(spec.asset) ? assets_.HasTexture(path) : assets_.Has(path)))
                    sink.Add(Severity::Error, CheckKind::Asset, pathOf(value),
                             "\"" + path + "\" is in no data folder and no archive of the setup");
            }
        };
        for (const records::FieldValue& value : sub.fields)
            visit(visit, value);
    }
}

// Looks an ID up among all types at once, which has three outcomes: a record of a wanted type,
// only records of other types, or none. The first is merely noted, since its deletion may not be
// known yet; the others are reported here.
void Walk::CheckId(uint32_t id, std::string_view text, std::string_view refers, uint32_t subrecord, const records::FieldValue& value,
                   const PathOf& pathOf, RecordSink& sink, PluginResult& result) {
    // Reused from call to call to save an allocation for each ID; every thread has its own, so it
    // needs no lock.
    thread_local std::string lowered;
    lowered.clear();
    AppendTextKey(lowered, text);
    // These point into the ID table, which does not change during the walk, so they stay good
    // after the look-up.
    const IdTable::Named* match = nullptr;
    const IdTable::Named* otherType = nullptr;
    ids_->ForEach(lowered, [&](const IdTable::Named& named) {
        // Several types can share one ID. If a RACE and a CLAS are both called "x" and a RACE is
        // wanted, the RACE is the match and the CLAS is ignored; with the CLAS alone, it serves to
        // word the finding.
        if (ListsTag(refers, named.tag))
            match = match == nullptr ? &named : match;
        else
            otherType = otherType == nullptr ? &named : otherType;
    });
    if (match != nullptr) {
        result.resolved.push_back({match->record, id, subrecord, value.offset});
        return;
    }
    // Named nowhere among its types: a record of another type, or none.
    const std::string other = otherType != nullptr ? TypeNameOf(otherType->tag) : std::string();
    const std::string wanted = TypeList(refers);
    // For a wanted Race the message ends either "which is no Race of the setup" or, when a class
    // has that ID, "a Class, not a Race".
    sink.Add(Severity::Error, CheckKind::Reference, pathOf(value),
             other.empty() ? "names \"" + std::string(text) + "\", which is no " + wanted + " of the setup"
                           : "names \"" + std::string(text) + "\", " + WithArticle(other) + ", not " + WithArticle(wanted));
}

// Fills in everything but field and message, and presets the kind to Reference, which
// CheckJournals changes. It reads the file for each call, so it is meant for actual findings only.
Finding Walk::FindingAbout(uint32_t record, setup::PluginReader& reader, std::string* read) const {
    const RecordPlace place = index_.Place(record);
    // The buffer gets the record's full length before the read, which writes straight into it.
    std::string bytes(static_cast<size_t>(place.length), '\0');
    reader.read(place, bytes.data());
    if (read != nullptr)
        *read = bytes;
    Finding finding;
    finding.severity = Severity::Error;
    finding.check = CheckKind::Reference;
    finding.plugin = place.plugin;
    finding.offset = place.offset;
    finding.tag = bytes.substr(0, 4);
    finding.id = setup::ShownIdOf(bytes, setup::RecordIdOf(bytes));
    return finding;
}

// Compares the entries of each journal across all shares. CheckRecord gathers entries only of
// plugins that are reported, so with one plugin asked for, only its own entries are compared with
// each other.
void Walk::CheckJournals(const std::vector<PluginResult>& results, VerifyReport& report) {
    std::map<std::string, std::string> journals;
    for (const PluginResult& result : results)
        journals.insert(result.journals.begin(), result.journals.end());
    // The pointers lead into results, which stays unchanged while they are used. Entries are added
    // share by share, so each list follows load order and the later of two clashing entries gets
    // the finding.
    std::map<std::string, std::vector<const JournalEntry*>> byTopic;
    for (const PluginResult& result : results)
        for (const JournalEntry& entry : result.entries)
            if (journals.contains(entry.topic))
                byTopic[entry.topic].push_back(&entry);
    setup::PluginReader reader(order_);
    for (const auto& [key, entries] : byTopic) {
        // Always present, since only entries whose topic is in journals were kept above.
        const std::string& topic = journals[key];
        const JournalEntry* named = nullptr;
        std::map<int64_t, const JournalEntry*> indices;
        for (const JournalEntry* entry : entries) {
            const auto add = [&](std::string field, std::string message) {
                Finding finding = FindingAbout(entry->record, reader);
                finding.check = CheckKind::Value;
                finding.field = std::move(field);
                finding.message = std::move(message);
                report.findings.push_back(std::move(finding));
            };
            // The first entry that names the quest stays the accepted one, so a third is reported
            // just like the second.
            if (entry->named && named != nullptr)
                add("quest_state", "the journal \"" + topic + "\" has a second entry that names the quest");
            else if (entry->named)
                named = entry;
            // Separate from the test above, so one entry can get both findings. With indices 10,
            // 20 and 10, the third insertion fails and that entry is reported.
            if (const auto [at, fresh] = indices.emplace(entry->questIndex, entry); !fresh)
                add("data.disposition", "quest index " + std::to_string(entry->questIndex) + " of the journal \"" + topic + "\" is used twice");
        }
    }
}

void Walk::CheckGameGlobals(const std::vector<bool>& deleted, VerifyReport& report) {
    // Told against the game master, the first master of the load order.
    const auto master = std::find_if(order_.plugins.begin(), order_.plugins.end(), [](const setup::SetupPlugin& p) { return p.isMaster; });
    const uint32_t plugin = static_cast<uint32_t>(master - order_.plugins.begin());
    // The test for the end comes first: without a master the number computed above belongs to no
    // plugin.
    if (master == order_.plugins.end() || !Reports(plugin))
        return;
    for (const std::string_view name : kGameGlobals) {
        const uint32_t r = index_.LatestOf(KeyFor("GLOB", name));
        // The test for kNone must come first, since kNone is no position in deleted. The finding
        // has offset 0, as a lacking global has no place in the file.
        if (r == RecordIndex::kNone || deleted[r])
            report.findings.push_back({Severity::Error, CheckKind::Reference, plugin, 0, "GLOB", std::string(name), "NAME",
                                       "the game needs the global variable \"" + std::string(name) + "\", which the setup " +
                                           (r == RecordIndex::kNone ? "lacks" : "deletes")});
    }
}

}  // namespace

size_t VerifyReport::errors() const {
    return static_cast<size_t>(std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Error; }));
}

// Adds the data folders first and the archives after them, passing over archives that were not
// found or are damaged.
setup::AssetTable BuildAssetTable(const LoadOrder& order) {
    setup::AssetTable table;
    for (const std::filesystem::path& folder : order.source.dataFolders)
        table.AddFolder(folder);
    for (const setup::SetupArchive& archive : order.archives) {
        if (!archive.found() || archive.damaged)
            continue;
        try {
            table.AddArchive(setup::BsaArchive::Open(archive.path));
        } catch (const FileError&) {
            // Changed since the load order read it: its problem is the setup's, named there.
        }
    }
    return table;
}

// The Walk lives only for this call, so the arguments it refers to are sure to outlast it.
VerifyReport VerifySetup(const LoadOrder& order, const RecordIndex& index, const setup::AssetTable& assets, const VerifyOptions& options) {
    return Walk(order, index, assets, options).Run();
}

}  // namespace qm::verify
