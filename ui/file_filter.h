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

}  // namespace qm::ui
