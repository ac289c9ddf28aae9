#pragma once
// A record as the lines of the Fields view: its parts, subrecords and
// fields, each with its text and where its bytes lie, so that choosing a
// line can show them in Raw Data and the data pane.
#include <cstdint>
#include <string_view>
#include <vector>

#include <QString>

#include "document/text_encoding.h"

namespace qm::ui {

enum class FieldLineKind {
    Part,    // a heading: a part of the record, an element of a repeated part
    Value,   // a number, an enumeration or flags by name with their number, plain text
    Id,      // the ID of another record
    Asset,   // a file of the data folder (mesh, icon, texture, sound ...)
    Raw,     // bytes the schema does not know, shown as they are
};

struct FieldLine {
    int depth = 0;  // 0 for the record's parts; one more for each level below
    QString label;
    QString value;
    FieldLineKind kind = FieldLineKind::Value;
    QString note;  // what the value is, for its tooltip ("mesh", "ID of a Spell or Enchanting")
    QString whole; // the value whole, for "Copy value", where `value` shows only its start (long bytes)
    // Where the bytes lie: the subrecord's index in the record (the Raw Data
    // row), -1 for the record header's flags; offset and length in its data,
    // length -1 for the whole subrecord.
    int subrecord = -1;
    int offset = 0;
    int length = -1;
};

// The lines of a record (its tag, header flags and data after the header).
// Never fails: bytes it cannot read are lines of raw bytes.
std::vector<FieldLine> FieldLinesOf(std::string_view tag, uint32_t flags, std::string_view data, TextEncoding encoding);

}  // namespace qm::ui
