#pragma once
// "How to use..": the help text (readme.txt) in a window of the editor's
// own, so that it shows whether or not the system has a program for text
// files. One window, raised again by the next F1.
#include <filesystem>

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qm::ui {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    QLineEdit* FindText = nullptr;     // "Find": moves to the next place the text occurs
    QPlainTextEdit* HelpText = nullptr;
    QPushButton* CloseButton = nullptr;

    // Reads `readme` (UTF-8) into the window; false, with nothing changed,
    // when it cannot be read.
    bool Load(const std::filesystem::path& readme);
    // The next place after the cursor that holds FindText, from the top
    // again at the end; false when there is none.
    bool FindNext();
};

}  // namespace qm::ui
