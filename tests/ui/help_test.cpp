// The editor's help (help/quillmarsh.txt, made into readme.txt and the manual
// page) against the window as it is: every menu command and every control
// beside the lists is named in it.
#include <QCheckBox>
#include <QFile>

#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;

class HelpTest : public QObject {
    Q_OBJECT

private slots:
    void everyMenuCommandIsInTheHelp();
};

namespace {

void CollectMenuTexts(const QList<QAction*>& actions, QStringList& texts) {
    for (QAction* action : actions) {
        if (action->isSeparator())
            continue;
        texts << action->text().remove('&');
        if (action->menu())
            CollectMenuTexts(action->menu()->actions(), texts);
    }
}

}  // namespace

void HelpTest::everyMenuCommandIsInTheHelp() {
    const QString sourcePath = QUILLMARSH_HELP_DIR "/quillmarsh.txt";
    QFile source(sourcePath);
    QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(sourcePath));
    // The help wraps its lines: a name may continue on the next one.
    const QString help = QString::fromUtf8(source.readAll()).simplified();

    EditorWindow w;
    QStringList names;
    CollectMenuTexts(w.form->menuBar()->actions(), names);
    for (QCheckBox* box : w.form->findChildren<QCheckBox*>())
        names << box->text();
    QVERIFY(names.contains("Mark dirty records .."));
    QVERIFY(names.contains("Show marked only"));
    for (const QString& name : names)
        QVERIFY2(help.contains(name), qPrintable("The editor has \"" + name + "\", but " + sourcePath +
                                                 " never names it: say there what it does."));
}

QTEST_MAIN(HelpTest)
#include "help_test.moc"
