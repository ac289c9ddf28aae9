/*
 * Cuts a record's bytes into header and data for the schema decoder, and names a decoded record by
 * its label or else by the first identifying field it has.
 */
#include "cli/decoded_input.h"

#include "document/field_text.h"
#include "records/field_list.h"
#include "records/record_header.h"
#include "records/record_label.h"

namespace qm::cli {

records::DecodedRecord ReadDecodedRecord(WorkingStream& stream, const RecordRow& row) {
    const std::string bytes = stream.GetRaw(row.offset, row.length);
    const std::string_view data = std::string_view(bytes).substr(kRecordHeaderSize);
    return records::DecodeRecord(row.tag(), ReadLittleEndian32(bytes.data() + kRecordFlagsAt), data);
}

std::string DecodedRecordId(const records::DecodedRecord& record, TextEncoding encoding) {
    if (MayHaveLabel(record.tag)) {
        const std::string label = RecordLabel(record.tag, records::EncodeRecordData(record));
        if (!label.empty())
            return DecodeToUtf8(label, encoding);
    }
    const std::vector<records::FieldEntry> entries = records::ListFields(record);
    // The outer loop runs over the paths, so their order decides: a record with both "id" and
    // "name" is named by "id", wherever its fields stand.
    for (const std::string_view path : {"id", "skill_id", "effect_id", "name", "cell"})
        for (const records::FieldEntry& entry : entries)
            if (entry.path == path)
                return FieldValueText(entry, encoding);
    return {};
}

}  // namespace qm::cli
