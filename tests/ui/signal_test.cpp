// The editor ended by a signal: the real program, run from a folder of its
// own (where its working copy lives), is sent each signal that ends a
// process by default once it holds a plugin's working copy. The copy goes
// with it, the plugin stays as it was, and the editor ends as the signal ends
// a process. Only SIGKILL leaves the copy; the next editor writes over it.
#include <sys/resource.h>

#include <csignal>

#include <QProcess>

#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;
namespace fs = std::filesystem;

class SignalTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aSignalThatEndsTheEditorRemovesItsWorkingCopy_data();
    void aSignalThatEndsTheEditorRemovesItsWorkingCopy();
    void aKillLeavesTheCopyForTheNextEditorToWriteOver();

private:
    TempFolder folder_;
    fs::path program_;
    fs::path plugin_;
    std::string pluginBytes_;
};

namespace {

// Starts the editor on `plugin` and waits until its working copy is whole.
bool StartEditor(QProcess& editor, const fs::path& program, const fs::path& plugin, size_t size) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    editor.setProcessEnvironment(environment);
    editor.start(ui::FromPath(program), {ui::FromPath(plugin)});
    if (!editor.waitForStarted(10000))
        return false;
    const fs::path copy = program.parent_path() / "tempfile.tmp";
    for (int wait = 0; wait < 400; ++wait) {
        std::error_code error;
        if (fs::file_size(copy, error) == size && !error)
            return true;
        QTest::qWait(25);
    }
    return false;
}

// The signal that ended the editor, once it has ended; 0 when it exited,
// -1 when it did not end. (QProcess reaps the process: for a crash its exit
// code is the signal's number.)
int EndingSignal(QProcess& editor) {
    if (!editor.waitForFinished(10000))
        return -1;
    return editor.exitStatus() == QProcess::CrashExit ? editor.exitCode() : 0;
}

}  // namespace

void SignalTest::initTestCase() {
    // A signal that dumps core (SIGQUIT, SIGABRT) dumps none here.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // A copy of the program in a folder of the test's own, which it takes for
    // its data folder.
    program_ = folder_ / "quillmarsh";
    fs::copy_file(QUILLMARSH_EDITOR_PATH, program_);
    pluginBytes_ = SmallPlugin();
    plugin_ = folder_ / "mods" / "Small Mod.esp";
    fs::create_directories(plugin_.parent_path());
    WriteFile(plugin_, pluginBytes_);
}

void SignalTest::aSignalThatEndsTheEditorRemovesItsWorkingCopy_data() {
    QTest::addColumn<int>("sig");
    for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGABRT})
        QTest::newRow(strsignal(sig)) << sig;
    QTest::newRow("first real-time signal") << static_cast<int>(SIGRTMIN);
}

void SignalTest::aSignalThatEndsTheEditorRemovesItsWorkingCopy() {
    QFETCH(int, sig);
    QProcess editor;
    QVERIFY(StartEditor(editor, program_, plugin_, pluginBytes_.size()));
    QCOMPARE(::kill(static_cast<pid_t>(editor.processId()), sig), 0);
    QCOMPARE(EndingSignal(editor), sig);
    QVERIFY(!fs::exists(folder_ / "tempfile.tmp"));
    QCOMPARE(ReadFile(plugin_), pluginBytes_);
    // Nothing else was left beside the program.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    QCOMPARE(names, (std::vector<std::string>{"mods", "quillmarsh"}));
}

void SignalTest::aKillLeavesTheCopyForTheNextEditorToWriteOver() {
    QProcess editor;
    QVERIFY(StartEditor(editor, program_, plugin_, pluginBytes_.size()));
    QCOMPARE(::kill(static_cast<pid_t>(editor.processId()), SIGKILL), 0);
    QCOMPARE(EndingSignal(editor), SIGKILL);
    QVERIFY(fs::exists(folder_ / "tempfile.tmp"));
    // The next editor takes the same copy and removes it when it ends. (Cut
    // short here, so that its full size shows the new copy made.)
    fs::resize_file(folder_ / "tempfile.tmp", 1);
    QProcess next;
    QVERIFY(StartEditor(next, program_, plugin_, pluginBytes_.size()));
    QVERIFY(!fs::exists(folder_ / "tempfile-2.tmp"));
    QCOMPARE(::kill(static_cast<pid_t>(next.processId()), SIGTERM), 0);
    QCOMPARE(EndingSignal(next), SIGTERM);
    QVERIFY(!fs::exists(folder_ / "tempfile.tmp"));
}

QTEST_MAIN(SignalTest)
#include "signal_test.moc"
