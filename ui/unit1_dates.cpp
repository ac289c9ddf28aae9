// The main window's choice of date for saved plugins: the game orders
// plugins by modification date, so a plugin saved under a new name ("Clean
// X.esp") keeps its original's date unless the preference asks for today's.
#include <QMenu>

#include "platform/modification_date.h"
#include "settings/save_date_setting.h"
#include "ui/messages.h"
#include "ui/qt_paths.h"
#include "ui/unit1.h"

namespace qm::ui {

void TForm1::buildDatePreference() {
    TodaysDate1 = addCommand(Preferences1, "Saved plugins get today's date", &TForm1::TodaysDate1Click);
    TodaysDate1->setObjectName("TodaysDate1");
    TodaysDate1->setCheckable(true);
    TodaysDate1->setToolTip("Unchecked, a plugin saved under a new name keeps its original's date, "
                            "so the game's load order stays");
}

void TForm1::TodaysDate1Click() {}

void TForm1::loadDateSetting() {
    storedTodaysDate_ = StoredTodaysDate(cfg);
    TodaysDate1->setChecked(storedTodaysDate_);
}

void TForm1::keepOriginalDate(const QString& destination, bool newName) {
    if (!newName || TodaysDate1->isChecked() || doc_.UserFile().empty())
        return;
    const std::string error = CopyModificationDate(doc_.UserFile(), ToPath(destination));
    if (!error.empty())
        ShowMessage("Saved " + FromPath(ToPath(destination).filename()) + ", but it has today's date: " +
                        QString::fromStdString(error),
                    this);
}

}  // namespace qm::ui
