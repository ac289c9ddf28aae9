/*
 * Turns a path into a SetupSource, the description of a setup that the rest of the program works
 * from. ReadSetupSource picks the reader: a folder is taken as it is, a name ending in .ini goes
 * to ParseMorrowindIni, and other files go to ParseOpenmwConfig. Both parsers walk the text
 * through ForEachLine and cut it into views of the same buffer, which lets them record where each
 * plugin name lies in the file. A line they cannot use becomes a note and parsing goes on. Only
 * ReadSetupSource refuses an input, by throwing FileError, and a text that left `settings` false
 * is one reason.
 */
#include "setup/setup_source.h"

#include <algorithm>

#include "document/record_types.h"
#include "platform/file.h"
#include "platform/path_text.h"

namespace qm::setup {
namespace {

// Configurations are small; a larger file is something else given by mistake.
constexpr int64_t kMaxConfigBytes = int64_t{16} << 20;

// Returns a view into the same bytes, not a copy: the parsers subtract pointers from the result to
// get a name's offset in the file.
std::string_view Trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    // The size test must come first: with a shorter text the subtraction would wrap and substr
    // would throw.
    return text.size() >= suffix.size() && EqualIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// Both parsers drop this mark before reading lines; left in, it would become part of the first
// line and spoil its key or section header.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Calls use(lineNumber, line) for each line, without its line break: LF,
// CR LF or a lone CR (an old Mac editor's), as text editors end lines.
template <typename Use>
void ForEachLine(std::string_view text, Use&& use) {
    // Empty lines are counted too, so the numbers match an editor's: "a\r\n\nb" gives 1 "a", 2 ""
    // and 3 "b". A break at the very end adds no further line.
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        use(++number, text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        // CR LF has to go as one break, or each such line would be followed by an empty one and
        // the numbers in the notes would drift.
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
}

// The name of an openmw.cfg setting: letters, digits and '-' (data,
// content, fallback-archive, ...). What comes before the '=' of any other
// text (XML, JSON, a README) is no such name.
bool IsSettingName(std::string_view key) {
    // An underscore passes as well. The test for empty is needed because all_of is true of
    // nothing, which would let "=value" through.
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// A path value as OpenMW reads it: in double quotes with '&' escaping the
// next character ("&&" is '&', "&\"" is '"'), anything after the closing
// quote ignored; else the whole value as it stands.
std::optional<std::string> PathValue(std::string_view value) {
    if (value.empty() || value.front() != '"')
        return std::string(value);
    std::string path;
    // Starts after the opening quote. "a&&b" x gives a&b and drops the x; in "a&" the escape takes
    // the last quote, so no closing one is found and the result is nullopt.
    for (size_t i = 1; i < value.size(); ++i) {
        if (value[i] == '&' && i + 1 < value.size())
            path.push_back(value[++i]);
        else if (value[i] == '"')
            return path;
        else
            path.push_back(value[i]);
    }
    return std::nullopt;  // no closing quote
}

// Looks at names directly in the folder, without going into subfolders, and stops at the first
// match.
bool HoldsAPlugin(const std::filesystem::path& folder) {
    // The error_code forms keep the iterator from throwing; a failure ends the loop and comes out
    // through the return value.
    std::error_code error;
    for (std::filesystem::directory_iterator entries(folder, error); !error && entries != std::filesystem::directory_iterator();
         entries.increment(error))
        if (IsPluginName(PathText(entries->path().filename())))
            return true;
    // A folder that cannot be listed is named as such when its plugins are looked for.
    return static_cast<bool>(error);
}

// Relative paths hang from the configuration's own folder, so the result does not depend on the
// directory the program was started in.
std::filesystem::path FromConfigFolder(const std::filesystem::path& folder, const std::string& text) {
    const std::filesystem::path path = PathFromText(text);
    return path.is_absolute() ? path : folder / path;
}

}  // namespace

bool IsPluginName(std::string_view name) {
    return EndsWithIgnoringCase(name, ".esm") || EndsWithIgnoringCase(name, ".esp") ||
           EndsWithIgnoringCase(name, ".omwaddon") || EndsWithIgnoringCase(name, ".omwgame");
}

bool IsMasterName(std::string_view name) {
    return EndsWithIgnoringCase(name, ".esm") || EndsWithIgnoringCase(name, ".omwgame");
}

SetupSource ParseOpenmwConfig(std::string_view text, const std::filesystem::path& folder) {
    SetupSource source;
    source.kind = SetupKind::OpenmwConfig;
    source.order = PluginOrder::AsListed;
    std::optional<std::filesystem::path> dataLocal;
    // Taken before the mark is removed, so places count from the file's first byte: after a mark,
    // "content=a.esp" has its name at 3 + 8 = 11, length 5.
    const char* const start = text.data();
    if (text.starts_with(kUtf8Mark))
        text.remove_prefix(kUtf8Mark.size());
    ForEachLine(text, [&](int number, std::string_view line) {
        line = Trimmed(line);
        if (line.empty() || line.front() == '#')
            return;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || !IsSettingName(Trimmed(line.substr(0, equals)))) {
            source.notes.push_back({number, "not understood, skipped: " + std::string(line)});
            return;
        }
        // Any name of the right shape counts, known or not; this is what makes ReadSetupSource
        // accept the file.
        source.settings = true;
        // Only the key is lowered; the value keeps its letter case for paths, names and notes.
        const std::string key = LowerAscii(Trimmed(line.substr(0, equals)));
        const std::string_view value = Trimmed(line.substr(equals + 1));
        if (key == "data" || key == "data-local") {
            const std::optional<std::string> path = PathValue(value);
            if (!path)
                source.notes.push_back({number, "a quoted path without its closing quote, skipped"});
            else if (path->find('?') != std::string::npos && std::count(path->begin(), path->end(), '?') >= 2)
                source.notes.push_back({number, "paths with ?tokens? are not supported, skipped: " + *path});
            else if (key == "data")
                source.dataFolders.push_back(FromConfigFolder(folder, *path));
            else
                dataLocal = FromConfigFolder(folder, *path);
        } else if (key == "content") {
            // The value is used as it stands, without PathValue's quoting. An .omwscripts file is
            // a legitimate content entry but no plugin, so it is passed over without a note.
            if (IsPluginName(value)) {
                source.contentNames.emplace_back(value);
                // `value` is still a view into the text, so the pointer difference is its offset.
                // Name and place are added together, because the code that rewrites the list pairs
                // them by index.
                source.contentPlaces.push_back({static_cast<size_t>(value.data() - start), value.size()});
            } else if (!EndsWithIgnoringCase(value, ".omwscripts"))
                source.notes.push_back({number, "not a plugin (.esm, .esp, .omwaddon, .omwgame), skipped: " + std::string(value)});
        } else if (key == "fallback-archive") {
            if (!value.empty())
                source.archiveNames.emplace_back(value);
        } else if (key == "encoding") {
            // The last known name wins; an unknown one leaves an earlier setting in force.
            const std::string name = LowerAscii(value);
            if (name == "win1250")
                source.encoding = TextEncoding::Windows1250;
            else if (name == "win1251")
                source.encoding = TextEncoding::Windows1251;
            else if (name == "win1252")
                source.encoding = TextEncoding::Windows1252;
            else
                source.notes.push_back({number, "unknown encoding (win1250, win1251 or win1252), skipped: " + std::string(value)});
        } else if (key == "config" || key == "replace") {
            source.notes.push_back({number, key + "= (combining several configuration files) is not supported, skipped"});
        }
        // Other settings (fallback=, groundcover=, ...) do not concern the plugins.
    });
    // Added after the loop so that it comes last and wins over the data= folders wherever its line
    // stood. Of several data-local= lines the last usable one counts.
    if (dataLocal)
        source.dataFolders.push_back(*dataLocal);
    return source;
}

// Tracks the current section while walking the lines; those outside [Game Files] and [Archives]
// are passed over without a note, since the file holds many other settings of the game.
SetupSource ParseMorrowindIni(std::string_view text, const std::filesystem::path& folder, TextEncoding encoding) {
    SetupSource source;
    source.kind = SetupKind::MorrowindIni;
    source.order = PluginOrder::MastersThenDate;
    source.dataFolders.push_back(folder / "Data Files");
    // A file saved with a byte-order mark is UTF-8 whatever the code page.
    const char* const start = text.data();
    const bool utf8 = text.starts_with(kUtf8Mark);
    if (utf8)
        text.remove_prefix(kUtf8Mark.size());
    // Names and notes are stored as UTF-8, while the recorded places still describe the raw bytes
    // of the file.
    const auto decoded = [&](std::string_view bytes) { return utf8 ? std::string(bytes) : DecodeToUtf8(bytes, encoding); };
    source.gameArchive = true;
    enum class Section { Other, GameFiles, Archives } section = Section::Other;
    ForEachLine(text, [&](int number, std::string_view line) {
        line = Trimmed(line);
        if (line.empty() || line.front() == ';')
            return;
        // Any line starting with a bracket ends the section before it, so the entries under an
        // unrelated header are not taken for plugins.
        if (line.front() == '[') {
            section = EqualIgnoringAsciiCase(line, "[Game Files]") ? Section::GameFiles
                      : EqualIgnoringAsciiCase(line, "[Archives]") ? Section::Archives
                                                                    : Section::Other;
            // Either known section sets this, and |= keeps it set when other sections follow.
            source.settings |= section != Section::Other;
            return;
        }
        if (section == Section::Other)
            return;
        const size_t equals = line.find('=');
        if (section == Section::Archives) {
            // "Archive 0=Tribunal.bsa"
            const std::string_view value = equals == std::string_view::npos ? "" : Trimmed(line.substr(equals + 1));
            // Only the first seven letters of the key are compared; the number after them is not
            // read, so archives keep the order of their lines.
            if (equals == std::string_view::npos || !EqualIgnoringAsciiCase(Trimmed(line.substr(0, equals)).substr(0, 7), "Archive"))
                source.notes.push_back({number, "not an Archive N= line, skipped: " + decoded(line)});
            else if (!value.empty())
                source.archiveNames.push_back(decoded(value));
            return;
        }
        const std::string_view key = equals == std::string_view::npos ? line : Trimmed(line.substr(0, equals));
        // At least one digit must follow: "GameFile0" passes, "GameFile" does not. The number
        // itself is not used, so names stay in line order even if the numbering has gaps.
        const bool numbered = key.size() > 8 && EqualIgnoringAsciiCase(key.substr(0, 8), "GameFile") &&
                              std::all_of(key.begin() + 8, key.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (equals == std::string_view::npos || !numbered) {
            source.notes.push_back({number, "not a GameFileN= line, skipped: " + decoded(line)});
            return;
        }
        const std::string_view value = Trimmed(line.substr(equals + 1));
        // A numbered entry with nothing after the equals sign names no plugin and is skipped
        // without a note.
        if (value.empty())
            return;
        const std::string name = decoded(value);
        if (IsPluginName(name)) {
            source.contentNames.push_back(name);
            // The length is that of the raw value, which can differ from the name's: "é.esp" is 5
            // bytes in Windows-1252 but 6 in the decoded name.
            source.contentPlaces.push_back({static_cast<size_t>(value.data() - start), value.size()});
        } else
            source.notes.push_back({number, "not a plugin (.esm, .esp), skipped: " + name});
    });
    return source;
}

SetupSource ReadSetupSource(const std::filesystem::path& path, TextEncoding iniEncoding) {
    std::error_code error;
    // With the error_code form, a path that cannot be examined counts as no folder and goes on to
    // be opened as a file.
    if (std::filesystem::is_directory(path, error)) {
        SetupSource source;
        source.kind = SetupKind::Folder;
        source.path = path;
        source.order = PluginOrder::MastersThenDate;
        source.dataFolders.push_back(path);
        // No configuration names the plugins here, so contentNames stays empty and this flag
        // stands in for the list.
        source.everyPluginInFolders = true;
        source.gameArchive = true;
        if (!HoldsAPlugin(path))
            throw FileError("\"" + PathText(path) + "\" is not a setup: the folder holds no plugin (.esm, .esp, .omwaddon, .omwgame)");
        return source;
    }
    const File file(path, File::Mode::Read);
    const int64_t size = file.size();
    // Checked before the buffer is allocated, so a huge file given by mistake costs no memory.
    // Exactly 16 MiB still passes.
    if (size > kMaxConfigBytes)
        throw FileError("\"" + PathText(path) + "\" is too large for an openmw.cfg or a Morrowind.ini (" +
                        std::to_string(size) + " bytes)");
    std::string text(static_cast<size_t>(size), '\0');
    file.readExact(0, text.data(), text.size());
    // Text in a code page or UTF-8 has no zero bytes. This also turns away UTF-16 files, whose
    // ASCII letters each carry one.
    if (text.find('\0') != std::string::npos)
        throw FileError("\"" + PathText(path) + "\" is not an openmw.cfg or a Morrowind.ini: it holds binary data");
    // A bare file name such as "openmw.cfg" has no parent path, so the current directory stands
    // for its folder.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // The name alone decides the format, in any letter case; the content is not used to guess it.
    const bool ini = EndsWithIgnoringCase(PathText(path.filename()), ".ini");
    SetupSource source = ini ? ParseMorrowindIni(text, folder, iniEncoding) : ParseOpenmwConfig(text, folder);
    if (!source.settings)
        throw FileError("\"" + PathText(path) + "\" is not a setup: it holds " +
                        (ini ? "no [Game Files] section, as a Morrowind.ini does"
                             : "no setting (data=, content=, ...), as an openmw.cfg does"));
    // The parsers see only text and folder, so the path is filled in here; WriteLoadOrder opens
    // the file again through it.
    source.path = path;
    return source;
}

}  // namespace qm::setup
