#include "sorting/order_writing.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "document/record_types.h"
#include "platform/file.h"
#include "platform/file_errors.h"
#include "platform/path_text.h"

namespace qm::sorting {
namespace {

namespace fs = std::filesystem;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// A line of a configuration with its line break, and where its value lies.
struct ConfigLine {
    size_t start = 0, end = 0;  // the line, with its break
    size_t valueStart = 0, valueEnd = 0;
};

std::vector<ConfigLine> Lines(const std::string& text) {
    std::vector<ConfigLine> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t newline = text.find('\n', at);
        const size_t end = newline == std::string::npos ? text.size() : newline + 1;
        lines.push_back({at, end});
        at = end;
    }
    return lines;
}

// The key and value of `line` (trimmed) when it is "key = value".
bool KeyAndValue(const std::string& text, ConfigLine& line, std::string& key) {
    size_t from = line.start, to = line.end;
    while (from < to && IsSpace(text[from]))
        ++from;
    while (to > from && IsSpace(text[to - 1]))
        --to;
    const size_t equals = text.find('=', from);
    if (equals == std::string::npos || equals >= to)
        return false;
    size_t keyEnd = equals;
    while (keyEnd > from && IsSpace(text[keyEnd - 1]))
        --keyEnd;
    key = text.substr(from, keyEnd - from);
    line.valueStart = equals + 1;
    while (line.valueStart < to && IsSpace(text[line.valueStart]))
        ++line.valueStart;
    line.valueEnd = to;
    return true;
}

std::string ReadWhole(const fs::path& path) {
    const File file(path, File::Mode::Read);
    std::string text(static_cast<size_t>(file.size()), '\0');
    file.readExact(0, text.data(), text.size());
    return text;
}

void WriteIfChanged(const fs::path& path, const std::string& old, const std::string& text,
                    const AtomicWriteOptions& options, OrderWritten& written) {
    if (text == old)
        return;
    WriteAtomically(path, options, [&](File& out) { out.writeExact(0, text.data(), text.size()); });
    written.configurationChanged = true;
}

// The openmw.cfg's text with its plugin content= lines in the new order.
std::string OpenmwConfigInOrder(const std::string& text, const std::vector<std::string>& names) {
    std::string result;
    std::map<std::string, bool> seen;
    size_t next = 0;
    for (ConfigLine line : Lines(text)) {
        std::string key;
        const bool setting = text[line.start] != '#' && KeyAndValue(text, line, key);
        const std::string value = setting ? text.substr(line.valueStart, line.valueEnd - line.valueStart) : "";
        const bool plugin = setting && text.substr(line.start, line.valueStart - line.start).find('#') == std::string::npos &&
                            LowerAscii(key) == "content" && setup::IsPluginName(value) && !seen[LowerAscii(value)];
        if (!plugin || next >= names.size()) {
            result.append(text, line.start, line.end - line.start);
            continue;
        }
        seen[LowerAscii(value)] = true;
        result.append(text, line.start, line.valueStart - line.start);
        result.append(names[next++]);
        result.append(text, line.valueEnd, line.end - line.valueEnd);
    }
    return result;
}

// The Morrowind.ini's text with its [Game Files] plugin lines in the new order.
std::string MorrowindIniInOrder(const std::string& text, const std::vector<std::string>& names, TextEncoding encoding) {
    struct Slot {
        ConfigLine line;
        std::string raw;
    };
    std::vector<Slot> slots;
    std::map<std::string, std::string> rawOf;  // folded name to its bytes in the file
    bool inGameFiles = false;
    for (ConfigLine line : Lines(text)) {
        size_t from = line.start;
        while (from < line.end && IsSpace(text[from]))
            ++from;
        if (from == line.end || text[from] == ';')
            continue;
        if (text[from] == '[') {
            size_t to = line.end;
            while (to > from && IsSpace(text[to - 1]))
                --to;
            inGameFiles = EqualIgnoringAsciiCase(std::string_view(text).substr(from, to - from), "[Game Files]");
            continue;
        }
        std::string key;
        if (!inGameFiles || !KeyAndValue(text, line, key) || key.size() <= 8 ||
            !EqualIgnoringAsciiCase(key.substr(0, 8), "GameFile") ||
            !std::all_of(key.begin() + 8, key.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::string raw = text.substr(line.valueStart, line.valueEnd - line.valueStart);
        const std::string folded = LowerAscii(DecodeToUtf8(raw, encoding));
        if (raw.empty() || !setup::IsPluginName(folded) || rawOf.count(folded))
            continue;
        rawOf[folded] = raw;
        slots.push_back({line, raw});
    }
    std::string result;
    size_t copied = 0;
    for (size_t k = 0; k < slots.size() && k < names.size(); ++k) {
        const ConfigLine& line = slots[k].line;
        const auto raw = rawOf.find(LowerAscii(names[k]));
        result.append(text, copied, line.start - copied);
        size_t indent = line.start;
        while (indent < line.end && (text[indent] == ' ' || text[indent] == '\t'))
            ++indent;
        result.append(text, line.start, indent - line.start);
        result.append("GameFile" + std::to_string(k) + "=");
        result.append(raw != rawOf.end() ? raw->second : names[k]);
        result.append(text, line.valueEnd, line.end - line.valueEnd);
        copied = line.end;
    }
    result.append(text, copied, std::string::npos);
    return result;
}

fs::file_time_type FileTime(int64_t seconds) {
    return std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{seconds}});
}

void SetDate(const DateChange& change, int64_t seconds) {
    std::error_code error;
    fs::last_write_time(change.path, FileTime(seconds), error);
    if (error)
        throw WriteError("\"" + PathText(change.path) + "\": its modification date cannot be set: " + error.message());
}

// One group (masters, or the rest) in the new order: the dates that give it.
void DatesForGroup(const std::vector<const setup::SetupPlugin*>& group, std::vector<DateChange>& changes) {
    const size_t n = group.size();
    if (n == 0)
        return;
    const auto key = [&](size_t i) { return std::make_pair(group[i]->modified, LowerAscii(group[i]->name)); };
    // The longest run that already loads in this order keeps its dates.
    std::vector<size_t> tails, previous(n, SIZE_MAX);
    for (size_t i = 0; i < n; ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), i, [&](size_t t, size_t v) { return key(t) < key(v); });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> kept(n, false);
    for (size_t i = tails.back(); i != SIZE_MAX; i = previous[i])
        kept[i] = true;
    std::vector<int64_t> dates(n);
    for (size_t i = 0; i < n;) {
        if (kept[i]) {
            dates[i] = group[i]->modified;
            ++i;
            continue;
        }
        size_t end = i;
        while (end < n && !kept[end])
            ++end;
        const int64_t count = static_cast<int64_t>(end - i);
        const bool hasLow = i > 0, hasHigh = end < n;
        const int64_t low = hasLow ? dates[i - 1] : 0, high = hasHigh ? group[end]->modified : 0;
        int64_t step = 60, first = low + step;
        if (hasLow && hasHigh) {
            step = std::clamp<int64_t>((high - low) / (count + 1), 1, 60);
            first = low + step;
        } else if (!hasLow) {
            first = high - step * count;
        }
        for (size_t k = i; k < end; ++k)
            dates[k] = first + step * static_cast<int64_t>(k - i);
        i = end;
    }
    for (size_t i = 1; i < n; ++i)  // no room between two kept dates: later ones move on
        if (dates[i] <= dates[i - 1] &&
            !(dates[i] == dates[i - 1] && LowerAscii(group[i - 1]->name) < LowerAscii(group[i]->name)))
            dates[i] = dates[i - 1] + 1;
    for (size_t i = 0; i < n; ++i)
        if (dates[i] != group[i]->modified)
            changes.push_back({group[i]->name, group[i]->path, group[i]->modified, dates[i]});
}

}  // namespace

std::vector<DateChange> DatesForOrder(const std::vector<const setup::SetupPlugin*>& plugins) {
    std::vector<const setup::SetupPlugin*> masters, others;
    for (const setup::SetupPlugin* plugin : plugins)
        if (plugin->read)
            (plugin->isMaster ? masters : others).push_back(plugin);
    std::vector<DateChange> changes;
    DatesForGroup(masters, changes);
    DatesForGroup(others, changes);
    return changes;
}

OrderWritten WriteLoadOrder(const setup::LoadOrder& setup, const std::vector<int>& order,
                            const AtomicWriteOptions& writeOptions, TextEncoding iniEncoding) {
    OrderWritten written;
    std::vector<std::string> names;
    std::vector<const setup::SetupPlugin*> plugins;
    for (int i : order) {
        names.push_back(setup.plugins[static_cast<size_t>(i)].name);
        plugins.push_back(&setup.plugins[static_cast<size_t>(i)]);
    }
    const fs::path& config = setup.source.path;
    if (setup.source.kind == setup::SetupKind::OpenmwConfig) {
        const std::string text = ReadWhole(config);
        WriteIfChanged(config, text, OpenmwConfigInOrder(text, names), writeOptions, written);
        return written;
    }
    written.dates = DatesForOrder(plugins);
    size_t set = 0;
    try {
        for (; set < written.dates.size(); ++set)
            SetDate(written.dates[set], written.dates[set].to);
        if (setup.source.kind == setup::SetupKind::MorrowindIni) {
            const std::string text = ReadWhole(config);
            WriteIfChanged(config, text, MorrowindIniInOrder(text, names, iniEncoding), writeOptions, written);
        }
    } catch (const FileError&) {
        for (size_t k = 0; k < set; ++k) {
            std::error_code ignored;
            fs::last_write_time(written.dates[k].path, FileTime(written.dates[k].from), ignored);
        }
        throw;
    }
    return written;
}

}  // namespace qm::sorting
