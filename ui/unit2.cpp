/*
 * Builds the dialog that edits an author and a description and keeps both within their lengths. A
 * change to the author line refreshes the counters through showRoom; a change to the memo goes to
 * limitMemo, which takes the new text or puts back the last one that fitted. MemoText and
 * SetMemoText convert between the memo's line feeds and the stored pairs. Save writes nothing: it
 * closes the dialog as accepted, and the fields keep their text.
 */
#include "ui/unit2.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

namespace qm::ui {

TForm2::TForm2(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName("Form2");
    setWindowTitle("Edit Header");
    QFont font = QGuiApplication::font();
    font.setPointSize(8);
    setFont(font);
    resize(249, 200);

    Label1 = new QLabel("Created by", this);
    Label1->setObjectName("Label1");
    Label1->move(8, 8);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setGeometry(8, 24, 233, 21);
    Edit1->setMaxLength(kAuthorLength);
    Label2 = new QLabel("Description", this);
    Label2->setObjectName("Label2");
    Label2->move(8, 48);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(8, 64, 233, 97);
    // Without this, Tab would type a tab character into the description instead of moving on.
    Memo1->setTabChangesFocus(true);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TForm2::limitMemo);
    AuthorRoom = new QLabel(this);
    AuthorRoom->setObjectName("AuthorRoom");
    AuthorRoom->setGeometry(100, 8, 141, 14);
    DescriptionRoom = new QLabel(this);
    DescriptionRoom->setObjectName("DescriptionRoom");
    DescriptionRoom->setGeometry(100, 48, 141, 14);
    for (QLabel* room : {AuthorRoom, DescriptionRoom})
        room->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm2::showRoom);

    Button2 = new QPushButton("Save", this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(7, 168, 73, 25);
    Button1 = new QPushButton("Cancel", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(168, 168, 73, 25);
    // Neither button answers Enter.
    for (QPushButton* button : {Button1, Button2}) {
        // Push buttons inside a dialog are auto-default from the start, so Enter in the author
        // line would press one of them.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);

    setTabOrder(Edit1, Memo1);
    setTabOrder(Memo1, Button1);
    setTabOrder(Button1, Button2);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    showRoom();
}

void TForm2::showRoom() {
    // Three characters typed give "29 of 32 bytes left"; a text over the limit shows 0, not a
    // negative number.
    const auto left = [](qsizetype used, int size) {
        return QString("%1 of %2 bytes left").arg(std::max<qsizetype>(0, size - used)).arg(size);
    };
    AuthorRoom->setText(left(Edit1->text().size(), kAuthorLength));
    DescriptionRoom->setText(left(MemoText().size(), kDescriptionLength));
}

QString TForm2::MemoText() const {
    QString text = Memo1->toPlainText();
    // Two lines of two characters each count 5 in the memo and 6 here.
    text.replace('\n', QStringLiteral("\r\n"));
    return text;
}

void TForm2::SetMemoText(const QString& storedText) {
    QString text = storedText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo1->setPlainText(text);
    lastMemoText_ = Memo1->toPlainText();
    showRoom();
}

void TForm2::limitMemo() {
    // The description field holds 256 characters, line breaks counting two.
    if (MemoText().size() <= kDescriptionLength) {
        lastMemoText_ = Memo1->toPlainText();
        showRoom();
        return;
    }
    // Putting the old text back would emit textChanged and enter limitMemo again. The counters
    // still describe that old text, so they need no refresh.
    const QSignalBlocker blocker(Memo1);
    const int position = Memo1->textCursor().position();
    Memo1->setPlainText(lastMemoText_);
    QTextCursor cursor = Memo1->textCursor();
    // setPlainText sends the cursor to the start. If a paste takes 250 characters to 260, the
    // position 260 is cut to 250, the end of the restored text.
    cursor.setPosition(std::min(position, static_cast<int>(lastMemoText_.size())));
    Memo1->setTextCursor(cursor);
}

void TForm2::Button1Click() { reject(); }
void TForm2::Button2Click() { accept(); }

void TForm2::keyPressEvent(QKeyEvent* event) {
    // Escape does not close the dialog; only the buttons and the frame do.
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own handler would reject the dialog on Escape, so the key ends here.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qm::ui
