// The small parts under the windows: filter strings, messages and the error
// report, and the dialogs' own controls.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QPushButton>

#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "ui/file_filter.h"
#include "ui/messages.h"
#include "ui/scripted_dialogs.h"
#include "ui/unit2.h"
#include "ui/unit3.h"

using namespace qm::ui;

// Tests the pieces below the main window, mostly without a plugin or an editor. Filter strings are
// converted as plain data, while messages, questions and reported exceptions are collected by
// ScriptedDialogs and checked in call order. The header and merge dialogs are driven through their
// own controls. The last test uses the real Qt dialogs instead: a timer callback inspects each one
// while it blocks the test, records what it shows into locals and closes it, and the checks follow
// once the call returns.
class WidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void filterStringsBecomeQtFilters_data();
    void filterStringsBecomeQtFilters();
    void messagesAndTheErrorReport();
    void editHeaderDialogLimitsAndLineBreaks();
    void mergeDialogButtons();
    void realDialogsShowWhatTheyAreAsked();
};

void WidgetsTest::filterStringsBecomeQtFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // Labels and patterns alternate between the bars. Semicolons become spaces, "*.*" becomes "*",
    // and a pattern already in the label is replaced, not repeated: "All files (*.*)|*.*" gives
    // "All files (*)".
    QTest::newRow("open") << "TES Plugin, Modules (*.esp;*.esd)|*.esp;*.esd|TES Plugin|*.esp|Modules|*.esd|All files (*.*)|*.*"
                          << QStringList{"TES Plugin, Modules (*.esp *.esd)", "TES Plugin (*.esp)", "Modules (*.esd)", "All files (*)"};
    QTest::newRow("plugin save") << "TES Plugins (*.esp)|*.esp|All files (*.*)|*.*"
                                 << QStringList{"TES Plugins (*.esp)", "All files (*)"};
    QTest::newRow("module") << "Plugin Data (*.esd)|*.esd|All files (*.*)|*.*"
                            << QStringList{"Plugin Data (*.esd)", "All files (*)"};
    // A label with no pattern after it is dropped, so "Stray" gives no filter.
    QTest::newRow("unpaired tail") << "Mods|*.esp|Stray" << QStringList{"Mods (*.esp)"};
}

void WidgetsTest::filterStringsBecomeQtFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(QtNameFilters(filter), expected);
}

void WidgetsTest::messagesAndTheErrorReport() {
    // The free functions below are given no dialog object, yet their calls land in this one, so it
    // has to exist before they run.
    ScriptedDialogs dialogs;
    ShowMessage("Saved x.esp");
    dialogs.QueueAnswer(true);
    QVERIFY(ConfirmYesNo("Overwrite x.esp?"));
    // An unanswered question counts as No.
    QVERIFY(!ConfirmYesNo("Again?"));
    RunReported([] { throw std::runtime_error("Cannot create file \"/x/temp.tmp\""); });
    // Something thrown that is not a std::exception carries no text, so the report falls back to
    // "Unknown error".
    RunReported([] { throw 42; });
    bool ran = false;
    RunReported([&] { ran = true; });
    QVERIFY(ran);

    // One message, two questions and two errors; the run that did not throw adds nothing.
    QCOMPARE(dialogs.messages.size(), size_t{5});
    QCOMPARE(dialogs.messages[0].kind, MessageKind::Information);
    QCOMPARE(dialogs.messages[0].caption, QString("Quillmarsh"));
    QCOMPARE(dialogs.messages[1].kind, MessageKind::Confirmation);
    QCOMPARE(dialogs.messages[1].caption, QString("Confirm"));
    QCOMPARE(dialogs.Texts(MessageKind::Error), QStringList({"Cannot create file \"/x/temp.tmp\"", "Unknown error"}));
    // Index 3 is the first error, after the message at 0 and the questions at 1 and 2.
    QCOMPARE(dialogs.messages[3].caption, QString("Quillmarsh"));
    QCOMPARE(dialogs.unanswered, 1);
}

void WidgetsTest::editHeaderDialogLimitsAndLineBreaks() {
    TForm2 form;
    QCOMPARE(form.windowTitle(), QString("Edit Header"));
    QCOMPARE(form.Edit1->maxLength(), 32);
    QCOMPARE(form.Button2->text(), QString("Save"));
    QCOMPARE(form.Button1->text(), QString("Cancel"));
    // QDialog lets Return press an auto-default button, so with the property on, the key could
    // save or cancel from a field.
    QVERIFY(!form.Button1->autoDefault() && !form.Button2->autoDefault());

    // Text goes in and comes out with "\r\n", while the editor itself holds a single "\n" for each
    // break.
    form.SetMemoText("first\r\nsecond");
    QCOMPARE(form.Memo1->toPlainText(), QString("first\nsecond"));
    QCOMPARE(form.MemoText(), QString("first\r\nsecond"));

    // Typing stops at 256 stored characters, a line break counting two.
    form.SetMemoText(QString(254, 'a'));
    // The typed letters must follow the 254 already there for the expected text to match.
    form.Memo1->moveCursor(QTextCursor::End);
    // 254 + "b" + "c" makes 256, so "d" is refused. Return would need two more and is refused as
    // well.
    QTest::keyClicks(form.Memo1, "bcd");
    QCOMPARE(form.MemoText().size(), 256);
    QTest::keyClick(form.Memo1, Qt::Key_Return);
    QCOMPARE(form.MemoText(), QString(254, 'a') + "bc");

    // Escape does not close it; the buttons do.
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(form.isVisible());
    form.Button2->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void WidgetsTest::mergeDialogButtons() {
    ScriptedDialogs dialogs;
    TForm3 form;
    QCOMPARE(form.windowTitle(), QString("Merge mods"));
    QCOMPARE(form.size(), QSize(241, 153));

    // Each answer is queued before its click, because the click runs the file dialog before it
    // returns.
    dialogs.QueueFile("/mods/a.esp");
    form.Button1->click();
    dialogs.QueueFile("/mods/b.esp");
    form.Button2->click();
    QCOMPARE(form.Edit1->text(), QString("/mods/a.esp"));
    QCOMPARE(form.Edit2->text(), QString("/mods/b.esp"));
    // One open dialog serves both: the second browse proposes the first choice.
    QCOMPARE(dialogs.fileRequests[0].title, QString("Source #1"));
    QCOMPARE(dialogs.fileRequests[1].title, QString("Source #2"));
    QCOMPARE(dialogs.fileRequests[1].fileName, QString("/mods/a.esp"));
    QCOMPARE(dialogs.fileRequests[1].nameFilters.first(), QString("Mods, Modules (*.esp *.esd)"));

    // A cancelled destination keeps the dialog open; a chosen one accepts it.
    form.show();
    dialogs.QueueCancel();
    form.Button3->click();
    QVERIFY(form.isVisible());
    dialogs.QueueFile("/mods/c.esp");
    form.Button3->click();
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.S1.FileName, QString("/mods/c.esp"));
    QCOMPARE(dialogs.fileRequests.back().title, QString("Destination"));
    QCOMPARE(dialogs.fileRequests.back().kind, FileDialogKind::Save);

    form.show();
    form.Button4->click();
    // The earlier Accepted does not linger: showing the form again and cancelling gives Rejected.
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(dialogs.AllAnswered());
}

void WidgetsTest::realDialogsShowWhatTheyAreAsked() {
    QtDialogs real;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // The person's part: look at the modal window once it is up, then answer.
    auto whenShown = [](std::function<void(QWidget*)> answer) {
        // The timer is set before the blocking call and fires once the modal dialog runs its event
        // loop. `answer` is captured by value because whenShown has returned by then.
        QTimer::singleShot(0, [answer] {
            QWidget* modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            answer(modal);
        });
    };

    FileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.title = "Destination";
    request.nameFilters = QtNameFilters("TES Plugins (*.esp)|*.esp|All files (*.*)|*.*");
    request.defaultSuffix = "esp";
    request.fileName = dir.path() + "/Clean mod.esp";
    QStringList filters;
    QString directory, title;
    // Starts as the opposite of what is expected, so the check below fails if the callback never
    // ran.
    bool confirmsOverwrite = true;
    whenShown([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        filters = dialog->nameFilters();
        directory = dialog->directory().absolutePath();
        title = dialog->windowTitle();
        confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        dialog->reject();
    });
    // A rejected file dialog gives an empty optional, not an empty path.
    QCOMPARE(real.RunFileDialog(request, nullptr), std::optional<QString>());
    QCOMPARE(filters, QStringList({"TES Plugins (*.esp)", "All files (*)"}));
    // The request has no folder of its own; the dialog starts in the one taken from `fileName`.
    QCOMPARE(directory, QDir(dir.path()).absolutePath());
    QCOMPARE(title, QString("Destination"));
    QVERIFY(!confirmsOverwrite);  // the commands ask themselves

    QString caption;
    bool yesIsDefault = false, escapeIsNo = false;
    whenShown([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        caption = box->windowTitle();
        yesIsDefault = box->defaultButton() == box->button(QMessageBox::Yes);
        escapeIsNo = box->escapeButton() == box->button(QMessageBox::No);
        QVERIFY(box->icon() == QMessageBox::Question);
        // Clicking Yes closes the box and makes Confirm return true.
        box->button(QMessageBox::Yes)->click();
    });
    QVERIFY(real.Confirm({MessageKind::Confirmation, "Confirm", "Overwrite x.esp?"}, nullptr));
    QCOMPARE(caption, QString("Confirm"));
    QVERIFY(yesIsDefault && escapeIsNo);

    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenShown([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        icon = box->icon();
        // `caption` still holds "Confirm" from the question, so the last comparison passes only if
        // this box has set it again.
        caption = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    real.ShowMessage({MessageKind::Error, "Quillmarsh", "Stream read error"}, nullptr);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(caption, QString("Quillmarsh"));
}

QTEST_MAIN(WidgetsTest)
#include "widgets_test.moc"
