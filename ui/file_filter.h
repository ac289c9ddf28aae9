#pragma once
// File dialog filters are written as "description|pattern|description|pattern",
// patterns separated by ';'. Qt wants "description (pattern pattern)".
#include <QString>
#include <QStringList>

namespace qm::ui {

// One Qt name filter per description and pattern pair. A description that
// already ends with its patterns in parentheses keeps them as its pattern
// list; "*.*" becomes "*", which matches names without a dot too.
QStringList QtNameFilters(const QString& filter);

// The plugin save dialog's filter and default extension for saving a file
// named `fileName`: its own kind first (a master is saved as a master), then
// the plugin kind, then all files.
struct SaveFilter {
    QString filter;
    QString defaultExt;
};
SaveFilter PluginSaveFilter(const QString& fileName);

}  // namespace qm::ui
