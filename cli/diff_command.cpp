// diff A B [--json]: the records only in A, only in B, and those both hold
// with other fields, matched by identity (as the cleaning code matches a
// plugin's records with its masters'), each change named by its field.
#include <map>
#include <memory>
#include <unordered_map>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/decoded_input.h"
#include "cli/encoding_option.h"
#include "cli/input_plugin.h"
#include "cli/json_text.h"
#include "cli/standard_output.h"
#include "document/field_text.h"
#include "platform/file_errors.h"
#include "platform/path_text.h"
#include "records/field_list.h"
#include "records/record_header.h"
#include "records/record_key.h"

namespace qm::cli {
namespace {

struct DiffOptions {
    std::string a;
    std::string b;
    bool json = false;
    TextEncoding encoding = kDefaultEncoding;
};

struct Side {
    std::filesystem::path path;
    ScanResult scan;
    std::unique_ptr<WorkingStream> stream;
    std::vector<std::string> keys;  // per row
};

// Each record's identity; a record that has none (the header, a record
// without its ID) is matched by its tag and its place among such records of
// its tag, and a second record of one identity by its place among them.
std::vector<std::string> IdentityKeys(WorkingStream& stream, const ScanResult& scan) {
    std::vector<std::string> keys;
    keys.reserve(scan.rows.size());
    TopicContext topics;
    std::map<std::string, int> seen;
    std::string key;
    for (const RecordRow& row : scan.rows) {
        const std::string bytes = stream.GetRaw(row.offset, row.length);
        const std::string_view data = std::string_view(bytes).substr(kRecordHeaderSize);
        if (!BuildRecordKey(row.tag(), data, topics, key))
            key = std::string(row.tag()) + std::string(1, '\0') + "no identity";
        topics.Passed(row.tag(), data);
        const int copy = seen[key]++;
        if (copy > 0)
            key += std::string(1, '\0') + std::to_string(copy);
        keys.push_back(key);
    }
    return keys;
}

Side ReadSide(const std::string& text) {
    Side side;
    side.path = PathFromText(text);
    RefuseDamagedInput(side.path);
    File file = OpenInput(side.path);
    side.scan = ScanInput(file);
    side.stream = std::make_unique<WorkingStream>(std::move(file));
    side.keys = IdentityKeys(*side.stream, side.scan);
    return side;
}

struct FieldChange {
    std::string path;
    std::optional<std::string> a, b;
};

std::vector<FieldChange> ChangedFields(const records::DecodedRecord& a, const records::DecodedRecord& b,
                                       TextEncoding encoding) {
    const std::vector<records::FieldEntry> fa = records::ListFields(a), fb = records::ListFields(b);
    std::unordered_map<std::string_view, const records::FieldEntry*> inB;
    for (const records::FieldEntry& entry : fb)
        inB.emplace(entry.path, &entry);
    std::vector<FieldChange> changes;
    std::unordered_map<std::string_view, bool> inA;
    for (const records::FieldEntry& entry : fa) {
        inA.emplace(entry.path, true);
        const auto other = inB.find(entry.path);
        if (other == inB.end())
            changes.push_back({entry.path, FieldValueText(entry, encoding), std::nullopt});
        else if (!records::SameValue(entry, *other->second))
            changes.push_back({entry.path, FieldValueText(entry, encoding), FieldValueText(*other->second, encoding)});
    }
    for (const records::FieldEntry& entry : fb)
        if (!inA.count(entry.path))
            changes.push_back({entry.path, std::nullopt, FieldValueText(entry, encoding)});
    return changes;
}

void AppendOptionalJson(std::string& out, const std::optional<std::string>& value) {
    if (value)
        AppendJsonUtf8(out, *value);
    else
        out += "null";
}

class DiffWriter {
public:
    DiffWriter(StandardOutput& out, bool json) : out_(out), json_(json) {}

    void Record(std::string_view change, std::string_view tag, const std::string& id, const std::vector<FieldChange>& fields) {
        ++count_;
        std::string& text = out_.text();
        if (json_) {
            text += "{\"tag\":";
            AppendJsonString(text, tag);
            text += ",\"id\":";
            AppendJsonUtf8(text, id);
            text += ",\"change\":\"" + std::string(change) + "\",\"fields\":[";
            for (size_t i = 0; i < fields.size(); ++i) {
                text += i ? ",{\"path\":" : "{\"path\":";
                AppendJsonUtf8(text, fields[i].path);
                text += ",\"a\":";
                AppendOptionalJson(text, fields[i].a);
                text += ",\"b\":";
                AppendOptionalJson(text, fields[i].b);
                text += "}";
            }
            text += "]}\n";
        } else {
            text += std::string(change) + " " + std::string(tag) + " \"" + id + "\"\n";
            for (const FieldChange& field : fields)
                text += "  " + field.path + ": " + (field.a ? *field.a : "(none)") + " -> " + (field.b ? *field.b : "(none)") + "\n";
        }
        out_.LineDone();
    }
    size_t count() const { return count_; }

private:
    StandardOutput& out_;
    bool json_;
    size_t count_ = 0;
};

void RunDiff(const DiffOptions& options) {
    Side a = ReadSide(options.a);
    Side b = ReadSide(options.b);
    std::unordered_map<std::string_view, size_t> rowOfB;
    for (size_t i = 0; i < b.keys.size(); ++i)
        rowOfB.emplace(b.keys[i], i);
    std::vector<bool> matchedB(b.keys.size(), false);

    StandardOutput out;
    DiffWriter writer(out, options.json);
    for (size_t i = 0; i < a.keys.size(); ++i) {
        const RecordRow& rowA = a.scan.rows[i];
        const records::DecodedRecord recordA = ReadDecodedRecord(*a.stream, rowA);
        const auto found = rowOfB.find(a.keys[i]);
        if (found == rowOfB.end()) {
            writer.Record("removed", rowA.tag(), DecodedRecordId(recordA, options.encoding), {});
            continue;
        }
        matchedB[found->second] = true;
        const RecordRow& rowB = b.scan.rows[found->second];
        if (rowA.length == rowB.length &&
            a.stream->GetRaw(rowA.offset + 8, rowA.length - 8) == b.stream->GetRaw(rowB.offset + 8, rowB.length - 8))
            continue;  // the same bytes (bytes 8 to 11 of the header are not the record's)
        const records::DecodedRecord recordB = ReadDecodedRecord(*b.stream, rowB);
        const std::vector<FieldChange> fields = ChangedFields(recordA, recordB, options.encoding);
        if (!fields.empty())
            writer.Record("changed", rowA.tag(), DecodedRecordId(recordA, options.encoding), fields);
    }
    for (size_t i = 0; i < b.keys.size(); ++i)
        if (!matchedB[i]) {
            const records::DecodedRecord recordB = ReadDecodedRecord(*b.stream, b.scan.rows[i]);
            writer.Record("added", b.scan.rows[i].tag(), DecodedRecordId(recordB, options.encoding), {});
        }
    out.Flush();
    if (writer.count() > 0)
        throw AnswerIsNo();
}

}  // namespace

void AddDiffCommand(CLI::App& app) {
    auto options = std::make_shared<DiffOptions>();
    CLI::App* command = app.add_subcommand("diff", "Compare two plugins record by record, field by field");
    command->add_option("A", options->a, "The first plugin or module")->type_name("")->required();
    command->add_option("B", options->b, "The second plugin or module")->type_name("")->required();
    command->add_flag("--json", options->json, "One JSON object per differing record");
    AddEncodingOption(*command, options->encoding);
    command->footer(R"help(Records are matched by identity: their type and ID, a topic response
(INFO) under its topic, a cell by its name or grid, a landscape by its
grid. Bytes 8 to 11 of a record's header, which the game ignores, are not
compared. Lists records of A that B lacks as "removed", records of B that A
lacks as "added", and records both hold with a difference as "changed",
each changed field as its path (the field names of `show`), its value in A
and its value in B ("(none)" where one of them lacks it). A cell's
references are matched by master index and number ("references[0:1234]").

--json writes one object per line: {"tag", "id", "change": "added" |
"removed" | "changed", "fields": [{"path", "a", "b"}]}, the values as text
as `show` writes them, null where one side lacks the field.

Exit status, as diff(1) has it: 0 when the files hold the same records, 1
when they differ (nothing on standard error), 2 on trouble: a usage error,
or an input that cannot be read or is damaged (named on standard error).

)help" + std::string(kEncodingHelp) + R"help(

Examples:
  quillmarsh-cli diff MyMod.esp MyMod-old.esp
  quillmarsh-cli diff A.esp B.esp --json
)help");
    command->callback([options] {
        try {
            RunDiff(*options);
        } catch (const AnswerIsNo&) {
            throw;
        } catch (const FailureWithStatus&) {
            throw;
        } catch (const CommandFailure& e) {
            throw FailureWithStatus(e.what(), kExitUsage);
        } catch (const FileError& e) {
            throw FailureWithStatus(e.what(), kExitUsage);
        }
    });
}

}  // namespace qm::cli
