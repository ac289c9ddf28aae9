/*
 * Builds a fixed-size window with five centred lines of text and one button that closes it. The
 * controls are placed by coordinates, and the window opens in the middle of the primary screen if
 * there is one.
 */
#include "ui/unit4.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace qm::ui {
namespace {

constexpr int kWidth = 273;
constexpr int kHeight = 180;

}  // namespace

TForm4::TForm4(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName("Form4");
    setWindowTitle("About Quillmarsh");
    QFont font = QGuiApplication::font();
    font.setPointSize(8);
    setFont(font);
    setFixedSize(kWidth, kHeight);

    auto centredLabel = [this](const QString& text, int top, const char* name) {
        auto* label = new QLabel(text, this);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        // The label spans the window's full width, so its alignment centres a text of any length
        // without measuring it.
        label->setGeometry(0, top, kWidth, 13);
        return label;
    };
    Label1 = centredLabel("Quillmarsh v1.0", 16, "Label1");
    Label2 = centredLabel("Written by the Quillmarsh developers", 32, "Label2");
    Label3 = centredLabel("Questions, ideas and bug reports:", 64, "Label3");
    Label4 = centredLabel("see readme.txt beside the program", 80, "Label4");
    Label5 = centredLabel("For all the hardworking modders out there!", 112, "Label5");

    Button1 = new QPushButton("Sure whatever", this);
    Button1->setObjectName("Button1");
    // (273 - 89) / 2 is 92, which leaves 92 pixels on either side of the button.
    Button1->setGeometry((kWidth - 89) / 2, 144, 89, 25);
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TForm4::Button1Click() { accept(); }

}  // namespace qm::ui
