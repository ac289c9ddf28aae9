/*
 * Translates between the bar-separated filter text that the dialogs carry and the name filters Qt
 * takes, and builds such a text for saving a plugin. The result of PluginSaveFilter is in the form
 * QtNameFilters splits, so the two can be chained. No state is kept between calls beyond constant
 * tables.
 */
#include "ui/file_filter.h"

#include <QFileInfo>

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

SaveFilter PluginSaveFilter(const QString& fileName) {
    static const QString kPlugins = "TES Plugins (*.esp)|*.esp";
    static const QString kAll = "All files (*.*)|*.*";
    struct Kind {
        const char* extension;
        const char* filter;
    };
    static const Kind kOwnKinds[] = {
        {"esm", "TES Masters (*.esm)|*.esm"},
        {"omwaddon", "OpenMW Addons (*.omwaddon)|*.omwaddon"},
        {"esd", "Plugin Data (*.esd)|*.esd"},
    };
    // The suffix is what follows the last dot, compared in lower case: "Patch.v2.ESM" gives "esm"
    // and the master filter first, while "notes.txt" or a name without a dot falls through to
    // "esp".
    const QString extension = QFileInfo(fileName).suffix().toLower();
    for (const Kind& kind : kOwnKinds)
        if (extension == kind.extension)
            return {QString(kind.filter) + "|" + kPlugins + "|" + kAll, kind.extension};
    return {kPlugins + "|" + kAll, "esp"};
}

QStringList QtNameFilters(const QString& filter) {
    QStringList filters;
    const QStringList parts = filter.split('|');
    // Each step takes a pair, so a last description without a pattern is dropped: "A|*.a|B" gives
    // one filter.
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
