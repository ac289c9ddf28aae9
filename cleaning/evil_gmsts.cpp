/*
 * Turns the built-in table into entries and answers whether a setting record carries one of the
 * listed names with exactly the listed value. The table is parsed on the first call that needs it,
 * then a map from ID to entry is built over the parsed vector. A check reads the record's NAME,
 * finds its entry through that map and compares the bytes of the subrecord the entry names.
 */
#include "cleaning/evil_gmsts.h"

#include <stdexcept>
#include <unordered_map>

#include "records/record_key.h"

namespace qm::cleaning {
namespace {

// The fields are views into `line`, so they last only as long as its text. Empty columns are kept:
// two tabs in a row give an empty field between them, and a line without tabs gives one field.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    throw std::logic_error("evil-gmsts.tsv: bad hex digit");
}

std::string FromHex(std::string_view hex) {
    std::string bytes;
    // Two digits make one byte, the high half first: "3f" gives 3 * 16 + 15 = 63.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1])));
    return bytes;
}

std::vector<EvilGmst> ParseTable(std::string_view table) {
    std::vector<EvilGmst> entries;
    while (!table.empty()) {
        const size_t end = table.find('\n');
        std::string_view line = table.substr(0, end);
        // The rest is cut off before any `continue`, so skipped lines still move the loop on. A
        // last line without a newline leaves an empty view, which ends it.
        table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        const std::vector<std::string_view> fields = SplitTabs(line);
        if (fields.size() < 4)
            throw std::logic_error("evil-gmsts.tsv: a line with fewer than four columns");
        EvilGmst entry;
        // The same key function is applied to the name in FindEvilGmst; the two must stay alike or
        // lookups miss.
        AppendTextKey(entry.id, fields[0]);
        entry.expansion = fields[1];
        entry.subrecord = fields[2];
        entry.value = FromHex(fields[3]);
        entries.push_back(std::move(entry));
    }
    return entries;
}

const std::unordered_map<std::string, const EvilGmst*>& ById() {
    static const std::unordered_map<std::string, const EvilGmst*> byId = [] {
        std::unordered_map<std::string, const EvilGmst*> map;
        // The map points into the static vector of EvilGmsts, which must not change afterwards. If
        // an ID occurs twice, emplace keeps the first entry.
        for (const EvilGmst& entry : EvilGmsts())
            map.emplace(entry.id, &entry);
        return map;
    }();
    return byId;
}

}  // namespace

const std::vector<EvilGmst>& EvilGmsts() {
    static const std::vector<EvilGmst> table = ParseTable(EvilGmstTable());
    return table;
}

const EvilGmst* FindEvilGmst(std::string_view name) {
    std::string id;
    AppendTextKey(id, name);
    const auto it = ById().find(id);
    return it == ById().end() ? nullptr : it->second;
}

// Looks at the data only, so the caller must already know that the record is a GMST. A missing
// NAME, an unlisted name or a missing value subrecord gives false, and a value that differs in one
// byte or in length does not match.
bool IsEvilGmst(std::string_view data) {
    std::string_view name, value;
    if (!FindSubrecord(data, "NAME", name))
        return false;
    const EvilGmst* entry = FindEvilGmst(name);
    return entry && FindSubrecord(data, entry->subrecord, value) && value == entry->value;
}

}  // namespace qm::cleaning
