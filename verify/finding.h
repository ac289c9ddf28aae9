#pragma once
// What checking a setup finds: one fault of one record, named by the plugin
// whose version of the record is at fault (the version the game uses), with
// the field and what is missing or wrong. Text is raw, in the plugins' code
// page, as the records hold it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm::verify {

enum class Severity : uint8_t { Error, Warning };

// The kinds of check, each to be asked for by its name ("reference", ...).
enum class CheckKind : uint8_t {
    Reference,  // an ID that names no usable record of the types it must name
    Asset,      // a file no data folder and no archive of the setup holds
    Value,      // a value the game cannot use
};
inline constexpr CheckKind kCheckKinds[] = {CheckKind::Reference, CheckKind::Asset, CheckKind::Value};

std::string_view SeverityName(Severity severity);     // "error", "warning"
std::string_view CheckKindName(CheckKind kind);      // "reference", "asset", "value"
std::optional<CheckKind> CheckKindFromName(std::string_view name);

struct Finding {
    Severity severity = Severity::Error;
    CheckKind check = CheckKind::Value;
    uint32_t plugin = 0;     // load-order index
    int64_t offset = 0;      // the record's place in the plugin
    std::string tag;         // the record's four tag bytes
    std::string id;          // as the record list shows it (records/record_label.h)
    std::string field;       // the field's path among the record's decoded fields ("inventory[2].id", "data.chop_min")
    std::string message;
};

}  // namespace qm::verify
