/*
 * Turns a raw record into one JSON object and back without losing a byte, by testing its own
 * output. The writer decodes the record, rebuilds it from the JSON just made, and adds a key for
 * text ends or for the whole data when that trial differs from the original. The reader takes
 * those keys back, keeps the stored data while the other fields still match what it decodes to,
 * and otherwise builds the data from the fields. Both directions go through BuildFromFields, so
 * the writer's trial foretells what a later read gives.
 */
#include "cli/plugin_json.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "cli/blob_text.h"
#include "cli/record_from_json.h"
#include "cli/record_json.h"
#include "cli/tes3conv_form.h"
#include "records/decoded_record.h"
#include "records/record_header.h"
#include "records/subrecord_order.h"

namespace qm::cli {
namespace {

using json = nlohmann::json;

constexpr std::string_view kHeaderWordKey = "qm_header_word";
constexpr std::string_view kTextEndsKey = "qm_text_ends";
constexpr std::string_view kDataKey = "qm_data";

// The record its fields make, tes3conv's shapes read as ours.
BuiltRecord BuildFromFields(const json& object, const RecordBuildOptions& options) {
    const std::optional<json> ours = FromTes3convShapes(object);
    return RecordFromJson(ours ? *ours : object, options);
}

// A build that throws counts as one that does not give the record back, so the writer moves on to
// the next key instead of failing. The header word is not compared here; it travels under its own
// key.
bool Gives(const json& object, const RecordBuildOptions& options, const RawRecord& record) {
    try {
        const BuiltRecord built = BuildFromFields(object, options);
        return built.tag == record.tag && built.flags == record.flags && built.data == record.data;
    } catch (const JsonFieldError&) {
        return false;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// The subrecords whose last field, a text to the subrecord's end, ends
// otherwise than the construction set ends it.
std::vector<std::string> OtherTextEnds(const records::DecodedRecord& decoded) {
    // Each tag is listed once and stands for every subrecord of that tag in the record. When two
    // of them end differently, the second trial in AppendLosslessRecordJson fails and the whole
    // data is kept.
    std::vector<std::string> tags;
    for (const records::DecodedSubrecord& sub : decoded.subrecords) {
        if (sub.fields.empty() || !sub.rest.empty())
            continue;
        const records::FieldValue& last = sub.fields.back();
        const records::FieldKind kind = last.spec->kind;
        if (last.spec->width != 0 ||
            (kind != records::FieldKind::Text && kind != records::FieldKind::Id && kind != records::FieldKind::Asset))
            continue;
        const records::TextEnd usual = records::UsualTextEnd(decoded.tag, sub.tag);
        // A text of 10 bytes with a tail of 22 NULs is padded; so is one of 32 bytes with no tail.
        const bool padded = last.bytes.size() + last.tail.size() == 32 &&
                            last.tail.find_first_not_of('\0') == std::string::npos;
        // The one-NUL tail is spelled with its length, since a view made from "\0" alone would be
        // empty. Two NULs match no usual end, so the tag is listed and the trial decides.
        const bool matches = usual == records::TextEnd::Padded32 ? padded
                             : usual == records::TextEnd::Bare   ? last.tail.empty()
                                                                 : last.tail == std::string_view("\0", 1);
        if (!matches && std::find(tags.begin(), tags.end(), sub.tag) == tags.end())
            tags.push_back(sub.tag);
    }
    return tags;
}

// Must write the fields just as AppendLosslessRecordJson does before it adds its keys, because
// LosslessRecordFromJson compares this text, parsed, with the fields it was given.
std::string FieldsJson(const RawRecord& record, TextEncoding encoding) {
    std::string text;
    AppendRecordJson(text, records::DecodeRecord(record.tag, record.flags, record.data), encoding);
    return text;
}

}  // namespace

// Tries the cheapest form first: the fields alone, then the fields with the list of text ends,
// then the stored data.
void AppendLosslessRecordJson(std::string& out, const RawRecord& record, TextEncoding encoding) {
    const records::DecodedRecord decoded = records::DecodeRecord(record.tag, record.flags, record.data);
    std::string text;
    AppendRecordJson(text, decoded, encoding);
    std::string extras;
    // Written apart from the trial below, which does not look at the header word.
    if (record.headerWord)
        extras += ",\"" + std::string(kHeaderWordKey) + "\":" + std::to_string(record.headerWord);
    const json object = json::parse(text, nullptr, false);
    RecordBuildOptions options{encoding, {}};
    // Text that does not parse back as JSON cannot be tried, so it goes straight to the stored
    // data.
    if (object.is_discarded() || !Gives(object, options, record)) {
        options.otherTextEnds = OtherTextEnds(decoded);
        if (!options.otherTextEnds.empty() && !object.is_discarded() && Gives(object, options, record)) {
            extras += ",\"" + std::string(kTextEndsKey) + "\":[";
            for (size_t i = 0; i < options.otherTextEnds.size(); ++i)
                extras += (i ? ",\"" : "\"") + options.otherTextEnds[i] + "\"";
            extras += "]";
        } else {
            // The list of text ends is left out here, as the data already holds every byte.
            extras += ",\"" + std::string(kDataKey) + "\":\"" + Base64(Zstd(record.data)) + "\"";
        }
    }
    if (!extras.empty()) {
        // Reopens the finished object: {"a":1} loses its brace, takes ,"qm_header_word":5 and is
        // closed again.
        text.pop_back();
        text += extras;
        text.push_back('}');
    }
    out += text;
}

RecordFromJsonResult LosslessRecordFromJson(const json& object, TextEncoding encoding) {
    RecordBuildOptions options{encoding, {}};
    uint32_t headerWord = 0;
    // Anything but an object passes through to RecordFromJson, which refuses it.
    if (object.is_object()) {
        if (const auto it = object.find(kHeaderWordKey); it != object.end()) {
            // The parser stores a negative number as signed and 1.0 as a float, so both fail the
            // first test.
            if (!it->is_number_unsigned() || it->get<uint64_t>() > 0xFFFFFFFFu)
                throw JsonFieldError("field \"qm_header_word\": a number from 0 to 4294967295 was expected");
            headerWord = it->get<uint32_t>();
        }
        if (const auto it = object.find(kTextEndsKey); it != object.end()) {
            if (!it->is_array())
                throw JsonFieldError("field \"qm_text_ends\": a list of subrecord tags was expected");
            for (const json& tag : *it)
                if (tag.is_string())
                    options.otherTextEnds.push_back(tag.get<std::string>());
        }
    }
    RecordFromJsonResult result;
    if (object.is_object()) {
        if (const auto it = object.find(kDataKey); it != object.end()) {
            std::optional<std::string> data = it->is_string() ? FromBase64(it->get<std::string>()) : std::nullopt;
            // Bytes that are not a zstd frame are taken as they are; a frame that does not
            // decompress empties `data` and is refused below.
            if (data && IsZstdFrame(*data))
                data = Unzstd(*data);
            if (!data)
                throw JsonFieldError("field \"qm_data\": not the base64 of a zstd frame");
            // The kept bytes stand while the fields are those they decode to.
            json fields = object;
            // The decoded side has none of these keys, so leaving them in would make every
            // comparison fail.
            for (const std::string_view key : {kHeaderWordKey, kTextEndsKey, kDataKey})
                fields.erase(std::string(key));
            const auto type = object.find("type");
            std::string tag = type != object.end() && type->is_string()
                                  ? std::string(TagOfTypeName(type->get<std::string>()))
                                  : std::string();
            // A type without a schema is named by its tag, so a name of four bytes is taken as the
            // tag itself.
            if (tag.empty() && type != object.end() && type->is_string() && type->get<std::string>().size() == 4)
                tag = type->get<std::string>();
            if (!tag.empty()) {
                RawRecord kept{tag, headerWord, 0, *data};
                const auto flags = object.find("flags");
                // The stored data has no flags in it, so they are read from the JSON before
                // decoding.
                if (flags != object.end())
                    kept.flags = RecordFlagsFromJson(*flags);
                const json decoded = json::parse(FieldsJson(kept, encoding), nullptr, false);
                if (!decoded.is_discarded() && decoded == fields) {
                    result.record = std::move(kept);
                    return result;
                }
            }
            // Reached when the fields differ, or when no tag could be told from the type.
            result.fromFields = true;
        }
    }
    const BuiltRecord built = BuildFromFields(object, options);
    result.record = RawRecord{built.tag, headerWord, built.flags, built.data};
    return result;
}

std::string JsonRecordName(const json& object) {
    if (!object.is_object())
        return {};
    // The first of these keys that holds a string wins, so their order matters. Without one, a
    // grid is given as its JSON text, such as [3,-2].
    for (const char* key : {"id", "name", "cell", "skill_id", "effect_id"}) {
        const auto it = object.find(key);
        if (it != object.end() && it->is_string())
            return it->get<std::string>();
    }
    if (const auto grid = object.find("grid"); grid != object.end())
        return grid->dump();
    if (const auto data = object.find("data"); data != object.end() && data->is_object())
        if (const auto grid = data->find("grid"); grid != data->end())
            return grid->dump();
    return {};
}

// Writes a 16-byte header and then the data; the size counts the data alone. The tag must have
// four bytes: a longer one is cut, a shorter one is not filled up.
void AppendRecordBytes(std::string& out, const RawRecord& record) {
    out.append(record.tag.substr(0, 4));
    AppendLittleEndian32(out, static_cast<uint32_t>(record.data.size()));
    AppendLittleEndian32(out, record.headerWord);
    AppendLittleEndian32(out, record.flags);
    out += record.data;
}

}  // namespace qm::cli
