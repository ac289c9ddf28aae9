/*
 * Turns the SETUP argument into a load order for the setup commands and holds the help text that
 * describes it. A file error ends the command as a CommandFailure, while configuration notes and
 * archive problems are printed as warnings and the load order is still returned. The warnings go
 * to standard error, which keeps them out of a table or JSON that the caller prints.
 */
#include "cli/setup_reading.h"

#include <cstdio>

#include "cli/cli_errors.h"
#include "platform/file_errors.h"
#include "platform/path_text.h"

namespace qm::cli {

using setup::LoadOrder;

// A raw string without a delimiter ends at the first )" so this text must not contain that pair.
const char* const kSetupHelp =
    R"(SETUP is an openmw.cfg, a Morrowind.ini or a folder:
  openmw.cfg     its data= folders (quoted paths with & escapes; relative to
                 the file's folder; a later folder wins for a file name;
                 data-local= last), its content= plugins in the order listed
                 (names matched whatever their letter case) and its encoding=
                 (win1250, win1251, win1252). .omwscripts lines are skipped;
                 config=, replace= and ?token? paths are not supported and are
                 named, with their line numbers, on standard error.
  Morrowind.ini  the [Game Files] GameFileN= plugins, found in "Data Files"
                 beside it and ordered as the game loads them: masters (.esm,
                 .omwgame) first, then by modification date, equal dates by
                 file name, whatever the numbering.
  a folder       every plugin in it (.esm, .esp, .omwaddon, .omwgame), in the
                 same order as for a Morrowind.ini.
Names that differ only in letter case in one folder (M.esm, m.esm): a name
is the file of exactly that name; one that is neither is refused as
ambiguous, naming both; a folder setup lists both.
A byte-order mark at the start of a file is skipped; lines may end in LF,
CR LF or CR. A Morrowind.ini's names are read in --encoding's code page (or
as UTF-8 after a byte-order mark). A file that holds no setting (no data=,
content=, ...; an ini without [Game Files]) or a folder without a plugin is
refused as no setup (status 1). Every record and subrecord is checked: one
that runs past its end, or stray bytes after a record's subrecords, make
the plugin damaged. A plugin replaced or changed while the command reads
the setup fails the command, naming it.
Archives (.bsa) are the openmw.cfg's fallback-archive= lines, or the game's
own Morrowind.bsa and then a Morrowind.ini's [Archives] "Archive N=" lines
(a folder: Morrowind.bsa), found in the data folders; one named but missing
or damaged is named on standard error.)";

LoadOrder ReadSetup(const std::string& text, bool checkRecords, std::optional<TextEncoding> encoding) {
    const std::filesystem::path path = PathFromText(text);
    LoadOrder order;
    try {
        // An absent encoding becomes the default for an ini's names. StartSetupMerge passes its
        // option on unresolved, because the setup's own encoding is known only after this read.
        order = setup::ReadLoadOrder(path, {.checkRecords = checkRecords, .iniEncoding = encoding.value_or(kDefaultEncoding)});
    } catch (const FileError& e) {
        throw CommandFailure(e.what());
    }
    for (const setup::ConfigNote& note : order.source.notes) {
        const std::string where = note.line > 0 ? PathText(path) + " line " + std::to_string(note.line) : PathText(path);
        std::fprintf(stderr, "quillmarsh-cli: warning: %s: %s\n", where.c_str(), note.text.c_str());
    }
    // Damage is reported whether or not the archive is listed, absence only when it is listed, so
    // an unlisted archive that is not found passes silently.
    for (const setup::SetupArchive& archive : order.archives)
        if (archive.damaged || (archive.missing && archive.listed))
            std::fprintf(stderr, "quillmarsh-cli: warning: %s: %s\n", PathText(path).c_str(), archive.problem.c_str());
    return order;
}

}  // namespace qm::cli
