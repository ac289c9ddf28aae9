/*
 * Puts a computed load order into effect on disk. WriteLoadOrder rewrites the content= lines of an
 * openmw.cfg; for a Morrowind.ini or a folder it changes the plugins' modification dates, and for
 * the ini also its list. ListedInOrder builds the new text by moving names between the places the
 * parser recorded, and DatesForOrder works out as few date changes as it can find. Dates are set
 * before the ini is written, so a FileError on the way can be answered by putting the old dates
 * back.
 */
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

// Returns the file's bytes unconverted, since the recorded places are byte offsets into them.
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
    // The flag is set after the write has returned, so a failed write does not report a change.
    WriteAtomically(path, options, [&](File& out) { out.writeExact(0, text.data(), text.size()); });
    written.configurationChanged = true;
}

// The configuration's text with the names it lists in `names`' order: the
// place of each plugin's first listing (the one that counts) takes the bytes
// of the plugin that comes there, as the file holds them (a Morrowind.ini's
// in its code page); every other byte stays.
std::string ListedInOrder(const std::string& text, const setup::SetupSource& listed, const std::vector<std::string>& names,
                          const fs::path& path) {
    std::vector<setup::ContentPlace> slots;
    std::map<std::string, std::string_view> bytesOf;  // folded name to its bytes in the file
    for (size_t i = 0; i < listed.contentNames.size(); ++i) {
        const std::string folded = LowerAscii(listed.contentNames[i]);
        // A repeated listing gets no slot, so its bytes stay where they are.
        if (bytesOf.count(folded))
            continue;
        const setup::ContentPlace& place = listed.contentPlaces[i];
        bytesOf[folded] = std::string_view(text).substr(place.offset, place.length);
        slots.push_back(place);
    }
    const auto changed = [&] {
        return WriteError("\"" + PathText(path) + "\" has changed since its plugins were read; sort again");
    };
    // Equal counts, together with each name being found below, show that the file still lists the
    // plugins that were sorted.
    if (slots.size() != names.size())
        throw changed();
    std::string result;
    size_t copied = 0;
    // Slots ascend, as the parser read the file from top to bottom, so each step copies the gap
    // before a slot and then the name. In "content=B.esp\ncontent=A.esp" the slots lie at 8 and
    // 22; for the order A, B the first takes A.esp, bytes 13 to 21 are copied, and the second
    // takes B.esp.
    for (size_t k = 0; k < slots.size(); ++k) {
        const auto bytes = bytesOf.find(LowerAscii(names[k]));
        if (bytes == bytesOf.end())
            throw changed();
        result.append(text, copied, slots[k].offset - copied);
        result.append(bytes->second);
        copied = slots[k].offset + slots[k].length;
    }
    result.append(text, copied, std::string::npos);
    return result;
}

fs::file_time_type FileTime(int64_t seconds) {
    // The file clock's epoch is left to the implementation, so seconds since 1970 have to be
    // converted through the system clock.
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
    // Compares as the game does: by date, then by file name without regard to case.
    const auto key = [&](size_t i) { return std::make_pair(group[i]->modified, LowerAscii(group[i]->name)); };
    // The longest run that already loads in this order keeps its dates.
    std::vector<size_t> tails, previous(n, SIZE_MAX);
    // Finds a longest rising subsequence: tails[k] is the plugin with the smallest key that ends a
    // run of k + 1, and `previous` links each back. For dates 100, 300, 200, 400 the third
    // replaces the second in `tails`, so 100, 200 and 400 are kept and only the second plugin
    // needs a new date.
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
    // The group is not empty, so `tails` has a last element; the links lead from it back to
    // SIZE_MAX.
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
        // The longest run keeps at least one plugin, so a stretch has a neighbour on one side or
        // both. The lower one already has its date because the loop goes from left to right.
        const int64_t low = hasLow ? dates[i - 1] : 0, high = hasHigh ? group[end]->modified : 0;
        int64_t step = 60, first = low + step;
        if (hasLow && hasHigh) {
            // Spreads the stretch evenly, at most a minute apart: one plugin between 100 and 200
            // gets a step of 50 and the date 150. The lower limit of 1 keeps dates rising when
            // there is no room.
            step = std::clamp<int64_t>((high - low) / (count + 1), 1, 60);
            first = low + step;
        } else if (!hasLow) {
            // Counts back from the first kept date: two plugins before 1000 get 880 and 940.
            first = high - step * count;
        }
        for (size_t k = i; k < end; ++k)
            dates[k] = first + step * static_cast<int64_t>(k - i);
        i = end;
    }
    // One plugin between kept dates 100 and 101 gets 101 too. The tie stands if its name sorts
    // first; otherwise the later one moves to 102, even though it was kept.
    for (size_t i = 1; i < n; ++i)  // no room between two kept dates: later ones move on
        if (dates[i] <= dates[i - 1] &&
            !(dates[i] == dates[i - 1] && LowerAscii(group[i - 1]->name) < LowerAscii(group[i]->name)))
            dates[i] = dates[i - 1] + 1;
    for (size_t i = 0; i < n; ++i)
        if (dates[i] != group[i]->modified)
            changes.push_back({group[i]->name, group[i]->path, group[i]->modified, dates[i]});
}

}  // namespace

// Masters load before the rest whatever their dates, so each group is dated on its own. Plugins
// that were not read are left out.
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
    // `order` holds indices into setup.plugins; names and plugins are both laid out in the new
    // order.
    for (int i : order) {
        names.push_back(setup.plugins[static_cast<size_t>(i)].name);
        plugins.push_back(&setup.plugins[static_cast<size_t>(i)]);
    }
    const fs::path& config = setup.source.path;
    const fs::path folder = config.has_parent_path() ? config.parent_path() : fs::path(".");
    if (setup.source.kind == setup::SetupKind::OpenmwConfig) {
        // Parsed again from the bytes just read, so that the places fit the text being rewritten
        // rather than an earlier reading.
        const std::string text = ReadWhole(config);
        WriteIfChanged(config, text, ListedInOrder(text, setup::ParseOpenmwConfig(text, folder), names, config),
                       writeOptions, written);
        return written;
    }
    written.dates = DatesForOrder(plugins);
    // Counts the dates already set; declared outside the try so that the handler knows how far to
    // undo.
    size_t set = 0;
    try {
        for (; set < written.dates.size(); ++set)
            SetDate(written.dates[set], written.dates[set].to);
        if (setup.source.kind == setup::SetupKind::MorrowindIni) {
            const std::string text = ReadWhole(config);
            WriteIfChanged(config, text,
                           ListedInOrder(text, setup::ParseMorrowindIni(text, folder, iniEncoding), names, config),
                           writeOptions, written);
        }
    } catch (const FileError&) {
        // Puts back only the dates that were changed. A failure here is ignored so that the caller
        // gets the first error.
        for (size_t k = 0; k < set; ++k) {
            std::error_code ignored;
            fs::last_write_time(written.dates[k].path, FileTime(written.dates[k].from), ignored);
        }
        throw;
    }
    return written;
}

}  // namespace qm::sorting
