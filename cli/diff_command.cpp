// diff A B [--json]: the records only in A, only in B, and those both hold
// with other fields, matched by identity (as the cleaning code matches a
// plugin's records with its masters'), each change named by its field.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/decoded_input.h"
#include "cli/encoding_option.h"
#include "cli/input_plugin.h"
#include "cli/json_text.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "document/field_text.h"
#include "platform/file_errors.h"
#include "platform/path_text.h"
#include "records/field_list.h"
#include "records/record_header.h"
#include "records/fixed_text.h"
#include "records/record_key.h"
#include "records/subrecord_walk.h"

namespace qm::cli {
namespace {

struct DiffOptions {
    std::string a;
    std::string b;
    bool json = false;
    TextEncoding encoding = kDefaultEncoding;
};

// A file's records read through a window of several megabytes: records
// asked for in file order, as both passes mostly ask, cost one read per
// window instead of one each.
class RecordBytes {
public:
    explicit RecordBytes(File file) : stream_(std::move(file)) {}

    // Bytes [offset, offset + n), valid until the next call.
    std::string_view Get(int64_t offset, int64_t n) {
        // A hit needs the whole range inside the window; a range that begins inside but runs past
        // the end is a miss, and the new window starts at its offset. With bytes 0 to 8388607
        // held, 100 bytes at 8388600 are read anew from 8388600.
        if (offset < start_ || offset + n > start_ + static_cast<int64_t>(window_.size())) {
            start_ = offset;
            // Reads ahead up to kWindow but not past the end of the file, and never less than n,
            // so a record longer than the window still comes whole. A request for 60 bytes, 500
            // before the end, reads 500.
            window_ = stream_.GetRaw(offset, std::max<int64_t>(n, std::min(kWindow, stream_.Size() - offset)));
        }
        return std::string_view(window_).substr(static_cast<size_t>(offset - start_), static_cast<size_t>(n));
    }
    // Works through Get, so it can replace the window: a view taken earlier from the same object
    // must not be used after this.
    records::DecodedRecord Decode(const RecordRow& row) {
        const std::string_view bytes = Get(row.offset, row.length);
        return records::DecodeRecord(row.tag(), ReadLittleEndian32(bytes.data() + kRecordFlagsAt),
                                     bytes.substr(kRecordHeaderSize));
    }

private:
    static constexpr int64_t kWindow = int64_t{8} << 20;
    WorkingStream stream_;
    std::string window_;
    int64_t start_ = 0;
};

// One input, ready to compare. A row's index in scan.rows is also its index in `keys` and its key
// in `topics`, so none of them may be reordered alone.
struct Side {
    std::filesystem::path path;
    ScanResult scan;
    std::unique_ptr<RecordBytes> bytes;
    std::vector<std::string> keys;  // per row
    std::unordered_map<size_t, std::string> topics;  // a response's row: its topic's ID, raw
};

// Each record's identity; a record that has none (the header, a record
// without its ID) is matched by its tag and its place among such records of
// its tag, and a second record of one identity by its place among them.
std::vector<std::string> IdentityKeys(RecordBytes& bytes, const ScanResult& scan,
                                      std::unordered_map<size_t, std::string>& topicOfRow) {
    std::vector<std::string> keys;
    std::string topic;
    keys.reserve(scan.rows.size());
    TopicContext topics;
    std::unordered_map<std::string, int> seen;
    seen.reserve(scan.rows.size());
    std::string key;
    for (const RecordRow& row : scan.rows) {
        const std::string_view data = bytes.Get(row.offset, row.length).substr(kRecordHeaderSize);
        std::string_view name;
        // The topic is copied because `data` is valid only until the next Get. A topic without
        // NAME clears the text, so its responses are not shown under the topic before.
        if (row.tag() == "DIAL")
            topic = FindSubrecordExact(data, "NAME", name) ? std::string(TextUpToNul(name)) : std::string();
        else if (row.tag() == "INFO")
            topicOfRow.emplace(keys.size(), topic);
        if (!BuildRecordKey(row.tag(), data, topics, key))
            key = std::string(row.tag()) + std::string(1, '\0') + "no identity";
        // Called after BuildRecordKey, so that a record's own key is built from the rows before it
        // and the next row's key takes this record into account.
        topics.Passed(row.tag(), data);
        // Counted under the key before its suffix is added. Three records of one key get copy 0, 1
        // and 2: the first keeps the plain key, the others end in a zero byte and "1" or "2", so
        // the second in A meets the second in B.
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
    side.bytes = std::make_unique<RecordBytes>(std::move(file));
    side.keys = IdentityKeys(*side.bytes, side.scan, side.topics);
    return side;
}

// A side set to nullopt lacks the field, which is kept apart from a value whose text is empty.
struct FieldChange {
    std::string path;
    std::optional<std::string> a, b;
};

// Lists changes in A's field order, then the fields only B has, in B's order. If A has "name" and
// "weight", B has "name" and "value", and the names are equal, the result is "weight" with only
// `a` set, then "value" with only `b` set.
std::vector<FieldChange> ChangedFields(const records::DecodedRecord& a, const records::DecodedRecord& b,
                                       TextEncoding encoding) {
    const std::vector<records::FieldEntry> fa = records::ListFields(a), fb = records::ListFields(b);
    // The keys of both maps are views of the paths inside fa and fb, so these lists must stay
    // unchanged while the maps are in use.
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

// Formats each difference into the buffer of `out`, which must outlive the writer, and counts them
// for RunDiff's exit status.
class DiffWriter {
public:
    DiffWriter(StandardOutput& out, bool json, TextEncoding encoding) : out_(out), json_(json), encoding_(encoding) {}

    // `side` and `row` name the record's topic when it is a response.
    void Record(std::string_view change, std::string_view tag, const std::string& id, const std::vector<FieldChange>& fields,
                const Side& side, size_t row) {
        ++count_;
        std::string& text = out_.text();
        // Only INFO rows are in `topics`, so other records get no topic. `row` must be an index
        // into this side's rows: the same number in the other file can be another record.
        const auto topic = side.topics.find(row);
        if (json_) {
            text += "{\"tag\":";
            AppendJsonString(text, tag);
            text += ",\"id\":";
            AppendJsonUtf8(text, id);
            if (topic != side.topics.end()) {
                text += ",\"topic\":";
                // The topic is kept as raw bytes and needs the encoding; the ID and the field
                // values are UTF-8 already, hence AppendJsonUtf8 for them.
                AppendJsonText(text, topic->second, encoding_);
            }
            // `change` goes in without escaping, which holds because the callers pass one of three
            // plain words.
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
            text += std::string(change) + " " + std::string(tag) + " \"" + id + "\"";
            if (topic != side.topics.end())
                text += " in topic \"" + DecodeToUtf8(topic->second, encoding_) + "\"";
            text += "\n";
            // One line a field: control characters (a book's line breaks) show as '?'.
            for (const FieldChange& field : fields) {
                text += "  " + field.path + ": ";
                AppendNameText(text, field.a ? *field.a : "(none)");
                text += " -> ";
                AppendNameText(text, field.b ? *field.b : "(none)");
                text += "\n";
            }
        }
        out_.LineDone();
    }
    size_t count() const { return count_; }

private:
    StandardOutput& out_;
    bool json_;
    TextEncoding encoding_;
    size_t count_ = 0;
};

// Walks A's rows to list removed and changed records, then B's for those that no row of A matched,
// so additions come last whatever their place in the file.
void RunDiff(const DiffOptions& options) {
    Side a = ReadSide(options.a);
    Side b = ReadSide(options.b);
    // Holds views into b.keys, which must not change from here on.
    std::unordered_map<std::string_view, size_t> rowOfB;
    for (size_t i = 0; i < b.keys.size(); ++i)
        rowOfB.emplace(b.keys[i], i);
    std::vector<bool> matchedB(b.keys.size(), false);

    StandardOutput out;
    DiffWriter writer(out, options.json, options.encoding);
    for (size_t i = 0; i < a.keys.size(); ++i) {
        const RecordRow& rowA = a.scan.rows[i];
        const auto found = rowOfB.find(a.keys[i]);
        if (found == rowOfB.end()) {
            writer.Record("removed", rowA.tag(), DecodedRecordId(a.bytes->Decode(rowA), options.encoding), {}, a, i);
            continue;
        }
        // Marked before the comparison, since a row skipped below as equal would otherwise be
        // listed as added at the end.
        matchedB[found->second] = true;
        const RecordRow& rowB = b.scan.rows[found->second];
        // The same bytes, bytes 8 to 11 of the header aside (the game's, not the record's).
        if (rowA.length == rowB.length) {
            // Each side has a window of its own: both views stay valid here.
            if (a.bytes->Get(rowA.offset + 8, rowA.length - 8) == b.bytes->Get(rowB.offset + 8, rowB.length - 8))
                continue;
        }
        const records::DecodedRecord recordA = a.bytes->Decode(rowA);
        const records::DecodedRecord recordB = b.bytes->Decode(rowB);
        const std::vector<FieldChange> fields = ChangedFields(recordA, recordB, options.encoding);
        // Differing bytes alone are not reported: the fields decide, and a record whose fields all
        // compare equal is left out and does not count towards the exit status.
        if (!fields.empty())
            writer.Record("changed", rowA.tag(), DecodedRecordId(recordA, options.encoding), fields, a, i);
    }
    for (size_t i = 0; i < b.keys.size(); ++i)
        if (!matchedB[i])
            writer.Record("added", b.scan.rows[i].tag(), DecodedRecordId(b.bytes->Decode(b.scan.rows[i]), options.encoding), {},
                          b, i);
    out.Flush();
    // The list is flushed before this throw leaves the function. One listed record is enough for
    // the answer "they differ"; with none the command ends normally.
    if (writer.count() > 0)
        throw AnswerIsNo();
}

}  // namespace

void AddDiffCommand(CLI::App& app) {
    // Shared, because the parser fills these fields and runs the callback after this function has
    // returned; the callback's copy of the pointer keeps them alive.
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
as `show` writes them, null where one side lacks the field. A topic
response (INFO) also has "topic", its topic's ID (as text: "in topic" in
the table).

Exit status, as diff(1) has it: 0 when the files hold the same records, 1
when they differ (nothing on standard error), 2 on trouble: a usage error,
or an input that cannot be read or is damaged (named on standard error).

)help" + std::string(kEncodingHelp) + R"help(

Examples:
  quillmarsh-cli diff MyMod.esp MyMod-old.esp
  quillmarsh-cli diff A.esp B.esp --json
)help");
    // The first two handlers pass on exceptions that already stand for an outcome. CommandFailure
    // and FileError are given kExitUsage, so that a comparison that could not be made is not taken
    // for the answer "they differ".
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
