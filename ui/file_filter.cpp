#include "ui/file_filter.h"

namespace qm::ui {
namespace {

QString QtPatterns(const QString& patterns) {
    QStringList out;
    for (QString p : patterns.split(';', Qt::SkipEmptyParts)) {
        p = p.trimmed();
        out << (p == "*.*" ? QStringLiteral("*") : p);
    }
    return out.join(' ');
}

}  // namespace

QStringList QtNameFilters(const QString& filter) {
    QStringList filters;
    const QStringList parts = filter.split('|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed();
        const QString shown = "(" + patterns + ")";
        // "All files (*.*)" already names its patterns; Qt reads the last
        // parenthesised group as the pattern list, so it is replaced, not repeated.
        if (description.endsWith(shown))
            description.chop(shown.size());
        description = description.trimmed();
        filters << description + " (" + QtPatterns(patterns) + ")";
    }
    return filters;
}

}  // namespace qm::ui
