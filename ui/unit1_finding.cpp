// The main window's help for finding records among many: the filter above
// the record list, marks on many rows, undo of Delete, file order, the status
// bar, the keyboard shortcuts and the question before unsaved changes go.
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QStatusBar>
#include <QSplitter>
#include <QTimer>

#include "cleaning/cleaning_messages.h"
#include "document/row_marks.h"
#include "ui/data_pane.h"
#include "ui/dialog_seam.h"
#include "ui/filter_box.h"
#include "ui/messages.h"
#include "ui/record_list_model.h"
#include "ui/subrecord_list_model.h"
#include "ui/unit1.h"

namespace qm::ui {

void TForm1::buildFinding() {
    edFilter = new FilterBox(list, list->parentWidget());
    edFilter->setObjectName("edFilter");
    static_cast<QBoxLayout*>(list->parentWidget()->layout())->insertWidget(0, edFilter);
    connect(edFilter, &QLineEdit::textChanged, this, [this] { RunReported([this] { edFilterChange(); }, this); });

    Marked1->addSeparator();
    UndoDelete1 = addCommand(Marked1, "Undo Delete", &TForm1::UndoDelete1Click);
    UndoDelete1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Marked1->addSeparator();
    Markshown1 = addCommand(Marked1, "Mark shown", &TForm1::Markshown1Click);
    Unmarkall1 = addCommand(Marked1, "Unmark all", &TForm1::Unmarkall1Click);
    Invertmarks1 = addCommand(Marked1, "Invert marks of shown rows", &TForm1::Invertmarks1Click);
    Marked1->addSeparator();
    Sortinfileorder1 = addCommand(Marked1, "Sort in file order", &TForm1::Sortinfileorder1Click);
    Filter1 = addCommand(Marked1, "Filter ..", &TForm1::Filter1Click);
    Filter1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    const std::pair<QAction*, const char*> names[] = {
        {UndoDelete1, "UndoDelete1"},   {Markshown1, "Markshown1"},           {Unmarkall1, "Unmarkall1"},
        {Invertmarks1, "Invertmarks1"}, {Sortinfileorder1, "Sortinfileorder1"}, {Filter1, "Filter1"},
    };
    for (const auto& [action, name] : names)
        action->setObjectName(name);

    // The usual keys of a desktop editor for the existing commands.
    LoadMod1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    SaveMod1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Close1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    Howtouse1->setShortcut(QKeySequence(Qt::Key_F1));

    StatusRows = new QLabel(this);
    StatusRows->setObjectName("StatusRows");
    StatusNote = new QLabel(this);
    StatusNote->setObjectName("StatusNote");
    StatusPlace = new QLabel(this);
    StatusPlace->setObjectName("StatusPlace");
    statusBar()->addWidget(StatusRows, 1);
    statusBar()->addPermanentWidget(StatusNote);
    statusBar()->addPermanentWidget(StatusPlace);

    // A rescan, sort, delete or filter resets the list: the counts follow at
    // once. Marks change row by row, so their count waits for the last one.
    connect(records_, &QAbstractItemModel::modelReset, this, &TForm1::UpdateStatus);
    connect(records_, &QAbstractItemModel::dataChanged, this, [this] {
        if (statusPending_)
            return;
        statusPending_ = true;
        QTimer::singleShot(0, this, &TForm1::UpdateStatus);
    });
    // Counting marks walks every row: a move of the current row shows only its place.
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, &TForm1::UpdateStatusPlace);
    UpdateStatus();

    // The data pane stands right of the subrecord list, which keeps its place
    // under the splitter.
    Splitter2 = new QSplitter(Qt::Horizontal);
    Splitter2->setObjectName("Splitter2");
    Splitter2->setChildrenCollapsible(false);
    Splitter2->setHandleWidth(3);
    Splitter1->replaceWidget(1, Splitter2);
    Splitter2->addWidget(list2);
    list2->show();
    DataPane1 = new DataPane(Splitter2);
    DataPane1->setObjectName("DataPane1");
    Splitter2->addWidget(DataPane1);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 1);
    connect(list2->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ShowSubrecordData(); });
    connect(subrecords_, &QAbstractItemModel::modelReset, this, [this] { ShowSubrecordData(); });
}

void TForm1::ShowSubrecordData() {
    const int row = list2->ItemFocused();
    const auto& rows = doc_.SubrecordRows();
    const bool valid = row >= 0 && static_cast<size_t>(row) < rows.size();
    DataPane1->ShowSubrecord(valid ? &rows[static_cast<size_t>(row)] : nullptr, records_->Encoding());
}

void TForm1::edFilterChange() {
    const std::string text = edFilter->text().toStdString();
    list->ChangeRows([&] { records_->SetFilter(text); }, /*keepSelection=*/true);
    if (const int current = list->ItemFocused(); current >= 0)
        list->scrollTo(records_->index(current, 0));
}

void TForm1::Filter1Click() {
    edFilter->setFocus(Qt::ShortcutFocusReason);
    edFilter->selectAll();
}

void TForm1::UndoDelete1Click() {
    list->ChangeRows([this] { doc_.UndoDelete(); }, /*keepSelection=*/true);
}

void TForm1::Markshown1Click() {
    records_->ChangeMarks([this] { MarkRows(doc_.Rows(), records_->ShownRows()); });
}

void TForm1::Unmarkall1Click() {
    records_->ChangeMarks([this] { UnmarkAll(doc_.Rows()); });
}

void TForm1::Invertmarks1Click() {
    records_->ChangeMarks([this] { InvertMarks(doc_.Rows(), records_->ShownRows()); });
}

void TForm1::Sortinfileorder1Click() { sortBySequence(); }

bool TForm1::MayDiscardChanges() {
    if (!changes_.Any(doc_.History().StateId()))
        return true;
    // As desktop programs ask: save first, lose them, or stay.
    enum { kSave, kDiscard, kCancel };
    const int choice = Dialogs().Choose({MessageKind::Confirmation, QStringLiteral("Confirm"),
                                         "Discard the changes to " + changes_.Name() + "?"},
                                        {"Save as ..", "Discard", "Cancel"}, kDiscard, kCancel, this);
    if (choice == kSave) {
        // A cancelled or failed save (which throws, reported) loses nothing.
        SaveMod1Click();
        return !changes_.Any(doc_.History().StateId());
    }
    return choice == kDiscard;
}

void TForm1::OpenFile(const QString& path) {
    if (!MayDiscardChanges())
        return;
    O1.FileName = path;
    openChosen();
}

void TForm1::UpdateStatus() {
    statusPending_ = false;
    if (!StatusRows)
        return;
    const std::vector<RecordRow>& rows = doc_.Rows();
    // Grouped as the dialogs' numbers are: "304,501 records".
    const auto grouped = [](size_t n) { return QString::fromStdString(cleaning::GroupedNumber(static_cast<int64_t>(n))); };
    StatusRows->setText(QString("%1 records, %2 shown, %3 marked")
                            .arg(grouped(rows.size()), grouped(static_cast<size_t>(records_->rowCount())),
                                 grouped(records_->MarkedCount())));
    UpdateStatusPlace();
    // Undo needs a step to take back and the document commands on.
    UndoDelete1->setEnabled(Delete1->isEnabled() && doc_.History().Depth() > 0);
    for (QAction* action : {Markshown1, Unmarkall1, Invertmarks1, Sortinfileorder1})
        action->setEnabled(!rows.empty());
}

void TForm1::UpdateStatusPlace() {
    if (!StatusPlace || !StatusNote)
        return;
    const int current = list->ItemFocused();
    if (current >= 0 && current < records_->rowCount()) {
        const RecordRow& row = records_->Row(current);
        const QString hex = QString::number(row.offset, 16).toUpper().rightJustified(8, QChar('0'));
        // Short enough to sit beside the counts in the narrow first window;
        // the tooltip adds the decimal offset.
        StatusPlace->setText(QString("0x%1, %2 bytes").arg(hex).arg(row.length));
        StatusPlace->setToolTip(QString("Offset 0x%1 (%2), %3 bytes").arg(hex).arg(row.offset).arg(row.length));
        StatusNote->setText(records_->NoteText(row.note));
    } else {
        StatusPlace->clear();
        StatusPlace->setToolTip(QString());
        StatusNote->clear();
    }
}

}  // namespace qm::ui
