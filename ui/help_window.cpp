/*
 * Shows a text file read-only in a window of its own, with a search field below it. Load replaces
 * the text and puts the cursor at its start; FindNext searches onward from that cursor, so the
 * cursor is all the search remembers between calls. Enter in the field runs FindNext, the
 * platform's Find key moves to the field, and Escape or the button closes the window.
 */
#include "ui/help_window.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "ui/qt_paths.h"

namespace qm::ui {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("HelpWindow");
    setWindowTitle("How to use Quillmarsh");

    HelpText = new QPlainTextEdit(this);
    HelpText->setObjectName("HelpText");
    HelpText->setReadOnly(true);
    // The help is laid out in columns of a fixed-width font, 80 wide.
    HelpText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    HelpText->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* findLabel = new QLabel("Find:", this);
    FindText = new QLineEdit(this);
    FindText->setObjectName("FindText");
    FindText->setPlaceholderText("a word of the help; Enter finds the next place");
    findLabel->setBuddy(FindText);
    CloseButton = new QPushButton("Close", this);
    CloseButton->setObjectName("CloseButton");

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(findLabel);
    bottom->addWidget(FindText, 1);
    bottom->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(HelpText, 1);
    layout->addLayout(bottom);

    connect(FindText, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    new QShortcut(QKeySequence::Find, this, [this] {
        FindText->setFocus(Qt::ShortcutFocusReason);
        FindText->selectAll();
    });
    new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { close(); });

    // Wide enough for the help's 80 columns, as tall as the screen allows.
    const QFontMetrics metrics(HelpText->font());
    // Two columns beyond the 80, and 40 pixels more, leave room for what surrounds the text. The
    // limits below win on a small screen: with 800 pixels available, the width is at most 720.
    int width = metrics.horizontalAdvance(QString(82, 'M')) + 40;
    int height = metrics.lineSpacing() * 40;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        width = std::min(width, room.width() * 9 / 10);
        height = std::min(height, room.height() * 8 / 10);
    }
    resize(width, height);
}

bool HelpWindow::Load(const std::filesystem::path& readme) {
    QFile file(FromPath(readme));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading breaks off, so the error is checked before the
    // shown text is replaced.
    if (file.error() != QFileDevice::NoError)
        return false;
    HelpText->setPlainText(QString::fromUtf8(bytes));
    HelpText->moveCursor(QTextCursor::Start);
    return true;
}

bool HelpWindow::FindNext() {
    const QString text = FindText->text();
    if (text.isEmpty())
        return false;
    // A match becomes the selection, and the next search starts behind it, so repeated calls step
    // through the text. Case is ignored, as no find flags are passed.
    if (HelpText->find(text))
        return true;
    // From the top again.
    const QTextCursor kept = HelpText->textCursor();
    // The search from the top also covers the part already passed, so a sole match that is
    // selected now is found again. When nothing matches, the kept cursor restores the reader's
    // place.
    HelpText->moveCursor(QTextCursor::Start);
    if (HelpText->find(text))
        return true;
    HelpText->setTextCursor(kept);
    return false;
}

}  // namespace qm::ui
