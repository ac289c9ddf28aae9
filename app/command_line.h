#pragma once
// The editor's command line: --version and --help are answered before any
// window exists (so they work without a display); a file named after Qt's
// own options is opened at start, as a file manager's "Open With" asks.
#include <optional>

#include <QStringList>

namespace qm::app {

// The exit status when argv asks for --version or --help (printed on
// standard output); nothing when the editor should start.
std::optional<int> AnswerInformationOptions(int argc, char** argv);

// The file to open at start from QApplication::arguments(), or an empty string.
QString FileToOpen(const QStringList& arguments);

}  // namespace qm::app
