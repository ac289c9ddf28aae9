#pragma once
// One record of an input read and decoded with the schema, and the name
// `show` and `diff` give it.
#include <string>

#include "document/record_row.h"
#include "document/text_encoding.h"
#include "document/working_stream.h"
#include "records/decoded_record.h"

namespace qm::cli {

// The record of `row`, decoded. Throws ReadError when its bytes cannot be read.
records::DecodedRecord ReadDecodedRecord(WorkingStream& stream, const RecordRow& row);

// Its name, UTF-8: the ID (SCHD's for a script, INAM for a response, DATA
// for a start script), the skill or effect, the label for a cell, a
// landscape or a path grid.
std::string DecodedRecordId(const records::DecodedRecord& record, TextEncoding encoding);

}  // namespace qm::cli
