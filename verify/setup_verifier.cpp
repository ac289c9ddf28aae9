#include "verify/setup_verifier.h"

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>

#include "document/record_type_names.h"
#include "document/record_types.h"
#include "platform/file_errors.h"
#include "records/fixed_text.h"
#include "records/little_endian.h"
#include "records/record_cursor.h"
#include "records/record_header.h"
#include "records/record_key.h"
#include "records/subrecord_walk.h"
#include "setup/conflicts.h"
#include "setup/plugin_reader.h"
#include "verify/checked_fields.h"
#include "verify/value_checks.h"

namespace qm::verify {
namespace {

using setup::LoadOrder;
using setup::RecordIndex;
using setup::RecordPlace;

// Records this close in a file are read in one go, up to a span of this size.
constexpr int64_t kGapBytes = int64_t{64} << 10;
constexpr int64_t kSpanBytes = int64_t{4} << 20;

// The globals the game itself reads (OpenMW-CS's mandatory globals).
constexpr std::string_view kGameGlobals[] = {"Day", "DaysPassed", "GameHour", "Month", "PCRace"};

// What a dialogue condition (SCVR: index, type, function, comparison, name)
// names, by its type character.
std::string_view ConditionTargets(char type) {
    switch (type) {
    case '2': return "GLOB";
    case '4': return "DIAL";
    case '5': return ItemTypes();
    case '6':
    case '7': return "NPC_ CREA";
    case '8': return "FACT";
    case '9': return "CLAS";
    case 'A': return "RACE";
    default: return {};
    }
}

std::string TypeNameOf(std::string_view tag) {
    const std::string_view name = FullTypeName(tag);
    return name.empty() ? std::string(tag) : std::string(name);
}

// "a Race", "an Activator"
std::string WithArticle(const std::string& name) {
    const char first = name.empty() ? 'x' : static_cast<char>(name[0] | 0x20);
    return (std::string_view("aeiou").find(first) != std::string_view::npos ? "an " : "a ") + name;
}

// "Race", "Weapon or Armor", "NPC, Creature or Leveled Creature"; "item"
// for a known group of types.
std::string TypeList(std::string_view tags) {
    if (const std::string_view group = GroupName(tags); !group.empty())
        return std::string(group);
    std::vector<std::string> names;
    for (size_t at = 0; at + 4 <= tags.size(); at += 5)
        names.push_back(TypeNameOf(tags.substr(at, 4)));
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

// The index key of a record of `tag` whose ID is `id` (records/record_key.h).
std::string KeyFor(std::string_view tag, std::string_view id) {
    std::string key(tag);
    if (tag == "CELL")
        key.push_back('I');  // an interior cell, by name
    key += LowerAscii(id);
    return key;
}

// A reference that found its record, to be told once every deletion is known.
struct Resolved {
    uint32_t target;   // the record it names
    uint32_t record;   // the record that names it
    uint16_t field;    // index into IdFields(), or kConditionField
    std::string id;
};
constexpr uint16_t kConditionField = 0xFFFF;

struct JournalEntry {
    std::string topic;  // as the index keys it
    uint32_t record;
    bool named;
    int64_t questIndex;
};

// What one plugin's walk gathers.
struct PluginResult {
    std::vector<Finding> findings;
    std::vector<Resolved> resolved;
    std::vector<uint32_t> deleted;
    std::vector<std::pair<std::string, std::string>> journals;  // topics of type journal: as keyed, as named
    std::vector<JournalEntry> entries;
    std::exception_ptr failure;
};

class Walk;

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
    std::string shownId_;
    bool hasShownId_ = false;
};

class Walk {
public:
    Walk(const LoadOrder& order, const RecordIndex& index, const setup::AssetTable& assets, const VerifyOptions& options)
        : order_(order), index_(index), assets_(assets), options_(options) {
        const auto wanted = [&](CheckKind kind) {
            return options.checks.empty() || std::find(options.checks.begin(), options.checks.end(), kind) != options.checks.end();
        };
        references_ = wanted(CheckKind::Reference);
        assetChecks_ = wanted(CheckKind::Asset);
        values_ = wanted(CheckKind::Value);
        onlyPlugin_ = options.plugin.empty() ? -1 : order.Find(options.plugin);
    }

    VerifyReport Run();
    bool Wanted(CheckKind kind) const {
        return kind == CheckKind::Reference ? references_ : kind == CheckKind::Asset ? assetChecks_ : values_;
    }

private:
    void SkipWhatTheSetupLacks(VerifyReport& report);
    void WalkPlugin(uint32_t plugin, const std::vector<uint32_t>& records, PluginResult& result);
    void CheckRecord(uint32_t id, const RecordPlace& place, std::string_view record, PluginResult& result);
    void CheckId(uint32_t id, uint16_t field, std::string_view text, std::string_view refers, const std::string& fieldName,
                 RecordSink& sink, PluginResult& result);
    void CheckJournals(const std::vector<PluginResult>& results, VerifyReport& report);
    void CheckGameGlobals(const std::vector<bool>& deleted, VerifyReport& report);
    Finding FindingAbout(uint32_t record, setup::PluginReader& reader) const;
    bool Reports(uint32_t plugin) const { return onlyPlugin_ < 0 || plugin == static_cast<uint32_t>(onlyPlugin_); }

    const LoadOrder& order_;
    const RecordIndex& index_;
    const setup::AssetTable& assets_;
    const VerifyOptions& options_;
    bool references_ = true, assetChecks_ = true, values_ = true;
    int onlyPlugin_ = -1;
    std::vector<bool> latest_;
    std::atomic<size_t> done_{0};
    size_t total_ = 0;
    std::mutex progressLock_;
};

void RecordSink::Add(Severity severity, CheckKind check, std::string field, std::string message) {
    if (!walk_.Wanted(check))
        return;
    if (!hasShownId_) {
        shownId_ = setup::ShownIdOf(record_, setup::RecordIdOf(record_));
        hasShownId_ = true;
    }
    to_.push_back({severity, check, plugin_, offset_, std::string(record_.substr(0, 4)), shownId_, std::move(field), std::move(message)});
}

void Walk::SkipWhatTheSetupLacks(VerifyReport& report) {
    if (references_) {
        std::set<std::string> lacking;
        for (const setup::SetupPlugin& plugin : order_.plugins)
            for (const std::string& master : plugin.masters)
                if (const int at = order_.Find(master); at < 0 || !order_.plugins[static_cast<size_t>(at)].found())
                    lacking.insert(master);
        const bool anyMaster = std::any_of(order_.plugins.begin(), order_.plugins.end(),
                                           [](const setup::SetupPlugin& p) { return p.isMaster && p.found(); });
        if (!lacking.empty()) {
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

    // Each plugin's records to read: the versions the game keeps, and every
    // version of a cell.
    std::vector<std::vector<uint32_t>> byPlugin(order_.plugins.size());
    for (uint32_t r = 0; r < index_.Records(); ++r)
        if (latest_[r] || index_.KeyOf(r).starts_with("CELL"))
            byPlugin[index_.Place(r).plugin].push_back(r);
    for (const auto& records : byPlugin)
        total_ += records.size();

    std::vector<PluginResult> results(order_.plugins.size());
    setup::ForEachInParallel(order_.plugins.size(), options_.threads, [&](size_t p) {
        try {
            if (!byPlugin[p].empty())
                WalkPlugin(static_cast<uint32_t>(p), byPlugin[p], results[p]);
        } catch (...) {
            results[p].failure = std::current_exception();
        }
    });
    for (const PluginResult& result : results)
        if (result.failure)
            std::rethrow_exception(result.failure);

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
            Finding finding = FindingAbout(ref.record, reader);
            const std::string_view key = index_.KeyOf(ref.target);
            const IdField* field = ref.field == kConditionField ? nullptr : &IdFields()[ref.field];
            finding.field = field != nullptr ? std::string(field->sub) + " " + std::string(field->label) : "SCVR condition";
            finding.message = "names \"" + ref.id + "\", " + WithArticle(TypeNameOf(key.substr(0, 4))) + " that is deleted";
            report.findings.push_back(std::move(finding));
        }
    }
    if (values_)
        CheckJournals(results, report);
    if (references_)
        CheckGameGlobals(deleted, report);
    report.recordsChecked = total_;
    std::stable_sort(report.findings.begin(), report.findings.end(), [](const Finding& a, const Finding& b) {
        if (a.plugin != b.plugin)
            return a.plugin < b.plugin;
        if (a.check != b.check)
            return a.check < b.check;
        return a.offset < b.offset;
    });
    return report;
}

void Walk::WalkPlugin(uint32_t plugin, const std::vector<uint32_t>& records, PluginResult& result) {
    std::vector<RecordPlace> places;
    places.reserve(records.size());
    for (const uint32_t r : records)
        places.push_back(index_.Place(r));
    setup::PluginReader reader(order_);
    size_t sinceProgress = 0;
    reader.readSpans(places, kGapBytes, kSpanBytes, [&](size_t i, std::string_view record) {
        CheckRecord(records[i], places[i], record, result);
        if (++sinceProgress == 4096 || i + 1 == places.size()) {
            if (options_.cancel != nullptr && options_.cancel->load(std::memory_order_relaxed))
                throw VerifyCancelled{};
            const size_t done = done_ += sinceProgress;
            sinceProgress = 0;
            if (options_.progress) {
                const std::lock_guard lock(progressLock_);
                options_.progress(done, total_);
            }
        }
    });
    (void)plugin;
}

void Walk::CheckRecord(uint32_t id, const RecordPlace& place, std::string_view record, PluginResult& result) {
    const std::string_view tag = record.substr(0, 4), data = record.substr(kRecordHeaderSize);
    thread_local std::vector<Subrecord> subs;
    subs.clear();
    bool deleted = false;
    ForEachSubrecord(data, [&](std::string_view subTag, std::string_view subData) {
        subs.push_back({subTag, subData});
        deleted |= subTag == "DELE";
        return true;
    });
    if (deleted) {
        if (latest_[id])
            result.deleted.push_back(id);
        return;
    }
    if (tag == "DIAL" && latest_[id]) {
        std::string_view type;
        if (FindSubrecord(data, "DATA", type) && !type.empty() && type[0] == 4)
            result.journals.emplace_back(index_.KeyOf(id).substr(4), setup::RecordIdOf(record).c_str());
    }
    if (!Reports(place.plugin))
        return;
    RecordSink sink(*this, place.plugin, place.offset, record, result.findings);
    if (values_)
        CheckValues(tag, subs, sink);
    if (tag == "INFO" && values_) {
        const std::string_view key = index_.KeyOf(id).substr(4);
        std::string_view info;
        const bool hasData = FindSubrecord(data, "DATA", info) && info.size() >= 8;
        int64_t questIndex = -1;
        if (hasData)
            questIndex = ReadLittleEndianInt32(info.data() + 4);
        std::string_view named;
        result.entries.push_back({std::string(TextUpToNul(key)), id, FindSubrecord(data, "QSTN", named), questIndex});
    }
    if (!references_ && !assetChecks_)
        return;
    const std::span<const IdField> idFields = IdFields();
    bool inReference = false;
    for (const Subrecord& sub : subs) {
        if (tag == "CELL" && (sub.tag == "FRMR" || sub.tag == "MVRF"))
            inReference = true;
        const FieldPlace where = inReference ? FieldPlace::CellReference : FieldPlace::Record;
        if (references_) {
            for (size_t f = 0; f < idFields.size(); ++f) {
                const IdField& field = idFields[f];
                if (field.sub != sub.tag || field.place != where || !ListsTag(field.types, tag))
                    continue;
                const std::string_view text = FieldText(sub.data, field.at, field.width);
                if (text.empty() || (tag == "INFO" && sub.tag == "FNAM" && text == "FFFF"))
                    continue;  // none; a response for those in no faction
                CheckId(id, static_cast<uint16_t>(f), text, field.refers, std::string(field.sub) + " " + std::string(field.label), sink, result);
            }
            if (tag == "INFO" && sub.tag == "SCVR" && sub.data.size() > 5) {
                const std::string_view refers = ConditionTargets(sub.data[1]);
                const std::string_view text = FieldText(sub.data, 5, 0);
                if (!refers.empty() && !text.empty())
                    CheckId(id, kConditionField, text, refers, "SCVR condition", sink, result);
            }
        }
        if (assetChecks_) {
            for (const AssetField& field : AssetFields()) {
                if (field.sub != sub.tag || inReference || !ListsTag(field.types, tag))
                    continue;
                const std::string_view text = FieldText(sub.data, 0, 0);
                if (text.empty())
                    continue;
                const std::string_view folder = AssetFolder(field.kind);
                std::string path = setup::AssetKey(text);
                if (!path.starts_with(folder))
                    path.insert(0, folder);
                const bool texture = field.kind == AssetKind::Texture || field.kind == AssetKind::Icon;
                if (!(texture ? assets_.HasTexture(path) : assets_.Has(path)))
                    sink.Add(Severity::Error, CheckKind::Asset, std::string(field.sub) + " " + std::string(field.label),
                             "\"" + path + "\" is in no data folder and no archive of the setup");
            }
        }
    }
}

void Walk::CheckId(uint32_t id, uint16_t field, std::string_view text, std::string_view refers, const std::string& fieldName,
                   RecordSink& sink, PluginResult& result) {
    for (size_t at = 0; at + 4 <= refers.size(); at += 5) {
        const uint32_t target = index_.LatestOf(KeyFor(refers.substr(at, 4), text));
        if (target != RecordIndex::kNone) {
            result.resolved.push_back({target, id, field, std::string(text)});
            return;
        }
    }
    // Named nowhere among its types: a record of another type, or none.
    std::string other;
    for (const std::string_view tag : FormatTags()) {
        if (tag.size() == 4 && !ListsTag(refers, tag) && index_.LatestOf(KeyFor(tag, text)) != RecordIndex::kNone) {
            other = TypeNameOf(tag);
            break;
        }
    }
    const std::string wanted = TypeList(refers);
    sink.Add(Severity::Error, CheckKind::Reference, fieldName,
             other.empty() ? "names \"" + std::string(text) + "\", which is no " + wanted + " of the setup"
                           : "names \"" + std::string(text) + "\", " + WithArticle(other) + ", not " + WithArticle(wanted));
}

Finding Walk::FindingAbout(uint32_t record, setup::PluginReader& reader) const {
    const RecordPlace place = index_.Place(record);
    std::string bytes(static_cast<size_t>(place.length), '\0');
    reader.read(place, bytes.data());
    Finding finding;
    finding.severity = Severity::Error;
    finding.check = CheckKind::Reference;
    finding.plugin = place.plugin;
    finding.offset = place.offset;
    finding.tag = bytes.substr(0, 4);
    finding.id = setup::ShownIdOf(bytes, setup::RecordIdOf(bytes));
    return finding;
}

void Walk::CheckJournals(const std::vector<PluginResult>& results, VerifyReport& report) {
    std::map<std::string, std::string> journals;
    for (const PluginResult& result : results)
        journals.insert(result.journals.begin(), result.journals.end());
    std::map<std::string, std::vector<const JournalEntry*>> byTopic;
    for (const PluginResult& result : results)
        for (const JournalEntry& entry : result.entries)
            if (journals.contains(entry.topic))
                byTopic[entry.topic].push_back(&entry);
    setup::PluginReader reader(order_);
    for (const auto& [key, entries] : byTopic) {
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
            if (entry->named && named != nullptr)
                add("QSTN", "the journal \"" + topic + "\" has a second entry that names the quest");
            else if (entry->named)
                named = entry;
            if (const auto [at, fresh] = indices.emplace(entry->questIndex, entry); !fresh)
                add("DATA index", "quest index " + std::to_string(entry->questIndex) + " of the journal \"" + topic + "\" is used twice");
        }
    }
}

void Walk::CheckGameGlobals(const std::vector<bool>& deleted, VerifyReport& report) {
    // Told against the game master, the first master of the load order.
    const auto master = std::find_if(order_.plugins.begin(), order_.plugins.end(), [](const setup::SetupPlugin& p) { return p.isMaster; });
    const uint32_t plugin = static_cast<uint32_t>(master - order_.plugins.begin());
    if (master == order_.plugins.end() || !Reports(plugin))
        return;
    for (const std::string_view name : kGameGlobals) {
        const uint32_t r = index_.LatestOf(KeyFor("GLOB", name));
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

VerifyReport VerifySetup(const LoadOrder& order, const RecordIndex& index, const setup::AssetTable& assets, const VerifyOptions& options) {
    return Walk(order, index, assets, options).Run();
}

}  // namespace qm::verify
